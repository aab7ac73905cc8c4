#pragma once

// An outside program of a test (a Python fixture, a proxy) with its stdin
// and stdout on pipes: commands go in as lines, events come out as lines.
// Stopped (SIGTERM, then SIGKILL) when the object goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace rtcbase {
namespace testing {

class FixtureProcess {
 public:
  ~FixtureProcess() { Stop(); }

  // |log_path|: where stderr goes (empty: inherited).
  bool Start(const std::vector<std::string>& argv,
             const std::string& log_path = "") {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
      return false;
    // Everything that allocates or opens is done before the fork: the
    // parent runs threads of its own (a whole engine's), and a child of a
    // threaded process may only make async-signal-safe calls until exec (a
    // lock another thread held at the fork, malloc's or a sanitizer's, is
    // never released there).
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int err =
        log_path.empty()
            ? -1
            : open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                   0600);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (err >= 0)
        dup2(err, 2);
      execvp(args[0], args.data());
      _exit(127);
    }
    if (err >= 0)
      close(err);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    return pid_ > 0;
  }

  bool Write(const std::string& line) {
    const std::string l = line + "\n";
    return write(to_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
  }

  // The next line if one arrives within |timeout_ms| (0: only what is
  // there already); false otherwise.
  bool ReadLine(std::string* line, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(timeout_ms);
    while (true) {
      const size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        *line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return true;
      }
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(
              end - std::chrono::steady_clock::now())
              .count());
      pollfd p = {from_, POLLIN, 0};
      if (poll(&p, 1, left > 0 ? left : 0) != 1)
        return false;
      char buf[4096];
      const ssize_t n = read(from_, buf, sizeof(buf));
      if (n <= 0)
        return false;
      pending_.append(buf, n);
    }
  }

  // Closes the program's stdin and gives it |grace_ms| to end by itself:
  // its wait status (as waitpid gives it) once it has, -1 while it still
  // runs (Stop then ends it) or when it was never started.
  int Finish(int grace_ms) {
    if (to_ >= 0)
      close(to_);
    to_ = -1;
    if (pid_ <= 0)
      return -1;
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
    while (true) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done != 0) {
        pid_ = -1;
        return done > 0 ? status : -1;
      }
      if (std::chrono::steady_clock::now() > end)
        return -1;
      usleep(5000);  // the program is still exiting
    }
  }

  void Stop() {
    if (to_ >= 0)
      close(to_);
    to_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      const auto end =
          std::chrono::steady_clock::now() + std::chrono::seconds(2);
      int status;
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        usleep(5000);  // the program is still exiting
      }
      pid_ = -1;
    }
    if (from_ >= 0)
      close(from_);
    from_ = -1;
  }

  // The child's process id; -1 before it starts and once it has ended.
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string pending_;
};

}  // namespace testing
}  // namespace rtcbase
