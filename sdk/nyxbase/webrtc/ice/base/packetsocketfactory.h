#pragma once

// Where ports get their sockets: UDP within a port range, listening TCP,
// client TCP (through a proxy, in TLS or the pseudo-TLS greeting, with STUN
// framing), and name resolvers. The caller owns what it gets.

#include <stdint.h>

#include <string>

#include "webrtc/base/proxyinfo.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {

class AsyncPacketSocket;
class AsyncResolverInterface;

class PacketSocketFactory {
 public:
  enum Options {
    OPT_SSLTCP = 0x01,  // the pseudo-TLS greeting
    OPT_TLS = 0x02,     // real TLS
    OPT_STUN = 0x04,    // STUN framing instead of the 16-bit length
  };

  PacketSocketFactory() {}
  virtual ~PacketSocketFactory() {}

  // Ports 0 and 0: the port of |address| (usually any).
  virtual AsyncPacketSocket* CreateUdpSocket(const SocketAddress& address,
                                             uint16_t min_port,
                                             uint16_t max_port) = 0;
  virtual AsyncPacketSocket* CreateServerTcpSocket(
      const SocketAddress& local_address,
      uint16_t min_port,
      uint16_t max_port,
      int opts) = 0;
  virtual AsyncPacketSocket* CreateClientTcpSocket(
      const SocketAddress& local_address,
      const SocketAddress& remote_address,
      const ProxyInfo& proxy_info,
      const std::string& user_agent,
      int opts) = 0;
  virtual AsyncResolverInterface* CreateAsyncResolver() = 0;

 private:
  PacketSocketFactory(const PacketSocketFactory&) = delete;
  PacketSocketFactory& operator=(const PacketSocketFactory&) = delete;
};

}  // namespace rtc
