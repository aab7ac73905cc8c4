#include "webrtc/ice/base/transport.h"

#include <utility>

#include "webrtc/base/helpers.h"
#include "webrtc/base/ipaddress.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/transportchannelimpl.h"

namespace cricket {

namespace {

enum {
  MSG_SIGNALING_READY = 1,
  MSG_REMOTE_CANDIDATE = 2,
  MSG_READ_STATE = 3,
  MSG_WRITE_STATE = 4,
  MSG_REQUEST_SIGNALING = 5,
  MSG_CANDIDATES_READY = 6,
  MSG_ROUTE_CHANGE = 7,
  MSG_CONNECTING = 8,
  MSG_ALLOCATION_DONE = 9,
  MSG_ROLE_CONFLICT = 10,
  MSG_COMPLETED = 11,
  MSG_FAILED = 12,
  MSG_RECEIVING_STATE = 13,
};

enum { PROPERTY_READABLE, PROPERTY_WRITABLE, PROPERTY_RECEIVING };

struct ChannelParams : public rtc::MessageData {
  explicit ChannelParams(const Candidate& c) : candidate(c) {}
  Candidate candidate;
};

const char* IceProtoToString(IceProtocolType proto) {
  switch (proto) {
    case ICEPROTO_LEGACY:
      return "gice";
    case ICEPROTO_HYBRID:
      return "hybrid";
    case ICEPROTO_RFC5245:
      return "ice";
  }
  return "";
}

bool VerifyIceParams(const TransportDescription& desc) {
  // Both empty, or within the lengths RFC 5245 section 15.4 allows.
  if (desc.ice_ufrag.empty() && desc.ice_pwd.empty())
    return true;
  return desc.ice_ufrag.size() >= 4 && desc.ice_ufrag.size() <= 255 &&
         desc.ice_pwd.size() >= 22 && desc.ice_pwd.size() <= 256;
}

}  // namespace

IceProtocolType TransportProtocolFromDescription(
    const TransportDescription* desc) {
  if (desc && desc->transport_type == NS_JINGLE_ICE_UDP) {
    return desc->HasOption(ICE_OPTION_GICE) ? ICEPROTO_HYBRID
                                            : ICEPROTO_RFC5245;
  }
  return ICEPROTO_LEGACY;
}

bool IceCredentialsChanged(const std::string& old_ufrag,
                           const std::string& old_pwd,
                           const std::string& new_ufrag,
                           const std::string& new_pwd) {
  return old_ufrag != new_ufrag || old_pwd != new_pwd;
}

Transport::Transport(rtc::Thread* signaling_thread,
                     rtc::Thread* worker_thread,
                     const std::string& content_name,
                     const std::string& type,
                     PortAllocator* allocator)
    : signaling_thread_(signaling_thread),
      worker_thread_(worker_thread),
      content_name_(content_name),
      type_(type),
      allocator_(allocator) {}

Transport::~Transport() {
  // Subclasses destroy their channels in their own destructors, while
  // their channel factories still exist; this is the last resort.
  if (!channels_.empty())
    LOG(LS_WARNING) << "Transport destroyed with channels left";
}

bool Transport::BadTransportDescription(const std::string& message,
                                        std::string* error_desc) {
  LOG(LS_ERROR) << message;
  if (error_desc)
    *error_desc = message;
  return false;
}

TransportChannelImpl* Transport::CreateChannel(int component) {
  return worker_thread_->Invoke<TransportChannelImpl*>(
      [this, component] { return CreateChannel_w(component); });
}

TransportChannelImpl* Transport::CreateChannel_w(int component) {
  TransportChannelImpl* impl;
  bool impl_exists;
  {
    rtc::CritScope cs(&crit_);
    auto it = channels_.find(component);
    impl_exists = it != channels_.end();
    if (!impl_exists) {
      ChannelMapEntry entry;
      entry.impl = CreateTransportChannel(component);
      it = channels_.insert(std::make_pair(component, entry)).first;
    }
    ++it->second.ref;
    impl = it->second.impl;
    destroyed_ = false;
  }
  if (impl_exists)
    return impl;

  impl->SetIceRole(ice_role_);
  impl->SetIceTiebreaker(tiebreaker_);
  if (local_description_)
    ApplyLocalDescription_w(impl, nullptr);
  if (remote_description_)
    ApplyRemoteDescription_w(impl, nullptr);
  if (local_description_ && remote_description_)
    ApplyNegotiatedParameters_w(impl, nullptr);

  impl->SignalReadableState.connect(this, &Transport::OnChannelReadableState);
  impl->SignalWritableState.connect(this, &Transport::OnChannelWritableState);
  impl->SignalReceivingState.connect(this,
                                     &Transport::OnChannelReceivingState);
  impl->SignalRequestSignaling.connect(
      this, &Transport::OnChannelRequestSignaling_w);
  impl->SignalCandidateReady.connect(this,
                                     &Transport::OnChannelCandidateReady_w);
  impl->SignalRouteChange.connect(this, &Transport::OnChannelRouteChange);
  impl->SignalCandidatesAllocationDone.connect(
      this, &Transport::OnChannelAllocationDone_w);
  impl->SignalRoleConflict.connect(this, &Transport::OnChannelRoleConflict);
  impl->SignalConnectionRemoved.connect(
      this, &Transport::OnChannelConnectionRemoved_w);

  if (connect_requested_) {
    impl->Connect();
    if (channels_.size() == 1)
      signaling_thread_->Post(this, MSG_CONNECTING);
  }
  return impl;
}

TransportChannelImpl* Transport::GetChannel(int component) {
  rtc::CritScope cs(&crit_);
  auto it = channels_.find(component);
  return it == channels_.end() ? nullptr : it->second.impl;
}

bool Transport::HasChannels() {
  rtc::CritScope cs(&crit_);
  return !channels_.empty();
}

void Transport::DestroyChannel(int component) {
  worker_thread_->Invoke<void>([this, component] {
    DestroyChannel_w(component);
  });
}

void Transport::DestroyChannel_w(int component) {
  TransportChannelImpl* impl = nullptr;
  {
    rtc::CritScope cs(&crit_);
    auto it = channels_.find(component);
    if (it == channels_.end())
      return;
    if (--it->second.ref == 0) {
      impl = it->second.impl;
      channels_.erase(it);
    }
  }
  if (connect_requested_ && channels_.empty())
    signaling_thread_->Post(this, MSG_CONNECTING);
  if (impl) {
    signaling_thread_->Post(this, MSG_WRITE_STATE);
    MaybeCompleted_w();
    DestroyTransportChannel(impl);
  }
}

void Transport::DestroyAllChannels() {
  worker_thread_->Invoke<void>([this] { DestroyAllChannels_w(); });
  worker_thread_->Clear(this);
  signaling_thread_->Clear(this);
  destroyed_ = true;
}

void Transport::DestroyAllChannels_w() {
  std::vector<TransportChannelImpl*> impls;
  {
    rtc::CritScope cs(&crit_);
    for (auto& entry : channels_) {
      if (--entry.second.ref == 0)
        impls.push_back(entry.second.impl);
    }
    channels_.clear();
  }
  for (TransportChannelImpl* impl : impls)
    DestroyTransportChannel(impl);
}

void Transport::ConnectChannels() {
  worker_thread_->Invoke<void>([this] { ConnectChannels_w(); });
}

void Transport::ConnectChannels_w() {
  if (connect_requested_ || channels_.empty())
    return;
  connect_requested_ = true;
  signaling_thread_->Post(this, MSG_CANDIDATES_READY);
  if (!local_description_) {
    LOG(LS_INFO) << "Transport::ConnectChannels_w: No local description has "
                 << "been set. Will generate one.";
    TransportDescription desc(NS_GINGLE_P2P, std::vector<std::string>(),
                              rtc::CreateRandomString(16),
                              rtc::CreateRandomString(24), ICE_MODE_FULL,
                              CONNECTIONROLE_NONE, nullptr, Candidates());
    SetLocalTransportDescription_w(desc, ACTION_OFFER, nullptr);
  }
  for (auto& entry : channels_)
    entry.second.impl->Connect();
  if (!channels_.empty())
    signaling_thread_->Post(this, MSG_CONNECTING);
}

void Transport::OnSignalingReady() {
  if (destroyed_)
    return;
  worker_thread_->Post(this, MSG_SIGNALING_READY);
  OnTransportSignalingReady();
}

void Transport::OnRemoteCandidates(const std::vector<Candidate>& candidates) {
  for (const Candidate& candidate : candidates) {
    if (destroyed_)
      continue;
    if (!GetChannel(candidate.component())) {
      LOG(LS_WARNING) << "Ignoring candidate for unknown component "
                      << candidate.component();
      continue;
    }
    worker_thread_->Post(this, MSG_REMOTE_CANDIDATE,
                         new ChannelParams(candidate));
  }
}

void Transport::OnRemoteCandidate_w(const Candidate& candidate) {
  TransportChannelImpl* channel = GetChannel(candidate.component());
  if (channel)
    channel->OnCandidate(candidate);
}

void Transport::SetIceRole(IceRole role) {
  worker_thread_->Invoke<void>([this, role] { SetIceRole_w(role); });
}

void Transport::SetIceRole_w(IceRole role) {
  rtc::CritScope cs(&crit_);
  ice_role_ = role;
  for (auto& entry : channels_)
    entry.second.impl->SetIceRole(role);
}

void Transport::SetIdentity(rtc::SSLIdentity* identity) {
  worker_thread_->Invoke<void>([this, identity] { SetIdentity_w(identity); });
}

bool Transport::GetIdentity(rtc::SSLIdentity** identity) {
  return worker_thread_->Invoke<bool>(
      [this, identity] { return GetIdentity_w(identity); });
}

bool Transport::GetRemoteCertificate(rtc::SSLCertificate** cert) {
  return worker_thread_->Invoke<bool>([this, cert] {
    if (channels_.empty())
      return false;
    return channels_.begin()->second.impl->GetRemoteCertificate(cert);
  });
}

bool Transport::GetSslRole(rtc::SSLRole* ssl_role) const {
  return worker_thread_->Invoke<bool>(
      [this, ssl_role] { return GetSslRole_w(ssl_role); });
}

bool Transport::SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version) {
  return worker_thread_->Invoke<bool>(
      [this, version] { return SetSslMaxProtocolVersion_w(version); });
}

bool Transport::VerifyCandidate(const Candidate& cand, std::string* error) {
  const rtc::SocketAddress& addr = cand.address();
  if (addr.IsNil() || rtc::IPIsAny(addr.ipaddr())) {
    *error = "candidate has address of zero";
    return false;
  }
  if (cand.protocol() == TCP_PROTOCOL_NAME &&
      (cand.tcptype() == TCPTYPE_ACTIVE_STR || addr.port() == 0))
    return true;
  int port = addr.port();
  if (port > 1023)
    return true;
  if (port == 80 || port == 443) {
    if (rtc::IPIsPrivate(addr.ipaddr())) {
      *error = "candidate has port of 80 or 443 with private IP address";
      return false;
    }
    return true;
  }
  *error = "candidate has port below 1024, but not 80 or 443";
  return false;
}

bool Transport::SetLocalTransportDescription(
    const TransportDescription& description,
    ContentAction action,
    std::string* error_desc) {
  return worker_thread_->Invoke<bool>([&] {
    return SetLocalTransportDescription_w(description, action, error_desc);
  });
}

bool Transport::SetRemoteTransportDescription(
    const TransportDescription& description,
    ContentAction action,
    std::string* error_desc) {
  return worker_thread_->Invoke<bool>([&] {
    return SetRemoteTransportDescription_w(description, action, error_desc);
  });
}

bool Transport::SetLocalTransportDescription_w(
    const TransportDescription& desc,
    ContentAction action,
    std::string* error_desc) {
  if (!VerifyIceParams(desc))
    return BadTransportDescription("Invalid ice-ufrag or ice-pwd length",
                                   error_desc);
  bool ret = true;
  {
    rtc::CritScope cs(&crit_);
    if (local_description_ &&
        IceCredentialsChanged(local_description_->ice_ufrag,
                              local_description_->ice_pwd, desc.ice_ufrag,
                              desc.ice_pwd)) {
      SetIceRole_w(action == ACTION_OFFER ? ICE_ROLE_CONTROLLING
                                          : ICE_ROLE_CONTROLLED);
    }
    local_description_.reset(new TransportDescription(desc));
    for (auto& entry : channels_)
      ret &= ApplyLocalDescription_w(entry.second.impl, error_desc);
  }
  if (!ret)
    return false;
  if (action == ACTION_PROVISIONAL_ANSWER || action == ACTION_ANSWER)
    ret &= NegotiateDescriptions_w(action, error_desc);
  return ret;
}

bool Transport::SetRemoteTransportDescription_w(
    const TransportDescription& desc,
    ContentAction action,
    std::string* error_desc) {
  if (!VerifyIceParams(desc))
    return BadTransportDescription("Invalid ice-ufrag or ice-pwd length",
                                   error_desc);
  bool ret = true;
  {
    rtc::CritScope cs(&crit_);
    remote_description_.reset(new TransportDescription(desc));
    for (auto& entry : channels_)
      ret &= ApplyRemoteDescription_w(entry.second.impl, error_desc);
  }
  if (action == ACTION_PROVISIONAL_ANSWER || action == ACTION_ANSWER)
    ret = NegotiateDescriptions_w(ACTION_OFFER, error_desc);
  return ret;
}

bool Transport::ApplyLocalDescription_w(TransportChannelImpl* ch,
                                        std::string*) {
  IceProtocolType type;
  if (ch->GetIceProtocolType(&type) && type == ICEPROTO_HYBRID) {
    ch->SetIceProtocolType(
        TransportProtocolFromDescription(local_description_.get()));
  }
  ch->SetIceCredentials(local_description_->ice_ufrag,
                        local_description_->ice_pwd);
  return true;
}

bool Transport::ApplyRemoteDescription_w(TransportChannelImpl* ch,
                                         std::string*) {
  ch->SetRemoteIceCredentials(remote_description_->ice_ufrag,
                              remote_description_->ice_pwd);
  return true;
}

bool Transport::ApplyNegotiatedParameters_w(TransportChannelImpl* ch,
                                            std::string*) {
  ch->SetIceProtocolType(protocol_);
  ch->SetRemoteIceMode(remote_ice_mode_);
  return true;
}

bool Transport::NegotiateDescriptions_w(ContentAction local_role,
                                        std::string* error_desc) {
  const TransportDescription* offer = local_role == ACTION_OFFER
                                          ? local_description_.get()
                                          : remote_description_.get();
  const TransportDescription* answer = local_role == ACTION_OFFER
                                           ? remote_description_.get()
                                           : local_description_.get();
  IceProtocolType offer_proto = TransportProtocolFromDescription(offer);
  IceProtocolType answer_proto = TransportProtocolFromDescription(answer);
  if ((offer_proto == ICEPROTO_LEGACY || offer_proto == ICEPROTO_RFC5245) &&
      offer_proto != answer_proto) {
    return BadTransportDescription(
        std::string("Offer and answer protocol mismatch: ") +
            IceProtoToString(offer_proto) + " vs " +
            IceProtoToString(answer_proto),
        error_desc);
  }
  protocol_ = answer_proto == ICEPROTO_HYBRID ? ICEPROTO_LEGACY : answer_proto;
  if (ice_role_ == ICE_ROLE_CONTROLLED && remote_description_ &&
      remote_description_->ice_mode == ICE_MODE_LITE)
    SetIceRole_w(ICE_ROLE_CONTROLLING);
  if (remote_description_)
    remote_ice_mode_ = remote_description_->ice_mode;
  for (auto& entry : channels_) {
    if (!ApplyNegotiatedParameters_w(entry.second.impl, error_desc))
      return false;
  }
  return true;
}

bool Transport::GetStats(TransportStats* stats) {
  return worker_thread_->Invoke<bool>([this, stats] {
    return GetStats_w(stats);
  });
}

bool Transport::GetStats_w(TransportStats* stats) {
  stats->content_name = content_name_;
  stats->channel_stats.clear();
  for (auto& entry : channels_) {
    TransportChannelStats substats;
    substats.component = entry.first;
    entry.second.impl->GetSrtpCipher(&substats.srtp_cipher);
    entry.second.impl->GetSslCipher(&substats.ssl_cipher);
    if (!entry.second.impl->GetStats(&substats.connection_infos))
      return false;
    stats->channel_stats.push_back(substats);
  }
  return true;
}

void Transport::OnChannelReadableState(TransportChannel*) {
  signaling_thread_->Post(this, MSG_READ_STATE);
}

void Transport::OnChannelWritableState(TransportChannel*) {
  signaling_thread_->Post(this, MSG_WRITE_STATE);
  MaybeCompleted_w();
}

void Transport::OnChannelReceivingState(TransportChannel*) {
  signaling_thread_->Post(this, MSG_RECEIVING_STATE);
}

void Transport::OnChannelRequestSignaling_w(TransportChannelImpl* channel) {
  {
    rtc::CritScope cs(&crit_);
    auto it = channels_.find(channel->component());
    if (it != channels_.end())
      it->second.candidates_allocated = false;
  }
  signaling_thread_->Post(this, MSG_REQUEST_SIGNALING);
}

void Transport::OnChannelCandidateReady_w(TransportChannelImpl*,
                                          const Candidate& candidate) {
  // Peer-reflexive candidates are learned from checks, never signalled.
  if (candidate.type() == PRFLX_PORT_TYPE)
    return;
  rtc::CritScope cs(&crit_);
  ready_candidates_.push_back(candidate);
  if (connect_requested_)
    signaling_thread_->Post(this, MSG_CANDIDATES_READY);
}

void Transport::OnChannelCandidatesReady_s() {
  std::vector<Candidate> candidates;
  {
    rtc::CritScope cs(&crit_);
    candidates.swap(ready_candidates_);
  }
  if (!candidates.empty())
    SignalCandidatesReady(this, candidates);
}

void Transport::OnChannelRouteChange(TransportChannel*,
                                     const Candidate& remote_candidate) {
  signaling_thread_->Post(this, MSG_ROUTE_CHANGE,
                          new ChannelParams(remote_candidate));
}

void Transport::OnChannelAllocationDone_w(TransportChannelImpl* channel) {
  LOG(LS_INFO) << "Transport: " << content_name_ << ", component "
               << channel->component() << " allocation complete";
  bool all_done = true;
  {
    rtc::CritScope cs(&crit_);
    auto it = channels_.find(channel->component());
    if (it != channels_.end())
      it->second.candidates_allocated = true;
    for (auto& entry : channels_)
      all_done &= entry.second.candidates_allocated;
  }
  if (all_done) {
    signaling_thread_->Post(this, MSG_ALLOCATION_DONE);
    MaybeCompleted_w();
  }
}

void Transport::OnChannelRoleConflict(TransportChannelImpl*) {
  signaling_thread_->Post(this, MSG_ROLE_CONFLICT);
}

void Transport::OnChannelConnectionRemoved_w(TransportChannelImpl* channel) {
  MaybeCompleted_w();
  bool allocated = false;
  {
    rtc::CritScope cs(&crit_);
    auto it = channels_.find(channel->component());
    allocated = it != channels_.end() && it->second.candidates_allocated;
  }
  if (channel->GetIceRole() == ICE_ROLE_CONTROLLING && allocated &&
      channel->GetState() == STATE_FAILED)
    signaling_thread_->Post(this, MSG_FAILED);
}

void Transport::MaybeCompleted_w() {
  rtc::CritScope cs(&crit_);
  if (channels_.empty())
    return;
  for (auto& entry : channels_) {
    TransportChannelImpl* impl = entry.second.impl;
    if (!impl->writable() || impl->GetState() != STATE_COMPLETED ||
        impl->GetIceRole() != ICE_ROLE_CONTROLLING ||
        !entry.second.candidates_allocated)
      return;
  }
  signaling_thread_->Post(this, MSG_COMPLETED);
}

TransportState Transport::GetTransportState_s(int property) {
  rtc::CritScope cs(&crit_);
  bool any = false;
  bool all = !channels_.empty();
  for (auto& entry : channels_) {
    TransportChannelImpl* impl = entry.second.impl;
    bool flag = property == PROPERTY_READABLE
                    ? impl->readable()
                    : (property == PROPERTY_WRITABLE ? impl->writable()
                                                     : impl->receiving());
    any |= flag;
    all &= flag;
  }
  if (all)
    return TRANSPORT_STATE_ALL;
  return any ? TRANSPORT_STATE_SOME : TRANSPORT_STATE_NONE;
}

void Transport::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case MSG_SIGNALING_READY: {
      std::vector<TransportChannelImpl*> impls;
      {
        rtc::CritScope cs(&crit_);
        for (auto& entry : channels_)
          impls.push_back(entry.second.impl);
      }
      for (TransportChannelImpl* impl : impls)
        impl->OnSignalingReady();
      break;
    }
    case MSG_REMOTE_CANDIDATE: {
      std::unique_ptr<ChannelParams> params(
          static_cast<ChannelParams*>(msg->pdata));
      OnRemoteCandidate_w(params->candidate);
      break;
    }
    case MSG_READ_STATE: {
      TransportState state = GetTransportState_s(PROPERTY_READABLE);
      if (state != readable_) {
        readable_ = state;
        SignalReadableState(this);
      }
      break;
    }
    case MSG_WRITE_STATE: {
      TransportState state = GetTransportState_s(PROPERTY_WRITABLE);
      if (state != writable_) {
        was_writable_ = writable_ == TRANSPORT_STATE_ALL;
        writable_ = state;
        SignalWritableState(this);
      }
      break;
    }
    case MSG_RECEIVING_STATE: {
      TransportState state = GetTransportState_s(PROPERTY_RECEIVING);
      if (state != receiving_) {
        receiving_ = state;
        SignalReceivingState(this);
      }
      break;
    }
    case MSG_REQUEST_SIGNALING:
      LOG(LS_INFO) << "Transport: " << content_name_
                   << ", allocating candidates";
      SignalRequestSignaling(this);
      break;
    case MSG_CANDIDATES_READY:
      OnChannelCandidatesReady_s();
      break;
    case MSG_ROUTE_CHANGE: {
      std::unique_ptr<ChannelParams> params(
          static_cast<ChannelParams*>(msg->pdata));
      SignalRouteChange(this, params->candidate.component(),
                        params->candidate);
      break;
    }
    case MSG_CONNECTING:
      SignalConnecting(this);
      break;
    case MSG_ALLOCATION_DONE:
      LOG(LS_INFO) << "Transport: " << content_name_ << " allocation complete";
      SignalCandidatesAllocationDone(this);
      break;
    case MSG_ROLE_CONFLICT:
      SignalRoleConflict();
      break;
    case MSG_COMPLETED:
      SignalCompleted(this);
      break;
    case MSG_FAILED:
      SignalFailed(this);
      break;
    default:
      break;
  }
}

}  // namespace cricket
