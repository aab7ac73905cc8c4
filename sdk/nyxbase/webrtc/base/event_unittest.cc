/*
 * Checks an event's two reset modes, its timeout and its wake-ups across threads. The four
 * constructor combinations run through one sequence of waits, sets and a reset, with zero timeouts
 * so that nothing blocks. The other tests use real time or real threads, and count releases in an
 * atomic.
 */
#include "webrtc/base/event.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "gtest/gtest.h"

namespace rtc {
namespace {

struct ResetCase {
  const char* name;
  bool manual_reset;
  bool initially_signaled;
  bool first_wait;
  bool second_wait;
};

// Wait(0) reports the state without blocking; an automatic-reset event is
// consumed by the wait that sees it, a manual-reset one stays set.
const ResetCase kResetCases[] = {
    {"ManualSet", true, true, true, true},
    {"ManualClear", true, false, false, false},
    {"AutoSet", false, true, true, false},
    {"AutoClear", false, false, false, false},
};

class EventResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(EventResetTest, WaitZeroReportsAndConsumesAsConfigured) {
  const ResetCase& c = GetParam();
  Event event(c.manual_reset, c.initially_signaled);
  EXPECT_EQ(c.first_wait, event.Wait(0));
  EXPECT_EQ(c.second_wait, event.Wait(0));

  event.Set();
  event.Set();  // Sets do not accumulate.
  EXPECT_TRUE(event.Wait(0));
  // The wait before this one consumed the signal of an automatic-reset event, even after two sets;
  // a manual-reset event still reports true.
  EXPECT_EQ(c.manual_reset, event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

INSTANTIATE_TEST_SUITE_P(Events,
                         EventResetTest,
                         ::testing::ValuesIn(kResetCases),
                         [](const ::testing::TestParamInfo<ResetCase>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // hold only letters, digits or underscores.
                           return std::string(info.param.name);
                         });

TEST(EventTest, WaitTimesOutWhenNotSet) {
  Event event(false, false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.Wait(20));
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(20));
}

TEST(EventTest, SetOnAnotherThreadWakesAnEndlessWait) {
  Event event(false, false);
  std::thread setter([&event] { event.Set(); });
  EXPECT_TRUE(event.Wait(Event::kForever));
  setter.join();
  // The wait that woke up has consumed the signal.
  EXPECT_FALSE(event.Wait(0));
}

// One Set of an automatic-reset event releases exactly one of two waiters.
TEST(EventTest, AutoResetReleasesOneWaiterPerSet) {
  Event event(false, false);
  Event woke(false, false);
  std::atomic<int> released{0};
  auto waiter = [&] {
    if (event.Wait(Event::kForever)) {
      // Counted before woke is set, so the main thread sees the new count once it wakes.
      ++released;
      woke.Set();
    }
  };
  std::thread first(waiter), second(waiter);
  event.Set();
  ASSERT_TRUE(woke.Wait(5000));
  // A second release would set woke again; this gives it 20 ms to show.
  EXPECT_FALSE(woke.Wait(20));
  EXPECT_EQ(1, released.load());
  // Frees the remaining waiter, which waits without a limit and would otherwise block the joins.
  event.Set();
  first.join();
  second.join();
  EXPECT_EQ(2, released.load());
}

// A manual-reset event releases every waiter.
TEST(EventTest, ManualResetReleasesAllWaiters) {
  Event event(true, false);
  std::atomic<int> released{0};
  // The bool adds 1 or 0, and the time limit turns a lost wake-up into a wrong count instead of a
  // hang.
  std::thread first([&] { released += event.Wait(5000); });
  std::thread second([&] { released += event.Wait(5000); });
  event.Set();
  first.join();
  second.join();
  EXPECT_EQ(2, released.load());
}

}  // namespace
}  // namespace rtc
