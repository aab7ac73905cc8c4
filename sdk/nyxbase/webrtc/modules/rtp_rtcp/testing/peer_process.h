#pragma once

// An outside program (ffmpeg, gst-launch-1.0 ...) run as a test peer: its
// output goes to a log file, every wait is bounded, and it is stopped at the
// latest when the object goes.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace webrtc {
namespace testing {

class PeerProcess {
 public:
  PeerProcess() {}
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // |args| starts with the program name.
  bool Start(const std::vector<std::string>& args, const std::string& log) {
    log_ = log;
    pid_ = fork();
    if (pid_ < 0)
      return false;
    if (pid_ == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null_in = open("/dev/null", O_RDONLY);
      dup2(null_in, 0);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> argv;
      for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    return true;
  }

  // Waits up to |timeout_ms| for the program to end; its exit status, or
  // -1 when it is still running (or was killed).
  int Wait(int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
      if (pid_ <= 0)
        return status_;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
      }
      Nap();
    }
    return -1;
  }

  bool Running() { return Wait(0) == -1 && pid_ > 0; }

  // SIGINT first (ffmpeg and gst-launch finish their output), then SIGKILL.
  void Stop() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGINT);
    if (Wait(3000) == -1 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  std::string Log() const {
    std::ifstream in(log_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static void Nap() {
    const struct timespec step = {0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }

  pid_t pid_ = -1;
  int status_ = -1;
  std::string log_;
};

}  // namespace testing
}  // namespace webrtc
