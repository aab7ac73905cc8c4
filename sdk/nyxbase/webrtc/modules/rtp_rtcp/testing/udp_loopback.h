#pragma once

// A UDP receiver and sender on 127.0.0.1 for interop tests with outside
// RTP peers (ffmpeg, GStreamer). The receiver binds a free port with a
// large receive buffer (peers send bursts); every wait is bounded.
//
//   UdpReceiver receiver;
//   ASSERT_TRUE(receiver.ok());
//   ... start the peer sending to receiver.port() ...
//   std::vector<uint8_t> datagram;
//   while (receiver.Receive(&datagram, 3000)) ...

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace webrtc {
namespace testing {

class UdpReceiver {
 public:
  explicit UdpReceiver(int port = 0) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0)
      return;
    int size = 8 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
    port_ = ntohs(addr.sin_port);
  }
  ~UdpReceiver() {
    if (fd_ >= 0)
      close(fd_);
  }
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  bool ok() const { return fd_ >= 0; }
  int port() const { return port_; }

  // Waits up to |timeout_ms| for one datagram.
  bool Receive(std::vector<uint8_t>* datagram, int timeout_ms) {
    pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0)
      return false;
    datagram->resize(65536);
    const ssize_t n = recv(fd_, datagram->data(), datagram->size(), 0);
    if (n < 0)
      return false;
    datagram->resize(static_cast<size_t>(n));
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class UdpSender {
 public:
  explicit UdpSender(int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<uint16_t>(port));
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(local);
    if (fd_ >= 0 &&
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
      local_port_ = ntohs(local.sin_port);
    }
  }
  ~UdpSender() {
    if (fd_ >= 0)
      close(fd_);
  }
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  int local_port() const { return local_port_; }

  bool Send(const uint8_t* data, size_t size) {
    return sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to_),
                  sizeof(to_)) == static_cast<ssize_t>(size);
  }

 private:
  int fd_ = -1;
  int local_port_ = 0;
  sockaddr_in to_ = {};
};

// A free UDP port on 127.0.0.1 for a peer to bind (the port is released
// before the peer takes it, and a parallel test may be given it too: for a
// peer that binds with SO_REUSEADDR, as GStreamer's udpsrc does, hold a
// PortReservation instead).
inline int FreeUdpPort() {
  UdpReceiver probe;
  return probe.port();
}

// How many sockets are bound to UDP |port| (read from /proc/net/udp): a
// peer that binds a port held by a PortReservation shows as the second.
inline int UdpPortBindings(int port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  char suffix[8];
  snprintf(suffix, sizeof(suffix), ":%04X", port);
  std::getline(in, line);  // the column titles
  int bindings = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local;
    fields >> slot >> local;  // "12:" "0100007F:9C40"
    if (local.size() > 5 && local.compare(local.size() - 5, 5, suffix) == 0)
      ++bindings;
  }
  return bindings;
}

// True once some socket is bound to UDP |port|, so that a peer can be known
// to listen before packets go out.
inline bool UdpPortBound(int port) {
  return UdpPortBindings(port) > 0;
}

}  // namespace testing
}  // namespace webrtc
