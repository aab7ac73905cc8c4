#pragma once

// A TCP relay on 127.0.0.1 between a client and a server, made with
// socat: it carries one connection, and dropping it (Stop) cuts the link
// as a failed network would; Start again on the same port lets the client
// reconnect.
//
//   SocatRelay relay(serverPort);
//   ASSERT_TRUE(relay.Start());
//   ... the client connects to relay.port() ...
//   relay.Stop();     // the link drops
//   relay.Start();    // and comes back

#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "src/nyxbase/signalchannal/testing/fixture_process.h"

namespace rtcimp {
namespace testing {

class SocatRelay {
 public:
  explicit SocatRelay(int serverPort) : server_port_(serverPort) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
    close(fd);
  }
  ~SocatRelay() { Stop(); }

  bool Start() {
    if (port_ <= 0)
      return false;
    const bool started = process_.Start(
        {"/usr/bin/socat",
         "TCP-LISTEN:" + std::to_string(port_) + ",bind=127.0.0.1,reuseaddr",
         "TCP:127.0.0.1:" + std::to_string(server_port_)});
    // socat listens a moment after it starts. A probe would take the
    // relay's one connection: the listening socket is looked up instead.
    for (int i = 0; started && i < 200; ++i) {
      if (Listening())
        return true;
      usleep(10000);
    }
    return false;
  }
  void Stop() { process_.Stop(); }
  int port() const { return port_; }

 private:
  bool Listening() const {
    char hex[8];
    snprintf(hex, sizeof(hex), ":%04X", port_);
    FILE* tcp = fopen("/proc/net/tcp", "r");
    if (!tcp)
      return false;
    char line[512];
    bool found = false;
    while (fgets(line, sizeof(line), tcp)) {
      // local address, then state 0A (listen)
      const std::string text = line;
      const size_t at = text.find(hex);
      if (at != std::string::npos && at < 20 &&
          text.find(" 0A ") != std::string::npos)
        found = true;
    }
    fclose(tcp);
    return found;
  }

  int server_port_;
  int port_ = 0;
  rtcbase::testing::FixtureProcess process_;
};

}  // namespace testing
}  // namespace rtcimp
