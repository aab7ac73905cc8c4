#pragma once

// Tests of several processes in one room of the Python signalling server
// (tests/fixtures/signal_server.py in room mode): the engine is one per
// process, so each further participant is this test program started again
// in a role. A ChildRole object at namespace scope runs its role's body in
// place of the tests when the program is started for that role, and ends
// the process with the body's result. A child speaks in lines: commands come
// on its stdin, its reports go to its stdout; every wait on either side is
// bounded.
//
//   ChildRole g_listener("audio-listener", [](ChildSide& side) {
//     ... StartRoomEngine(&listener, side.port(), ...), join ...
//     side.Say("joined 0");
//     std::string command;
//     while (side.NextCommand(&command) && command != "leave") ...
//     return 0;
//   });
//
//   TwoProcessRoom room;
//   ASSERT_TRUE(room.StartServer("{\"cmd\": \"room\", \"on\": true}"));
//   RoomChild peer;
//   ASSERT_TRUE(room.StartChild("audio-listener", &peer));
//   ASSERT_TRUE(peer.Expect("joined 0"));

#include <arpa/inet.h>
#include <dirent.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/room/testing/room_test_server.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace testing {

// The environment that starts a child: its role and the server's port.
constexpr char kChildRoleVariable[] = "NYX_ROOM_CHILD";
constexpr char kChildPortVariable[] = "NYX_ROOM_CHILD_PORT";
// When the parent started the child, in milliseconds of the steady clock
// (one clock for every process of the machine): the child's notes of its
// steps are timed from there, its own start-up included.
constexpr char kChildSpawnVariable[] = "NYX_ROOM_CHILD_SPAWN_MS";

inline long long SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A wait of the plain build, scaled to a sanitizer's slowdown.
inline int ChildLimitMs(int ms = 10000) {
  return rtc::testing::SlowdownScaled(ms);
}

// What a participant's listeners heard, as lines in arrival order; added
// from any thread, waited for on the main thread (whose pending work the
// wait runs).
class EventLines {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool Has(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& l : lines_) {
      if (l == line)
        return true;
    }
    return false;
  }
  // False when |line| has not come within |limitMs|.
  bool Wait(const std::string& line, int limitMs = ChildLimitMs()) {
    return rtcbase::testing::PumpMainThreadUntil([&] { return Has(line); },
                                                 limitMs);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The child's side: the server's port, its own environment, and its lines.
class ChildSide {
 public:
  int port() const {
    const char* port = getenv(kChildPortVariable);
    return port ? atoi(port) : 0;
  }
  // A variable the parent handed over; empty when unset.
  std::string Get(const std::string& name) const {
    const char* value = getenv(name.c_str());
    return value ? value : "";
  }
  void Say(const std::string& line) {
    printf("%s\n", line.c_str());
    fflush(stdout);
  }
  // A step of the child on its stderr, with the time since the parent
  // started it: what tells a slow start from a slow join when a parent's
  // wait runs out (the parent prints the child's stderr as it ends it).
  void Note(const std::string& step) {
    const char* spawn = getenv(kChildSpawnVariable);
    const long long since = spawn ? SteadyNowMs() - atoll(spawn) : -1;
    fprintf(stderr, "child %s: %s at %lld ms\n",
            Get(kChildRoleVariable).c_str(), step.c_str(), since);
  }
  // Runs the main thread's pending work, and |each| after it, until a
  // whole line arrives on stdin (false when stdin closes or |limitMs|
  // passes first).
  bool NextCommand(std::string* line,
                   int limitMs = ChildLimitMs(30000),
                   const std::function<void()>& each = nullptr) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (true) {
      const size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        *line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return true;
      }
      if (std::chrono::steady_clock::now() >= end)
        return false;
      rtcbase::testing::PumpMainThreadPending();
      if (each)
        each();
      struct pollfd in = {0, POLLIN, 0};
      if (poll(&in, 1, 10) == 1) {
        char buffer[256];
        const ssize_t n = read(0, buffer, sizeof(buffer));
        if (n <= 0)
          return false;
        pending_.append(buffer, static_cast<size_t>(n));
      }
    }
  }
  // The local ports of this process's UDP sockets (IPv4 and IPv6), read
  // from /proc: what a packet capture tells this participant's media by.
  std::set<int> UdpPorts() const {
    std::set<int> ports;
    for (const std::string& socket : UdpSockets())
      ports.insert(atoi(socket.c_str() + socket.rfind(':') + 1));
    return ports;
  }
  // This process's UDP sockets, read from /proc: IPv4 ones as
  // "address:port", IPv6 ones as "[address]:port" (wildcard addresses
  // included).
  std::vector<std::string> UdpSockets() const {
    std::set<std::string> inodes;
    if (DIR* fds = opendir("/proc/self/fd")) {
      while (dirent* entry = readdir(fds)) {
        char target[64];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
        if (n <= 0)
          continue;
        target[n] = 0;
        const std::string text(target);
        if (text.compare(0, 8, "socket:[") == 0 && text.back() == ']')
          inodes.insert(text.substr(8, text.size() - 9));
      }
      closedir(fds);
    }
    std::vector<std::string> found;
    for (const bool v6 : {false, true}) {
      std::ifstream in(v6 ? "/proc/net/udp6" : "/proc/net/udp");
      std::string line;
      std::getline(in, line);  // the column names
      while (std::getline(in, line)) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid
        // timeout inode
        std::istringstream fields(line);
        std::string slot, local, skip, inode;
        fields >> slot >> local;
        for (int i = 0; i < 7; ++i)
          fields >> skip;
        fields >> inode;
        const size_t colon = local.find(':');
        if (colon != (v6 ? 32u : 8u) || !inodes.count(inode))
          continue;
        // The address as the kernel keeps it: 32-bit words in its own
        // (little-endian) byte order, each written in hex.
        uint8_t bytes[16];
        for (size_t word = 0; word < colon / 8; ++word) {
          const uint32_t value = static_cast<uint32_t>(
              strtoul(local.substr(word * 8, 8).c_str(), nullptr, 16));
          for (int b = 0; b < 4; ++b)
            bytes[word * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
        }
        char text[INET6_ADDRSTRLEN];
        if (!inet_ntop(v6 ? AF_INET6 : AF_INET, bytes, text, sizeof(text)))
          continue;
        const long port = strtol(local.c_str() + colon + 1, nullptr, 16);
        found.push_back((v6 ? "[" + std::string(text) + "]" : std::string(text)) +
                        ":" + std::to_string(port));
      }
    }
    return found;
  }
  // Pumps as NextCommand does until |done| holds; false after |limitMs|.
  bool PumpUntil(const std::function<bool()>& done,
                 int limitMs = ChildLimitMs()) {
    return rtcbase::testing::PumpMainThreadUntil(done, limitMs);
  }

 private:
  std::string pending_;
};

// Registers the body of a role. In the process started for it the body
// runs before the first test, once every static object of the program is
// made (run during static initialisation, a body could meet the library's
// tables still empty), and the process ends with its result.
class ChildRole {
 public:
  ChildRole(const char* role, const std::function<int(ChildSide&)>& body) {
    const char* wanted = getenv(kChildRoleVariable);
    if (wanted && std::string(wanted) == role)
      ::testing::AddGlobalTestEnvironment(new Run(body));
  }

 private:
  class Run : public ::testing::Environment {
   public:
    explicit Run(const std::function<int(ChildSide&)>& body) : body_(body) {}
    void SetUp() override {
      ChildSide side;
      const int result = body_(side);
      fflush(stdout);
      _exit(result);
    }

   private:
    std::function<int(ChildSide&)> body_;
  };
};

// What a sanitizer writes to stderr when it reports.
constexpr const char* kSanitizerReports[] = {
    "WARNING: ThreadSanitizer:", "ERROR: AddressSanitizer:",
    "ERROR: LeakSanitizer:", "runtime error:"};

// The parent's view of a child: its lines, read back with a bound. When
// the child ends (Stop, or the object going) the running test fails if the
// child exited with a code other than 0 (a sanitizer's report gives
// ThreadSanitizer's 66 or AddressSanitizer's 1) or wrote a sanitizer's
// report to its stderr: a child's faults are the test's own.
class RoomChild {
 public:
  ~RoomChild() { Stop(); }
  // Starts |argv| with stderr into |logPath|, or into a file of its own
  // that is copied to this program's stderr when the child ends.
  bool Start(const std::string& role,
             const std::vector<std::string>& argv,
             const std::string& logPath = "") {
    role_ = role;
    errorPath_ = logPath;
    ownErrors_ = logPath.empty();
    if (ownErrors_) {
      char path[] = "/tmp/nyx_child_stderr_XXXXXX";
      const int fd = mkstemp(path);
      if (fd < 0)
        return false;
      close(fd);
      errorPath_ = path;
    }
    started_ = process_.Start(argv, errorPath_);
    return started_;
  }
  bool Write(const std::string& line) { return process_.Write(line); }
  // Reads lines until one begins with |prefix|; false when none does within
  // |limitMs|. Every line read is kept.
  bool Expect(const std::string& prefix,
              std::string* found = nullptr,
              int limitMs = ChildLimitMs()) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::string line;
    while (true) {
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(
              end - std::chrono::steady_clock::now())
              .count());
      if (left <= 0 || !process_.ReadLine(&line, left))
        return false;
      lines_.push_back(line);
      if (line.compare(0, prefix.size(), prefix) == 0) {
        if (found)
          *found = line;
        return true;
      }
    }
  }
  // Reads lines until one beginning with each of |prefixes| came, in any
  // order (a child reports what its threads see as they see it); false
  // when they did not within |limitMs|. |found| gets the first line of
  // each prefix, in |prefixes|' order.
  bool ExpectEach(const std::vector<std::string>& prefixes, int limitMs,
                  std::vector<std::string>* found = nullptr) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::vector<std::string> lines(prefixes.size());
    size_t left = prefixes.size();
    std::string line;
    while (left > 0) {
      const int ms = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(
              end - std::chrono::steady_clock::now())
              .count());
      if (ms <= 0 || !Expect("", &line, ms))
        break;
      for (size_t i = 0; i < prefixes.size(); ++i) {
        if (lines[i].empty() &&
            line.compare(0, prefixes[i].size(), prefixes[i]) == 0) {
          lines[i] = line;
          --left;
          break;
        }
      }
    }
    if (found)
      *found = lines;
    return left == 0;
  }
  const std::vector<std::string>& lines() const { return lines_; }
  // Closes the child's stdin, gives it a few seconds to end by itself (a
  // child reading commands ends on that), ends it otherwise, and checks
  // how it ended.
  void Stop() {
    if (!started_)
      return;
    started_ = false;
    if (::testing::Test::HasFailure())
      PrintChildren();
    const int status = process_.Finish(ChildLimitMs(5000));
    process_.Stop();
    std::ifstream in(errorPath_, std::ios::binary);
    const std::string errors((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    if (ownErrors_) {
      fwrite(errors.data(), 1, errors.size(), stderr);
      unlink(errorPath_.c_str());
    }
    if (::testing::Test::HasFailure()) {
      fprintf(stderr, "child \"%s\" said %zu line(s):\n", role_.c_str(),
              lines_.size());
      for (const std::string& line : lines_)
        fprintf(stderr, "  %s\n", line.c_str());
    }
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "child \"" << role_ << "\" exited with "
                    << WEXITSTATUS(status)
                    << (WEXITSTATUS(status) == 66
                            ? " (ThreadSanitizer's code for a report)"
                            : "")
                    << "; its stderr:\n"
                    << errors;
    }
    for (const char* report : kSanitizerReports) {
      if (errors.find(report) != std::string::npos) {
        ADD_FAILURE() << "child \"" << role_ << "\" reported \"" << report
                      << "\"; its stderr:\n"
                      << errors;
        break;
      }
    }
  }
  rtcbase::testing::FixtureProcess* process() { return &process_; }

 private:
  // What the main thread's child processes run and where they wait, as the
  // kernel tells it: a child still running this program with the parent's
  // arguments has not reached its exec yet (stuck between fork and exec),
  // one running it without arguments is the started role.
  static void PrintChildren() {
    const std::string self = std::to_string(getpid());
    std::ifstream children("/proc/" + self + "/task/" + self + "/children");
    std::string pid;
    while (children >> pid) {
      std::ifstream cmdline("/proc/" + pid + "/cmdline", std::ios::binary);
      std::string args((std::istreambuf_iterator<char>(cmdline)),
                       std::istreambuf_iterator<char>());
      std::replace(args.begin(), args.end(), '\0', ' ');
      std::ifstream wchan("/proc/" + pid + "/wchan");
      std::string waits;
      std::getline(wchan, waits);
      std::ifstream stat("/proc/" + pid + "/stat");
      std::string statLine;
      std::getline(stat, statLine);
      const size_t close = statLine.rfind(')');
      const std::string state =
          close != std::string::npos && close + 2 < statLine.size()
              ? statLine.substr(close + 2, 1)
              : "?";
      fprintf(stderr, "child process %s (state %s, waits in %s): %s\n",
              pid.c_str(), state.c_str(), waits.c_str(), args.c_str());
    }
  }

  rtcbase::testing::FixtureProcess process_;
  std::vector<std::string> lines_;
  std::string role_;
  std::string errorPath_;
  bool ownErrors_ = false;
  bool started_ = false;
};

// The server in room mode and the children that join it. The server's
// event lines are read as they come (a server whose output nobody reads
// stops once the pipe is full) and kept.
class TwoProcessRoom {
 public:
  ~TwoProcessRoom() { Stop(); }
  // Starts the server and turns room mode on with |roomCommand| (a JSON
  // command line such as {"cmd": "room", "on": true, "mode": "p2pfree"}),
  // after the |before| command lines.
  bool StartServer(const std::string& roomCommand,
                   const std::vector<std::string>& before = {}) {
    if (!StartSignalServer(&server_, &port_, ChildLimitMs()))
      return false;
    for (const std::string& line : before) {
      if (!server_.Write(line))
        return false;
    }
    if (!server_.Write(roomCommand))
      return false;
    reader_ = std::thread([this] {
      std::string line;
      while (!stop_) {
        if (!server_.ReadLine(&line, 50))
          continue;
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(line);
      }
    });
    return true;
  }
  // The room server's process id (the parent of the media server it
  // starts).
  pid_t serverPid() const { return server_.pid(); }
  // Starts this program again as |role|, with |environment| added to its
  // own; its stderr goes to |logPath| when one is given (RoomChild checks
  // it either way).
  bool StartChild(const std::string& role,
                  RoomChild* child,
                  const std::map<std::string, std::string>& environment = {},
                  const std::string& logPath = "") {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
      return false;
    exe[n] = 0;
    // The child's variables go through env(1): setting them in this
    // process would race with its threads, which read the environment.
    std::map<std::string, std::string> all = environment;
    all[kChildRoleVariable] = role;
    all[kChildPortVariable] = std::to_string(port_);
    all[kChildSpawnVariable] = std::to_string(SteadyNowMs());
    std::vector<std::string> argv = {"/usr/bin/env"};
    for (const auto& entry : all)
      argv.push_back(entry.first + "=" + entry.second);
    argv.push_back(exe);
    return child->Start(role, argv, logPath);
  }
  int port() const { return port_; }
  // A command line to the server.
  bool Write(const std::string& line) { return server_.Write(line); }
  // The server's event lines so far that contain |needle|.
  std::vector<std::string> Events(const std::string& needle = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> found;
    for (const std::string& e : events_) {
      if (e.find(needle) != std::string::npos)
        found.push_back(e);
    }
    return found;
  }
  // How many event lines contain |needle|, once there are |count| or
  // |limitMs| has passed.
  size_t WaitForEvents(const std::string& needle,
                       size_t count,
                       int limitMs = ChildLimitMs(2000)) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    size_t seen = Events(needle).size();
    while (seen < count && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      seen = Events(needle).size();
    }
    return seen;
  }
  void Stop() {
    if (stopped_)
      return;
    stopped_ = true;
    stop_ = true;
    if (reader_.joinable())
      reader_.join();
    server_.Stop();
    if (::testing::Test::HasFailure()) {
      std::lock_guard<std::mutex> lock(mutex_);
      fprintf(stderr, "the room server's %zu event line(s):\n", events_.size());
      for (const std::string& e : events_)
        fprintf(stderr, "  %s\n", e.c_str());
    }
  }

 private:
  rtcbase::testing::FixtureProcess server_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  bool stopped_ = false;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace testing
}  // namespace rtcimp
