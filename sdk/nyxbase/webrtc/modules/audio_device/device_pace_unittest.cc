#include "webrtc/modules/audio_device/device_pace.h"

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr int kBlock = 480;

// Blocks asked for while |ms| pass in 1 ms steps, the device holding
// |padding| frames after each write.
int BlocksIn(DevicePace* pace, SimulatedClock* clock, int ms, int padding) {
  int blocks = 0;
  for (int t = 0; t < ms; ++t) {
    while (pace->Due() && blocks < 1000) {
      pace->Written(padding, kBlock);
      ++blocks;
    }
    clock->AdvanceTimeMilliseconds(1);
  }
  return blocks;
}

TEST(DevicePaceTest, ADeviceThatHoldsItsBlocksIsLeftAlone) {
  SimulatedClock clock(5000);
  DevicePace pace(&clock, 10);
  EXPECT_TRUE(pace.Due());
  pace.Written(2 * kBlock, kBlock);
  EXPECT_FALSE(pace.pacing());
  EXPECT_TRUE(pace.Due());
  EXPECT_EQ(0, pace.WaitMs());
}

// A device that keeps nothing gets one block per 10 ms of the clock, from
// the first block on, and the thread learns how long it may sleep.
TEST(DevicePaceTest, ADeviceThatKeepsNothingGetsOneBlockPer10Ms) {
  SimulatedClock clock(5000);
  DevicePace pace(&clock, 10);
  ASSERT_TRUE(pace.Due());
  pace.Written(0, kBlock);
  EXPECT_TRUE(pace.pacing());
  EXPECT_FALSE(pace.Due());
  EXPECT_EQ(10, pace.WaitMs());
  clock.AdvanceTimeMilliseconds(6);
  EXPECT_EQ(4, pace.WaitMs());
  EXPECT_FALSE(pace.Due());
  clock.AdvanceTimeMilliseconds(4);
  EXPECT_TRUE(pace.Due());
  EXPECT_EQ(0, pace.WaitMs());
  // A second of device that plays nothing: a hundred blocks.
  EXPECT_EQ(100, BlocksIn(&pace, &clock, 1000, 0));
  // Less than a block held is still nothing the device paces by.
  EXPECT_EQ(100, BlocksIn(&pace, &clock, 1000, kBlock - 1));
}

TEST(DevicePaceTest, AStalledThreadCatchesUpAtMostFiftyMs) {
  SimulatedClock clock(5000);
  DevicePace pace(&clock, 10);
  pace.Written(0, kBlock);
  clock.AdvanceTimeMilliseconds(500);
  int burst = 0;
  while (pace.Due() && burst < 1000) {
    pace.Written(0, kBlock);
    ++burst;
  }
  // The overdue block and 50 ms more; then one per 10 ms again.
  EXPECT_EQ(6, burst);
  EXPECT_NEAR(100, BlocksIn(&pace, &clock, 1000, 0), 1);
}

TEST(DevicePaceTest, ADeviceThatStartsHoldingTakesOverThePace) {
  SimulatedClock clock(5000);
  DevicePace pace(&clock, 10);
  pace.Written(0, kBlock);
  ASSERT_FALSE(pace.Due());
  clock.AdvanceTimeMilliseconds(10);
  pace.Written(kBlock, kBlock);
  EXPECT_FALSE(pace.pacing());
  EXPECT_TRUE(pace.Due());
  EXPECT_EQ(0, pace.WaitMs());
}

}  // namespace
}  // namespace webrtc
