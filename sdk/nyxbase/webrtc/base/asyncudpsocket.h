#pragma once

#include <stddef.h>

#include <memory>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/socketfactory.h"

namespace rtc {

// A packet socket over a datagram socket: one packet is one datagram.
class AsyncUDPSocket : public AsyncPacketSocket {
 public:
  // Binds |socket| (taken over) to |bind_address|; null (and the socket
  // deleted) when that fails.
  static AsyncUDPSocket* Create(AsyncSocket* socket,
                                const SocketAddress& bind_address);
  // The same with a new datagram socket of the address's family.
  static AsyncUDPSocket* Create(SocketFactory* factory,
                                const SocketAddress& bind_address);

  // Takes over |socket|.
  explicit AsyncUDPSocket(AsyncSocket* socket);
  ~AsyncUDPSocket() override;

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  int Send(const void* pv, size_t cb, const PacketOptions& options) override;
  int SendTo(const void* pv,
             size_t cb,
             const SocketAddress& addr,
             const PacketOptions& options) override;
  int Close() override;
  // Always bound.
  State GetState() const override;
  int GetOption(Socket::Option opt, int* value) override;
  int SetOption(Socket::Option opt, int value) override;
  int GetError() const override;
  void SetError(int error) override;

 private:
  // Reads one datagram per event.
  void OnReadEvent(AsyncSocket* socket);
  void OnWriteEvent(AsyncSocket* socket);

  std::unique_ptr<AsyncSocket> socket_;
  std::unique_ptr<char[]> buf_;
  size_t size_;

  RTC_DISALLOW_COPY_AND_ASSIGN(AsyncUDPSocket);
};

}  // namespace rtc
