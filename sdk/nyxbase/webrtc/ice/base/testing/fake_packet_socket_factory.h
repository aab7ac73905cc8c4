#pragma once

// A packet socket factory that hands out sockets the test prepared and
// records what was asked for, for tests of ports and allocators that must
// not touch a socket server. A request without a prepared socket fails
// (null), as a failed bind would. Header-only.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/ice/base/packetsocketfactory.h"

namespace cricket {
namespace testing {

class FakePacketSocketFactory : public rtc::PacketSocketFactory {
 public:
  enum Kind { UDP, SERVER_TCP, CLIENT_TCP };
  struct Request {
    Kind kind;
    rtc::SocketAddress local_address;
    rtc::SocketAddress remote_address;
    uint16_t min_port;
    uint16_t max_port;
    rtc::ProxyInfo proxy;
    std::string user_agent;
    int opts;
  };

  FakePacketSocketFactory() {}
  ~FakePacketSocketFactory() override {}

  // The next socket of a kind; the factory hands it over with the request.
  void set_next_udp_socket(rtc::AsyncPacketSocket* socket) {
    next_udp_.reset(socket);
  }
  void set_next_server_tcp_socket(rtc::AsyncPacketSocket* socket) {
    next_server_tcp_.reset(socket);
  }
  void set_next_client_tcp_socket(rtc::AsyncPacketSocket* socket) {
    next_client_tcp_.reset(socket);
  }
  const std::vector<Request>& requests() const { return requests_; }

  rtc::AsyncPacketSocket* CreateUdpSocket(const rtc::SocketAddress& address,
                                          uint16_t min_port,
                                          uint16_t max_port) override {
    requests_.push_back({UDP, address, rtc::SocketAddress(), min_port,
                         max_port, rtc::ProxyInfo(), std::string(), 0});
    return next_udp_.release();
  }
  rtc::AsyncPacketSocket* CreateServerTcpSocket(
      const rtc::SocketAddress& local_address,
      uint16_t min_port,
      uint16_t max_port,
      int opts) override {
    requests_.push_back({SERVER_TCP, local_address, rtc::SocketAddress(),
                         min_port, max_port, rtc::ProxyInfo(), std::string(),
                         opts});
    return next_server_tcp_.release();
  }
  rtc::AsyncPacketSocket* CreateClientTcpSocket(
      const rtc::SocketAddress& local_address,
      const rtc::SocketAddress& remote_address,
      const rtc::ProxyInfo& proxy_info,
      const std::string& user_agent,
      int opts) override {
    requests_.push_back({CLIENT_TCP, local_address, remote_address, 0, 0,
                         proxy_info, user_agent, opts});
    return next_client_tcp_.release();
  }
  rtc::AsyncResolverInterface* CreateAsyncResolver() override {
    return new rtc::AsyncResolver();
  }

 private:
  std::unique_ptr<rtc::AsyncPacketSocket> next_udp_;
  std::unique_ptr<rtc::AsyncPacketSocket> next_server_tcp_;
  std::unique_ptr<rtc::AsyncPacketSocket> next_client_tcp_;
  std::vector<Request> requests_;
};

}  // namespace testing
}  // namespace cricket
