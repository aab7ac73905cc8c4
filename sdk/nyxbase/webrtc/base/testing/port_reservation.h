#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdint.h>

namespace rtc {

// A port of 127.0.0.1, for UDP and TCP, held for an outside tool that binds
// it itself with SO_REUSEADDR (the openssl tool, coturn, turnutils_peer,
// tinyproxy and microsocks all do). A port probed and closed again can be
// handed to a parallel test as well, whose tool then shares it or fails to
// start; while this one is held no bind of port 0 gets it, and only a tool
// told the number joins it. Keep it until the tool has bound the port, and
// no longer: a tool bound to the wildcard address gets no datagram for
// 127.0.0.1 while this holds it.
class PortReservation {
 public:
  PortReservation() {
    for (int attempt = 0; attempt < 20 && port_ == 0; ++attempt) {
      // Bound without SO_REUSEADDR, so the system picks a port nobody
      // holds; the option set afterwards lets the tool share it.
      const int port = Hold(SOCK_DGRAM, 0, &udp_);
      if (port > 0 && Hold(SOCK_STREAM, port, &tcp_) == port)
        port_ = static_cast<uint16_t>(port);
      else
        Release();
    }
  }
  ~PortReservation() { Release(); }
  PortReservation(const PortReservation&) = delete;
  PortReservation& operator=(const PortReservation&) = delete;

  // 0 when no port could be had.
  uint16_t port() const { return port_; }

  // Leaves the port to the tool alone (the number stays readable).
  void Release() {
    for (int* fd : {&udp_, &tcp_}) {
      if (*fd >= 0)
        close(*fd);
      *fd = -1;
    }
  }

 private:
  // Binds a socket of |type| to 127.0.0.1:|port| (0: any) into |fd|; the
  // port bound, or -1.
  static int Hold(int type, int port, int* fd) {
    *fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof(addr);
    const int on = 1;
    if (*fd < 0 ||
        bind(*fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(*fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        setsockopt(*fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
      return -1;
    }
    return ntohs(addr.sin_port);
  }

  int udp_ = -1;
  int tcp_ = -1;
  uint16_t port_ = 0;
};

}  // namespace rtc
