#pragma once

// For tests that a thread of ours still leaves a crash dump when it runs
// out of stack. A death test's child sets the filter, makes the thread
// under test call overflowStack and dies of SIGSEGV; the parent reads the
// dump.
//
//   nyx_os::StackOverflowDump dump("worker");
//   EXPECT_EXIT(
//       {
//         dump.Arm();
//         startOurThread(&nyx_os::overflowStack);
//         pause();
//       },
//       testing::KilledBySignal(SIGSEGV), "");
//   EXPECT_EQ("", dump.ProblemWithDump());

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "nyx_os/crash_dump.h"
#include "nyx_os/crash_guard.h"

namespace nyx_os {

namespace stack_overflow_internal {

// The recursion keeps each frame: its value is used after the call returns,
// so the call can become neither a loop nor a tail call.
__attribute__((noinline, no_sanitize("address", "undefined"))) inline int
recurse(volatile int* depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(*depth);
  if (++*depth < 0)  // never: the depth only grows until the stack ends
    return frame[0];
  return recurse(depth) + frame[0];
}

// The dump's file, named before the child forks so that both agree on it.
inline char g_path[PATH_MAX];

inline long writeDump(platform::ExceptionPointers* pointers) {
  const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    platform::writeCrashDump(fd, pointers, nullptr, nullptr);
    ::close(fd);
  }
  return platform::kExceptionExecuteHandler;
}

}  // namespace stack_overflow_internal

// Recurses until the calling thread's stack is gone.
[[noreturn]] inline void overflowStack() {
  volatile int depth = 0;
  stack_overflow_internal::recurse(&depth);
  abort();
}

class StackOverflowDump {
 public:
  explicit StackOverflowDump(const char* name) {
    snprintf(stack_overflow_internal::g_path,
             sizeof(stack_overflow_internal::g_path), "%s/stack_overflow_%s.dmp",
             testing::TempDir().c_str(), name);
    ::unlink(stack_overflow_internal::g_path);
    testing::FLAGS_gtest_death_test_style = "threadsafe";
  }
  ~StackOverflowDump() { ::unlink(stack_overflow_internal::g_path); }

  // In the child: dumps go to this fixture's file from now on.
  void Arm() {
    platform::setUnhandledExceptionFilter(&stack_overflow_internal::writeDump);
  }

  // Empty when the dump was written, tells of a segmentation fault, was
  // written on a thread other than the main one and holds the return
  // addresses of the overflowing stack; else what is wrong.
  std::string ProblemWithDump() const {
    std::ifstream in(stack_overflow_internal::g_path);
    if (!in)
      return "no dump was written";
    std::stringstream text;
    text << in.rdbuf();
    platform::CrashDump dump;
    if (!platform::parseCrashDump(text.str(), &dump))
      return "the dump does not parse: " + text.str().substr(0, 400);
    if (dump.signal != SIGSEGV)
      return "the dump tells of signal " + std::to_string(dump.signal);
    if (dump.tid == 0 || dump.tid == dump.pid)
      return "the dump was written on the main thread";
    if (dump.frames.empty())
      return "the dump holds no return address";
    return std::string();
  }
};

}  // namespace nyx_os
