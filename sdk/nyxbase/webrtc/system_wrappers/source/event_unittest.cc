#include "webrtc/system_wrappers/include/event_wrapper.h"

#include <memory>
#include <thread>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Long enough never to run out in a passing test.
const uint32_t kLongWaitMs = 10000;

TEST(EventWrapperTest, WaitTimesOutUntilSetAndConsumesTheSet) {
  std::unique_ptr<EventWrapper> event(EventWrapper::Create());
  EXPECT_EQ(kEventTimeout, event->Wait(0));
  EXPECT_EQ(kEventTimeout, event->Wait(3));

  EXPECT_TRUE(event->Set());
  EXPECT_TRUE(event->Set());  // Sets do not accumulate.
  EXPECT_EQ(kEventSignaled, event->Wait(0));
  EXPECT_EQ(kEventTimeout, event->Wait(0));
}

TEST(EventWrapperTest, SetFromAnotherThreadEndsAnEndlessWait) {
  std::unique_ptr<EventWrapper> event(EventWrapper::Create());
  std::thread setter([&] { event->Set(); });
  EXPECT_EQ(kEventSignaled, event->Wait(kEventInfinite));
  setter.join();
}

class EventTimerTest : public ::testing::Test {
 protected:
  // A real pause with nobody waiting on the timer event.
  static void Pause(uint32_t ms) {
    std::unique_ptr<EventWrapper> never(EventWrapper::Create());
    never->Wait(ms);
  }

  std::unique_ptr<EventTimerWrapper> timer_{EventTimerWrapper::Create()};
};

TEST_F(EventTimerTest, BehavesAsAnEventWithoutATimer) {
  EXPECT_EQ(kEventTimeout, timer_->Wait(2));
  EXPECT_TRUE(timer_->Set());
  EXPECT_TRUE(timer_->Set());
  EXPECT_EQ(kEventSignaled, timer_->Wait(0));
  EXPECT_EQ(kEventTimeout, timer_->Wait(0));

  std::thread setter([&] { timer_->Set(); });
  EXPECT_EQ(kEventSignaled, timer_->Wait(kEventInfinite));
  setter.join();
}

TEST_F(EventTimerTest, OneShotTimerSetsTheEventOnce) {
  ASSERT_TRUE(timer_->StartTimer(false, 2));
  EXPECT_EQ(kEventSignaled, timer_->Wait(kLongWaitMs));
  EXPECT_EQ(kEventTimeout, timer_->Wait(4));
}

TEST_F(EventTimerTest, OneShotExpiryStaysSetUntilAWaitTakesIt) {
  ASSERT_TRUE(timer_->StartTimer(false, 1));
  Pause(5);
  // Stopping or replacing a timer that already ran out keeps its set.
  EXPECT_TRUE(timer_->StopTimer());
  EXPECT_EQ(kEventSignaled, timer_->Wait(0));
  EXPECT_EQ(kEventTimeout, timer_->Wait(0));
}

TEST_F(EventTimerTest, SetAndExpiryTogetherAreOneSignal) {
  ASSERT_TRUE(timer_->StartTimer(false, 1));
  timer_->Set();
  Pause(5);
  EXPECT_EQ(kEventSignaled, timer_->Wait(0));
  EXPECT_EQ(kEventTimeout, timer_->Wait(0));
}

TEST_F(EventTimerTest, PeriodicTimerSignalsEveryPeriodUntilStopped) {
  ASSERT_TRUE(timer_->StartTimer(true, 2));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(kEventSignaled, timer_->Wait(kLongWaitMs)) << i;
  EXPECT_TRUE(timer_->StopTimer());
  EXPECT_EQ(kEventTimeout, timer_->Wait(5));
}

TEST_F(EventTimerTest, PeriodsWithoutAWaiterAreLost) {
  // The period is long against the few microseconds in which a wait of 0
  // could catch a fresh pulse.
  ASSERT_TRUE(timer_->StartTimer(true, 10));
  Pause(15);
  // A period passed; it does not count for a wait that starts now.
  EXPECT_EQ(kEventTimeout, timer_->Wait(0));
  EXPECT_EQ(kEventSignaled, timer_->Wait(kLongWaitMs));
  // A set made meanwhile is not a pulse: it stays.
  timer_->Set();
  Pause(3);
  EXPECT_EQ(kEventSignaled, timer_->Wait(0));
}

TEST_F(EventTimerTest, StartReplacesTheRunningTimer) {
  ASSERT_TRUE(timer_->StartTimer(true, 1));
  EXPECT_EQ(kEventSignaled, timer_->Wait(kLongWaitMs));
  // A one-shot timer of long duration replaces the fast periodic one.
  ASSERT_TRUE(timer_->StartTimer(false, kLongWaitMs));
  EXPECT_EQ(kEventTimeout, timer_->Wait(5));
}

TEST_F(EventTimerTest, ZeroTimeIsRefused) {
  EXPECT_FALSE(timer_->StartTimer(false, 0));
  EXPECT_FALSE(timer_->StartTimer(true, 0));
  EXPECT_EQ(kEventTimeout, timer_->Wait(2));
}

TEST_F(EventTimerTest, DeletingStopsARunningTimer) {
  ASSERT_TRUE(timer_->StartTimer(true, 1));
  timer_.reset();
}

}  // namespace
}  // namespace webrtc
