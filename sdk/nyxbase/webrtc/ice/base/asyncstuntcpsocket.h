#pragma once

// STUN and TURN traffic over a TCP (or TLS) stream: packets are delimited by
// their own headers instead of a length prefix. A packet is a STUN message
// (20-byte header with its length) or a TURN ChannelData message (4-byte
// header with its length, padded to a multiple of 4 on the stream).

#include <stddef.h>

#include "webrtc/base/asynctcpsocket.h"
#include "webrtc/base/constructormagic.h"

namespace cricket {

// 64 KiB plus the STUN header.
const size_t kMaxStunTcpPacketSize = 65556;

class AsyncStunTCPSocket : public rtc::AsyncTCPSocketBase {
 public:
  // Binds |socket| (taken over) and connects it; null when either fails.
  static AsyncStunTCPSocket* Create(rtc::AsyncSocket* socket,
                                    const rtc::SocketAddress& bind_address,
                                    const rtc::SocketAddress& remote_address);

  AsyncStunTCPSocket(rtc::AsyncSocket* socket, bool listen);
  ~AsyncStunTCPSocket() override;

  // One complete packet whose header agrees with |cb|. While part of an
  // earlier packet still waits for the stream, the packet is refused as
  // would-block (-1, 10035); SignalReadyToSend follows.
  int Send(const void* pv,
           size_t cb,
           const rtc::PacketOptions& options) override;
  void ProcessInput(char* data, size_t* len) override;
  void HandleIncomingConnection(rtc::AsyncSocket* socket) override;

  // The whole packet's length from its first 4 bytes, and for ChannelData
  // the padding that follows it on the stream.
  static size_t GetExpectedLength(const void* data, size_t len, int* pad_bytes);

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncStunTCPSocket);
};

}  // namespace cricket
