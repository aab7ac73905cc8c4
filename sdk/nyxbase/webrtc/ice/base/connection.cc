/*
 * Drives one candidate pair: it sends STUN checks to the remote address, sorts what arrives and
 * keeps separate read and write states. Ping records each check in |pings_since_last_response_|
 * before sending it; an answer comes back through OnReadPacket and the request manager, makes the
 * pair writable and clears the list. UpdateState judges the pair by the age of the records left
 * there, so time-outs take effect only when it is called. The read and write setters signal
 * listeners and, once neither direction is alive, post a message whose handler deletes the object.
 * PortConnection adds the sending of payload through the port.
 */
#include "webrtc/ice/base/connection.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/port.h"
#include "webrtc/ice/base/stun.h"

// Connection log lines start with the connection's description.
#define LOG_CONN(sev) LOG(sev) << LogPrefix()
#define LOG_CONN_V(sev) LOG_V(sev) << LogPrefix()

namespace cricket {

namespace {

// Checks go out every 37 and 111 ms more while a pair is not writable.
const int kUnwritableBurstDelays[] = {37, 111};
// A check is sent once and given up after this long.
const int kCheckTimeoutMs = 5 * 1000;
const uint32_t kMinRtt = 100;
const uint32_t kMaxRtt = 3000;
const uint32_t kInitialRtt = 3000;
// Pings that may fail, and for how long, before a pair is unreliable.
const size_t kWriteConnectFailures = 5;
const uint32_t kWriteConnectTimeout = 5 * 1000;
const uint32_t kWriteTimeout = 15 * 1000;
const uint32_t kReadTimeout = 30 * 1000;
const size_t kMaxPingsLogged = 5;

std::string HexId(const std::string& id) {
  return rtc::hex_encode(id.data(), id.size());
}

// Twice the RTT, within bounds: how long a check may take.
uint32_t ClampedRttEstimate(uint32_t rtt) {
  // An RTT of 40 ms gives 80, raised to 100; 700 gives 1400; 3000 gives 6000, cut to 3000.
  return std::max(kMinRtt, std::min(kMaxRtt, 2 * rtt));
}

// Milliseconds from |then| to |now| on the wrapping clock; a time stamp
// still 0 ("never") counts as long ago wherever the clock stands.
uint32_t ElapsedSince(uint32_t then, uint32_t now) {
  return now - then;
}

// Indexed in ToString by the raw state values, so the letters have to follow the order of the
// enums, and a new state needs a letter.
const char kConnectedChars[] = {'-', 'C'};
const char kReadStateChars[] = {'-', 'R', 'x'};
const char kWriteStateChars[] = {'W', 'w', '-', 'x'};
const char kCheckStateChars[] = {'W', 'I', 'S', 'F'};

}  // namespace

// One connectivity check of a connection.
class ConnectionCheckRequest : public StunRequest {
 public:
  explicit ConnectionCheckRequest(Connection* connection)
      : StunRequest(new IceStunMessage()), connection_(connection) {}

  // Fills the check in a fixed order, because the integrity value covers the attributes before it
  // and the fingerprint has to be the last attribute.
  void Prepare(StunMessage* request) override {
    Port* port = connection_->port();
    request->SetType(STUN_BINDING_REQUEST);
    std::string username;
    port->BuildCheckUsername(connection_->remote_candidate().username(),
                             &username);
    request->AddAttribute(
        new StunByteStringAttribute(STUN_ATTR_USERNAME, username));
    if (port->send_retransmit_count_attribute()) {
      // Ping records a check before it sends it, so this check is normally in the list and is
      // subtracted: 3 records give a count of 2. An answer may have emptied the list meanwhile,
      // and the test for 0 keeps the unsigned value from wrapping.
      size_t pending = connection_->pings_since_last_response().size();
      request->AddAttribute(new StunUInt32Attribute(
          STUN_ATTR_RETRANSMIT_COUNT,
          static_cast<uint32_t>(pending > 0 ? pending - 1 : 0)));
    }
    // Checks of another protocol end here, without role, priority, integrity or fingerprint.
    if (port->IceProtocol() != ICEPROTO_RFC5245)
      return;
    if (port->GetIceRole() == ICE_ROLE_CONTROLLING) {
      request->AddAttribute(new StunUInt64Attribute(
          STUN_ATTR_ICE_CONTROLLING, port->IceTiebreaker()));
      // Only the controlling side nominates a pair; the attribute carries no value, its presence
      // is the message.
      if (connection_->use_candidate_attr()) {
        request->AddAttribute(
            new StunByteStringAttribute(STUN_ATTR_USE_CANDIDATE));
      }
    } else if (port->GetIceRole() == ICE_ROLE_CONTROLLED) {
      request->AddAttribute(new StunUInt64Attribute(STUN_ATTR_ICE_CONTROLLED,
                                                    port->IceTiebreaker()));
    }
    // The priority a peer-reflexive candidate learned from this check
    // would have.
    uint32_t prflx_priority =
        (connection_->LocalCandidate().priority() & 0x00FFFFFF) |
        (ICE_TYPE_PREFERENCE_PRFLX << 24);
    // The top byte of a priority is the type preference. A local 0x7E001EFF keeps 0x001EFF and
    // gets the peer-reflexive preference on top. LearnPeerReflexiveCandidate reads the value back
    // from this request.
    request->AddAttribute(
        new StunUInt32Attribute(STUN_ATTR_PRIORITY, prflx_priority));
    // Keyed with the remote password, since the receiver verifies a check with its own.
    request->AddMessageIntegrity(connection_->remote_candidate().password());
    request->AddFingerprint();
  }

  void OnResponse(StunMessage* response) override {
    connection_->OnConnectionRequestResponse(this, response);
  }
  void OnErrorResponse(StunMessage* response) override {
    connection_->OnConnectionRequestErrorResponse(this, response);
  }
  void OnTimeout() override { connection_->OnConnectionRequestTimeout(this); }
  void OnSent() override {
    ++count_;
    connection_->OnConnectionRequestSent(this);
    // Sent once; the next event is the time-out.
    set_timeout(true);
  }
  int GetNextDelay() override { return kCheckTimeoutMs; }

 private:
  Connection* connection_;
};

// Starts connected but neither readable nor writable. The port is used through a raw pointer and
// has to outlive the connection. The log line calls ToString, which reads the state fields, so
// they are set in the initializer list.
Connection::Connection(Port* port, size_t index, const Candidate& remote)
    : sent_packets_discarded_(0),
      sent_packets_total_(0),
      port_(port),
      local_candidate_index_(index),
      remote_candidate_(remote),
      read_state_(STATE_READ_INIT),
      write_state_(STATE_WRITE_INIT),
      connected_(true),
      pruned_(false),
      use_candidate_attr_(false),
      remote_ice_mode_(ICE_MODE_FULL),
      requests_(port->thread()),
      rtt_(kInitialRtt),
      last_ping_sent_(0),
      last_ping_received_(0),
      last_data_received_(0),
      last_ping_response_received_(0),
      recv_total_bytes_(0),
      sent_total_bytes_(0),
      state_(STATE_WAITING) {
  requests_.SignalSendPacket.connect(this, &Connection::OnCheckPacketReady);
  LOG_CONN(LS_INFO) << "Connection created,local: "
                    << LocalCandidate().ToString(true)
                    << ", remote: " << remote_candidate_.ToString(true)
                    << ",port=" << static_cast<const void*>(port_);
}

Connection::~Connection() {}

// The pair keeps an index, not a pointer, because the port's list can grow and move its elements.
// The returned reference must not be held across such growth.
const Candidate& Connection::LocalCandidate() const {
  return port_->Candidates()[local_candidate_index_];
}

std::string Connection::LogPrefix() const {
  return "Jingle:" + ToString() + ": ";
}

// Computes the ICE pair priority: the smaller priority in the high 32 bits, twice the larger
// below, plus 1 when the controlling side has the larger. With g = 5 and d = 3 the result is (3 <<
// 32) + 11. Both agents get the same number, as |g| is the controlling side's priority on either
// end.
uint64_t Connection::PairPriority() const {
  IceRole role = port_->GetIceRole();
  if (role == ICE_ROLE_UNKNOWN)
    return 0;
  uint32_t g, d;
  if (role == ICE_ROLE_CONTROLLING) {
    g = LocalCandidate().priority();
    d = remote_candidate_.priority();
  } else {
    g = remote_candidate_.priority();
    d = LocalCandidate().priority();
  }
  uint64_t priority = static_cast<uint64_t>(std::min(g, d)) << 32;
  priority += (2 * static_cast<uint64_t>(std::max(g, d))) & 0xFFFFFFFFull;
  priority += g > d ? 1 : 0;
  return priority;
}

// The new value is stored before the signal, so listeners see it through the connection. Setting
// the same value again has no effect, which keeps repeated pings from signalling.
void Connection::set_read_state(ReadState value) {
  ReadState old_value = read_state_;
  read_state_ = value;
  if (value != old_value) {
    LOG_CONN(LS_VERBOSE) << "set_read_state from: " << old_value << " to "
                         << value;
    SignalStateChange(this);
    CheckForDeletion();
  }
}

void Connection::set_write_state(WriteState value) {
  WriteState old_value = write_state_;
  write_state_ = value;
  if (value != old_value) {
    LOG_CONN(LS_VERBOSE) << "set_write_state from: " << old_value << " to "
                         << value;
    SignalStateChange(this);
    CheckForDeletion();
  }
}

void Connection::set_state(State state) {
  State old_state = state_;
  state_ = state;
  if (state != old_state) {
    LOG_CONN(LS_VERBOSE) << "set_state from: " << old_state << " to "
                         << state;
  }
}

void Connection::set_connected(bool value) {
  bool old_value = connected_;
  connected_ = value;
  if (value != old_value) {
    LOG_CONN(LS_VERBOSE) << "set_connected from: " << old_value << " to "
                         << value;
  }
}

void Connection::CheckForDeletion() {
  // A pair that was never readable counts as dead in that direction too, while a readable one with
  // a write time-out stays. Deletion is posted, not done here, because callers are still running
  // methods of this object.
  if ((read_state_ == STATE_READ_TIMEOUT || read_state_ == STATE_READ_INIT) &&
      write_state_ == STATE_WRITE_TIMEOUT) {
    port_->thread()->Post(this, MSG_DELETE);
  }
}

void Connection::OnCheckPacketReady(const void* data,
                                    size_t size,
                                    StunRequest* req) {
  rtc::PacketOptions options;
  // A failed send changes no state: the record made by Ping stays in the list and ages like an
  // unanswered check.
  if (port_->SendTo(data, size, remote_candidate_.address(), options, false) <
      0) {
    LOG_CONN(LS_WARNING) << "Failed to send STUN ping "
                         << " err=" << port_->GetError()
                         << " id=" << HexId(req->id());
  }
}

void Connection::OnReadPacket(const char* data,
                              size_t size,
                              const rtc::PacketTime& packet_time) {
  IceStunMessage* raw = nullptr;
  std::string remote_ufrag;
  const rtc::SocketAddress& addr(remote_candidate_.address());
  // False means the packet is not STUN and is treated as data. True with a null message means the
  // port has dealt with it; otherwise the message type decides below.
  if (!port_->ParseStunPacket(data, size, addr, &raw, &remote_ufrag)) {
    if (read_state_ == STATE_READABLE) {
      last_data_received_ = rtc::Time();
      recv_rate_tracker_.Update(static_cast<uint32_t>(size));
      recv_total_bytes_ += size;
      SignalReadPacket(this, data, size, packet_time);
      // Data proves the pair works even after its checks timed out.
      if (!pruned_ && write_state_ == STATE_WRITE_TIMEOUT) {
        LOG(LS_WARNING) << "Received a data packet on a timed-out Connection. "
                        << "Resetting state to STATE_WRITE_INIT.";
        set_write_state(STATE_WRITE_INIT);
      }
    } else {
      LOG_CONN(LS_WARNING)
          << "Received non-STUN packet from an unreadable connection.";
    }
    return;
  }
  std::unique_ptr<IceStunMessage> msg(raw);
  if (!msg)
    return;  // answered by the port

  if (msg->type() == STUN_BINDING_REQUEST) {
    rtc::LoggingSeverity sev = !writable() ? rtc::LS_INFO : rtc::LS_VERBOSE;
    LOG_CONN_V(sev) << "Received STUN ping"
                    << ", id=" << HexId(msg->transaction_id());
    if (remote_ufrag == remote_candidate_.username()) {
      if (port_->IceProtocol() == ICEPROTO_RFC5245 &&
          !port_->CheckRoleConflict(addr, msg.get(), remote_ufrag)) {
        LOG(LS_INFO) << "Received conflicting role from the peer.";
        return;
      }
      port_->SendBindingResponse(msg.get(), addr);
      if (!pruned_ && write_state_ == STATE_WRITE_TIMEOUT)
        set_write_state(STATE_WRITE_INIT);
      // Only a controlled agent takes a nomination. The attribute is tested for presence, not for
      // content.
      if (port_->IceProtocol() == ICEPROTO_RFC5245 &&
          port_->GetIceRole() == ICE_ROLE_CONTROLLED &&
          msg->GetByteString(STUN_ATTR_USE_CANDIDATE)) {
        SignalUseCandidate(this);
      }
    } else {
      LOG_CONN(LS_ERROR) << "Received STUN request with bad remote username "
                         << remote_ufrag;
      port_->SendBindingErrorResponse(msg.get(), addr, STUN_ERROR_UNAUTHORIZED,
                                      STUN_ERROR_REASON_UNAUTHORIZED);
    }
  } else if (msg->type() == STUN_BINDING_RESPONSE ||
             msg->type() == STUN_BINDING_ERROR_RESPONSE) {
    // Only the peer that knows the password may answer our checks.
    if (port_->IceProtocol() == ICEPROTO_LEGACY ||
        StunMessage::ValidateMessageIntegrity(data, size,
                                              remote_candidate_.password())) {
      // Finds the waiting check and leads to its OnResponse or OnErrorResponse. A message that
      // fails the integrity test does not get here, so its check stays unanswered.
      requests_.MatchResponse(msg.get());
    }
  } else if (msg->type() == STUN_BINDING_INDICATION) {
    // An indication refreshes a readable pair but cannot make one readable.
    if (port_->IceProtocol() == ICEPROTO_RFC5245 &&
        read_state_ == STATE_READABLE) {
      ReceivedPing();
    } else {
      LOG_CONN(LS_WARNING) << "Received STUN binding indication "
                           << "from an unreadable connection.";
    }
  }
}

void Connection::OnReadyToSend() {
  LOG_CONN(LS_VERBOSE) << "Connection ready to send";
  if (writable())
    SignalReadyToSend(this);
}

// |pruned_| is set before the state changes, since OnReadPacket reads it to keep later packets
// from reviving the pair. Clearing the requests drops checks still waiting, including delayed
// ones. A pair that is still readable is not deleted by this.
void Connection::Prune() {
  if (pruned_)
    return;
  LOG_CONN(LS_VERBOSE) << "Connection pruned";
  pruned_ = true;
  requests_.Clear();
  set_write_state(STATE_WRITE_TIMEOUT);
}

// Both directions time out, which satisfies CheckForDeletion. The object goes away later, when the
// thread handles the posted message, not inside this call.
void Connection::Destroy() {
  LOG_CONN(LS_VERBOSE) << "Connection destroyed";
  set_read_state(STATE_READ_TIMEOUT);
  set_write_state(STATE_WRITE_TIMEOUT);
}

std::string Connection::PendingPingsText(size_t max) const {
  std::ostringstream oss;
  size_t shown = std::min(max, pings_since_last_response_.size());
  for (size_t i = 0; i < shown; ++i)
    oss << HexId(pings_since_last_response_[i].id) << " ";
  // With 7 records and a maximum of 5 the text is five ids, then "... 2 more".
  if (pings_since_last_response_.size() > max) {
    oss << "... " << (pings_since_last_response_.size() - max) << " more";
  }
  return oss.str();
}

// The steps run in order and build on each other: a writable pair whose oldest check is over 15
// seconds old can turn unreliable and then time out in one call.
void Connection::UpdateState(uint32_t now) {
  uint32_t rtt = ClampedRttEstimate(rtt_);
  LOG_CONN(LS_VERBOSE) << "UpdateState()"
                       << ", ms since last received response="
                       << rtc::TimeDiff(now, last_ping_response_received_)
                       << ", ms since last received data="
                       << rtc::TimeDiff(now, last_data_received_)
                       << ", rtt=" << rtt << ", pings_since_last_response="
                       << PendingPingsText(kMaxPingsLogged);

  // Pings and data must both have been silent for 30 seconds; either one keeps the pair readable.
  // Other protocols skip this step.
  if (port_->IceProtocol() == ICEPROTO_LEGACY &&
      read_state_ == STATE_READABLE &&
      ElapsedSince(last_ping_received_, now) >= kReadTimeout &&
      ElapsedSince(last_data_received_, now) >= kReadTimeout) {
    LOG_CONN(LS_INFO) << "Unreadable after "
                      << rtc::TimeDiff(now, last_ping_received_)
                      << " ms without a ping,"
                      << " ms since last received response="
                      << rtc::TimeDiff(now, last_ping_response_received_)
                      << " ms since last received data="
                      << rtc::TimeDiff(now, last_data_received_)
                      << " rtt=" << rtt;
    set_read_state(STATE_READ_TIMEOUT);
  }

  // Needs the fifth unanswered check to be older than the RTT estimate and the first older than 5
  // seconds. With checks at 0, 1000, 2000, 3000 and 4000 ms and an estimate of 400, the fifth has
  // failed past 4400, but the change waits until past 5000.
  if (write_state_ == STATE_WRITABLE &&
      pings_since_last_response_.size() >= kWriteConnectFailures &&
      rtc::TimeIsLater(
          pings_since_last_response_[kWriteConnectFailures - 1].sent_time +
              rtt,
          now) &&
      OldestPingOlderThan(kWriteConnectTimeout, now)) {
    LOG_CONN(LS_INFO) << "Unwritable after " << kWriteConnectFailures
                      << " ping failures and "
                      << rtc::TimeDiff(
                             now, pings_since_last_response_[0].sent_time)
                      << " ms without a response,"
                      << " ms since last received ping="
                      << rtc::TimeDiff(now, last_ping_received_)
                      << " ms since last received data="
                      << rtc::TimeDiff(now, last_data_received_)
                      << " rtt=" << rtt;
    set_write_state(STATE_WRITE_UNRELIABLE);
  }

  // A new pair that has sent no checks stays as it is, because OldestPingOlderThan is false for an
  // empty list.
  if ((write_state_ == STATE_WRITE_UNRELIABLE ||
       write_state_ == STATE_WRITE_INIT) &&
      OldestPingOlderThan(kWriteTimeout, now)) {
    LOG_CONN(LS_INFO) << "Timed out after "
                      << rtc::TimeDiff(
                             now, pings_since_last_response_[0].sent_time)
                      << " ms without a response"
                      << ", rtt=" << rtt;
    set_write_state(STATE_WRITE_TIMEOUT);
  }
}

bool Connection::OldestPingOlderThan(uint32_t maximum, uint32_t now) const {
  if (pings_since_last_response_.empty())
    return false;
  // Records are appended here and cleared as a whole, so the first entry is the first check since
  // the last response.
  return rtc::TimeIsLater(pings_since_last_response_[0].sent_time + maximum,
                          now);
}

void Connection::Ping(uint32_t now) {
  rtc::LoggingSeverity sev = !writable() ? rtc::LS_INFO : rtc::LS_VERBOSE;
  last_ping_sent_ = now;
  ConnectionCheckRequest* req = new ConnectionCheckRequest(this);
  // Recorded before Send, since an answer arriving inside Send clears the list; added afterwards,
  // the record would look unanswered.
  pings_since_last_response_.push_back(PingRecord(req->id(), now));
  LOG_CONN_V(sev) << "Sending STUN ping state:" << state_
                  << ", id=" << HexId(req->id());
  // The request may be answered (and deleted) before Send returns.
  requests_.Send(req);
  // Asked after Send, so an answer that came at once saves the burst. Otherwise a call at 1000 ms
  // records checks at 1000, 1037 and 1111, the times at which they are due.
  if (!writable()) {
    for (int delay : kUnwritableBurstDelays) {
      req = new ConnectionCheckRequest(this);
      pings_since_last_response_.push_back(PingRecord(req->id(), now + delay));
      LOG_CONN_V(sev) << "Sending STUN ping state:" << state_
                      << ", id=" << HexId(req->id());
      requests_.SendDelayed(req, delay);
    }
  }
  state_ = STATE_INPROGRESS;
}

void Connection::ReceivedPing() {
  last_ping_received_ = rtc::Time();
  set_read_state(STATE_READABLE);
}

uint32_t Connection::LastReceived() const {
  // The comparisons go through TimeIsLater because the clock wraps. Stamps of 5000, 7000 and 6000
  // give 7000; with nothing received yet the result is 0.
  uint32_t last = last_ping_received_;
  if (rtc::TimeIsLater(last, last_ping_response_received_))
    last = last_ping_response_received_;
  if (rtc::TimeIsLater(last, last_data_received_))
    last = last_data_received_;
  return last;
}

void Connection::OnConnectionRequestResponse(ConnectionCheckRequest* request,
                                             StunMessage* response) {
  // A negative elapsed time becomes 0 before the cast, which would turn it into a huge RTT.
  uint32_t rtt = static_cast<uint32_t>(std::max(0, request->Elapsed()));
  // Severity and ping text are taken before the state changes and the list is cleared, so the
  // answer that makes a pair writable is logged at LS_INFO with the checks it settled.
  rtc::LoggingSeverity sev = !writable() ? rtc::LS_INFO : rtc::LS_VERBOSE;
  std::string pings = PendingPingsText(kMaxPingsLogged);

  set_write_state(STATE_WRITABLE);
  set_state(STATE_SUCCEEDED);
  // One answer proves the pair, so earlier unanswered checks are dropped too.
  pings_since_last_response_.clear();
  last_ping_response_received_ = rtc::Time();
  // A lite agent never checks: its answer is all the proof there is.
  if (remote_ice_mode_ == ICE_MODE_LITE)
    set_read_state(STATE_READABLE);

  LOG_CONN_V(sev) << "Received STUN ping response state:" << state_
                  << ", id=" << HexId(request->id()) << ", code=0"
                  << ", rtt=" << rtt << ", use_candidate="
                  << (response->GetByteString(STUN_ATTR_USE_CANDIDATE) !=
                      nullptr)
                  << ", pings_since_last_response=" << pings;

  // A moving average with weight 3 to 1: from 3000, answers of 200 ms give 2300, then 1775.
  rtt_ = (3 * rtt_ + rtt) / 4;

  if (port_->IceProtocol() == ICEPROTO_RFC5245)
    LearnPeerReflexiveCandidate(request, response);
}

void Connection::OnConnectionRequestErrorResponse(
    ConnectionCheckRequest* request,
    StunMessage* response) {
  const StunErrorCodeAttribute* error_attr = response->GetErrorCode();
  int error_code = STUN_ERROR_GLOBAL_FAILURE;
  if (error_attr) {
    if (port_->IceProtocol() == ICEPROTO_LEGACY)
      error_code = error_attr->eclass() * 256 + error_attr->number();
    else
      error_code = error_attr->code();
  }
  LOG_CONN(LS_INFO) << "Received STUN error response"
                    << " id=" << HexId(request->id()) << " code=" << error_code
                    << " rtt=" << request->Elapsed();

  // These codes leave the states and the ping records alone, so a pair that gets nothing better
  // still ages out in UpdateState.
  if (error_code == STUN_ERROR_UNAUTHORIZED ||
      error_code == STUN_ERROR_UNKNOWN_ATTRIBUTE ||
      error_code == STUN_ERROR_STALE_CREDENTIALS ||
      error_code == STUN_ERROR_SERVER_ERROR) {
    // Recoverable: the next check may pass.
  } else if (error_code == STUN_ERROR_ROLE_CONFLICT) {
    // The pair survives; settling the roles is left to the listeners of the port.
    port_->SignalRoleConflict(port_);
  } else {
    LOG_CONN(LS_ERROR) << "Received STUN error response, code=" << error_code
                       << "; killing connection";
    set_state(STATE_FAILED);
    set_write_state(STATE_WRITE_TIMEOUT);
  }
}

// Logs only: an unanswered check counts through its record in the list, not through this event.
void Connection::OnConnectionRequestTimeout(ConnectionCheckRequest* request) {
  LOG_CONN(LS_VERBOSE) << "Timing-out STUN ping " << HexId(request->id())
                       << " after " << request->Elapsed() << " ms";
}

void Connection::OnConnectionRequestSent(ConnectionCheckRequest* request) {
  LOG_CONN(LS_VERBOSE) << "Sent STUN ping state:" << state_
                       << ", id=" << HexId(request->id())
                       << ", use_candidate=" << use_candidate_attr_;
}

// The mapped address is the one the peer saw the check come from. If no local candidate has it, a
// new peer-reflexive one is added to the port and this pair moves over to it.
void Connection::LearnPeerReflexiveCandidate(StunRequest* request,
                                             StunMessage* response) {
  const StunAddressAttribute* addr =
      response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
  if (!addr) {
    LOG(LS_WARNING) << "Connection::OnConnectionRequestResponse - "
                    << "No MAPPED-ADDRESS or XOR-MAPPED-ADDRESS found in the "
                    << "stun response message";
    return;
  }
  for (const Candidate& c : port_->Candidates()) {
    if (c.address() == addr->GetAddress())
      return;
  }
  const StunUInt32Attribute* priority_attr =
      request->msg()->GetUInt32(STUN_ATTR_PRIORITY);
  if (!priority_attr) {
    LOG(LS_WARNING) << "Connection::OnConnectionRequestResponse - "
                    << "No STUN_ATTR_PRIORITY found in the "
                    << "stun response message";
    return;
  }
  const Candidate& local = LocalCandidate();
  Candidate new_local;
  new_local.set_id(rtc::CreateRandomString(8));
  new_local.set_component(local.component());
  new_local.set_type(PRFLX_PORT_TYPE);
  new_local.set_protocol(local.protocol());
  new_local.set_address(addr->GetAddress());
  new_local.set_priority(priority_attr->value());
  new_local.set_username(local.username());
  new_local.set_password(local.password());
  new_local.set_network_name(local.network_name());
  new_local.set_network_type(local.network_type());
  new_local.set_related_address(local.address());
  new_local.set_foundation(Port::ComputeFoundation(
      PRFLX_PORT_TYPE, local.protocol(), local.address()));
  // This may move the port's candidates, after which |local| must not be used.
  port_->candidates_.push_back(new_local);
  // Only this pair changes its index. Its pair priority can change with the new local candidate,
  // so listeners are told.
  local_candidate_index_ = port_->candidates_.size() - 1;
  SignalStateChange(this);
}

void Connection::UpdateRemotePassword(const std::string& ice_ufrag,
                                      const std::string& ice_pwd) {
  // Fills in a missing password only; a known one is kept.
  if (remote_candidate_.username() == ice_ufrag &&
      remote_candidate_.password().empty()) {
    remote_candidate_.set_password(ice_pwd);
  }
}

void Connection::ReplacePeerReflexiveRemote(const Candidate& new_candidate) {
  // Swaps in the full candidate for a peer-reflexive one, keeping the pair and its states. The
  // passwords have to match too, so an empty one must first be filled by UpdateRemotePassword.
  if (remote_candidate_.type() == PRFLX_PORT_TYPE &&
      new_candidate.type() != PRFLX_PORT_TYPE &&
      remote_candidate_.protocol() == new_candidate.protocol() &&
      remote_candidate_.address() == new_candidate.address() &&
      remote_candidate_.username() == new_candidate.username() &&
      remote_candidate_.password() == new_candidate.password() &&
      remote_candidate_.generation() == new_candidate.generation()) {
    remote_candidate_ = new_candidate;
  }
}

void Connection::OnMessage(rtc::Message* /*pmsg*/) {
  LOG_CONN(LS_INFO) << "Connection deleted due to read or write timeout";
  // Listeners get a pointer that is still valid and have to drop it, as no member may be used
  // after the delete. The message id is not looked at, so anything posted to this handler deletes
  // the object.
  SignalDestroyed(this);
  delete this;
}

std::string Connection::ToString() const {
  const Candidate& local = LocalCandidate();
  const Candidate& remote = remote_candidate_;
  std::ostringstream ss;
  ss << "Conn[" << static_cast<const void*>(this) << ":"
     << port_->content_name() << ":" << local.id() << ":"
     << local.component() << ":" << local.generation() << ":" << local.type()
     << ":" << local.protocol() << ":" << local.address().ToSensitiveString()
     << "->" << remote.id() << ":" << remote.component() << ":"
     << remote.priority() << ":" << remote.type() << ":" << remote.protocol()
     << ":" << remote.address().ToSensitiveString() << "|"
     << kConnectedChars[connected_] << kReadStateChars[read_state_]
     << kWriteStateChars[write_state_] << kCheckStateChars[state_] << "|"
     << PairPriority() << "|";
  if (rtt_ < kMaxRtt)
    ss << rtt_ << "]";
  else
    ss << "-]";
  return ss.str();
}

void Connection::CountSent(int result, size_t /*size*/) {
  ++sent_packets_total_;
  // A result of 0 counts as discarded like an error. Bytes are taken from the result, not from the
  // requested size.
  if (result <= 0) {
    ++sent_packets_discarded_;
  } else {
    send_rate_tracker_.Update(static_cast<uint32_t>(result));
    sent_total_bytes_ += static_cast<size_t>(result);
  }
}

PortConnection::PortConnection(Port* port,
                               size_t index,
                               const Candidate& remote_candidate)
    : Connection(port, index, remote_candidate), error_(0) {}

int PortConnection::Send(const void* data,
                         size_t size,
                         const rtc::PacketOptions& options) {
  // An unreliable pair may still send; a new or timed-out one is refused, and such a packet is
  // missing from the sent counters.
  if (write_state() == STATE_WRITE_INIT ||
      write_state() == STATE_WRITE_TIMEOUT) {
    error_ = rtc::kWsaEWouldBlock;
    return -1;
  }
  int sent =
      port()->SendTo(data, size, remote_candidate().address(), options, true);
  // Set only on failure, so a success leaves the earlier error in place.
  if (sent <= 0)
    error_ = port()->GetError();
  CountSent(sent, size);
  return sent;
}

}  // namespace cricket
