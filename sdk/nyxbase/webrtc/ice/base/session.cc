/*
 * Runs a session's transports through one map from content name to proxy, which nearly every
 * method looks up or walks. Creating a channel is what puts a proxy and its configured transport
 * into the map; descriptions, remote candidates and bundling then act only on contents already
 * there. Transport signals come back through slots, some handled here and the others left to a
 * derived class. A state change is signalled at once and also posted to the signaling thread,
 * where an accepted session moves on to in progress.
 */
#include "webrtc/ice/base/session.h"

#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/dtlstransport.h"

namespace cricket {

namespace {
// Both descriptions must hold a group of this name before contents are bundled.
const char kGroupBundle[] = "BUNDLE";
}

// Creates no transports. The tiebreaker is drawn once here, so the transports of one session all
// use the same value.
BaseSession::BaseSession(rtc::Thread* signaling_thread,
                         rtc::Thread* worker_thread,
                         PortAllocator* port_allocator,
                         const std::string& sid,
                         const std::string& content_type,
                         bool initiator)
    : signaling_thread_(signaling_thread),
      worker_thread_(worker_thread),
      port_allocator_(port_allocator),
      sid_(sid),
      content_type_(content_type),
      transport_type_(NS_GINGLE_P2P),
      initiator_(initiator),
      ice_tiebreaker_(rtc::CreateRandomId64()) {}

// Sets the last state directly instead of through SetState, which would post a message to an
// object that is going away. Listeners are called while transports and descriptions still exist,
// but the derived part of the session is already destroyed by then.
BaseSession::~BaseSession() {
  LOG(LS_INFO) << "Session:" << sid_ << " Old state:"
               << StateToString(state_)
               << " New state:" << StateToString(STATE_DEINIT)
               << " Type:" << content_type_ << " Transport:" << transport_type_;
  state_ = STATE_DEINIT;
  SignalState(this, state_);
  // Drops state messages still queued for this session; without it OnMessage could be called on a
  // destroyed object.
  signaling_thread_->Clear(this);
  for (auto& entry : transports_)
    delete entry.second;
  transports_.clear();
  remote_description_.reset();
  local_description_.reset();
}

// The table is indexed by the state's value, so its order must match the enum, with STATE_DEINIT
// (15) as the last entry. Other values are printed as numbers: 20 gives "STATE_20".
std::string BaseSession::StateToString(State state) {
  static const char* const kNames[] = {
      "STATE_INIT",           "STATE_SENTINITIATE",
      "STATE_RECEIVEDINITIATE", "STATE_SENTPRACCEPT",
      "STATE_SENTACCEPT",     "STATE_RECEIVEDPRACCEPT",
      "STATE_RECEIVEDACCEPT", "STATE_SENTMODIFY",
      "STATE_RECEIVEDMODIFY", "STATE_SENTREJECT",
      "STATE_RECEIVEDREJECT", "STATE_SENTREDIRECT",
      "STATE_SENTTERMINATE",  "STATE_RECEIVEDTERMINATE",
      "STATE_INPROGRESS",     "STATE_DEINIT"};
  int value = static_cast<int>(state);
  if (value >= 0 && value <= STATE_DEINIT)
    return kNames[value];
  return "STATE_" + std::to_string(value);
}

// Takes ownership and deletes the previous description, so pointers obtained from the getter end
// here. The comparison matters: resetting to the pointer already held would delete it and leave it
// dangling. Null clears the description.
void BaseSession::set_local_description(SessionDescription* desc) {
  if (desc != local_description_.get())
    local_description_.reset(desc);
}

// Follows the same ownership rule as the local one, including the guard against passing the held
// pointer back in.
void BaseSession::set_remote_description(SessionDescription* desc) {
  if (desc != remote_description_.get())
    remote_description_.reset(desc);
}

// Works once: as soon as a non-null identity is held, further calls return false and change
// nothing. Existing transports get it here, later ones when they are created.
bool BaseSession::SetIdentity(rtc::SSLIdentity* identity) {
  if (identity_)
    return false;
  identity_ = identity;
  for (auto& entry : transports_)
    entry.second->impl()->SetIdentity(identity_);
  return true;
}

// The value is only read when a transport is created, so set it before the first channel. Once the
// state has left STATE_INIT the call is refused.
bool BaseSession::SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version) {
  if (state_ != STATE_INIT)
    return false;
  ssl_max_version_ = version;
  return true;
}

// Repeating the current state does nothing, so listeners see only real changes.
void BaseSession::SetState(State state) {
  if (state == state_)
    return;
  LOG(LS_INFO) << "Session:" << sid_ << " Old state:"
               << StateToString(state_) << " New state:"
               << StateToString(state) << " Type:" << content_type_
               << " Transport:" << transport_type_;
  // Stored before the signal, so a listener that asks for state() already gets the new one.
  state_ = state;
  SignalState(this, state_);
  // The follow-up is posted and not called, so the listeners have returned before the session
  // moves on by itself.
  signaling_thread_->Post(this, MSG_STATE);
}

// Only the code is compared: the same error with another text is ignored and the first description
// stays. Both fields are set before the signal so that listeners can read them.
void BaseSession::SetError(Error error, const std::string& error_desc) {
  if (error == error_)
    return;
  error_ = error;
  error_desc_ = error_desc;
  SignalError(this, error);
}

void BaseSession::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case MSG_TIMEOUT:
      SetError(ERROR_TIMEOUT, "Session timeout has occured.");
      break;
    case MSG_STATE:
      // Looks at the state as it is now, not as it was when posted. If STATE_SENTACCEPT has become
      // STATE_SENTTERMINATE in the meantime, nothing happens. The move to STATE_INPROGRESS posts
      // one more message, which falls through here and ends the chain.
      if (state_ == STATE_SENTACCEPT || state_ == STATE_RECEIVEDACCEPT)
        SetState(STATE_INPROGRESS);
      break;
    default:
      break;
  }
}

// The identity may still be null at this point; SetIdentity hands it over later. Role, tiebreaker
// and protocol version are set by GetOrCreateTransportProxy.
Transport* BaseSession::CreateTransport(const std::string& content_name) {
  return new DtlsTransport(signaling_thread_, worker_thread_, content_name,
                           port_allocator_, identity_);
}

// Never creates a proxy; an unknown content name gives null, and the callers here test for that.
TransportProxy* BaseSession::GetTransportProxy(
    const std::string& content_name) {
  auto it = transports_.find(content_name);
  return it == transports_.end() ? nullptr : it->second;
}

Transport* BaseSession::GetTransport(const std::string& content_name) {
  TransportProxy* proxy = GetTransportProxy(content_name);
  return proxy ? proxy->impl() : nullptr;
}

// Does nothing for an unknown name. Otherwise the proxy is deleted, so pointers to it taken
// earlier must no longer be used.
void BaseSession::DestroyTransportProxy(const std::string& content_name) {
  auto it = transports_.find(content_name);
  if (it == transports_.end())
    return;
  delete it->second;
  transports_.erase(it);
}

// The one place where entries are added to the map. The transport is configured and its signals
// connected before the proxy is stored and returned, so no caller can use one that is half set up.
TransportProxy* BaseSession::GetOrCreateTransportProxy(
    const std::string& content_name) {
  TransportProxy* proxy = GetTransportProxy(content_name);
  if (proxy)
    return proxy;
  Transport* transport = CreateTransport(content_name);
  // The initiating side controls the ICE negotiation and the other side is controlled.
  transport->SetIceRole(initiator_ ? ICE_ROLE_CONTROLLING
                                   : ICE_ROLE_CONTROLLED);
  transport->SetIceTiebreaker(ice_tiebreaker_);
  transport->SetSslMaxProtocolVersion(ssl_max_version_);
  transport->SignalConnecting.connect(this,
                                      &BaseSession::OnTransportConnecting);
  transport->SignalWritableState.connect(this,
                                         &BaseSession::OnTransportWritable);
  transport->SignalReceivingState.connect(this,
                                          &BaseSession::OnTransportReceiving);
  transport->SignalRequestSignaling.connect(
      this, &BaseSession::OnTransportRequestSignaling);
  transport->SignalRouteChange.connect(this,
                                       &BaseSession::OnTransportRouteChange);
  transport->SignalCandidatesAllocationDone.connect(
      this, &BaseSession::OnTransportCandidatesAllocationDone);
  transport->SignalRoleConflict.connect(this, &BaseSession::OnRoleConflict);
  transport->SignalCompleted.connect(this, &BaseSession::OnTransportCompleted);
  transport->SignalFailed.connect(this, &BaseSession::OnTransportFailed);

  proxy = new TransportProxy(worker_thread_, sid_, content_name,
                             new TransportRef(transport));
  proxy->SignalCandidatesReady.connect(
      this, &BaseSession::OnTransportProxyCandidatesReady);
  if (identity_)
    transport->SetIdentity(identity_);
  transports_[content_name] = proxy;
  return proxy;
}

// Creates the proxy on demand, in contrast to GetChannel and DestroyChannel, which leave an
// unknown content alone.
TransportChannel* BaseSession::CreateChannel(const std::string& content_name,
                                             int component) {
  return GetOrCreateTransportProxy(content_name)->CreateChannel(component);
}

TransportChannel* BaseSession::GetChannel(const std::string& content_name,
                                          int component) {
  TransportProxy* proxy = GetTransportProxy(content_name);
  return proxy ? proxy->GetChannel(component) : nullptr;
}

void BaseSession::DestroyChannel(const std::string& content_name,
                                 int component) {
  TransportProxy* proxy = GetTransportProxy(content_name);
  if (proxy)
    proxy->DestroyChannel(component);
}

// Walks the existing transports, not the description, so contents without a transport are passed
// over. A missing description counts as success. The first failure ends the loop, and transports
// handled before it keep what they were given.
bool BaseSession::PushdownTransportDescription(ContentSource source,
                                               ContentAction action,
                                               std::string* error_desc) {
  const SessionDescription* sdesc = source == SOURCE_LOCAL
                                        ? local_description_.get()
                                        : remote_description_.get();
  if (!sdesc)
    return true;
  for (auto& entry : transports_) {
    const TransportInfo* info = sdesc->GetTransportInfoByName(entry.first);
    if (!info)
      continue;
    TransportProxy* proxy = entry.second;
    if (source == SOURCE_LOCAL) {
      if (!proxy->SetLocalTransportDescription(info->description, action,
                                               error_desc))
        return false;
      // Connecting belongs to the local side only; for the remote side it happens when candidates
      // arrive in OnRemoteCandidates.
      proxy->ConnectChannels();
    } else if (!proxy->SetRemoteTransportDescription(info->description,
                                                     action, error_desc)) {
      return false;
    }
  }
  return true;
}

// The content must already have a proxy, as none is created here. The error pointer must be valid,
// since it is written to when the name is unknown.
bool BaseSession::OnRemoteCandidates(const std::string& content_name,
                                     const std::vector<Candidate>& candidates,
                                     std::string* error) {
  TransportProxy* proxy = GetTransportProxy(content_name);
  if (!proxy) {
    *error = "Unknown content name " + content_name;
    return false;
  }
  if (!proxy->OnRemoteCandidates(candidates, error))
    return false;
  // Comes after the candidates were accepted; a rejected batch returns before any connecting.
  proxy->ConnectChannels();
  return true;
}

// Returns false until both descriptions are set and every transport is negotiated, so it can be
// called again as negotiation proceeds. A missing BUNDLE group is not a failure: the result is
// true and the transports stay separate.
bool BaseSession::MaybeEnableMuxingSupport() {
  if (!local_description_ || !remote_description_)
    return false;
  for (auto& entry : transports_) {
    if (!entry.second->negotiated())
      return false;
  }
  // Read before bundling, to tell an allocation that was already complete from one that bundling
  // completes. Only if it was still open is the check repeated afterwards, so completion is not
  // reported a second time from here.
  bool candidates_allocated = IsCandidateAllocationDone();
  const ContentGroup* local_group =
      local_description_->GetGroupByName(kGroupBundle);
  const ContentGroup* remote_group =
      remote_description_->GetGroupByName(kGroupBundle);
  if (local_group && remote_group) {
    if (!BundleContentGroup(local_group)) {
      LOG(LS_WARNING) << "Failed to set up BUNDLE";
      return false;
    }
    if (!candidates_allocated)
      MaybeCandidateAllocationDone();
  } else {
    LOG(LS_INFO) << "BUNDLE group missing from remote or local description.";
  }
  return true;
}

// The group's first content is the target. With a group of "audio" and "video", both proxies, the
// target's own included, get SetupMux with audio's proxy. An empty group succeeds without doing
// anything. A failure part way leaves the contents before it bundled.
bool BaseSession::BundleContentGroup(const ContentGroup* bundle_group) {
  const std::string* first = bundle_group->FirstContentName();
  if (!first) {
    LOG(LS_INFO) << "No content names specified in BUNDLE group.";
    return true;
  }
  TransportProxy* target = GetTransportProxy(*first);
  if (!target) {
    LOG(LS_WARNING) << "No transport found for content \"" << *first << "\".";
    return false;
  }
  for (auto& entry : transports_) {
    if (!bundle_group->HasContentName(entry.first))
      continue;
    if (!entry.second->SetupMux(target)) {
      LOG(LS_WARNING) << "Failed to bundle " << entry.first << " to "
                      << *first;
      return false;
    }
    LOG(LS_INFO) << "Bundling " << entry.first << " to " << *first;
  }
  return true;
}

// Stops at the first proxy still allocating, so the log names only that one. With no transports at
// all the answer is true.
bool BaseSession::IsCandidateAllocationDone() const {
  for (auto& entry : transports_) {
    if (!entry.second->candidates_allocated()) {
      LOG(LS_INFO) << "Candidate allocation not done for " << entry.first;
      return false;
    }
  }
  return true;
}

// Calls the completion hook each time it finds everything allocated; it keeps no record of earlier
// calls.
void BaseSession::MaybeCandidateAllocationDone() {
  if (IsCandidateAllocationDone()) {
    LOG(LS_INFO) << "Candidate gathering is complete.";
    OnCandidatesAllocationDone();
  }
}

// Keeps going after a match, so if several proxies share this transport, each of them is marked
// before the overall check.
void BaseSession::OnTransportCandidatesAllocationDone(Transport* transport) {
  for (auto& entry : transports_) {
    if (entry.second->impl() == transport)
      entry.second->set_candidates_allocated(true);
  }
  MaybeCandidateAllocationDone();
}

// Gives every transport the role opposite to the one that initiator_ implies, so an initiator
// becomes controlled. Several transports may report the same conflict, and only the first report
// counts. initiator_ itself does not change.
void BaseSession::OnRoleConflict() {
  if (role_switch_) {
    LOG(LS_WARNING) << "Repeat of role conflict signal from Transport.";
    return;
  }
  role_switch_ = true;
  for (auto& entry : transports_) {
    entry.second->impl()->SetIceRole(initiator_ ? ICE_ROLE_CONTROLLED
                                                : ICE_ROLE_CONTROLLING);
  }
}

void BaseSession::ConnectAllTransportChannels() {
  for (auto& entry : transports_)
    entry.second->ConnectChannels();
}

// Returns false only when there is no transport to disconnect.
bool BaseSession::DisConnectChannels() {
  // Every transport: without BUNDLE the other contents' channels would
  // keep connections that a network change made stale.
  if (transports_.empty())
    return false;
  for (auto& entry : transports_)
    entry.second->DisConnectChannels();
  return true;
}

}  // namespace cricket
