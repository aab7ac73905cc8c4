#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {

// What a sender that patches outgoing RTP packets (send-time extension,
// SRTP authentication) needs to know about a packet.
struct PacketTimeUpdateParams {
  PacketTimeUpdateParams()
      : rtp_sendtime_extension_id(-1),
        srtp_auth_tag_len(-1),
        srtp_packet_index(-1) {}

  int rtp_sendtime_extension_id;
  std::vector<char> srtp_auth_key;
  int srtp_auth_tag_len;
  int64_t srtp_packet_index;
};

// Options of one outgoing packet.
struct PacketOptions {
  PacketOptions() : dscp(-1) {}
  explicit PacketOptions(int dscp) : dscp(dscp) {}

  // The DiffServ code point; -1 leaves it unchanged.
  int dscp;
  PacketTimeUpdateParams packet_time_params;
};

// When a packet was received: microseconds of the runtime's monotonic clock
// (-1 when unknown), and the earliest time it may be delivered.
struct PacketTime {
  PacketTime() : timestamp(-1), not_before(-1) {}
  PacketTime(int64_t timestamp, int64_t not_before)
      : timestamp(timestamp), not_before(not_before) {}

  int64_t timestamp;
  int64_t not_before;
};

// A packet time stamped now.
PacketTime CreatePacketTime(int64_t not_before);

// A socket that sends and receives whole packets, over a datagram socket or
// a framed stream. Used on the thread whose socket server made its socket.
class AsyncPacketSocket : public sigslot::has_slots<> {
 public:
  enum State {
    STATE_CLOSED = 0,
    STATE_BINDING = 1,
    STATE_BOUND = 2,
    STATE_CONNECTING = 3,
    STATE_CONNECTED = 4,
  };

  AsyncPacketSocket();
  ~AsyncPacketSocket() override;

  virtual SocketAddress GetLocalAddress() const = 0;
  virtual SocketAddress GetRemoteAddress() const = 0;

  // Socket-style results: the byte count, or -1 with the error kept.
  virtual int Send(const void* pv, size_t cb, const PacketOptions& options) = 0;
  virtual int SendTo(const void* pv,
                     size_t cb,
                     const SocketAddress& addr,
                     const PacketOptions& options) = 0;

  virtual int Close() = 0;
  virtual State GetState() const = 0;

  virtual int GetOption(Socket::Option opt, int* value) = 0;
  virtual int SetOption(Socket::Option opt, int value) = 0;

  virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;

  // One received packet; the bytes are valid during the call only.
  sigslot::signal5<AsyncPacketSocket*,
                   const char*,
                   size_t,
                   const SocketAddress&,
                   const PacketTime&>
      SignalReadPacket;
  // Sending is possible again after a send that did not complete.
  sigslot::signal1<AsyncPacketSocket*> SignalReadyToSend;
  // For sockets that learn their address late.
  sigslot::signal2<AsyncPacketSocket*, const SocketAddress&> SignalAddressReady;
  sigslot::signal1<AsyncPacketSocket*> SignalConnect;
  sigslot::signal2<AsyncPacketSocket*, int> SignalClose;
  // A listening socket accepted a connection; the receiver owns the new
  // socket.
  sigslot::signal2<AsyncPacketSocket*, AsyncPacketSocket*> SignalNewConnection;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncPacketSocket);
};

}  // namespace rtc
