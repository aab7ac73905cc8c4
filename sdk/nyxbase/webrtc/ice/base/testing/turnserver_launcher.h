#pragma once

// coturn's turnserver as the STUN and TURN server of integration tests: on
// free ports of 127.0.0.1, with long-term credentials in a temporary user
// database, without DTLS, with TLS only when a certificate is given, and
// relaying on 127.0.0.1 only. Start returns once the server answers a
// binding request; the server stops with the object (or the test process).
//
//   cricket::testing::TurnServerLauncher turn;
//   ASSERT_TRUE(turn.Start(cricket::testing::TurnServerLauncher::Options()))
//       << turn.Log();
//   ... talk to turn.udp_address() / turn.tcp_address() ...

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/socketaddress.h"
#include "webrtc/base/testing/port_reservation.h"
#include "webrtc/ice/base/testing/outside_process.h"

namespace cricket {
namespace testing {

class TurnServerLauncher {
 public:
  struct Options {
    std::string username = "nyxuser";
    std::string password = "nyx-turn-password";
    std::string realm = "corvala.test";
    // Both set: TLS (TURN over TLS) on a port of its own.
    std::string tls_cert_file;
    std::string tls_key_file;
    // More turnserver arguments ("--stale-nonce=1", "--alternate-server" …).
    std::vector<std::string> extra_args;
    // How long Start waits for the server.
    int start_timeout_ms = 10000;
  };

  TurnServerLauncher();
  ~TurnServerLauncher();

  // Whether turnserver is installed.
  static bool Available();

  bool Start(const Options& options);
  void Stop();
  bool running();

  const Options& options() const { return options_; }
  // UDP and TCP listen on the same port.
  rtc::SocketAddress udp_address() const;
  rtc::SocketAddress tcp_address() const { return udp_address(); }
  // Nil without TLS.
  rtc::SocketAddress tls_address() const;
  // What the server logged.
  std::string Log() const;

 private:
  // Whether a binding request to the UDP port gets an answer.
  bool Answers(int timeout_ms) const;

  Options options_;
  std::string folder_;
  int port_ = -1;
  int tls_port_ = -1;
  // Held until the server answers, so that no parallel test gets the ports.
  std::unique_ptr<rtc::PortReservation> port_hold_;
  std::unique_ptr<rtc::PortReservation> tls_port_hold_;
  OutsideProcess process_;
};

}  // namespace testing
}  // namespace cricket
