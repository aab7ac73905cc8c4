#include "webrtc/modules/audio_device/win/wave_playout_steering.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(WaveCounterWrapTest, NextPowerOfTwoAboveThePreviousCount) {
  struct Case {
    uint32_t previous;
    uint32_t wrap;
  } const cases[] = {
      {1000, 1u << 16},         // never below 2^16
      {65536, 1u << 16},        // 2^15 is the largest below
      {65537, 1u << 17},
      {131000, 1u << 17},
      {3000000, 1u << 22},
      {0x80000000u, 0x80000000u},  // 2^30 below it
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.wrap, WaveCounterWrap(c.previous)) << c.previous;
}

// A device queue: what was written and how far the device has played.
class WavePlayoutSteeringTest : public ::testing::Test {
 protected:
  void SetUp() override { steering_.Reset(); }

  // One pass |step_ms| after the last; the device played |played_step|.
  bool Pass(uint32_t played_step, int step_ms = 10) {
    now_ += step_ms;
    played_ += played_step;
    const int queued =
        static_cast<int>((steering_.written() - played_) / 480) + 1;
    const bool write = steering_.Pass(played_, queued, now_);
    if (write)
      steering_.BlockWritten();
    return write;
  }
  // Plays everything written: the queue runs empty.
  bool EmptyPass() {
    return Pass(steering_.written() - played_);
  }

  WavePlayoutSteering steering_;
  uint32_t played_ = 0;
  int64_t now_ = 0;
};

TEST_F(WavePlayoutSteeringTest, EmptyQueueRaisesTargetAndMinimum) {
  struct Step {
    int target;
    int minimum;
  } const expected[] = {
      {95, 35},   // first empty pass: +15 / +10
      {110, 55},  // second: +15 / +20
      {140, 65},  // third: +30 / +25, the minimum back at its ceiling 65
  };
  for (const Step& s : expected) {
    EXPECT_TRUE(EmptyPass());
    EXPECT_EQ(s.target, steering_.target_delay_ms());
    EXPECT_EQ(s.minimum, steering_.minimum_delay_ms());
    EXPECT_EQ(5, steering_.check_interval_ms());
  }
  // The third reset the pass counter: 30 passes go by before the next
  // empty queue counts, and then the target stops at 150.
  for (int i = 0; i < 30; ++i)
    EmptyPass();
  EXPECT_EQ(140, steering_.target_delay_ms());
  EmptyPass();
  EXPECT_EQ(WavePlayoutSteering::kMaxTargetMs, steering_.target_delay_ms());
  for (int i = 0; i < 200; ++i)
    EmptyPass();
  EXPECT_EQ(150, steering_.target_delay_ms());
  EXPECT_EQ(65, steering_.minimum_delay_ms());
}

TEST_F(WavePlayoutSteeringTest, SteadyPlayoutLowersTheTargetToTheMinimum) {
  for (int i = 0; i < 8; ++i)
    steering_.BlockWritten();  // 80 ms queued
  for (int i = 0; i < 300; ++i)
    Pass(480);
  EXPECT_EQ(80, steering_.target_delay_ms());
  Pass(480);  // the 301st
  EXPECT_EQ(79, steering_.target_delay_ms());
  for (int i = 0; i < 11; ++i)
    Pass(480);
  EXPECT_EQ(78, steering_.target_delay_ms());
  for (int i = 0; i < 2000; ++i)
    Pass(480);
  EXPECT_EQ(25, steering_.target_delay_ms());
}

TEST_F(WavePlayoutSteeringTest, FullQueueWritesNothingAndLooksAgainSoon) {
  for (int i = 0; i < 10; ++i)
    steering_.BlockWritten();  // 100 ms > 80 + 9
  EXPECT_FALSE(Pass(0));
  EXPECT_EQ(2, steering_.check_interval_ms());
  EXPECT_EQ(100, steering_.playout_delay_ms());
}

TEST_F(WavePlayoutSteeringTest, DelayIsCappedByTheQueuedHeaders) {
  for (int i = 0; i < 5; ++i)
    steering_.BlockWritten();  // 50 ms by the counters
  EXPECT_EQ(50, steering_.MeasureDelay(0, 5, 10));
  EXPECT_EQ(34, steering_.MeasureDelay(0, 4, 20));  // 40 - 6
  EXPECT_EQ(0, steering_.MeasureDelay(0, 0, 30));
}

TEST_F(WavePlayoutSteeringTest, PlayedCounterWrapIsTakenOffTheWrittenCount) {
  for (int i = 0; i < 275; ++i)
    steering_.BlockWritten();  // 132000 samples
  EXPECT_EQ(20, steering_.MeasureDelay(131000, 10, 10));
  // The device counter wrapped at 2^17: 132000 - 131072 = 928 written,
  // 500 played.
  EXPECT_EQ((928 - 500) / 48, steering_.MeasureDelay(500, 10, 20));
  EXPECT_EQ(928u, steering_.written());
}

TEST_F(WavePlayoutSteeringTest, SlowDeviceClockRaisesTheMinimumForGood) {
  steering_.StartDriftWatch();
  for (int i = 0; i < 4; ++i)
    steering_.BlockWritten();
  uint32_t played = 0;
  int64_t now = 0;
  int passes = 0;
  // The device plays 440 samples per 10 ms instead of 480.
  while (steering_.drift_problems() == 0 && passes < 1000) {
    now += 10;
    played += 440;
    steering_.MeasureDelay(played, 30, now);
    steering_.BlockWritten();
    ++passes;
  }
  ASSERT_EQ(1, steering_.drift_problems());
  EXPECT_GT(passes, 20);  // the hold at start
  EXPECT_TRUE(steering_.TakeWarning());
  EXPECT_EQ(80, steering_.minimum_delay_ms());
  // With a drift problem seen the delay is the queued-header figure.
  EXPECT_EQ(300, steering_.MeasureDelay(played + 440, 30, now + 10));
  while (steering_.drift_problems() == 1 && passes < 2000) {
    now += 10;
    played += 440;
    steering_.MeasureDelay(played, 30, now);
    steering_.BlockWritten();
    ++passes;
  }
  EXPECT_EQ(100, steering_.minimum_delay_ms());
}

TEST_F(WavePlayoutSteeringTest, DeviceAtOurPaceShowsNoDrift) {
  steering_.StartDriftWatch();
  for (int i = 0; i < 4; ++i)
    steering_.BlockWritten();
  for (int i = 1; i <= 1000; ++i) {
    steering_.MeasureDelay(480u * i, 30, 10 * i);
    steering_.BlockWritten();
  }
  EXPECT_EQ(0, steering_.drift_problems());
  EXPECT_FALSE(steering_.TakeWarning());
  EXPECT_EQ(0, steering_.drift());
}

}  // namespace
}  // namespace webrtc
