/*
 * Tests the critical section and the condition variable through their wrapper interfaces, with
 * real threads. The first tests establish that the owner may enter again and that other threads
 * stay out until the last leave. The condition variable tests rely on this to show that a sleep
 * gives up the lock and holds it again on return.
 */
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"
#include "webrtc/system_wrappers/include/condition_variable_wrapper.h"

namespace webrtc {
namespace {

TEST(CriticalSectionWrapperTest, OwnerEntersAgainAndOthersWaitForTheLastLeave) {
  std::unique_ptr<CriticalSectionWrapper> crit(
      CriticalSectionWrapper::CreateCriticalSection());
  crit->Enter();
  crit->Enter();  // Must not deadlock.

  rtc::Event entered(false, false);
  std::thread other([&] {
    crit->Enter();
    entered.Set();
    crit->Leave();
  });
  // Undoes one of the two enters, so the other thread must still be blocked.
  crit->Leave();
  // Still held once.
  EXPECT_FALSE(entered.Wait(5));
  crit->Leave();
  EXPECT_TRUE(entered.Wait(rtc::Event::kForever));
  other.join();
}

TEST(CriticalSectionWrapperTest, SerialisesThreads) {
  std::unique_ptr<CriticalSectionWrapper> crit(
      CriticalSectionWrapper::CreateCriticalSection());
  // Plain data: lost updates or a race report mean no exclusion.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        CriticalSectionScoped lock(crit.get());
        ++counter;
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  // Four threads add 10000 each; the joins before this make the unlocked read valid.
  EXPECT_EQ(40000, counter);
}

class ConditionVariableTest : public ::testing::Test {
 protected:
  std::unique_ptr<CriticalSectionWrapper> crit_{
      CriticalSectionWrapper::CreateCriticalSection()};
  std::unique_ptr<ConditionVariableWrapper> cond_{
      ConditionVariableWrapper::CreateConditionVariable()};
};

TEST_F(ConditionVariableTest, SleepReportsTimeOutAndHoldsTheLockAfterwards) {
  CriticalSectionScoped lock(crit_.get());
  EXPECT_FALSE(cond_->SleepCS(*crit_, 3));

  // The lock is held again: another thread cannot take it.
  rtc::Event entered(false, false);
  std::thread other([&] {
    CriticalSectionScoped other_lock(crit_.get());
    entered.Set();
  });
  EXPECT_FALSE(entered.Wait(3));
  // Leaves by hand while the scoped lock is still in place, so that the other thread can finish.
  // The Enter at the end restores the hold that the scoped lock gives back in its destructor.
  crit_->Leave();
  EXPECT_TRUE(entered.Wait(rtc::Event::kForever));
  other.join();
  crit_->Enter();
}

// |wake_all| decides between Wake, called once per sleeper, and WakeAll.
class ConditionVariableWakeTest : public ConditionVariableTest,
                                  public ::testing::WithParamInterface<bool> {};

TEST_P(ConditionVariableWakeTest, SleepersSeeTheConditionSetUnderTheLock) {
  const bool wake_all = GetParam();
  const int kSleepers = 3;
  bool ready = false;
  int sleeping = 0;
  int woken = 0;
  std::vector<std::thread> sleepers;
  for (int i = 0; i < kSleepers; ++i) {
    sleepers.emplace_back([&] {
      CriticalSectionScoped lock(crit_.get());
      ++sleeping;
      // Sleepers and the test thread share one condition variable, so a single Wake could reach
      // another sleeper instead of the test thread.
      cond_->WakeAll();  // Tells the test thread.
      while (!ready)
        cond_->SleepCS(*crit_);
      ++woken;
    });
  }
  {
    CriticalSectionScoped lock(crit_.get());
    while (sleeping < kSleepers)
      cond_->SleepCS(*crit_, 1000);
    // Each sleeper counted itself under the lock and gave it up only by sleeping, so none can miss
    // this change between its check and its sleep.
    ready = true;
    if (wake_all) {
      cond_->WakeAll();
    } else {
      // The test thread no longer sleeps here, so no wake is spent on it.
      for (int i = 0; i < kSleepers; ++i)
        cond_->Wake();
    }
  }
  for (std::thread& t : sleepers)
    t.join();
  EXPECT_EQ(kSleepers, woken);
}

INSTANTIATE_TEST_SUITE_P(WakeOneOrAll,
                         ConditionVariableWakeTest,
                         ::testing::Bool());

}  // namespace
}  // namespace webrtc
