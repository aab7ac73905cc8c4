/*
 * Forwards calls to an attached channel and gives neutral answers while there is none. Options and
 * SRTP ciphers are recorded whether or not a channel is attached, and SetImplementation replays
 * them into each new one. Signals travel the other way: the handlers connected there raise them
 * again with the proxy as sender. The proxy's own flags are refreshed by a message posted to the
 * thread it was constructed on, and afterwards by the channel's signals.
 */
#include "webrtc/ice/base/transportchannelproxy.h"

#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/transport.h"
#include "webrtc/ice/base/transportchannelimpl.h"

namespace cricket {

namespace {
enum { MSG_UPDATESTATE = 0 };
}

// The current thread is remembered here, so the proxy must be constructed on the thread that is to
// deliver its updates.
TransportChannelProxy::TransportChannelProxy(const std::string& content_name,
                                             int component)
    : TransportChannel(content_name, component),
      worker_thread_(rtc::Thread::Current()) {}

TransportChannelProxy::~TransportChannelProxy() {
  // A posted update must not reach a deleted proxy.
  if (worker_thread_)
    worker_thread_->Clear(this);
  DestroyImplementation();
}

void TransportChannelProxy::DestroyImplementation() {
  // The member is cleared before the transport is called, so anything that comes back to the proxy
  // during the destruction finds no implementation. DestroyChannel drops one reference, so the
  // channel may live on if others were taken. A channel without a transport is just forgotten.
  if (impl_ && impl_->GetTransport()) {
    TransportChannelImpl* old = impl_;
    impl_ = nullptr;
    old->GetTransport()->DestroyChannel(old->component());
  }
  impl_ = nullptr;
}

void TransportChannelProxy::SetImplementation(TransportChannelImpl* impl) {
  // Going on with the same pointer would destroy the channel and then attach it again, leaving the
  // proxy with a dangling pointer.
  if (impl == impl_) {
    LOG(LS_WARNING) << "Ignored TransportChannelProxy::SetImplementation call "
                       "with a same impl as the existing one.";
    return;
  }
  // The old channel can outlive this call if it has other references, so its signals are
  // disconnected first; otherwise it could still change the flags of a proxy that has moved on.
  if (impl_) {
    impl_->SignalReadableState.disconnect(this);
    impl_->SignalWritableState.disconnect(this);
    impl_->SignalReadPacket.disconnect(this);
    impl_->SignalReadyToSend.disconnect(this);
    impl_->SignalRouteChange.disconnect(this);
    DestroyImplementation();
  }
  impl_ = impl;
  if (impl_) {
    impl_->SignalReadableState.connect(this,
                                       &TransportChannelProxy::OnReadableState);
    impl_->SignalWritableState.connect(this,
                                       &TransportChannelProxy::OnWritableState);
    impl_->SignalReadPacket.connect(this, &TransportChannelProxy::OnReadPacket);
    impl_->SignalReadyToSend.connect(this,
                                     &TransportChannelProxy::OnReadyToSend);
    impl_->SignalRouteChange.connect(this,
                                     &TransportChannelProxy::OnRouteChange);
    // Replayed in the order they were set, so the last value wins for an option that was set
    // twice.
    for (const auto& option : options_)
      impl_->SetOption(static_cast<rtc::Socket::Option>(option.first),
                       option.second);
    if (!pending_srtp_ciphers_.empty())
      impl_->SetSrtpCiphers(pending_srtp_ciphers_);
  }
  // Posted after a detach too: with no implementation the update sets both flags to false.
  if (worker_thread_)
    worker_thread_->Post(this, MSG_UPDATESTATE);
}

void TransportChannelProxy::DisConnect() {
  if (impl_)
    impl_->DisConnect();
}

TransportChannelState TransportChannelProxy::GetState() const {
  return impl_ ? impl_->GetState() : STATE_CONNECTING;
}

int TransportChannelProxy::SendPacket(const char* data,
                                      size_t len,
                                      const rtc::PacketOptions& options,
                                      int flags) {
  return impl_ ? impl_->SendPacket(data, len, options, flags) : -1;
}

int TransportChannelProxy::SetOption(rtc::Socket::Option opt, int value) {
  // Recorded even when a channel is attached, so that a later replacement gets it as well. Without
  // a channel the result is 0, and a failure during the replay is not reported.
  options_.push_back(std::make_pair(static_cast<int>(opt), value));
  return impl_ ? impl_->SetOption(opt, value) : 0;
}

bool TransportChannelProxy::GetOption(rtc::Socket::Option opt, int* value) {
  if (impl_)
    return impl_->GetOption(opt, value);
  // Searched from the newest entry, because entries are appended and never replaced: after setting
  // an option to 1 and then to 2, this finds 2.
  for (auto it = options_.rbegin(); it != options_.rend(); ++it) {
    if (it->first == static_cast<int>(opt)) {
      *value = it->second;
      return true;
    }
  }
  return false;
}

int TransportChannelProxy::GetError() {
  return impl_ ? impl_->GetError() : 0;
}

bool TransportChannelProxy::GetStats(ConnectionInfos* infos) {
  return impl_ ? impl_->GetStats(infos) : false;
}

bool TransportChannelProxy::IsDtlsActive() const {
  return impl_ ? impl_->IsDtlsActive() : false;
}

bool TransportChannelProxy::GetSslRole(rtc::SSLRole* role) const {
  return impl_ ? impl_->GetSslRole(role) : false;
}

bool TransportChannelProxy::SetSrtpCiphers(
    const std::vector<std::string>& ciphers) {
  // Each call replaces the whole list. Without a channel the answer is true, which only means that
  // the list was stored; an empty list is not replayed.
  pending_srtp_ciphers_ = ciphers;
  return impl_ ? impl_->SetSrtpCiphers(ciphers) : true;
}

bool TransportChannelProxy::GetSrtpCipher(std::string* cipher) {
  return impl_ ? impl_->GetSrtpCipher(cipher) : false;
}

bool TransportChannelProxy::GetSslCipher(std::string* cipher) {
  return impl_ ? impl_->GetSslCipher(cipher) : false;
}

bool TransportChannelProxy::GetLocalIdentity(
    rtc::SSLIdentity** identity) const {
  return impl_ ? impl_->GetLocalIdentity(identity) : false;
}

bool TransportChannelProxy::GetRemoteCertificate(
    rtc::SSLCertificate** cert) const {
  return impl_ ? impl_->GetRemoteCertificate(cert) : false;
}

bool TransportChannelProxy::ExportKeyingMaterial(const std::string& label,
                                                 const uint8_t* context,
                                                 size_t context_len,
                                                 bool use_context,
                                                 uint8_t* result,
                                                 size_t result_len) {
  return impl_ ? impl_->ExportKeyingMaterial(label, context, context_len,
                                             use_context, result, result_len)
               : false;
}

IceRole TransportChannelProxy::GetIceRole() const {
  return impl_ ? impl_->GetIceRole() : ICE_ROLE_UNKNOWN;
}

bool TransportChannelProxy::SetSslRole(rtc::SSLRole role) {
  return impl_ ? impl_->SetSslRole(role) : false;
}

void TransportChannelProxy::OnMessage(rtc::Message* msg) {
  if (msg->message_id != MSG_UPDATESTATE)
    return;
  // The implementation is read when the message runs, not when it was posted. After two quick
  // swaps both messages see the latest channel, and the second changes nothing.
  set_readable(impl_ && impl_->readable());
  set_writable(impl_ && impl_->writable());
}

void TransportChannelProxy::OnReadableState(TransportChannel* channel) {
  set_readable(channel->readable());
}

void TransportChannelProxy::OnWritableState(TransportChannel* channel) {
  // When this turns the flag true, set_writable also raises the proxy's ready-to-send signal,
  // apart from the one passed on by OnReadyToSend.
  set_writable(channel->writable());
}

void TransportChannelProxy::OnReadPacket(TransportChannel*,
                                         const char* data,
                                         size_t size,
                                         const rtc::PacketTime& packet_time,
                                         int flags) {
  // Listeners know only the proxy, so it takes the place of the real channel as sender; the data
  // pointer is passed through without a copy.
  SignalReadPacket(this, data, size, packet_time, flags);
}

void TransportChannelProxy::OnReadyToSend(TransportChannel*) {
  SignalReadyToSend(this);
}

void TransportChannelProxy::OnRouteChange(TransportChannel*,
                                          const Candidate& candidate) {
  SignalRouteChange(this, candidate);
}

}  // namespace cricket
