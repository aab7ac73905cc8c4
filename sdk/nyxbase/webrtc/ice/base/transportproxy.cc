#include "webrtc/ice/base/transportproxy.h"

#include "webrtc/base/thread.h"
#include "webrtc/ice/base/transportchannelimpl.h"

namespace cricket {

TransportProxy::TransportProxy(rtc::Thread* worker_thread,
                               const std::string& sid,
                               const std::string& content_name,
                               TransportRef* transport)
    : worker_thread_(worker_thread),
      sid_(sid),
      content_name_(content_name),
      transport_(transport) {
  impl()->SignalCandidatesReady.connect(
      this, &TransportProxy::OnTransportCandidatesReady);
}

TransportProxy::~TransportProxy() {
  for (auto& entry : channels_) {
    entry.second->SignalDestroyed(entry.second);
    // Its destruction releases the transport's channel.
    TransportChannelProxy* proxy = entry.second;
    worker_thread_->Invoke<void>([proxy] { delete proxy; });
  }
  channels_.clear();
}

void TransportProxy::OnTransportCandidatesReady(
    Transport*,
    const std::vector<Candidate>& candidates) {
  SignalCandidatesReady(this, candidates);
}

void TransportProxy::SetChannelImpl(TransportChannelProxy* proxy,
                                    TransportChannelImpl* impl) {
  worker_thread_->Invoke<void>([proxy, impl] {
    proxy->SetImplementation(impl);
  });
}

TransportChannel* TransportProxy::CreateChannel(int component) {
  TransportChannelProxy* channel =
      new TransportChannelProxy(content_name_, component);
  channels_[component] = channel;
  if (negotiated_) {
    SetChannelImpl(channel, impl()->CreateChannel(component));
  } else if (connecting_) {
    impl()->CreateChannel(component);
  }
  return channel;
}

TransportChannel* TransportProxy::GetChannel(int component) {
  auto it = channels_.find(component);
  return it == channels_.end() ? nullptr : it->second;
}

void TransportProxy::DestroyChannel(int component) {
  auto it = channels_.find(component);
  if (it == channels_.end())
    return;
  TransportChannelProxy* channel = it->second;
  // A channel created by ConnectChannels but not attached yet is attached
  // now, so that its reference is released with the proxy.
  if (connecting_ && !negotiated_)
    SetChannelImpl(channel, impl()->GetChannel(component));
  channels_.erase(it);
  channel->SignalDestroyed(channel);
  worker_thread_->Invoke<void>([channel] { delete channel; });
}

bool TransportProxy::SetLocalTransportDescription(
    const TransportDescription& description,
    ContentAction action,
    std::string* error_desc) {
  if (action == ACTION_ANSWER)
    CompleteNegotiation();
  bool ok = impl()->SetLocalTransportDescription(description, action,
                                                 error_desc);
  if (ok)
    local_description_set_ = true;
  return ok;
}

bool TransportProxy::SetRemoteTransportDescription(
    const TransportDescription& description,
    ContentAction action,
    std::string* error_desc) {
  if (action == ACTION_ANSWER)
    CompleteNegotiation();
  bool ok = impl()->SetRemoteTransportDescription(description, action,
                                                  error_desc);
  if (ok)
    remote_description_set_ = true;
  return ok;
}

void TransportProxy::CompleteNegotiation() {
  if (negotiated_)
    return;
  for (auto& entry : channels_) {
    if (!connecting_)
      impl()->CreateChannel(entry.first);
    SetChannelImpl(entry.second, impl()->GetChannel(entry.first));
  }
  negotiated_ = true;
}

void TransportProxy::ConnectChannels() {
  if (!connecting_) {
    if (!negotiated_) {
      for (auto& entry : channels_)
        impl()->CreateChannel(entry.first);
    }
    connecting_ = true;
  }
  impl()->ConnectChannels();
}

bool TransportProxy::OnRemoteCandidates(
    const std::vector<Candidate>& candidates,
    std::string* error) {
  CompleteNegotiation();
  // A bundled content's candidates belong to the transport it moved onto.
  if (content_name_ != impl()->content_name())
    return true;
  for (const Candidate& candidate : candidates) {
    if (!impl()->VerifyCandidate(candidate, error))
      return false;
    if (!impl()->GetChannel(candidate.component())) {
      *error = "Candidate has unknown component: " + candidate.ToString() +
               " for content: " + content_name_;
      return false;
    }
  }
  impl()->OnRemoteCandidates(candidates);
  return true;
}

bool TransportProxy::SetupMux(TransportProxy* target) {
  if (impl() == target->impl())
    return true;
  for (auto& entry : channels_) {
    TransportChannelImpl* target_channel = nullptr;
    if (target->impl()->GetChannel(entry.first))
      target_channel = target->impl()->CreateChannel(entry.first);
    SetChannelImpl(entry.second, target_channel);
  }
  impl()->SignalCandidatesReady.disconnect(this);
  transport_ = target->transport_;
  impl()->SignalCandidatesReady.connect(
      this, &TransportProxy::OnTransportCandidatesReady);
  candidates_allocated_ = target->candidates_allocated_;
  return true;
}

bool TransportProxy::DisConnectChannels() {
  for (auto& entry : channels_) {
    TransportChannelProxy* proxy = entry.second;
    worker_thread_->Invoke<void>([proxy] { proxy->DisConnect(); });
  }
  return true;
}

}  // namespace cricket
