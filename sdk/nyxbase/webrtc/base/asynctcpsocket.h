#pragma once

#include <stddef.h>

#include <memory>

#include "webrtc/base/destroyed_flag.h"

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/asyncsocket.h"

namespace rtc {

// A packet socket over a stream connection: buffers input and output,
// accepts connections when listening, and leaves the framing of packets to
// a subclass. Both buffers hold |max_packet_size| bytes, the largest framed
// packet.
class AsyncTCPSocketBase : public AsyncPacketSocket {
 public:
  // Takes over |socket|; with |listen| it starts listening at once.
  AsyncTCPSocketBase(AsyncSocket* socket, bool listen, size_t max_packet_size);
  ~AsyncTCPSocketBase() override;

  // Framing is the subclass's.
  int Send(const void* pv,
           size_t cb,
           const PacketOptions& options) override = 0;
  // Consumes the complete packets at the front of |data|; |*len| is the
  // number of bytes held, before and after.
  virtual void ProcessInput(char* data, size_t* len) = 0;
  // Takes over a connection that a listening socket accepted.
  virtual void HandleIncomingConnection(AsyncSocket* socket) = 0;

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  // Only to the connected peer: other addresses fail with kWsaENotConn.
  int SendTo(const void* pv,
             size_t cb,
             const SocketAddress& addr,
             const PacketOptions& options) override;
  int Close() override;
  State GetState() const override;
  int GetOption(Socket::Option opt, int* value) override;
  int SetOption(Socket::Option opt, int value) override;
  int GetError() const override;
  void SetError(int error) override;

 protected:
  // Appends |cb| bytes without framing and flushes; -1 with kWsaEMsgSize
  // when they do not fit behind the bytes still waiting.
  virtual int SendRaw(const void* pv, size_t cb);
  // Sends the waiting output in one socket send; returns its result (the
  // sent bytes leave the buffer), or -1 for an impossible count.
  int FlushOutBuffer();
  // Adds to the waiting output; the caller has checked that it fits.
  void AppendToOutBuffer(const void* pv, size_t cb);
  void ClearOutBuffer() { outpos_ = 0; }
  bool IsOutBufferEmpty() const { return outpos_ == 0; }
  size_t MaxPacketSize() const { return outsize_; }

  // Set when this socket is destroyed: ProcessInput watches it around each
  // SignalReadPacket, whose slot may delete the socket.
  DestroyedFlag destroyed_flag_;

 private:
  void OnConnectEvent(AsyncSocket* socket);
  void OnReadEvent(AsyncSocket* socket);
  void OnWriteEvent(AsyncSocket* socket);
  void OnCloseEvent(AsyncSocket* socket, int error);

  std::unique_ptr<AsyncSocket> socket_;
  bool listen_;
  std::unique_ptr<char[]> inbuf_;
  std::unique_ptr<char[]> outbuf_;
  size_t insize_;
  size_t inpos_;
  size_t outsize_;
  size_t outpos_;

  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncTCPSocketBase);
};

// Packets on a stream, each behind its length as a 16-bit big-endian
// number.
class AsyncTCPSocket : public AsyncTCPSocketBase {
 public:
  // Binds |socket| (taken over) to |bind_address| and connects it to
  // |remote_address|; null (and the socket deleted) when either fails.
  static AsyncTCPSocket* Create(AsyncSocket* socket,
                                const SocketAddress& bind_address,
                                const SocketAddress& remote_address);

  AsyncTCPSocket(AsyncSocket* socket, bool listen);
  ~AsyncTCPSocket() override;

  // Sends one packet of at most 65535 bytes. While part of an earlier one is
  // still waiting, the packet is refused as would-block; SignalReadyToSend
  // follows once the stream has room.
  int Send(const void* pv, size_t cb, const PacketOptions& options) override;
  void ProcessInput(char* data, size_t* len) override;
  void HandleIncomingConnection(AsyncSocket* socket) override;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncTCPSocket);
};

}  // namespace rtc
