#include "webrtc/ice/base/asyncstuntcpsocket.h"

#include <string.h>

#include <memory>

#include "webrtc/base/logging.h"
#include "webrtc/base/socket.h"

namespace cricket {

namespace {

const size_t kPacketLenSize = 4;
const size_t kStunHeaderSize = 20;
const size_t kPacketLenOffset = 2;
const size_t kTurnChannelDataHdrSize = 4;

bool IsStunMessage(uint8_t first_byte) {
  // The two top bits of a STUN message are zero; ChannelData numbers start
  // at 0x4000.
  return (first_byte & 0xC0) == 0;
}

}  // namespace

AsyncStunTCPSocket* AsyncStunTCPSocket::Create(
    rtc::AsyncSocket* socket,
    const rtc::SocketAddress& bind_address,
    const rtc::SocketAddress& remote_address) {
  std::unique_ptr<rtc::AsyncSocket> owned(socket);
  if (socket->Bind(bind_address) < 0) {
    LOG(LS_ERROR) << "Bind() failed with error " << socket->GetError();
    return nullptr;
  }
  if (socket->Connect(remote_address) < 0) {
    LOG(LS_ERROR) << "Connect() failed with error " << socket->GetError();
    return nullptr;
  }
  return new AsyncStunTCPSocket(owned.release(), false);
}

AsyncStunTCPSocket::AsyncStunTCPSocket(rtc::AsyncSocket* socket, bool listen)
    : rtc::AsyncTCPSocketBase(socket, listen, kMaxStunTcpPacketSize) {}

AsyncStunTCPSocket::~AsyncStunTCPSocket() {}

int AsyncStunTCPSocket::Send(const void* pv,
                             size_t cb,
                             const rtc::PacketOptions& /*options*/) {
  if (cb > kMaxStunTcpPacketSize || cb < kPacketLenSize) {
    SetError(rtc::kWsaEMsgSize);
    return -1;
  }
  // An earlier packet still waits for room on the stream: dropping this one
  // silently would lose TURN data, so the caller hears it would block.
  if (!IsOutBufferEmpty()) {
    SetError(rtc::kWsaEWouldBlock);
    return -1;
  }
  int pad_bytes = 0;
  size_t expected_pkt_len = GetExpectedLength(pv, cb, &pad_bytes);
  if (cb != expected_pkt_len)
    return -1;

  AppendToOutBuffer(pv, cb);
  if (pad_bytes > 0) {
    static const char kPadding[4] = {0, 0, 0, 0};
    AppendToOutBuffer(kPadding, pad_bytes);
  }
  int res = FlushOutBuffer();
  if (res <= 0) {
    // Nothing went out: drop the whole packet so the stream stays aligned.
    ClearOutBuffer();
    return res;
  }
  // The rest, if any, leaves with later write events.
  return static_cast<int>(cb);
}

void AsyncStunTCPSocket::ProcessInput(char* data, size_t* len) {
  rtc::SocketAddress remote_addr(GetRemoteAddress());
  while (*len >= kPacketLenSize) {
    int pad_bytes = 0;
    size_t expected_pkt_len = GetExpectedLength(data, *len, &pad_bytes);
    size_t actual_length = expected_pkt_len + pad_bytes;
    if (*len < actual_length)
      return;
    SignalReadPacket(this, data, expected_pkt_len, remote_addr,
                     rtc::CreatePacketTime(0));
    *len -= actual_length;
    if (*len > 0)
      memmove(data, data + actual_length, *len);
  }
}

void AsyncStunTCPSocket::HandleIncomingConnection(rtc::AsyncSocket* socket) {
  SignalNewConnection(this, new AsyncStunTCPSocket(socket, false));
}

size_t AsyncStunTCPSocket::GetExpectedLength(const void* data,
                                             size_t /*len*/,
                                             int* pad_bytes) {
  *pad_bytes = 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint16_t pkt_len = static_cast<uint16_t>((bytes[kPacketLenOffset] << 8) |
                                           bytes[kPacketLenOffset + 1]);
  if (IsStunMessage(bytes[0]))
    return pkt_len + kStunHeaderSize;
  // ChannelData is padded to a multiple of 4 over TCP (RFC 5766 11.5).
  if (pkt_len % 4)
    *pad_bytes = 4 - pkt_len % 4;
  return pkt_len + kTurnChannelDataHdrSize;
}

}  // namespace cricket
