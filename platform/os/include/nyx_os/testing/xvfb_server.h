#pragma once

// For tests: an Xvfb of 1280x720 on the first free display, which the server
// picks and reports through -displayfd. It dies with the test process if the
// test crashes, and Stop ends it within a bounded time.
//
//   nyx_os::XvfbServer server;
//   NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
//   std::string error;
//   ASSERT_TRUE(server.Start(&error)) << error;
//   ... XOpenDisplay(server.name().c_str()) ...

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "nyx_os/testing/outside_tool.h"

namespace nyx_os {

class XvfbServer {
 public:
  static constexpr int kStartTimeoutMs = 10000;
  static constexpr int kStopTimeoutMs = 5000;

  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { Stop(); }

  // Whether Xvfb is on the PATH.
  static bool Available() { return test_tools::OnPath("Xvfb"); }

  // |display| asks for that display number; by default the server takes the
  // lowest free one. |screen| is the screen's WIDTHxHEIGHTxDEPTH.
  // |without_extension| names an extension the server leaves out (to test
  // what a client does without it).
  bool Start(std::string* error,
             int display = -1,
             const char* screen = "1280x720x24",
             const char* without_extension = nullptr) {
    const std::string display_name = ":" + std::to_string(display);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      *error = "pipe failed";
      return false;
    }
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent)
        _exit(1);
      // The display number goes to descriptor 3; the server's chatter to
      // nowhere.
      if (fds[1] != 3)
        dup2(fds[1], 3);
      fcntl(3, F_SETFD, 0);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      const char* argv[] = {"Xvfb",  "-displayfd", "3",    "-screen",  "0",
                            screen,  "-nolisten",  "tcp",  "-noreset", nullptr,
                            nullptr, nullptr,      nullptr};
      int next = 9;
      if (without_extension) {
        argv[next++] = "-extension";
        argv[next++] = without_extension;
      }
      if (display >= 0)
        argv[next] = display_name.c_str();
      execvp("Xvfb", const_cast<char* const*>(argv));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      *error = "fork failed";
      return false;
    }
    std::string number;
    bool done = false;
    while (!done) {
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, kStartTimeoutMs) <= 0)
        break;
      char c;
      if (read(fds[0], &c, 1) != 1)
        break;
      if (c == '\n')
        done = true;
      else
        number.push_back(c);
    }
    close(fds[0]);
    if (!done || number.empty()) {
      *error = "Xvfb did not report a display";
      Stop();
      return false;
    }
    name_ = ":" + number;
    return true;
  }

  // Ends the server, forcibly if it lingers past kStopTimeoutMs.
  void Stop() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGTERM);
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    bool ended = false;
    if (pidfd >= 0) {
      pollfd p = {pidfd, POLLIN, 0};
      ended = poll(&p, 1, kStopTimeoutMs) == 1;
      close(pidfd);
    }
    if (!ended)
      kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // The display name, ":N".
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace nyx_os
