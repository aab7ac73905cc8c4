#include "webrtc/base/asynctcpsocket.h"

#include <string.h>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"

namespace rtc {

namespace {

const size_t kPacketLenSize = 2;
const size_t kMaxPacketSize = 64 * 1024;
// The largest frame: the length prefix and the largest payload it can give.
const size_t kBufSize = kMaxPacketSize + kPacketLenSize;
const int kListenBacklog = 5;

uint16_t GetBE16(const char* p) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

}  // namespace

AsyncTCPSocketBase::AsyncTCPSocketBase(AsyncSocket* socket,
                                       bool listen,
                                       size_t max_packet_size)
    : socket_(socket),
      listen_(listen),
      inbuf_(new char[max_packet_size]),
      outbuf_(new char[max_packet_size]),
      insize_(max_packet_size),
      inpos_(0),
      outsize_(max_packet_size),
      outpos_(0) {
  RTC_DCHECK(socket_.get() != nullptr);
  socket_->SignalConnectEvent.connect(this,
                                      &AsyncTCPSocketBase::OnConnectEvent);
  socket_->SignalReadEvent.connect(this, &AsyncTCPSocketBase::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &AsyncTCPSocketBase::OnWriteEvent);
  socket_->SignalCloseEvent.connect(this, &AsyncTCPSocketBase::OnCloseEvent);

  if (listen_) {
    if (socket_->Listen(kListenBacklog) < 0) {
      LOG(LS_ERROR) << "Listen() failed with error " << socket_->GetError();
    }
  }
}

AsyncTCPSocketBase::~AsyncTCPSocketBase() {}

SocketAddress AsyncTCPSocketBase::GetLocalAddress() const {
  return socket_->GetLocalAddress();
}

SocketAddress AsyncTCPSocketBase::GetRemoteAddress() const {
  return socket_->GetRemoteAddress();
}

int AsyncTCPSocketBase::Close() {
  return socket_->Close();
}

AsyncPacketSocket::State AsyncTCPSocketBase::GetState() const {
  switch (socket_->GetState()) {
    case Socket::CS_CLOSED:
      return STATE_CLOSED;
    case Socket::CS_CONNECTING:
      return listen_ ? STATE_BOUND : STATE_CONNECTING;
    case Socket::CS_CONNECTED:
      return STATE_CONNECTED;
  }
  return STATE_CLOSED;
}

int AsyncTCPSocketBase::GetOption(Socket::Option opt, int* value) {
  return socket_->GetOption(opt, value);
}

int AsyncTCPSocketBase::SetOption(Socket::Option opt, int value) {
  return socket_->SetOption(opt, value);
}

int AsyncTCPSocketBase::GetError() const {
  return socket_->GetError();
}

void AsyncTCPSocketBase::SetError(int error) {
  socket_->SetError(error);
}

int AsyncTCPSocketBase::SendTo(const void* pv,
                               size_t cb,
                               const SocketAddress& addr,
                               const PacketOptions& options) {
  if (addr == GetRemoteAddress()) {
    return Send(pv, cb, options);
  }
  SetError(kWsaENotConn);
  return -1;
}

int AsyncTCPSocketBase::SendRaw(const void* pv, size_t cb) {
  if (outpos_ + cb > outsize_) {
    socket_->SetError(kWsaEMsgSize);
    return -1;
  }
  AppendToOutBuffer(pv, cb);
  return FlushOutBuffer();
}

int AsyncTCPSocketBase::FlushOutBuffer() {
  int res = socket_->Send(outbuf_.get(), outpos_);
  if (res <= 0) {
    return res;
  }
  if (static_cast<size_t>(res) > outpos_) {
    return -1;
  }
  outpos_ -= res;
  memmove(outbuf_.get(), outbuf_.get() + res, outpos_);
  return res;
}

void AsyncTCPSocketBase::AppendToOutBuffer(const void* pv, size_t cb) {
  RTC_DCHECK(outpos_ + cb <= outsize_);
  memcpy(outbuf_.get() + outpos_, pv, cb);
  outpos_ += cb;
}

void AsyncTCPSocketBase::OnConnectEvent(AsyncSocket* /*socket*/) {
  SignalConnect(this);
}

void AsyncTCPSocketBase::OnReadEvent(AsyncSocket* socket) {
  if (listen_) {
    SocketAddress address;
    AsyncSocket* new_socket = socket->Accept(&address);
    if (!new_socket) {
      LOG(LS_ERROR) << "TCP accept failed with error " << socket_->GetError();
      return;
    }
    // The slot of SignalNewConnection may delete this listener, the new
    // connection, or both.
    DestroyedFlag::Watch new_socket_watch(new_socket->destroyed_flag());
    HandleIncomingConnection(new_socket);
    // Data may have come with the connection: read it at once.
    if (!new_socket_watch.destroyed())
      new_socket->SignalReadEvent(new_socket);
    return;
  }

  int len = socket_->Recv(inbuf_.get() + inpos_, insize_ - inpos_);
  if (len < 0) {
    if (!socket_->IsBlocking()) {
      LOG(LS_ERROR) << "Recv() returned error: " << socket_->GetError();
    }
    return;
  }
  inpos_ += len;
  DestroyedFlag::Watch watch(&destroyed_flag_);
  ProcessInput(inbuf_.get(), &inpos_);
  if (watch.destroyed())
    return;
  if (inpos_ >= insize_) {
    // A full buffer without a complete packet: the framing can never
    // recover it.
    LOG(LS_ERROR) << "input buffer overflow";
    inpos_ = 0;
  }
}

void AsyncTCPSocketBase::OnWriteEvent(AsyncSocket* /*socket*/) {
  if (outpos_ > 0) {
    FlushOutBuffer();
  }
  if (outpos_ == 0) {
    SignalReadyToSend(this);
  }
}

void AsyncTCPSocketBase::OnCloseEvent(AsyncSocket* /*socket*/, int error) {
  SignalClose(this, error);
}

// AsyncTCPSocket

AsyncTCPSocket* AsyncTCPSocket::Create(AsyncSocket* socket,
                                       const SocketAddress& bind_address,
                                       const SocketAddress& remote_address) {
  std::unique_ptr<AsyncSocket> owned_socket(socket);
  if (socket->Bind(bind_address) < 0) {
    LOG(LS_ERROR) << "Bind() failed with error " << socket->GetError();
    return nullptr;
  }
  if (socket->Connect(remote_address) < 0) {
    LOG(LS_ERROR) << "Connect() failed with error " << socket->GetError();
    return nullptr;
  }
  return new AsyncTCPSocket(owned_socket.release(), false);
}

AsyncTCPSocket::AsyncTCPSocket(AsyncSocket* socket, bool listen)
    : AsyncTCPSocketBase(socket, listen, kBufSize) {}

AsyncTCPSocket::~AsyncTCPSocket() {}

int AsyncTCPSocket::Send(const void* pv,
                         size_t cb,
                         const PacketOptions& /*options*/) {
  if (cb > kMaxPacketSize - 1) {
    SetError(kWsaEMsgSize);
    return -1;
  }
  // Part of an earlier packet still waits for room on the stream: this one
  // cannot go now, and the caller must hear so.
  if (!IsOutBufferEmpty()) {
    SetError(kWsaEWouldBlock);
    return -1;
  }
  const uint8_t prefix[kPacketLenSize] = {static_cast<uint8_t>(cb >> 8),
                                          static_cast<uint8_t>(cb)};
  AppendToOutBuffer(prefix, kPacketLenSize);
  AppendToOutBuffer(pv, cb);

  int res = FlushOutBuffer();
  if (res <= 0) {
    // Nothing went out: drop the frame, so that the stream stays aligned.
    ClearOutBuffer();
    return res;
  }
  // The rest, if any, leaves with later write events.
  return static_cast<int>(cb);
}

void AsyncTCPSocket::ProcessInput(char* data, size_t* len) {
  SocketAddress remote_addr(GetRemoteAddress());
  DestroyedFlag::Watch watch(&destroyed_flag_);
  while (*len >= kPacketLenSize) {
    const size_t packet_len = GetBE16(data);
    if (*len < kPacketLenSize + packet_len) {
      return;
    }
    SignalReadPacket(this, data + kPacketLenSize, packet_len, remote_addr,
                     CreatePacketTime(0));
    if (watch.destroyed())
      return;
    *len -= kPacketLenSize + packet_len;
    if (*len > 0) {
      memmove(data, data + kPacketLenSize + packet_len, *len);
    }
  }
}

void AsyncTCPSocket::HandleIncomingConnection(AsyncSocket* socket) {
  SignalNewConnection(this, new AsyncTCPSocket(socket, false));
}

}  // namespace rtc
