/*
 * Runs ICE for one component: it gathers local ports, pairs them with the peer's candidates,
 * checks the pairs and sends data over the best one. Connect or changed local credentials ask for
 * signaling, OnSignalingReady opens an allocator session, and ports and remote candidates meet in
 * CreateConnection whichever comes first. State changes of connections lead through RequestSort to
 * SortConnections, which ranks the pairs and updates the channel's state. Two messages that post
 * themselves again drive the pings and the receiving check. The lists hold raw pointers, so the
 * destroyed signals must be heeded.
 */
#include "webrtc/ice/base/p2ptransportchannel.h"

#include <algorithm>
#include <set>

#include "webrtc/base/crc32.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/network.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/port.h"
#include "webrtc/ice/base/stun.h"
#include "webrtc/ice/client/portallocator.h"

#define LOG_CH(sev) LOG(sev) << LogPrefix()

namespace cricket {

namespace {

// Ping cadence (ms): before any best connection, while not writable, while
// writable, and the age of an unanswered check that shortens the interval.
const int kUnwritablePingDelay = 100;
const int kWeakPingDelay = 1200;
const int kStrongPingDelay = 2400;
const uint32_t kMaxUnansweredPingAge = 2400;
// The best connection is checked again after this long while writable.
const uint32_t kBestConnectionPingInterval = 900;
// A newcomer must be this much faster to be worth switching to (ms).
const uint32_t kMinImprovement = 10;

// Positive when |a| is the better pair: priority first, then the younger
// generation.
int CompareCandidatePairs(Connection* a, Connection* b) {
  // The 64-bit priorities are compared and not subtracted, since a difference cut down to int
  // could lose or flip its sign.
  uint64_t pa = a->PairPriority();
  uint64_t pb = b->PairPriority();
  if (pa > pb)
    return 1;
  if (pa < pb)
    return -1;
  // The generations of both ends are added, so a pair made after a restart on either side wins a
  // tie: 1 + 0 against 0 + 0 gives 1. The cast makes the unsigned difference signed again, so 0 -
  // 1 gives -1.
  uint32_t ga = a->port()->generation() + a->remote_candidate().generation();
  uint32_t gb = b->port()->generation() + b->remote_candidate().generation();
  return static_cast<int32_t>(ga - gb);
}

// True when |a| sorts before |b|.
bool ConnectionComesFirst(Connection* a, Connection* b) {
  // Lower write states sort first, so the order of that enum's values matters here. Being
  // connected counts only between two writable pairs; then come priority, generation and at last
  // the smaller round-trip time.
  if (a->write_state() != b->write_state())
    return a->write_state() < b->write_state();
  if (a->write_state() == Connection::STATE_WRITABLE &&
      a->connected() != b->connected())
    return a->connected();
  int cmp = CompareCandidatePairs(a, b);
  if (cmp != 0)
    return cmp > 0;
  return a->rtt() < b->rtt();
}

// Goes through write state, connectedness and priority in the same order as ConnectionComesFirst.
// If just one side is null the answer is yes: with no best the top is taken, and with no top the
// best is given up.
bool ShouldSwitch(Connection* best, Connection* top) {
  if (top == best)
    return false;
  if (!best || !top)
    return true;
  if (best->write_state() != top->write_state())
    return top->write_state() < best->write_state();
  if (best->write_state() == Connection::STATE_WRITABLE &&
      best->connected() != top->connected())
    return top->connected();
  int cmp = CompareCandidatePairs(best, top);
  if (cmp != 0)
    return cmp < 0;
  return static_cast<uint64_t>(top->rtt()) <=
         static_cast<uint64_t>(best->rtt()) + kMinImprovement;
}

}  // namespace

// Must be built on the thread that will run the channel: the current thread is kept as
// worker_thread_, and the destructor clears that thread's queue.
P2PTransportChannel::P2PTransportChannel(const std::string& content_name,
                                         int component,
                                         Transport* transport,
                                         PortAllocator* allocator)
    : TransportChannelImpl(content_name, component),
      transport_(transport),
      allocator_(allocator),
      worker_thread_(rtc::Thread::Current()) {}

P2PTransportChannel::~P2PTransportChannel() {
  // Queued sort, ping and receiving messages point at this object, so they go first.
  if (worker_thread_)
    worker_thread_->Clear(this);
  // Ports and connections go with their sessions; none of their destroyed
  // signals may reach this half-deleted channel.
  for (PortInterface* port : ports_)
    port->SignalDestroyed.disconnect(this);
  for (Connection* conn : connections_)
    conn->SignalDestroyed.disconnect(this);
  // Emptied before the sessions are deleted, because the ports and connections go with them and
  // these pointers would dangle.
  ports_.clear();
  connections_.clear();
  best_connection_ = nullptr;
  pending_best_connection_ = nullptr;
  for (PortAllocatorSession* session : allocator_sessions_)
    delete session;
  allocator_sessions_.clear();
}

std::string P2PTransportChannel::LogPrefix() const {
  return "Jingle:" + ToString() + ": ";
}

void P2PTransportChannel::SetIceRole(IceRole role) {
  if (ice_role_ == role)
    return;
  // Ports that come later receive the stored role in OnPortReady.
  ice_role_ = role;
  for (PortInterface* port : ports_)
    port->SetIceRole(role);
}

void P2PTransportChannel::SetIceTiebreaker(uint64_t tiebreaker) {
  // Ports took the value over in OnPortReady and would keep the old one, so a change is refused
  // while there are any in the list.
  if (!ports_.empty()) {
    LOG(LS_ERROR)
        << "Attempt to change tiebreaker after Port has been allocated.";
    return;
  }
  tiebreaker_ = tiebreaker;
}

bool P2PTransportChannel::GetIceProtocolType(IceProtocolType* type) const {
  *type = protocol_type_;
  return true;
}

void P2PTransportChannel::SetIceProtocolType(IceProtocolType type) {
  protocol_type_ = type;
  for (PortInterface* port : ports_)
    port->SetIceProtocolType(type);
}

void P2PTransportChannel::SetIceCredentials(const std::string& ice_ufrag,
                                            const std::string& ice_pwd) {
  // The first credentials are only stored. A restart needs an old ufrag and an old password and a
  // change in either, for example the same ufrag with a new password; ports are then gathered anew
  // under the new pair.
  bool restart = !ice_ufrag_.empty() && !ice_pwd_.empty() &&
                 (ice_ufrag_ != ice_ufrag || ice_pwd_ != ice_pwd);
  ice_ufrag_ = ice_ufrag;
  ice_pwd_ = ice_pwd;
  if (restart)
    Allocate();
}

void P2PTransportChannel::SetRemoteIceCredentials(const std::string& ice_ufrag,
                                                  const std::string& ice_pwd) {
  // Compared before the members are overwritten. A restart raises the remote generation, so
  // candidates that arrive later, outside the legacy dialect, are stamped with it and push out
  // older ones in RememberRemoteCandidate.
  bool restart = !remote_ice_ufrag_.empty() && !remote_ice_pwd_.empty() &&
                 (remote_ice_ufrag_ != ice_ufrag || remote_ice_pwd_ != ice_pwd);
  remote_ice_ufrag_ = ice_ufrag;
  remote_ice_pwd_ = ice_pwd;
  bool newly_pingable = false;
  for (Connection* conn : connections_) {
    // Asked before and after the update, because a connection without a remote password cannot be
    // checked; only those that the update made checkable count.
    const bool was_pingable = IsPingable(conn);
    conn->UpdateRemotePassword(ice_ufrag, ice_pwd);
    newly_pingable |= !was_pingable && IsPingable(conn);
  }
  if (restart)
    ++remote_candidate_generation_;
  // A peer whose checks arrived before its password has been waiting for
  // our answering checks (RFC 5245 7.2.1.4); while not writable the next
  // round could be 1200 ms away, so check these pairs now.
  if (newly_pingable && !writable()) {
    // OnPing posts its own successor, so a second pending MSG_PING would start a second loop.
    // Hence the Clear before the Post.
    thread()->Clear(this, MSG_PING);
    thread()->Post(this, MSG_PING);
  }
}

// Starts the ping loop and the receiving check. The local credentials must be set by then, because
// the allocator session is created with them; without them nothing is started.
void P2PTransportChannel::Connect() {
  if (ice_ufrag_.empty() || ice_pwd_.empty()) {
    LOG(LS_ERROR) << "P2PTransportChannel::Connect: The ice_ufrag_ and the "
                     "ice_pwd_ are not set.";
    return;
  }
  Allocate();
  thread()->Post(this, MSG_PING);
  thread()->PostDelayed(check_receiving_delay_, this, MSG_CHECK_RECEIVING);
}

void P2PTransportChannel::Allocate() {
  // Raised before the signal, so that a handler which calls OnSignalingReady straight away finds
  // it set.
  waiting_for_signaling_ = true;
  SignalRequestSignaling(this);
}

void P2PTransportChannel::OnSignalingReady() {
  // One request opens one session; a notice that no request is waiting for is ignored.
  if (!waiting_for_signaling_)
    return;
  waiting_for_signaling_ = false;
  AddAllocatorSession(allocator_->CreateSession(
      SessionId(), content_name(), component(), ice_ufrag_, ice_pwd_));
}

void P2PTransportChannel::AddAllocatorSession(PortAllocatorSession* session) {
  // The size is read before the push, so the first session gets generation 0 and the one after a
  // restart gets 1.
  session->set_generation(static_cast<uint32_t>(allocator_sessions_.size()));
  allocator_sessions_.push_back(session);
  // Only the newest session's ports meet remote candidates from now on.
  ports_.clear();
  // Connected before StartGettingPorts, so that ports and candidates reported during that call are
  // not missed.
  session->SignalPortReady.connect(this, &P2PTransportChannel::OnPortReady);
  session->SignalCandidatesReady.connect(
      this, &P2PTransportChannel::OnCandidatesReady);
  session->SignalCandidatesAllocationDone.connect(
      this, &P2PTransportChannel::OnCandidatesAllocationDone);
  session->StartGettingPorts();
}

void P2PTransportChannel::OnPortReady(PortAllocatorSession*,
                                      PortInterface* port) {
  // Options set before this port existed were kept in options_ and are applied now. A refusal is
  // logged and the port is used all the same.
  for (const auto& option : options_) {
    if (port->SetOption(static_cast<rtc::Socket::Option>(option.first),
                        option.second) < 0) {
      LOG_CH(LS_WARNING) << "SetOption(" << option.first << ", "
                         << option.second
                         << ") failed: " << port->GetError();
    }
  }
  // Dialect, role and tiebreaker go in before the connections below are made on the port.
  port->SetIceProtocolType(protocol_type_);
  port->SetIceRole(ice_role_);
  port->SetIceTiebreaker(tiebreaker_);
  ports_.push_back(port);
  port->SignalUnknownAddress.connect(this,
                                     &P2PTransportChannel::OnUnknownAddress);
  port->SignalDestroyed.connect(this, &P2PTransportChannel::OnPortDestroyed);
  port->SignalRoleConflict.connect(this, &P2PTransportChannel::OnRoleConflict);

  // A copy: creating connections may prune the remembered candidates.
  std::vector<RemoteCandidate> remembered = remote_candidates_;
  // Each remembered candidate brings its origin port along, so one heard on another port is
  // created as FROM_OTHER_PORT and a signaled one as FROM_MESSAGE.
  for (const RemoteCandidate& c : remembered)
    CreateConnection(port, c, c.origin_port(), false);
  SortConnections();
}

void P2PTransportChannel::OnCandidatesReady(
    PortAllocatorSession*,
    const std::vector<Candidate>& candidates) {
  for (const Candidate& c : candidates)
    SignalCandidateReady(this, c);
}

void P2PTransportChannel::OnCandidatesAllocationDone(PortAllocatorSession*) {
  SignalCandidatesAllocationDone(this);
}

void P2PTransportChannel::OnPortDestroyed(PortInterface* port) {
  auto it = std::find(ports_.begin(), ports_.end(), port);
  // AddAllocatorSession has already taken ports of earlier sessions off the list, so not finding
  // one is normal.
  if (it != ports_.end())
    ports_.erase(it);
  LOG(LS_INFO) << "Removed port from p2p socket: " << ports_.size()
               << " remaining";
}

void P2PTransportChannel::OnRoleConflict(PortInterface*) {
  SignalRoleConflict(this);
}

void P2PTransportChannel::OnCandidate(const Candidate& candidate) {
  // The result is not used: without an origin port it does not tell whether a connection was made.
  CreateConnections(candidate, nullptr, false);
  SortConnections();
}

// Pairs the candidate with the current ports and remembers it for ports to come. With an origin
// port the result says whether that port got its connection, which OnUnknownAddress needs to
// choose a reply; connections on other ports do not count.
bool P2PTransportChannel::CreateConnections(const Candidate& remote_candidate,
                                            PortInterface* origin_port,
                                            bool readable) {
  Candidate c(remote_candidate);
  // After one remote restart new candidates carry generation 1. Legacy candidates keep the
  // generation they came with.
  if (protocol_type_ != ICEPROTO_LEGACY)
    c.set_generation(remote_candidate_generation_);
  if (c.username().empty())
    c.set_username(remote_ice_ufrag_);
  if (c.password().empty())
    c.set_password(remote_ice_pwd_);

  // A signaled repeat was handled when it was first seen. With an origin port the work goes on,
  // since that port may still lack a connection to the address.
  if (!origin_port && IsDuplicateRemoteCandidate(c))
    return true;

  bool created = false;
  // Newest port first: a copy, as pruning may change the list.
  std::vector<PortInterface*> ports = ports_;
  for (auto it = ports.rbegin(); it != ports.rend(); ++it) {
    if (CreateConnection(*it, c, origin_port, readable) &&
        *it == origin_port)
      created = true;
  }
  // A port of an earlier session is no longer in ports_ but can still report an unknown address.
  // The loop above missed it, so it is paired here.
  if (origin_port &&
      std::find(ports_.begin(), ports_.end(), origin_port) == ports_.end()) {
    if (CreateConnection(origin_port, c, origin_port, readable))
      created = true;
  }
  RememberRemoteCandidate(c, origin_port);
  return created;
}

// Finds or makes the connection between one port and one remote candidate. False means that the
// port made none, or that its connection for this address belongs to a different candidate.
bool P2PTransportChannel::CreateConnection(PortInterface* port,
                                           const Candidate& remote_candidate,
                                           PortInterface* origin_port,
                                           bool readable) {
  Connection* connection = port->GetConnection(remote_candidate.address());
  if (connection) {
    // A peer's check can arrive before its candidate is signaled and leave a peer reflexive remote
    // here. The signaled details get to replace it before the comparison below.
    connection->ReplacePeerReflexiveRemote(remote_candidate);
    if (!remote_candidate.IsEquivalent(connection->remote_candidate())) {
      LOG(LS_INFO) << "Attempt to change a remote candidate. Existing remote "
                      "candidate: "
                   << connection->remote_candidate().ToString()
                   << "New remote candidate: " << remote_candidate.ToString();
      return false;
    }
  } else {
    // Without an origin port the candidate came by signaling. Otherwise the port that heard the
    // peer is told apart from its siblings.
    PortInterface::CandidateOrigin origin =
        !origin_port ? PortInterface::FROM_MESSAGE
                     : (port == origin_port ? PortInterface::FROM_THIS_PORT
                                            : PortInterface::FROM_OTHER_PORT);
    connection = port->CreateConnection(remote_candidate, origin);
    if (!connection)
      return false;
    AddConnection(connection);
    LOG_CH(LS_INFO) << "Created connection with origin=" << origin << ", ("
                    << connections_.size() << " total)";
  }
  // The caller heard a check on this path, so the connection is credited with it.
  if (readable)
    connection->ReceivedPing();
  return true;
}

void P2PTransportChannel::AddConnection(Connection* connection) {
  // Asked before any signal is connected: a rejected newcomer never enters the lists, and its end
  // does not reach OnConnectionDestroyed.
  if (!RemoveConnectionAs(connection)) {
    LOG(LS_INFO) << "P2PTransportChannel::AddConnection: Destroy connection -> "
                 << connection->LocalCandidate().ToString();
    connection->Destroy();
    return;
  }
  connections_.push_back(connection);
  // Picked up by CheckNewConnections, which runs at the end of each sort.
  unchecked_.push_back(connection);
  connection->SetRemoteIceMode(remote_ice_mode_);
  connection->SignalReadPacket.connect(this,
                                       &P2PTransportChannel::OnReadPacket);
  connection->SignalReadyToSend.connect(this,
                                        &P2PTransportChannel::OnReadyToSend);
  connection->SignalStateChange.connect(
      this, &P2PTransportChannel::OnConnectionStateChange);
  connection->SignalDestroyed.connect(
      this, &P2PTransportChannel::OnConnectionDestroyed);
  connection->SignalUseCandidate.connect(this,
                                         &P2PTransportChannel::OnUseCandidate);
}

// Clears away rivals of a new connection and says whether it may stay. Among connections with the
// same local IP and the same remote text, an unwritable one that is not the best gives way to the
// newcomer; a writable or best one stays and the newcomer is refused.
bool P2PTransportChannel::RemoveConnectionAs(Connection* connection) {
  const Candidate& local = connection->LocalCandidate();
  const Candidate& remote = connection->remote_candidate();
  if (best_connection_ &&
      best_connection_->LocalCandidate().password() != local.password()) {
    LOG(LS_WARNING) << "P2PTransportChannel::RemoveConnectionAs: Password is "
                       "diff"
                    << "add connection local: " << local.ToString()
                    << "best connection local: "
                    << best_connection_->LocalCandidate().ToString()
                    << "add connection remote: " << remote.ToString()
                    << "best connection remote: "
                    << best_connection_->remote_candidate().ToString();
  }
  bool result = true;
  const std::string local_ip = local.address().ipaddr().ToString();
  const std::string remote_text = remote.ToStringInternal(false);
  // A copy: Destroy only posts, but keep the walk independent of the list.
  std::vector<Connection*> existing = connections_;
  for (Connection* other : existing) {
    const Candidate& other_local = other->LocalCandidate();
    // Connections under another local username are left from earlier credentials and are
    // destroyed. The best one is spared, so that traffic can go on until a pair under the new
    // credentials takes over.
    if (other_local.username() != local.username() &&
        other != best_connection_) {
      LOG(LS_WARNING) << "P2PTransportChannel::RemoveConnectionAs: username "
                         "is diff"
                      << "add connection local: " << local.username()
                      << "temp connection local: " << other_local.username()
                      << "add connection remote: " << remote.username()
                      << "temp connection remote: "
                      << other->remote_candidate().username();
      other->Destroy();
      continue;
    }
    const std::string related_ip =
        other_local.related_address().ipaddr().ToString();
    // The related address counts as well, so a local candidate with another outside address but
    // the same underlying IP is treated as the same path.
    bool same_local = other_local.address().ipaddr().ToString() == local_ip ||
                      (!related_ip.empty() && related_ip == local_ip);
    if (!same_local ||
        other->remote_candidate().ToStringInternal(false) != remote_text)
      continue;
    if (other != best_connection_ && !other->writable())
      other->Destroy();
    else
      result = false;
  }
  return result;
}

bool P2PTransportChannel::IsDuplicateRemoteCandidate(
    const Candidate& candidate) {
  for (const RemoteCandidate& c : remote_candidates_) {
    if (c.IsEquivalent(candidate))
      return true;
  }
  return false;
}

// Entries older than the newcomer are removed first: a candidate of generation 1 drops those of 0.
// Repeats are kept out because each new port is paired with the whole list.
void P2PTransportChannel::RememberRemoteCandidate(
    const Candidate& remote_candidate,
    PortInterface* origin_port) {
  auto it = remote_candidates_.begin();
  while (it != remote_candidates_.end()) {
    if (it->generation() < remote_candidate.generation()) {
      LOG(LS_INFO) << "Pruning candidate from old generation: "
                   << it->address().ToSensitiveString();
      it = remote_candidates_.erase(it);
    } else {
      ++it;
    }
  }
  if (IsDuplicateRemoteCandidate(remote_candidate)) {
    LOG(LS_INFO) << "Duplicate candidate: " << remote_candidate.ToString();
    return;
  }
  remote_candidates_.push_back(RemoteCandidate(remote_candidate, origin_port));
}

// Handles a binding request from an address for which the port has no connection: finds the
// sender's credentials, takes or builds a remote candidate, makes a connection and replies. No
// reply goes out where a muxed port already has the connection.
void P2PTransportChannel::OnUnknownAddress(PortInterface* port,
                                           const rtc::SocketAddress& address,
                                           ProtocolType proto,
                                           IceStunMessage* stun_msg,
                                           const std::string& remote_username,
                                           bool port_muxed) {
  // More than one username among the remembered candidates means that the username alone
  // identifies a candidate. Otherwise the address and protocol must match as well.
  bool ufrag_per_port = false;
  if (!remote_candidates_.empty()) {
    const std::string& first = remote_candidates_.front().username();
    for (const RemoteCandidate& c : remote_candidates_) {
      if (c.username() != first) {
        ufrag_per_port = true;
        break;
      }
    }
  }

  const Candidate* known = nullptr;
  std::string remote_password;
  for (const RemoteCandidate& c : remote_candidates_) {
    if (c.username() != remote_username)
      continue;
    // Taken even if the address turns out not to match, since the username is enough to find the
    // password.
    remote_password = c.password();
    if (ufrag_per_port || (c.address() == address &&
                           c.protocol() == ProtoToString(proto))) {
      known = &c;
      break;
    }
  }
  // Falls back to the channel's own remote credentials when no candidate supplied a password. If
  // it stays empty, the connection cannot be pinged until SetRemoteIceCredentials fills it in.
  if (remote_password.empty() && remote_username == remote_ice_ufrag_)
    remote_password = remote_ice_pwd_;

  Candidate new_remote;
  if (known) {
    new_remote = *known;
    // The match was by username, so the address the request really came from replaces the signaled
    // one.
    if (ufrag_per_port)
      new_remote.set_address(address);
  } else {
    std::string type;
    uint32_t priority;
    if (port->IceProtocol() == ICEPROTO_RFC5245) {
      const StunUInt32Attribute* attr =
          stun_msg->GetUInt32(STUN_ATTR_PRIORITY);
      // The new peer reflexive candidate takes its priority from the request, so a request without
      // one is answered as bad.
      if (!attr) {
        LOG(LS_WARNING) << "P2PTransportChannel::OnUnknownAddress - No "
                           "STUN_ATTR_PRIORITY found in the stun request "
                           "message";
        port->SendBindingErrorResponse(stun_msg, address,
                                       STUN_ERROR_BAD_REQUEST,
                                       STUN_ERROR_REASON_BAD_REQUEST);
        return;
      }
      type = PRFLX_PORT_TYPE;
      priority = attr->value();
    } else {
      type = (port->Type() == RELAY_PORT_TYPE || port->SharedSocket())
                 ? std::string(STUN_PORT_TYPE)
                 : port->Type();
      int preference = port->Network() ? port->Network()->preference() : 0;
      // Three fields side by side: 110 in the top byte, the network preference from bit 16 up, and
      // 256 below. Preference 2 gives 1845493760 + 131072 + 256 = 1845625088.
      priority = (110u << 24) | (static_cast<uint32_t>(preference) << 16) |
                 256u;
    }
    new_remote = Candidate(component(), ProtoToString(proto), address,
                           priority, remote_username, remote_password, type,
                           0, std::string());
    new_remote.set_foundation(rtc::ToString<uint32_t>(
        rtc::ComputeCrc32(new_remote.id().data(), new_remote.id().size())));
  }

  // Under RFC 5245 just the port that heard the check gets a connection. The candidate is not
  // remembered here, so ports that come later are not paired with it.
  if (port->IceProtocol() == ICEPROTO_RFC5245) {
    if (port->GetConnection(new_remote.address())) {
      if (port_muxed) {
        LOG(LS_INFO) << "Connection already exists for peer reflexive "
                        "candidate: "
                     << new_remote.ToString();
        return;
      }
      port->SendBindingErrorResponse(stun_msg, address,
                                     STUN_ERROR_SERVER_ERROR,
                                     STUN_ERROR_REASON_SERVER_ERROR);
      return;
    }
    Connection* connection =
        port->CreateConnection(new_remote, PortInterface::FROM_THIS_PORT);
    if (!connection) {
      port->SendBindingErrorResponse(stun_msg, address,
                                     STUN_ERROR_SERVER_ERROR,
                                     STUN_ERROR_REASON_SERVER_ERROR);
      return;
    }
    LOG(LS_INFO) << "Adding connection from "
                 << (known ? "resurrected" : "peer reflexive")
                 << " candidate: " << new_remote.ToString();
    AddConnection(connection);
    // The request counts as a received check and is answered before the sort, because the sort may
    // at once send our own check on the new pair.
    connection->ReceivedPing();
    port->SendBindingResponse(stun_msg, address);
    SortConnections();
    return;
  }

  // In the other dialects the candidate is offered to all current ports and remembered, but the
  // reply depends on the port that heard the request.
  if (CreateConnections(new_remote, port, true)) {
    port->SendBindingResponse(stun_msg, address);
    SortConnections();
  } else {
    port->SendBindingErrorResponse(stun_msg, address, STUN_ERROR_SERVER_ERROR,
                                   STUN_ERROR_REASON_SERVER_ERROR);
  }
}

// Stores the value for ports still to come and applies it to the current ones. The result is 0
// even if a port refuses, which is only logged; a value already stored is not applied again.
int P2PTransportChannel::SetOption(rtc::Socket::Option opt, int value) {
  auto it = options_.find(opt);
  if (it != options_.end() && it->second == value)
    return 0;
  options_[opt] = value;
  for (PortInterface* port : ports_) {
    if (port->SetOption(opt, value) < 0) {
      LOG(LS_WARNING) << "SetOption(" << opt << ", " << value
                      << ") failed: " << port->GetError();
    }
  }
  return 0;
}

// Answers from the stored options and not from a port. The output is left alone when the option
// was never set.
bool P2PTransportChannel::GetOption(rtc::Socket::Option opt, int* value) {
  auto it = options_.find(opt);
  if (it == options_.end())
    return false;
  *value = it->second;
  return true;
}

int P2PTransportChannel::SendPacket(const char* data,
                                    size_t len,
                                    const rtc::PacketOptions& options,
                                    int flags) {
  // Flags have no meaning at this layer, so a caller must have dealt with them and pass 0.
  if (flags != 0) {
    error_ = 22;  // invalid argument
    return -1;
  }
  if (!best_connection_) {
    error_ = 10035;  // would block
    return -1;
  }
  int sent = best_connection_->Send(data, len, options);
  // A result of 0 also updates error_, not just a negative one.
  if (sent <= 0)
    error_ = best_connection_->GetError();
  return sent;
}

bool P2PTransportChannel::GetStats(ConnectionInfos* infos) {
  infos->clear();
  for (Connection* conn : connections_) {
    ConnectionInfo info;
    info.best_connection = (conn == best_connection_);
    info.writable = conn->write_state() == Connection::STATE_WRITABLE;
    info.readable = conn->read_state() == Connection::STATE_READABLE;
    info.timeout = conn->write_state() == Connection::STATE_WRITE_TIMEOUT;
    // A connection is marked new only in the first report that holds it. OnConnectionDestroyed
    // takes it out of reported_, so a later connection at the same memory address counts as new
    // again.
    if (std::find(reported_.begin(), reported_.end(), conn) ==
        reported_.end()) {
      info.new_connection = true;
      reported_.push_back(conn);
    }
    info.rtt = conn->rtt();
    info.sent_total_bytes = conn->sent_total_bytes();
    info.sent_bytes_second = conn->sent_bytes_second();
    info.sent_discarded_packets = conn->sent_discarded_packets();
    info.sent_total_packets = conn->sent_total_packets();
    info.recv_total_bytes = conn->recv_total_bytes();
    info.recv_bytes_second = conn->recv_bytes_second();
    info.local_candidate = conn->LocalCandidate();
    info.remote_candidate = conn->remote_candidate();
    info.key = conn;
    infos->push_back(info);
  }
  return true;
}

// Completed means that no network has more than one connection, the state that pruning works
// towards. Two on one network still mean connecting, none at all means failed. Connections without
// a network share the null entry.
TransportChannelState P2PTransportChannel::GetState() const {
  if (connections_.empty())
    return STATE_FAILED;
  std::set<rtc::Network*> networks;
  for (Connection* conn : connections_) {
    rtc::Network* network = conn->port()->Network();
    if (!networks.insert(network).second) {
      LOG(LS_VERBOSE) << LogPrefix() << "Ice not completed yet for this "
                      << "channel as "
                      << (network ? network->ToString() : std::string())
                      << " has more than 1 connection.";
      return STATE_CONNECTING;
    }
  }
  LOG(LS_VERBOSE) << LogPrefix() << "Ice is completed for this channel.";
  return STATE_COMPLETED;
}

void P2PTransportChannel::RequestSort() {
  // The flag says that a sort is already queued, so a burst of state changes costs one message.
  if (!sort_dirty_) {
    thread()->Post(this, MSG_SORT);
    sort_dirty_ = true;
  }
}

void P2PTransportChannel::SortConnections() {
  uint32_t now = rtc::Time();
  // States depend on the time, so they are brought up to date before they serve as sort keys.
  for (Connection* conn : connections_)
    conn->UpdateState(now);

  // While the dialect is still open, no best connection is picked here and nothing is pruned.
  if (protocol_type_ == ICEPROTO_HYBRID) {
    UpdateChannelState();
    CheckNewConnections();
    return;
  }
  sort_dirty_ = false;

  std::set<rtc::Network*> networks;
  for (Connection* conn : connections_)
    networks.insert(conn->port()->Network());

  // The sort is stable, so equal pairs do not swap places from one sort to the next.
  std::stable_sort(connections_.begin(), connections_.end(),
                   ConnectionComesFirst);
  LOG(LS_VERBOSE) << "Sorting available connections:";
  for (Connection* conn : connections_)
    LOG(LS_VERBOSE) << conn->ToString();

  Connection* top = connections_.empty() ? nullptr : connections_.front();
  // On the controlled side of RFC 5245 the peer nominates; the best connection is then set through
  // OnUseCandidate and OnConnectionStateChange.
  if (protocol_type_ != ICEPROTO_RFC5245 ||
      ice_role_ == ICE_ROLE_CONTROLLING) {
    if (ShouldSwitch(best_connection_, top)) {
      LOG(LS_INFO) << "Switching best connection on controlling side: "
                   << (top ? top->ToString() : std::string("null"));
      SetBestConnection(top);
    }
  }

  for (rtc::Network* network : networks) {
    // Each network has its own leader, so a second network stays available as a fallback. The
    // leader is the best connection on its own network, elsewhere the first in sort order.
    Connection* premier = nullptr;
    if (best_connection_ && best_connection_->port()->Network() == network) {
      premier = best_connection_;
    } else {
      for (Connection* conn : connections_) {
        if (conn->port()->Network() == network) {
          premier = conn;
          break;
        }
      }
    }
    // Nothing is pruned until the leader works, since before that a weaker pair may turn out to be
    // the one that does.
    if (!premier || !premier->writable() || !premier->connected())
      continue;
    for (Connection* conn : connections_) {
      // Ties are pruned too. A pair that ranks above the leader is kept, because it may still come
      // to work and take over.
      if (conn != premier && conn->port()->Network() == network &&
          CompareCandidatePairs(premier, conn) >= 0)
        conn->Prune();
    }
  }

  if (best_connection_ && best_connection_->writable()) {
    // writable() still holds the old value, so gathering stops just once on the change to
    // writable. This must stay ahead of set_writable(true).
    if (!writable()) {
      for (PortAllocatorSession* session : allocator_sessions_) {
        if (session->IsGettingPorts())
          session->StopGettingPorts();
      }
    }
    was_writable_ = true;
    set_writable(true);
  } else if (was_writable_) {
    was_writable_ = false;
    set_writable(false);
  }
  UpdateChannelState();
  CheckNewConnections();
}

// The channel is readable if any one connection is, whereas writable follows the best connection
// alone.
void P2PTransportChannel::UpdateChannelState() {
  bool best_writable = best_connection_ && best_connection_->writable();
  if (best_writable != writable())
    LOG(LS_ERROR) << "UpdateChannelState: writable state mismatch";
  bool readable = false;
  for (Connection* conn : connections_) {
    if (conn->readable()) {
      readable = true;
      break;
    }
  }
  set_readable(readable);
}

void P2PTransportChannel::SetBestConnection(Connection* connection) {
  Connection* old = best_connection_;
  best_connection_ = connection;
  if (best_connection_) {
    if (old)
      LOG_CH(LS_INFO) << "Previous best connection: " << old->ToString();
    LOG_CH(LS_INFO) << "New best connection: " << best_connection_->ToString();
    SignalRouteChange(this, best_connection_->remote_candidate());
    // An unwritable choice is checked right away instead of at the next round. The Clear keeps a
    // single ping loop going.
    if (!best_connection_->writable()) {
      thread()->Clear(this, MSG_PING);
      thread()->Post(this, MSG_PING);
    }
    // Taken as receiving until there is data to judge by: OnCheckReceiving leaves the flag alone
    // while the connection has received no bytes.
    set_receiving(true);
  } else {
    LOG_CH(LS_INFO) << "No best connection";
  }
}

// The peer has nominated this pair. A writable pair is taken at once; another is only noted, and
// OnConnectionStateChange switches to it when it becomes writable. A later nomination of an
// unwritable pair replaces the noted one.
void P2PTransportChannel::OnUseCandidate(Connection* connection) {
  if (connection->writable()) {
    if (best_connection_ != connection) {
      pending_best_connection_ = nullptr;
      LOG(LS_INFO) << "Switching best connection on controlled side: "
                   << connection->ToString();
      SetBestConnection(connection);
      RequestSort();
    }
  } else {
    LOG(LS_INFO) << "Not switching the best connection on controlled side "
                    "yet, because it's not writable: "
                 << connection->ToString();
    pending_best_connection_ = connection;
  }
}

void P2PTransportChannel::OnConnectionStateChange(Connection* connection) {
  if (protocol_type_ == ICEPROTO_RFC5245 &&
      ice_role_ == ICE_ROLE_CONTROLLED &&
      connection == pending_best_connection_ && connection->writable()) {
    pending_best_connection_ = nullptr;
    LOG(LS_INFO) << "Switching best connection on controlled side because "
                    "it's now writable: "
                 << connection->ToString();
    SetBestConnection(connection);
  }
  // Posted and not run here, so the list is not reordered inside the connection's own callback.
  RequestSort();
}

// The connection is about to go, so its pointer must leave the three lists and both single
// pointers before this returns.
void P2PTransportChannel::OnConnectionDestroyed(Connection* connection) {
  auto it = std::find(connections_.begin(), connections_.end(), connection);
  if (it != connections_.end())
    connections_.erase(it);
  auto rep = std::find(reported_.begin(), reported_.end(), connection);
  if (rep != reported_.end())
    reported_.erase(rep);
  auto unchecked = std::find(unchecked_.begin(), unchecked_.end(), connection);
  if (unchecked != unchecked_.end())
    unchecked_.erase(unchecked);
  LOG_CH(LS_INFO) << "Removed connection (" << connections_.size()
                  << " remaining)";
  if (pending_best_connection_ == connection)
    pending_best_connection_ = nullptr;
  if (best_connection_ == connection) {
    LOG(LS_INFO) << "Best connection destroyed.  Will choose a new one.";
    // The pointer is dropped now; the queued sort looks for a successor later.
    SetBestConnection(nullptr);
    RequestSort();
  }
  SignalConnectionRemoved(this);
}

void P2PTransportChannel::OnReadPacket(Connection* connection,
                                       const char* data,
                                       size_t len,
                                       const rtc::PacketTime& packet_time) {
  // A connection that is not on the list gets no data through to the user of the channel.
  if (std::find(connections_.begin(), connections_.end(), connection) ==
      connections_.end())
    return;
  SignalReadPacket(this, data, len, packet_time, 0);
}

void P2PTransportChannel::OnReadyToSend(Connection* connection) {
  // SendPacket uses the best connection alone, so other connections becoming ready is of no
  // interest.
  if (connection == best_connection_ && writable())
    SignalReadyToSend(this);
}

bool P2PTransportChannel::IsPingable(Connection* conn) {
  const Candidate& remote = conn->remote_candidate();
  // A check is built with the peer's credentials, so without them there is nothing to send.
  if (remote.username().empty() || remote.password().empty())
    return false;
  if (!conn->connected() && !conn->writable())
    return false;
  // A writable channel leaves pairs alone once their writes have timed out. An unwritable one
  // still tries such a pair as long as its read side has not timed out too.
  if (writable())
    return conn->write_state() != Connection::STATE_WRITE_TIMEOUT;
  return !(conn->write_state() == Connection::STATE_WRITE_TIMEOUT &&
           conn->read_state() == Connection::STATE_READ_TIMEOUT);
}

// Picks one pair for a round on a writable channel: the best connection when it is due, then under
// RFC 5245 a pair the peer has just checked, then the pair that has waited longest. Null if none
// can be pinged.
Connection* P2PTransportChannel::NextConnectionToPing() {
  uint32_t now = rtc::Time();
  // TimeIsLaterOrEqual takes the earlier time first: a best connection last pinged at 1000 is due
  // from 1900 on.
  if (best_connection_ && best_connection_->connected() &&
      best_connection_->writable() &&
      rtc::TimeIsLaterOrEqual(
          best_connection_->last_ping_sent() + kBestConnectionPingInterval,
          now))
    return best_connection_;

  if (protocol_type_ == ICEPROTO_RFC5245) {
    Connection* triggered = nullptr;
    for (Connection* conn : connections_) {
      if (!IsPingable(conn) || conn->writable())
        continue;
      // Passes when the peer has checked this pair since our last check on it. Among several, the
      // one whose check came in first is served first.
      if (!rtc::TimeIsLater(conn->last_ping_sent(),
                            conn->last_ping_received()))
        continue;
      if (!triggered || rtc::TimeIsLater(conn->last_ping_received(),
                                         triggered->last_ping_received()))
        triggered = conn;
    }
    if (triggered) {
      LOG(LS_INFO) << "Selecting connection for triggered check: "
                   << triggered->ToString();
      return triggered;
    }
  }

  Connection* oldest = nullptr;
  for (Connection* conn : connections_) {
    if (!IsPingable(conn))
      continue;
    if (!oldest ||
        rtc::TimeIsLater(conn->last_ping_sent(), oldest->last_ping_sent()))
      oldest = conn;
  }
  return oldest;
}

// Decides on nomination before the check goes out. Controlling a full peer, a check nominates if
// there is no best connection, if it is on the best one, if the best is unwritable or if this pair
// has a higher priority. Towards a lite peer only the writable best is nominated, and in the
// remaining cases none.
void P2PTransportChannel::PingConnection(Connection* conn) {
  bool use_candidate = false;
  if (protocol_type_ == ICEPROTO_RFC5245) {
    if (remote_ice_mode_ == ICE_MODE_FULL &&
        ice_role_ == ICE_ROLE_CONTROLLING) {
      use_candidate = !best_connection_ || conn == best_connection_ ||
                      !best_connection_->writable() ||
                      conn->PairPriority() > best_connection_->PairPriority();
    } else if (remote_ice_mode_ == ICE_MODE_LITE) {
      use_candidate = conn == best_connection_ && conn->writable();
    }
  }
  conn->SetUseCandidateAttr(use_candidate);
  conn->Ping(rtc::Time());
}

// While no path works, a new pair is checked as soon as it exists instead
// of at the next round of the ping loop (up to 100 ms away, or 1200 ms once
// an unwritable best connection is chosen): call set-up waits on the first
// answered check. Once writable, the ping schedule and the triggered checks
// decide alone.
void P2PTransportChannel::CheckNewConnections() {
  if (unchecked_.empty())
    return;
  std::vector<Connection*> fresh;
  // The swap empties the list before the writable test, so a connection is considered here once,
  // even when nothing is sent for it.
  fresh.swap(unchecked_);
  if (writable())
    return;
  for (Connection* conn : fresh) {
    if (IsPingable(conn))
      PingConnection(conn);
  }
}

void P2PTransportChannel::OnPing() {
  uint32_t now = rtc::Time();
  for (Connection* conn : connections_)
    conn->UpdateState(now);

  if (writable()) {
    Connection* conn = NextConnectionToPing();
    if (conn)
      PingConnection(conn);
  } else {
    // Without a working path each pingable pair is checked in the same round. They are collected
    // first, so the sending loop does not walk connections_ itself.
    std::vector<Connection*> pingable;
    for (Connection* conn : connections_) {
      if (IsPingable(conn))
        pingable.push_back(conn);
    }
    for (Connection* conn : pingable)
      PingConnection(conn);
  }

  int delay;
  // The next round comes in 100 ms without a best connection and in 1200 with an unwritable one. A
  // writable one waits 2400, or 1200 when a check is overdue.
  if (!best_connection_)
    delay = kUnwritablePingDelay;
  else if (!writable())
    delay = kWeakPingDelay;
  else
    delay = best_connection_->OldestPingOlderThan(kMaxUnansweredPingAge, now)
                ? kWeakPingDelay
                : kStrongPingDelay;
  thread()->PostDelayed(delay, this, MSG_PING);
}

// Judges only once the best connection has received bytes. With data last seen at 5000 and a
// timeout of 1000, the channel counts as receiving up to 6000.
void P2PTransportChannel::OnCheckReceiving() {
  if (best_connection_ && best_connection_->recv_total_bytes() > 0) {
    set_receiving(rtc::TimeIsLaterOrEqual(
        rtc::Time(), best_connection_->LastReceived() + receiving_timeout_));
  }
  thread()->PostDelayed(check_receiving_delay_, this, MSG_CHECK_RECEIVING);
}

// Networks are refreshed in any case; without a best connection the rest is left as it is.
// Forgetting the remote candidates keeps OnPortReady from pairing new ports with them. The walk
// uses a copy, since OnConnectionDestroyed erases from connections_.
void P2PTransportChannel::DisConnect() {
  allocator_->RefreshNetworks();
  if (!best_connection_)
    return;
  std::vector<Connection*> connections = connections_;
  for (Connection* conn : connections)
    conn->Destroy();
  remote_candidates_.clear();
}

void P2PTransportChannel::OnMessage(rtc::Message* msg) {
  // MSG_SORT is queued on request, while the handlers of the other two post their own message
  // again and so keep running.
  switch (msg->message_id) {
    case MSG_SORT:
      SortConnections();
      break;
    case MSG_PING:
      OnPing();
      break;
    case MSG_CHECK_RECEIVING:
      OnCheckReceiving();
      break;
    default:
      break;
  }
}

}  // namespace cricket
