#include "webrtc/base/asyncudpsocket.h"

#include "webrtc/base/logging.h"

namespace rtc {

namespace {
// Room for the largest datagram.
const size_t kBufSize = 64 * 1024;
}  // namespace

AsyncUDPSocket* AsyncUDPSocket::Create(AsyncSocket* socket,
                                       const SocketAddress& bind_address) {
  std::unique_ptr<AsyncSocket> owned_socket(socket);
  if (socket->Bind(bind_address) < 0) {
    LOG(LS_ERROR) << "Bind() failed with error " << socket->GetError();
    return nullptr;
  }
  return new AsyncUDPSocket(owned_socket.release());
}

AsyncUDPSocket* AsyncUDPSocket::Create(SocketFactory* factory,
                                       const SocketAddress& bind_address) {
  AsyncSocket* socket =
      factory->CreateAsyncSocket(bind_address.family(), kSockDgram);
  if (!socket) {
    return nullptr;
  }
  return Create(socket, bind_address);
}

AsyncUDPSocket::AsyncUDPSocket(AsyncSocket* socket)
    : socket_(socket), buf_(new char[kBufSize]), size_(kBufSize) {
  socket_->SignalReadEvent.connect(this, &AsyncUDPSocket::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AsyncUDPSocket::OnWriteEvent);
}

AsyncUDPSocket::~AsyncUDPSocket() {}

SocketAddress AsyncUDPSocket::GetLocalAddress() const {
  return socket_->GetLocalAddress();
}

SocketAddress AsyncUDPSocket::GetRemoteAddress() const {
  return socket_->GetRemoteAddress();
}

int AsyncUDPSocket::Send(const void* pv,
                         size_t cb,
                         const PacketOptions& /*options*/) {
  return socket_->Send(pv, cb);
}

int AsyncUDPSocket::SendTo(const void* pv,
                           size_t cb,
                           const SocketAddress& addr,
                           const PacketOptions& /*options*/) {
  return socket_->SendTo(pv, cb, addr);
}

int AsyncUDPSocket::Close() {
  return socket_->Close();
}

AsyncPacketSocket::State AsyncUDPSocket::GetState() const {
  return STATE_BOUND;
}

int AsyncUDPSocket::GetOption(Socket::Option opt, int* value) {
  return socket_->GetOption(opt, value);
}

int AsyncUDPSocket::SetOption(Socket::Option opt, int value) {
  return socket_->SetOption(opt, value);
}

int AsyncUDPSocket::GetError() const {
  return socket_->GetError();
}

void AsyncUDPSocket::SetError(int error) {
  socket_->SetError(error);
}

void AsyncUDPSocket::OnReadEvent(AsyncSocket* /*socket*/) {
  SocketAddress remote_addr;
  int len = socket_->RecvFrom(buf_.get(), size_, &remote_addr);
  if (len < 0) {
    // Would-block included: nothing to deliver this time.
    SocketAddress local_addr = socket_->GetLocalAddress();
    LOG(LS_INFO) << "AsyncUDPSocket[" << local_addr.ToSensitiveString() << "] "
                 << "receive failed with error " << socket_->GetError();
    return;
  }
  SignalReadPacket(this, buf_.get(), static_cast<size_t>(len), remote_addr,
                   CreatePacketTime(0));
}

void AsyncUDPSocket::OnWriteEvent(AsyncSocket* /*socket*/) {
  SignalReadyToSend(this);
}

}  // namespace rtc
