#pragma once

// RTMP servers for tests: nginx with the RTMP module, configured in a
// temporary folder on a free port of 127.0.0.1, and the child process it
// runs as. Shared by the recording library's push tests and the engine's
// livecast tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "webrtc/base/testing/port_reservation.h"

extern char** environ;

namespace rtc {

inline bool CanConnect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return ok;
}

// Whether something listens on 127.0.0.1:|port|, read from the kernel's
// table rather than by connecting (a server of one connection would take
// the probe for its client).
inline bool Listening(int port) {
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  char want[32];
  snprintf(want, sizeof(want), ":%04X", port);
  while (std::getline(tcp, line)) {
    // local_address is the second field, the state (0A: listen) the fourth.
    std::istringstream in(line);
    std::string slot, local, remote, state;
    in >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() > 5 &&
        local.compare(local.size() - 5, 5, want) == 0)
      return true;
  }
  return false;
}

// A child process, killed and reaped with the object.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) !=
        0)
      pid_ = -1;
  }
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int sig) {
    if (pid_ > 0)
      kill(pid_, sig);
  }
  // Waits up to |ms| for the child to end by itself.
  bool WaitExit(int ms) {
    for (int waited = 0; pid_ > 0 && waited <= ms; waited += 20) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      usleep(20000);
    }
    return pid_ <= 0;
  }
  void Kill() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    if (!WaitExit(3000)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// nginx serving "live" on 127.0.0.1:port(), one process, in |dir|. It
// records every published stream to |dir|/<stream>.flv: a player started
// beside the publisher could join late on a loaded machine and miss the
// first frames, the server's own recording never does.
class NginxRtmp {
 public:
  explicit NginxRtmp(const std::string& dir) : dir_(dir), record_dir_(dir) {
    // Held until nginx listens: a port probed and closed again can be
    // handed to a parallel test too, whose nginx would then answer ours.
    rtc::PortReservation reservation;
    port_ = reservation.port();
    Start(dir);
  }
  // Stops the server and starts it again on the same port, recording to
  // |record_dir| from now on: a publisher sees its connection reset.
  bool Restart(const std::string& record_dir) {
    child_.reset();
    record_dir_ = record_dir;
    Start(record_dir);
    return ready_;
  }
  void Stop() { child_.reset(); }
  bool ready() const { return ready_; }
  const std::string& record_dir() const { return record_dir_; }
  int port() const { return port_; }
  Child& process() { return *child_; }
  std::string url(const std::string& stream) const {
    return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/" + stream;
  }
  // The server's recording of |stream|, once the publisher has gone and the
  // file stopped growing (within |timeout_ms|); empty if it never settled.
  std::string Recording(const std::string& stream, int timeout_ms) const {
    const std::string path = record_dir_ + "/" + stream + ".flv";
    long last = -1;
    int stable_ms = 0;
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      struct stat st;
      const long size = stat(path.c_str(), &st) == 0 ? st.st_size : -1;
      stable_ms = (size > 0 && size == last) ? stable_ms + 50 : 0;
      if (stable_ms >= 500)
        return path;
      last = size;
      usleep(50000);
    }
    return std::string();
  }

 private:
  void Start(const std::string& record_dir) {
    std::string conf = dir_ + "/nginx.conf";
    std::ofstream f(conf);
    f << "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
      << "daemon off;\nmaster_process off;\n"
      << "pid " << dir_ << "/nginx.pid;\n"
      << "error_log " << dir_ << "/error.log;\n"
      << "events { worker_connections 64; }\n"
      << "rtmp { server { listen 127.0.0.1:" << port_ << ";\n"
      << "  application live { live on; record all; record_unique off;\n"
      << "    record_path " << record_dir << "; } } }\n";
    f.close();
    child_.reset(new Child({"nginx", "-c", conf, "-p", dir_, "-e",
                            dir_ + "/error.log"}));
    for (int i = 0; i < 250 && !Listening(port_); ++i)
      usleep(20000);
    ready_ = Listening(port_);
  }

  std::string dir_;
  std::string record_dir_;
  int port_ = 0;
  bool ready_ = false;
  std::unique_ptr<Child> child_;
};

}  // namespace rtc
