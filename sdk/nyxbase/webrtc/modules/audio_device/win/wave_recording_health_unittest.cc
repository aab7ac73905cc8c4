#include "webrtc/modules/audio_device/win/wave_recording_health.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// 10 ms blocks (480 samples) arriving every |interval_ms| for 8.1 s.
TEST(WaveRecordingHealthTest, PaceOfTheInputSetsWarningOrError) {
  struct Case {
    int interval_ms;
    bool warning;
    bool error;
  } const cases[] = {
      {10, false, false},  // 5 s in 5.01 s
      {11, false, false},  // 5 s in 5.511 s
      {12, true, false},   // 5 s in 6.012 s: slow
      {17, false, true},   // 8 s pass with less than 5 s recorded
  };
  for (const Case& c : cases) {
    WaveRecordingHealth health;
    health.Restart(0);
    bool warning = false;
    bool error = false;
    for (int64_t t = c.interval_ms; t <= 8100; t += c.interval_ms) {
      health.Recorded(480, t);
      warning = health.TakeWarning() || warning;
      error = health.TakeError() || error;
    }
    EXPECT_EQ(c.warning, warning) << c.interval_ms;
    EXPECT_EQ(c.error, error) << c.interval_ms;
  }
}

TEST(WaveRecordingHealthTest, BoundsAreExclusive) {
  WaveRecordingHealth health;
  health.Restart(1000);
  health.Recorded(240000, 1000 + 5701);  // not more than 5 s: no check yet
  EXPECT_FALSE(health.TakeWarning());
  health.Recorded(1, 1000 + 5700);
  EXPECT_FALSE(health.TakeWarning());  // checked at exactly 5.7 s

  health.Restart(0);
  health.Recorded(240001, 5701);
  EXPECT_TRUE(health.TakeWarning());
  EXPECT_FALSE(health.TakeWarning());  // read clears

  health.Restart(0);
  health.Recorded(0, 8000);
  EXPECT_FALSE(health.TakeError());
  health.Recorded(0, 8001);
  EXPECT_TRUE(health.TakeError());
}

}  // namespace
}  // namespace webrtc
