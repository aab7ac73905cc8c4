#include "webrtc/video_engine/sync_delay_calculator.h"

#include <stdlib.h>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

constexpr uint32_t kNtpSecs = 3600000000u;

// Two sender reports one second apart for a clock of |rate_hz| and the
// latest packet at |seconds_after_first| report of capture, received at
// |receive_ms|.
SyncStreamMeasurement Stream(int rate_hz, int64_t receive_ms,
                             double seconds_after_first = 1.0) {
  SyncStreamMeasurement m;
  bool new_sr = false;
  EXPECT_TRUE(UpdateRtcpList(kNtpSecs, 0, 1000, &m.rtcp, &new_sr));
  EXPECT_TRUE(UpdateRtcpList(kNtpSecs + 1, 0, 1000 + rate_hz, &m.rtcp, &new_sr));
  m.latest_timestamp =
      1000 + static_cast<uint32_t>(rate_hz * seconds_after_first);
  m.latest_receive_time_ms = receive_ms;
  return m;
}

TEST(SyncDelayCalculatorTest, RelativeDelayIsReceiveGapLessCaptureGap) {
  struct Case {
    int64_t video_later_ms;  // receive time of video after audio's
    bool ok;
  } cases[] = {{0, true},       {250, true},    {-250, true},
               {10000, true},   {-10000, true}, {10001, false},
               {-10001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video_later_ms);
    // Both captured at the same instant.
    const SyncStreamMeasurement audio = Stream(48000, 50000);
    const SyncStreamMeasurement video =
        Stream(90000, 50000 + c.video_later_ms);
    int relative = 12345;
    EXPECT_EQ(c.ok,
              SyncDelayCalculator::ComputeRelativeDelay(audio, video, &relative));
    EXPECT_EQ(c.ok ? c.video_later_ms : 12345, relative);
  }
}

TEST(SyncDelayCalculatorTest, CaptureGapCountsAgainstReceiveGap) {
  // Video captured 100 ms after the audio and received 300 ms after it: it
  // is 200 ms late.
  const SyncStreamMeasurement audio = Stream(48000, 50000, 1.0);
  const SyncStreamMeasurement video = Stream(90000, 50300, 1.1);
  int relative = 0;
  ASSERT_TRUE(SyncDelayCalculator::ComputeRelativeDelay(audio, video, &relative));
  EXPECT_EQ(200, relative);
}

TEST(SyncDelayCalculatorTest, UnusableSenderReportsGiveNoRelativeDelay) {
  const SyncStreamMeasurement good = Stream(90000, 50000);
  SyncStreamMeasurement one_report;
  bool new_sr = false;
  UpdateRtcpList(kNtpSecs, 0, 1000, &one_report.rtcp, &new_sr);
  one_report.latest_timestamp = 1000;
  // Two reports with the same RTP time: no clock rate.
  SyncStreamMeasurement no_rate;
  UpdateRtcpList(kNtpSecs, 0, 1000, &no_rate.rtcp, &new_sr);
  UpdateRtcpList(kNtpSecs + 1, 0, 1000, &no_rate.rtcp, &new_sr);
  // RTP time going backwards.
  SyncStreamMeasurement backwards;
  UpdateRtcpList(kNtpSecs, 0, 90000, &backwards.rtcp, &new_sr);
  UpdateRtcpList(kNtpSecs + 1, 0, 1000, &backwards.rtcp, &new_sr);
  backwards.latest_timestamp = 1000;

  const SyncStreamMeasurement* bad[] = {&one_report, &no_rate, &backwards};
  for (const SyncStreamMeasurement* m : bad) {
    int relative = 77;
    EXPECT_FALSE(SyncDelayCalculator::ComputeRelativeDelay(*m, good, &relative));
    EXPECT_FALSE(SyncDelayCalculator::ComputeRelativeDelay(good, *m, &relative));
    EXPECT_EQ(77, relative);
  }
}

TEST(SyncDelayCalculatorTest, FilteredDifferenceBelow30MsChangesNothing) {
  struct Case {
    int relative_ms;  // one call from rest: the filter keeps a quarter
    bool changed;
    int audio_target_ms;
  } cases[] = {
      {116, false, 0},  // (0 x 3 + 116) / 4 = 29
      {120, true, 15},  // 30: a step of 15
      {1600, true, 80}, // 400: the step is capped at 80, not 200
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative_ms);
    SyncDelayCalculator sync(1, 2);
    int audio_target = 0;
    int video_target = 0;
    EXPECT_EQ(c.changed,
              sync.ComputeDelays(c.relative_ms, 0, &audio_target, &video_target));
    EXPECT_EQ(c.audio_target_ms, audio_target);
    EXPECT_EQ(0, video_target);
  }
}

TEST(SyncDelayCalculatorTest, LateVideoGrowsAudioDelayUntilInSync) {
  SyncDelayCalculator sync(1, 2);
  int audio_delay = 0;  // what the voice engine plays with
  const int video_delay = 40;
  int last_target = 0;
  int steps = 0;
  for (int second = 0; second < 60; ++second) {
    int audio_target = audio_delay;
    int video_target = video_delay;
    if (sync.ComputeDelays(100, audio_delay, &audio_target, &video_target)) {
      ++steps;
      EXPECT_LE(abs(audio_target - last_target), 80);
      // Video keeps its last delay: no extra delay is put on it.
      EXPECT_EQ(0, video_target);
      last_target = audio_target;
      audio_delay = audio_target;
    }
  }
  EXPECT_GT(steps, 1);
  // In sync within the 30 ms the filter tolerates.
  EXPECT_LT(abs(video_delay - audio_delay + 100), 30);
}

TEST(SyncDelayCalculatorTest, LateAudioMovesDelayToVideo) {
  SyncDelayCalculator sync(1, 2);
  int audio_target = 0;
  int video_target = 0;
  // Audio 400 ms late: first step 80 ms on video, audio at base.
  ASSERT_TRUE(sync.ComputeDelays(-1600, 0, &audio_target, &video_target));
  EXPECT_EQ(80, video_target);
  EXPECT_EQ(0, audio_target);
  // Then video late: the extra video delay is taken back first.
  video_target = 80;
  ASSERT_TRUE(sync.ComputeDelays(200, 0, &audio_target, &video_target));
  EXPECT_EQ(0, audio_target);
  EXPECT_LT(video_target, 80);
}

}  // namespace
}  // namespace webrtc
