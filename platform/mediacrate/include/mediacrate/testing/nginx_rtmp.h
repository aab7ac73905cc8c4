#pragma once

// nginx with the RTMP module for the push tests: one process in a folder
// of the test's, listening on a free port of 127.0.0.1, recording every
// stream published to "live" as <folder>/<stream>.flv.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace mediacrate_testing {

class NginxRtmp {
 public:
  explicit NginxRtmp(const std::string& dir) : dir_(dir) {
    // The port stays bound (not listening) until nginx has it, so that a
    // test beside this one is not handed the same port.
    const int hold = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    const int on = 1;
    if (hold < 0 ||
        bind(hold, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(hold, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        setsockopt(hold, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
      if (hold >= 0)
        close(hold);
      return;
    }
    port_ = ntohs(addr.sin_port);
    const std::string conf = dir + "/nginx.conf";
    std::ofstream f(conf);
    f << "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
      << "daemon off;\nmaster_process off;\n"
      << "pid " << dir << "/nginx.pid;\n"
      << "error_log " << dir << "/error.log;\n"
      << "events { worker_connections 64; }\n"
      << "rtmp { server { listen 127.0.0.1:" << port_ << ";\n"
      << "  application live { live on; record all; record_unique off;\n"
      << "    record_path " << dir << "; } } }\n";
    f.close();
    const std::string err = dir + "/error.log";
    const char* argv[] = {"nginx", "-c", conf.c_str(), "-p", dir.c_str(),
                          "-e", err.c_str(), nullptr};
    if (posix_spawnp(&pid_, "nginx", nullptr, nullptr,
                     const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    for (int i = 0; pid_ > 0 && i < 250 && !Listening(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ready_ = pid_ > 0 && Listening();
    close(hold);
  }
  ~NginxRtmp() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 150; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  NginxRtmp(const NginxRtmp&) = delete;
  NginxRtmp& operator=(const NginxRtmp&) = delete;

  bool ready() const { return ready_; }
  std::string url(const std::string& stream) const {
    return "rtmp://127.0.0.1:" + std::to_string(port_) + "/live/" + stream;
  }
  // The server's recording of |stream| once it stopped growing (the
  // publisher gone), or "" if it did not settle within |timeoutMs|.
  std::string Recording(const std::string& stream, int timeoutMs) const {
    const std::string path = dir_ + "/" + stream + ".flv";
    long last = -1;
    int stable = 0;
    for (int waited = 0; waited < timeoutMs; waited += 50) {
      struct stat st;
      const long size = stat(path.c_str(), &st) == 0 ? st.st_size : -1;
      stable = (size > 0 && size == last) ? stable + 50 : 0;
      if (stable >= 500)
        return path;
      last = size;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string();
  }

 private:
  // From the kernel's table: a connect would count as a client.
  bool Listening() const {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char want[16];
    snprintf(want, sizeof(want), ":%04X", port_);
    while (std::getline(tcp, line)) {
      std::istringstream in(line);
      std::string slot, local, remote, state;
      in >> slot >> local >> remote >> state;
      if (state == "0A" && local.size() > 5 &&
          local.compare(local.size() - 5, 5, want) == 0)
        return true;
    }
    return false;
  }

  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace mediacrate_testing
