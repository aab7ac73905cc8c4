#include "webrtc/base/socketpool.h"

#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/socketfactory.h"
#include "webrtc/base/socketstream.h"

namespace rtc {

ReuseSocketPool::ReuseSocketPool(SocketFactory* factory)
    : factory_(factory), stream_(nullptr), checked_out_(false) {}

ReuseSocketPool::~ReuseSocketPool() {
  RTC_DCHECK(!checked_out_);
  delete stream_;
}

StreamInterface* ReuseSocketPool::RequestConnectedStream(
    const SocketAddress& remote,
    int* err) {
  RTC_DCHECK(!checked_out_);
  if (!stream_) {
    LOG_F(LS_VERBOSE) << "Creating new socket";
    // A name not resolved yet is resolved by the socket's connect; the
    // socket is IPv4 then.
    const int family = remote.IsUnresolvedIP() ? kAfInet : remote.family();
    AsyncSocket* socket =
        factory_ ? factory_->CreateAsyncSocket(family, kSockStream) : nullptr;
    if (!socket) {
      if (err)
        *err = -1;
      return nullptr;
    }
    stream_ = new SocketStream(socket);
  }
  if (stream_->GetState() == SS_OPEN && remote == remote_) {
    LOG_F(LS_VERBOSE) << "Reusing connection to: " << remote;
  } else {
    remote_ = remote;
    stream_->Close();
    if (stream_->GetSocket()->Connect(remote_) != 0 &&
        !stream_->GetSocket()->IsBlocking()) {
      if (err)
        *err = stream_->GetSocket()->GetError();
      return nullptr;
    }
    LOG_F(LS_VERBOSE) << "Opening connection to: " << remote_;
  }
  stream_->SignalEvent.disconnect(this);
  checked_out_ = true;
  if (err)
    *err = 0;
  return stream_;
}

void ReuseSocketPool::ReturnConnectedStream(StreamInterface* stream) {
  RTC_DCHECK(stream == stream_);
  RTC_DCHECK(checked_out_);
  checked_out_ = false;
  // Watch it while it waits for the next request.
  stream_->SignalEvent.disconnect(this);
  stream_->SignalEvent.connect(this, &ReuseSocketPool::OnStreamEvent);
}

void ReuseSocketPool::OnStreamEvent(StreamInterface* stream,
                                    int events,
                                    int err) {
  RTC_DCHECK(stream == stream_);
  RTC_DCHECK(!checked_out_);
  if (events == SE_WRITE) {
    LOG_F(LS_VERBOSE) << "Pooled Socket unexpectedly writable: ignoring";
    return;
  }
  if (events & SE_CLOSE) {
    LOG_F(LS_VERBOSE) << "Connection closed with error: " << err;
  } else {
    // The stream comes back here from inside the handler of the readable
    // event that completed its last exchange, and is then handed that same
    // event: only bytes (or the end of the stream) that are really there
    // make the connection useless.
    char byte;
    if (stream_->Read(&byte, 1, nullptr, nullptr) == SR_BLOCK)
      return;
    LOG_F(LS_VERBOSE) << "Pooled Socket unexpectedly readable: closing";
  }
  stream_->Close();
}

}  // namespace rtc
