/*
 * Runs the installed turnserver as a child process on loopback, with its files in a temporary
 * folder. Start clears any earlier run, creates the folder, reserves ports, builds the command
 * line and then probes with Answers until the server replies. Stop ends the process and removes
 * the folder. When Start fails midway, what it had set up stays until the next Start, Stop or the
 * destructor.
 */
#include "webrtc/ice/base/testing/turnserver_launcher.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>

namespace cricket {
namespace testing {

namespace {
const char kTurnServer[] = "/usr/bin/turnserver";
}

TurnServerLauncher::TurnServerLauncher() {}

TurnServerLauncher::~TurnServerLauncher() {
  Stop();
}

bool TurnServerLauncher::Available() {
  return access(kTurnServer, X_OK) == 0;
}

bool TurnServerLauncher::Start(const Options& options) {
  // An earlier run must go first, since folder_ is overwritten below and its old folder could no
  // longer be found for removal.
  Stop();
  options_ = options;
  // A writable array, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/nyx-turn-XXXXXX";
  if (!mkdtemp(dir))
    return false;
  folder_ = dir;
  port_hold_.reset(new rtc::PortReservation);
  port_ = port_hold_->port() > 0 ? port_hold_->port() : -1;
  // TLS needs both files; with only one given the server runs without it.
  const bool tls =
      !options.tls_cert_file.empty() && !options.tls_key_file.empty();
  if (tls)
    tls_port_hold_.reset(new rtc::PortReservation);
  tls_port_ = tls && tls_port_hold_->port() > 0 ? tls_port_hold_->port() : -1;
  if (port_ <= 0 || (tls && tls_port_ <= 0))
    return false;
  // Relay ports above the listening one, in a range of their own.
  const int relay_min = 49152 + (port_ % 8000) * 2;
  // Example for relay_min: port 34567 gives 34567 % 8000 = 2567, so the range is 54286 to 54486.
  // The highest possible end is 49152 + 15998 + 200 = 65350, still a valid port.
  std::vector<std::string> argv = {
      kTurnServer,
      "-n",  // no configuration file
      "--no-cli",
      "--log-file", "stdout",
      "--simple-log",
      "--listening-ip", "127.0.0.1",
      "--relay-ip", "127.0.0.1",
      "--listening-port", std::to_string(port_),
      "--min-port", std::to_string(relay_min),
      "--max-port", std::to_string(relay_min + 200),
      "--relay-threads", "1",
      "--no-dtls",
      "--lt-cred-mech",
      "--realm", options.realm,
      "--user", options.username + ":" + options.password,
      "--userdb", folder_ + "/turndb",
      "--pidfile", folder_ + "/turnserver.pid",
      "--no-multicast-peers",
      "--allow-loopback-peers",
  };
  if (tls) {
    argv.insert(argv.end(),
                {"--tls-listening-port", std::to_string(tls_port_), "--cert",
                 options.tls_cert_file, "--pkey", options.tls_key_file});
  } else {
    argv.push_back("--no-tls");
  }
  argv.insert(argv.end(), options.extra_args.begin(), options.extra_args.end());
  if (!process_.Start(argv, folder_ + "/turnserver.log"))
    return false;
  // The steady clock keeps the deadline unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(options.start_timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    // A server that exits early, say over a bad argument, fails the start at once instead of using
    // up the timeout.
    if (!process_.Running())
      return false;
    // An unanswered probe waits out its 100 ms, which paces the loop without a sleep: a timeout of
    // 1000 ms allows about ten probes.
    if (Answers(100)) {
      // The reservations are held through startup and given up only once the server has answered
      // on its port.
      port_hold_.reset();
      tls_port_hold_.reset();
      return true;
    }
  }
  return false;
}

bool TurnServerLauncher::Answers(int timeout_ms) const {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  // A bare binding request: type, length 0, cookie, a fixed id.
  const unsigned char request[20] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4,
                                     0x42, 'n',  'y',  'x',  'p',  'r',  'o',
                                     'b',  'e',  '0',  '0',  '0',  '1'};
  bool answered = false;
  if (sendto(fd, request, sizeof(request), 0,
             reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) ==
      static_cast<ssize_t>(sizeof(request))) {
    pollfd p = {fd, POLLIN, 0};
    // 1 means the single descriptor is ready; a timeout gives 0 and an error -1, and both count as
    // no answer.
    if (poll(&p, 1, timeout_ms) == 1) {
      unsigned char reply[1500];
      ssize_t n = recv(fd, reply, sizeof(reply), 0);
      // Accepts only a binding success (0x0101) of at least a full 20-byte header whose id, bytes
      // 8 to 19, matches the request.
      answered = n >= 20 && reply[0] == 0x01 && reply[1] == 0x01 &&
                 memcmp(reply + 8, request + 8, 12) == 0;
    }
  }
  close(fd);
  return answered;
}

void TurnServerLauncher::Stop() {
  // The process ends before its files are deleted, so it cannot write new ones into the folder
  // meanwhile.
  process_.Stop();
  port_hold_.reset();
  tls_port_hold_.reset();
  // An empty name means there is nothing to remove, so Stop may be called repeatedly or before any
  // Start.
  if (!folder_.empty()) {
    // The database, its journal, the pid file and the log, then the folder.
    if (DIR* dir = opendir(folder_.c_str())) {
      while (dirent* entry = readdir(dir)) {
        // Skips the "." and ".." entries that readdir also returns.
        if (entry->d_name[0] != '.')
          unlink((folder_ + "/" + entry->d_name).c_str());
      }
      closedir(dir);
    }
    // rmdir removes only an empty folder, hence the loop before it.
    rmdir(folder_.c_str());
    folder_.clear();
  }
}

bool TurnServerLauncher::running() {
  return process_.Running();
}

rtc::SocketAddress TurnServerLauncher::udp_address() const {
  // Stop does not reset port_, so this keeps giving the port of the latest Start.
  return rtc::SocketAddress("127.0.0.1", port_);
}

rtc::SocketAddress TurnServerLauncher::tls_address() const {
  // Nil when TLS was not asked for or no port could be reserved for it.
  if (tls_port_ <= 0)
    return rtc::SocketAddress();
  return rtc::SocketAddress("127.0.0.1", tls_port_);
}

std::string TurnServerLauncher::Log() const {
  return process_.Output();
}

}  // namespace testing
}  // namespace cricket
