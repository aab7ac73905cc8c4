#pragma once

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace rtc {

// Runs tests/fixtures/http_server.py (an HTTP/1.1 server on 127.0.0.1) with
// /usr/bin/python3 for the lifetime of the object. The server prints its
// port first and exits when its standard input closes, which the destructor
// does. The fixture folder comes from NYX_FIXTURES_DIR or, without it, from
// the nearest "tests/fixtures" above the running program.
class HttpFixtureServer {
 public:
  HttpFixtureServer() {
    const std::string script = FixturesDir() + "/http_server.py";
    if (access(script.c_str(), R_OK) != 0) {
      error_ = "no fixture at " + script + " (set NYX_FIXTURES_DIR)";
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
    const char* argv[] = {"/usr/bin/python3", script.c_str(), nullptr};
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
      error_ = "the fixture server printed no port";
  }

  ~HttpFixtureServer() {
    if (stdin_ >= 0)
      close(stdin_);
    if (pid_ > 0) {
      // It exits on the closed input; a stuck one is ended after a while.
      for (int i = 0; i < 500; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_)
          return;
        usleep(10 * 1000);
      }
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int port() const { return port_; }

  static std::string FixturesDir() {
    const char* env = getenv("NYX_FIXTURES_DIR");
    if (env && *env)
      return env;
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
      return "tests/fixtures";
    std::string dir(exe, n);
    while (!dir.empty()) {
      dir.erase(dir.find_last_of('/'));
      const std::string candidate = dir + "/tests/fixtures";
      if (access((candidate + "/http_server.py").c_str(), R_OK) == 0)
        return candidate;
    }
    return "tests/fixtures";
  }

 private:
  // The first line of the server's output, waiting at most ten seconds.
  static int ReadPort(int fd) {
    std::string line;
    while (line.find('\n') == std::string::npos) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0)
        return -1;
      char buffer[64];
      const ssize_t n = read(fd, buffer, sizeof(buffer));
      if (n <= 0)
        return -1;
      line.append(buffer, n);
    }
    return atoi(line.c_str());
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = -1;
  std::string error_;
};

}  // namespace rtc
