#pragma once

// An outside agent (a Python or C test peer) that the test talks to over
// its standard input and output, one "key value" line at a time: the
// credentials, candidates and fingerprints of both sides go this way, and
// the agent reports what it saw. Reading pumps the test's own thread, so
// our side keeps answering checks while it waits. Its standard error goes
// to a file for the failure message. Header-only.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace cricket {
namespace testing {

class PipePeer {
 public:
  PipePeer() {}
  ~PipePeer() { Stop(); }
  PipePeer(const PipePeer&) = delete;
  PipePeer& operator=(const PipePeer&) = delete;

  bool Start(const std::vector<std::string>& argv,
             const std::string& stderr_file) {
    Stop();
    stderr_file_ = stderr_file;
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0)
      return false;
    if (pipe2(from_child, O_CLOEXEC) != 0) {
      close(to_child[0]);
      close(to_child[1]);
      return false;
    }
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ < 0)
      return false;
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int err = open(stderr_file.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      dup2(err, 2);
      std::vector<char*> args;
      for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
    return true;
  }

  bool Send(const std::string& key, const std::string& value) {
    const std::string line = key + " " + value + "\n";
    return in_ >= 0 &&
           write(in_, line.data(), line.size()) ==
               static_cast<ssize_t>(line.size());
  }

  // The value of the next line, pumping |thread| (may be null) until one
  // arrives; false after |timeout_ms| or when the agent ends.
  bool Read(rtc::Thread* thread,
            int timeout_ms,
            std::string* key,
            std::string* value) {
    const uint32_t start = rtc::Time();
    while (true) {
      size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        size_t space = line.find(' ');
        *key = line.substr(0, space);
        *value = space == std::string::npos ? "" : line.substr(space + 1);
        return true;
      }
      if (out_ < 0 || static_cast<int>(rtc::Time() - start) > timeout_ms)
        return false;
      char chunk[4096];
      ssize_t n = read(out_, chunk, sizeof(chunk));
      if (n > 0) {
        buffer_.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) {
        close(out_);
        out_ = -1;
        continue;
      }
      if (errno != EAGAIN && errno != EINTR)
        return false;
      if (thread) {
        thread->ProcessMessages(5);
      } else {
        struct pollfd p = {out_, POLLIN, 0};
        poll(&p, 1, 5);
      }
    }
  }

  // Lines up to and including the one with |until| as its key; every
  // other line is kept in |lines| as (key, value).
  bool ReadUntil(rtc::Thread* thread,
                 int timeout_ms,
                 const std::string& until,
                 std::vector<std::pair<std::string, std::string>>* lines,
                 std::string* until_value = nullptr) {
    const uint32_t start = rtc::Time();
    std::string key, value;
    while (true) {
      int left = timeout_ms - static_cast<int>(rtc::Time() - start);
      if (left < 0 || !Read(thread, left, &key, &value))
        return false;
      if (key == until) {
        if (until_value)
          *until_value = value;
        return true;
      }
      if (lines)
        lines->emplace_back(key, value);
    }
  }

  // Closes the agent's input (it ends on end of input) and waits for it,
  // then kills it.
  void Stop() {
    if (in_ >= 0) {
      close(in_);
      in_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      bool ended = false;
      for (int i = 0; i < 400 && !ended; ++i) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended)
          usleep(5000);
      }
      if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
      pid_ = -1;
    }
    if (out_ >= 0) {
      close(out_);
      out_ = -1;
    }
  }

  std::string Errors() const {
    std::ifstream in(stderr_file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::string stderr_file_;
};

}  // namespace testing
}  // namespace cricket
