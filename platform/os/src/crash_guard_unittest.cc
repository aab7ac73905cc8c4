/*
 * Checks the crash guard and the dump format end to end. Tests that crash or lock the filter do so
 * in a death-test child, because the signal ends the process and the lock lasts; after a crash the
 * dump file is what the child leaves behind, and it is examined once the child has died. The
 * callback test writes a dump of the live process without a crash, and the parser test works on
 * literal text.
 */
#include "nyx_os/crash_guard.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "nyx_os/crash_dump.h"
#include "nyx_os/testing/stack_overflow.h"

namespace platform {
namespace {

// The dump path of the crashing child, prepared before it crashes.
char g_dumpPath[PATH_MAX];
int g_callbackCalls = 0;

// Runs inside the signal handler, so it only opens, writes and closes a descriptor, with a path
// made beforehand. The guard ignores the returned value and raises the signal again.
long writeDumpFilter(ExceptionPointers* pointers) {
  const int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    writeCrashDump(fd, pointers, nullptr, nullptr);
    ::close(fd);
  }
  return kExceptionExecuteHandler;
}

// Only compared by address, never run: the lock test needs a second filter it can tell from
// writeDumpFilter.
long otherFilter(ExceptionPointers*) {
  return kExceptionContinueSearch;
}

// A missing file reads as an empty string, which parseCrashDump refuses, so a child that wrote
// nothing fails the test.
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string selfPath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// The faults are deliberate: an undefined-behaviour checker must let them
// reach the processor, which raises the signal under test.
__attribute__((no_sanitize("undefined"))) void crashWith(int signal) {
  switch (signal) {
    case SIGSEGV: {
      // volatile keeps the compiler from dropping the store to null, which faults.
      volatile int* nowhere = nullptr;
      *nowhere = 1;
      break;
    }
    case SIGFPE: {
      volatile int zero = 0;
      volatile int result = 1 / zero;
      (void)result;
      // Where the division did not trap.
      ::raise(SIGFPE);
      break;
    }
    default:
      ::raise(signal);
  }
}

// Runs once per signal. The file name carries the signal number, and the file is removed before
// and after, so a dump left by an earlier run cannot pass for a new one.
class CrashGuardTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // Threadsafe style starts the test binary anew for the child, which therefore runs SetUp()
    // itself and fills g_dumpPath again.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The same path in the re-run child as here.
    snprintf(g_dumpPath, sizeof(g_dumpPath), "%s/crash_guard_%d.dmp",
             testing::TempDir().c_str(), GetParam());
    ::unlink(g_dumpPath);
  }
  void TearDown() override { ::unlink(g_dumpPath); }
};

TEST_P(CrashGuardTest, FilterWritesADumpAndTheProcessDiesOfItsSignal) {
  const int signal = GetParam();
  // _exit(0) is reached only if the crash did not end the child, and then the expected death by
  // signal fails.
  EXPECT_EXIT(
      {
        setUnhandledExceptionFilter(&writeDumpFilter);
        crashWith(signal);
        _exit(0);
      },
      testing::KilledBySignal(signal), "");
  CrashDump dump;
  const std::string text = readAll(g_dumpPath);
  ASSERT_TRUE(parseCrashDump(text, &dump)) << text.substr(0, 400);
  EXPECT_EQ(signal, dump.signal);
  EXPECT_NE(0, dump.tid);
  EXPECT_FALSE(dump.maps.empty());
  ASSERT_FALSE(dump.registers.empty());
  // Some return address on the stack lies in this program's code.
  const std::string self = selfPath();
  int ours = 0;
  // rfind() from position 0 can match only at the start, so this asks whether the description
  // begins with the program's path.
  for (uint64_t frame : dump.frames)
    if (describeAddress(dump, frame).rfind(self + "+0x", 0) == 0)
      ++ours;
  EXPECT_GT(ours, 0) << text.substr(0, 2000);
  bool selfModule = false;
  for (const auto& m : dump.modules)
    selfModule |= m.first == self;
  EXPECT_TRUE(selfModule);
}

INSTANTIATE_TEST_SUITE_P(Signals,
                         CrashGuardTest,
                         testing::Values(SIGSEGV, SIGBUS, SIGILL, SIGFPE,
                                         SIGABRT, SIGTRAP));

// A thread started after the filter, and one started before it, each
// prepare their own alternate stack: the handler needs one to run at all
// once the thread's stack is used up.
TEST(CrashGuardStackTest, AThreadThatOverflowsItsStackLeavesADump) {
  // An alternate stack belongs to its thread while signal handlers belong to the process, so
  // either may be set up first; both orders are tried.
  for (const bool filterFirst : {true, false}) {
    SCOPED_TRACE(filterFirst ? "filter set first" : "thread started first");
    nyx_os::StackOverflowDump dump("crash_guard");
    EXPECT_EXIT(
        {
          if (filterFirst)
            dump.Arm();
          std::thread worker([&dump, filterFirst] {
            prepareCrashStackForThisThread();
            if (!filterFirst)
              dump.Arm();
            nyx_os::overflowStack();
          });
          worker.join();
          _exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ("", dump.ProblemWithDump());
  }
}

// Each check has its own exit code, so a failure tells which step broke; 0 also needs the first
// call to have found no filter set.
TEST(CrashGuardLockTest, ALockedFilterStaysWhateverIsSetLater) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  // In a child: the lock is for the rest of the process.
  EXPECT_EXIT(
      {
        const ExceptionFilter before = setUnhandledExceptionFilter(&otherFilter);
        if (setUnhandledExceptionFilter(&writeDumpFilter) != &otherFilter)
          _exit(2);
        lockUnhandledExceptionFilter();
        if (setUnhandledExceptionFilter(&otherFilter) != nullptr)
          _exit(3);
        if (setUnhandledExceptionFilter(nullptr) != nullptr)
          _exit(4);
        if (currentUnhandledExceptionFilter() != &writeDumpFilter)
          _exit(5);
        _exit(before == nullptr ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The callback sees each mapped file once and its answers shape the dump.
bool dropAllButSelf(void* param, const DumpCallbackInput* in,
                    DumpCallbackOutput* out) {
  ++g_callbackCalls;
  const std::string& self = *static_cast<const std::string*>(param);
  switch (in->type) {
    case DumpCallbackType::IncludeModule:
      // A no leaves the library out, and its Module question is then never asked.
      return in->modulePath && self == in->modulePath;
    case DumpCallbackType::Module:
      // Clears one flag of the writer's defaults; the module line must show the other two.
      out->moduleWriteFlags &= ~kModuleWriteDataSeg;
      return true;
    case DumpCallbackType::IncludeThread:
      // Leaves out the thread line with its registers and frames, so tid stays 0.
      return false;
    default:
      return true;
  }
}

TEST(CrashDumpTest, CallbackDecidesModulesAndThread) {
  const std::string path = testing::TempDir() + "/callback.dmp";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ExceptionPointers pointers;
  pointers.signal = SIGSEGV;
  std::string self = selfPath();
  g_callbackCalls = 0;
  ASSERT_TRUE(writeCrashDump(fd, &pointers, &dropAllButSelf, &self));
  ::close(fd);
  CrashDump dump;
  ASSERT_TRUE(parseCrashDump(readAll(path), &dump));
  ASSERT_EQ(1u, dump.modules.size());
  EXPECT_EQ(self, dump.modules[0].first);
  EXPECT_EQ(kModuleWriteModule | kModuleWriteCodeSegs, dump.modules[0].second);
  EXPECT_EQ(0, dump.tid);  // the thread was left out
  // At least three calls: two for the program's file and one for the thread.
  EXPECT_GT(g_callbackCalls, 2);
  ::unlink(path.c_str());
}

TEST(CrashDumpTest, ParsesGoodDumpsAndRefusesBadOnes) {
  const std::string maps =
      "maps\n"
      "55d0c1a00000-55d0c1b00000 r-xp 00001000 08:01 1234 /opt/Corvala\n"
      "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0 [stack]\n"
      "7f0000000000-7f0000001000 rw-p 00000000 00:00 0\n";
  const std::string good = "NYXDUMP 1\npid 7\nsignal 11 code 1 address 0x0\n"
                           "module 5 /opt/Corvala\nthread 8\n"
                           "reg rip 0x55d0c1a2b3c4\nframe 0x55d0c1a00010\n" +
                           maps + "end\n";
  CrashDump dump;
  ASSERT_TRUE(parseCrashDump(good, &dump));
  EXPECT_EQ(7, dump.pid);
  EXPECT_EQ(8, dump.tid);
  EXPECT_EQ(11, dump.signal);
  EXPECT_EQ(1, dump.code);
  ASSERT_EQ(3u, dump.maps.size());
  EXPECT_EQ("/opt/Corvala", dump.maps[0].path);
  EXPECT_EQ("[stack]", dump.maps[1].path);
  EXPECT_EQ("", dump.maps[2].path);
  EXPECT_EQ("/opt/Corvala+0x1010", describeAddress(dump, dump.frames[0]));
  EXPECT_EQ("[stack]+0x10", describeAddress(dump, 0x7ffd00000010));
  // A mapping without a path and an address in no mapping both give the question mark.
  EXPECT_EQ("?", describeAddress(dump, 0x7f0000000010));
  EXPECT_EQ("?", describeAddress(dump, 0x10));

  // Among the rules broken here: "frame 12" lacks the 0x, seventeen hex digits exceed 64 bits,
  // 20-10 ends before it starts, and "r-x" is one permission letter short.
  const char* bad[] = {
      "",
      "NYXDUMP 2\npid 1\nmaps\nend\n",
      "NYXDUMP 1\nmaps\nend\n",                          // no pid
      "NYXDUMP 1\npid 1\nmaps\n",                        // no end
      "NYXDUMP 1\npid x\nmaps\nend\n",
      "NYXDUMP 1\npid 1 2\nmaps\nend\n",
      "NYXDUMP 1\npid 1\nsignal 11 code 1\nmaps\nend\n",
      "NYXDUMP 1\npid 1\nframe 12\nmaps\nend\n",
      "NYXDUMP 1\npid 1\nframe 0x\nmaps\nend\n",
      "NYXDUMP 1\npid 1\nframe 0x12345678901234567\nmaps\nend\n",
      "NYXDUMP 1\npid 1\nreg rip\nmaps\nend\n",
      "NYXDUMP 1\npid 1\nmodule -1 /x\nmaps\nend\n",
      "NYXDUMP 1\npid 1\nmodule 1\nmaps\nend\n",
      "NYXDUMP 1\npid 1\nwhat 1\nmaps\nend\n",
      "NYXDUMP 1\npid 1\nmaps\n20-10 r-xp 0 08:01 1 /x\nend\n",
      "NYXDUMP 1\npid 1\nmaps\n10-20 r-x 0 08:01 1 /x\nend\n",
      "NYXDUMP 1\npid 1\nmaps\n10-20 r-xp zz 08:01 1 /x\nend\n",
      "NYXDUMP 1\npid 1\nmaps\nend\nframe 0x1\n",
  };
  for (const char* text : bad)
    EXPECT_FALSE(parseCrashDump(text, &dump)) << text;
}

}  // namespace
}  // namespace platform
