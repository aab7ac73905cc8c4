#pragma once

// Runs tests/fixtures/rtsp_server.py (GStreamer's RTSP server on 127.0.0.1,
// serving /test: 320x240 H.264 colour bars and an A-law tone at 8 kHz) with
// /usr/bin/python3 for the lifetime of the object. The server prints its
// port first and exits when its standard input closes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "webrtc/base/testing/http_fixture_server.h"

namespace rtcimp {
namespace testing {

class RtspFixtureServer {
 public:
  explicit RtspFixtureServer(int tone_hz) {
    const std::string script =
        rtc::HttpFixtureServer::FixturesDir() + "/rtsp_server.py";
    if (access(script.c_str(), R_OK) != 0) {
      error_ = "no fixture at " + script;
      return;
    }
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) {
      error_ = "pipe failed";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    const std::string tone = std::to_string(tone_hz);
    const char* argv[] = {"/usr/bin/python3", script.c_str(), "--tone",
                          tone.c_str(), nullptr};
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr,
                                    const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    stdin_ = to_child[1];
    if (spawned != 0) {
      pid_ = -1;
      close(from_child[0]);
      error_ = "cannot start /usr/bin/python3";
      return;
    }
    port_ = ReadPort(from_child[0]);
    close(from_child[0]);
    if (port_ <= 0)
      error_ = "the RTSP server printed no port";
  }

  ~RtspFixtureServer() {
    if (stdin_ >= 0)
      close(stdin_);
    if (pid_ <= 0)
      return;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_)
        return;
      usleep(10 * 1000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::string url() const {
    return "rtsp://127.0.0.1:" + std::to_string(port_) + "/test";
  }

 private:
  // The first line of the server's output, waiting at most twenty seconds
  // (GStreamer's first start reads its plugin registry).
  static int ReadPort(int fd) {
    std::string line;
    while (line.find('\n') == std::string::npos) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0)
        return -1;
      char buffer[64];
      const ssize_t n = read(fd, buffer, sizeof(buffer));
      if (n <= 0)
        return -1;
      line.append(buffer, static_cast<size_t>(n));
    }
    return atoi(line.c_str());
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = -1;
  std::string error_;
};

}  // namespace testing
}  // namespace rtcimp
