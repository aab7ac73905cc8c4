#include "webrtc/system_wrappers/include/thread_wrapper.h"

#include <pthread.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/stack_overflow.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

// What a thread saw of itself, and how often its run function ran.
struct Probe {
  std::atomic<int> calls{0};
  // Every this many calls the run function asks to end (0: never).
  int end_after = 0;
  rtc::Event first_call{true, false};
  char system_name[16] = {};
  rtc::PlatformThreadId tid = 0;

  static bool Run(void* obj) {
    Probe* probe = static_cast<Probe*>(obj);
    int call = ++probe->calls;
    if (call == 1) {
      pthread_getname_np(pthread_self(), probe->system_name,
                         sizeof(probe->system_name));
      probe->tid = rtc::CurrentThreadId();
      probe->first_call.Set();
    }
    return probe->end_after == 0 || call % probe->end_after != 0;
  }
};

std::string PointerText(const void* p) {
  std::ostringstream os;
  os << p;
  return os.str();
}

std::string HexText(rtc::PlatformThreadId id) {
  std::ostringstream os;
  os << std::hex << id;
  return os.str();
}

TEST(ThreadWrapperTest, RunFunctionThatEndsAtOnceIsCalledOnce) {
  Probe probe;
  probe.end_after = 1;
  std::unique_ptr<ThreadWrapper> thread(
      ThreadWrapper::CreateThread(&Probe::Run, &probe, "once"));
  ASSERT_TRUE(thread->Start());
  rtc::PlatformThreadId id = thread->GetThreadId();
  EXPECT_TRUE(thread->Stop());
  EXPECT_EQ(1, probe.calls.load());
  EXPECT_EQ(probe.tid, id);
  EXPECT_EQ(0, thread->GetThreadId());
}

TEST(ThreadWrapperTest, LoopRunsUntilStopAndNotAfter) {
  Probe probe;
  std::unique_ptr<ThreadWrapper> thread(
      ThreadWrapper::CreateThread(&Probe::Run, &probe, "loop"));
  ASSERT_TRUE(thread->Start());
  // GetThreadId is known when Start returns, before the thread ran.
  rtc::PlatformThreadId id = thread->GetThreadId();
  EXPECT_NE(0, id);
  ASSERT_TRUE(probe.first_call.Wait(rtc::Event::kForever));
  EXPECT_EQ(probe.tid, id);
  EXPECT_NE(rtc::CurrentThreadId(), id);

  EXPECT_TRUE(thread->Stop());
  int calls = probe.calls.load();
  EXPECT_GE(calls, 1);
  EXPECT_TRUE(thread->Stop());  // Nothing left to stop.
  EXPECT_EQ(calls, probe.calls.load());
}

// The thread prepares the crash handler's stack as it starts: a run
// function that uses up the thread's stack still leaves a dump.
TEST(ThreadWrapperTest, AStackOverflowInTheRunFunctionLeavesACrashDump) {
  nyx_os::StackOverflowDump dump("thread_wrapper");
  EXPECT_EXIT(
      {
        dump.Arm();
        std::unique_ptr<ThreadWrapper> thread(ThreadWrapper::CreateThread(
            [](void*) -> bool { nyx_os::overflowStack(); }, nullptr,
            "overflow"));
        thread->Start();
        thread->Stop();
        _exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ("", dump.ProblemWithDump());
}

// Yields until the run function has been called |calls| times, for at most
// a second; the count reached.
int AwaitCalls(const Probe& probe, int calls) {
  for (int i = 0; i < 1000 && probe.calls.load() < calls; ++i) {
    rtc::Event pause(false, false);
    pause.Wait(1);
  }
  return probe.calls.load();
}

TEST(ThreadWrapperTest, StartsAgainAfterStop) {
  Probe probe;
  std::unique_ptr<ThreadWrapper> thread(
      ThreadWrapper::CreateThread(&Probe::Run, &probe, "again"));
  EXPECT_TRUE(thread->Stop());  // Never started.
  ASSERT_TRUE(thread->Start());
  EXPECT_GE(AwaitCalls(probe, 1), 1);
  thread->Stop();
  // The new run loops again: the earlier stop does not carry over.
  const int calls = probe.calls.load();
  ASSERT_TRUE(thread->Start());
  EXPECT_GE(AwaitCalls(probe, calls + 2), calls + 2);
  thread->Stop();
}

struct NameCase {
  const char* given;
  const char* full;
  // Null: the thread keeps the name it inherited from its creator.
  const char* system;
};

const NameCase kNameCases[] = {
    {nullptr, "webrtc", "webrtc"},
    {"", "", nullptr},
    {"VoiceProcess", "VoiceProcess", "VoiceProcess"},
    {"webrtc_audio_module_thread", "webrtc_audio_module_thread",
     "webrtc_audio_mo"},
};

class ThreadWrapperNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ThreadWrapperNameTest, SystemKeepsFifteenBytesTheObjectAll) {
  const NameCase& c = GetParam();
  rtc::LogCapture capture(rtc::LS_INFO);
  Probe probe;
  probe.end_after = 1;
  std::unique_ptr<ThreadWrapper> thread(
      ThreadWrapper::CreateThread(&Probe::Run, &probe, c.given));
  ASSERT_TRUE(thread->Start());
  thread->Stop();
  char creator_name[16] = {};
  pthread_getname_np(pthread_self(), creator_name, sizeof(creator_name));
  EXPECT_STREQ(c.system ? c.system : creator_name, probe.system_name);
  EXPECT_TRUE(capture.Contains(
      PointerText(thread.get()) +
      ": webrtc::ThreadWindows::ThreadWindows:  name=" + c.full + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Names,
                         ThreadWrapperNameTest,
                         ::testing::ValuesIn(kNameCases));

TEST(ThreadWrapperTest, LogsItsLife) {
  rtc::LogCapture capture(rtc::LS_INFO);
  Probe probe;
  probe.end_after = 1;
  std::unique_ptr<ThreadWrapper> thread(
      ThreadWrapper::CreateThread(&Probe::Run, &probe, "logged"));
  const std::string self = PointerText(thread.get());
  ASSERT_TRUE(thread->Start());
  thread->Stop();
  thread.reset();

  std::vector<std::string> lines = capture.Lines();
  std::vector<std::string> expected = {
      self + ": webrtc::ThreadWindows::ThreadWindows:  name=logged",
      // The starting thread's id.
      self + ": webrtc::ThreadWindows::Start:  [" +
          HexText(rtc::CurrentThreadId()) + "] ",
      // The new thread's.
      "webrtc::ThreadWindows::StartThread: before thread=" + self + " [" +
          HexText(probe.tid) + "] ",
      "webrtc::ThreadWindows::StartThread: after thread=" + self,
      self + ": webrtc::ThreadWindows::~ThreadWindows: ",
  };
  for (const std::string& line : expected) {
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), line)) << line;
  }
}

TEST(ThreadWrapperTest, SetPriorityNeedsARunningThreadAndAKnownValue) {
  Probe probe;
  std::unique_ptr<ThreadWrapper> thread(
      ThreadWrapper::CreateThread(&Probe::Run, &probe, "prio"));
  EXPECT_FALSE(thread->SetPriority(kNormalPriority));
  ASSERT_TRUE(thread->Start());
  EXPECT_TRUE(thread->SetPriority(kNormalPriority));
  // Lowering is always allowed.
  EXPECT_TRUE(thread->SetPriority(kLowestPriority));
  EXPECT_FALSE(thread->SetPriority(static_cast<ThreadPriority>(7)));
  thread->Stop();
  EXPECT_FALSE(thread->SetPriority(kNormalPriority));
}

}  // namespace
}  // namespace webrtc
