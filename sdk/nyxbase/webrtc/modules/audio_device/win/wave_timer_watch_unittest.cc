#include "webrtc/modules/audio_device/win/wave_timer_watch.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Passes 10 ms apart: restarts on the 6th slow pass and, after 20 more of
// grace, on the 32nd; never a third time in the same slow run.
TEST(WaveTimerWatchTest, SlowTimerIsRestartedAtMostTwice) {
  WaveTimerWatch watch;
  watch.Start(0);
  std::vector<int> restarts_at;
  for (int pass = 1; pass <= 200; ++pass) {
    if (watch.Pass(10 * pass))
      restarts_at.push_back(pass);
  }
  EXPECT_EQ((std::vector<int>{6, 32}), restarts_at);
}

TEST(WaveTimerWatchTest, PromptPassClearsTheCounts) {
  WaveTimerWatch watch;
  watch.Start(0);
  int64_t now = 0;
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(watch.Pass(now += 8));  // 8 ms is already slow
  EXPECT_FALSE(watch.Pass(now += 2));    // prompt: counts cleared
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(watch.Pass(now += 9));
  EXPECT_TRUE(watch.Pass(now += 9));
  EXPECT_EQ(1, watch.restarts());
  EXPECT_FALSE(watch.Pass(now += 7));
  EXPECT_EQ(0, watch.restarts());
}

}  // namespace
}  // namespace webrtc
