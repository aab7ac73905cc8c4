/*
 * Tests the decimator and the resampler directly, and the rest through the module interface.
 * Frames are synthetic, with luma given by a formula, so expected values can be worked out by
 * hand. Where arrival times matter, a fake clock stands in for real time and must exist before
 * frames are fed; the deflickering tests set frame timestamps instead. Statistics are taken from
 * each frame just before the call that needs them.
 */
#include "webrtc/modules/video_processing/include/video_processing.h"

#include <math.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/modules/video_capture/testing/trace_capture.h"
#include "webrtc/modules/video_processing/source/spatial_resampler.h"
#include "webrtc/modules/video_processing/source/video_decimator.h"
#include "webrtc/modules/video_processing/testing/luma_frames.h"

namespace webrtc {
namespace {

using test::LumaFrame;

// Feeds |frames| frames at 30 fps through the decimator and returns, per
// frame, whether it was dropped.
std::vector<bool> DropPattern(VideoDecimator* decimator,
                              rtc::FakeClock* clock,
                              int frames) {
  // Times are computed from the start, not added up, so rounding does not pile up: the offsets run
  // 0, 33, 66, 100, and frame 30 falls on exactly 1000 ms.
  const uint32_t start = clock->TickMs();
  std::vector<bool> dropped;
  for (int k = 0; k < frames; ++k) {
    clock->SetTickMs(start + static_cast<uint32_t>(k * 1000 / 30));
    // The arrival is recorded first, so the drop decision is made with the current frame already
    // counted.
    decimator->UpdateIncomingFrameRate();
    dropped.push_back(decimator->DropFrame());
  }
  return dropped;
}

// Each case follows from 30 fps input: for a target of 25, one drop in every 6 frames removes 5 of
// 30 and leaves 25; for 10, two in every 3 remove 20.
TEST(VideoDecimatorTest, DropsToTheTargetRateInSteadyState) {
  struct Case {
    uint32_t target;
    int period;         // frames of one steady pattern
    int drops_per_period;
  };
  const Case cases[] = {{15, 2, 1}, {25, 6, 1}, {30, 1, 0}, {10, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    rtc::ScopedFakeClock clock(5000);
    VideoDecimator decimator;
    ASSERT_EQ(0, decimator.SetTargetFrameRate(c.target));
    // Three seconds to fill the two-second window, then one more second.
    const std::vector<bool> dropped = DropPattern(&decimator, &clock, 120);
    // Frame 90 arrives at 3000 ms, a second after the rate window has filled, so the start-up
    // phase is not judged.
    const int steady_from = 90;
    int drops = 0;
    for (int k = steady_from; k < 120; ++k)
      drops += dropped[k];
    // The 30 frames checked are a whole number of periods for each case, so the count is exact: 30
    // / 6 * 1 = 5 drops.
    EXPECT_EQ(30 / c.period * c.drops_per_period, drops);
    // The pattern repeats with its period: runs are even, not bunched.
    for (int k = steady_from; k + c.period < 120; ++k)
      EXPECT_EQ(dropped[k], dropped[k + c.period]) << "frame " << k;
    EXPECT_EQ(c.target, decimator.DecimatedFrameRate());
  }
}

// Two ways to keep every frame: decimation switched off with a target below the input rate, and a
// target of 60 that 30 fps never reaches.
TEST(VideoDecimatorTest, KeepsEverythingWhenOffOrBelowTarget) {
  rtc::ScopedFakeClock clock(5000);
  VideoDecimator decimator;
  decimator.SetTargetFrameRate(15);
  decimator.EnableTemporalDecimation(false);
  for (bool d : DropPattern(&decimator, &clock, 90))
    EXPECT_FALSE(d);
  // With decimation off the measured rate is reported, not the target of 15.
  EXPECT_EQ(30u, decimator.DecimatedFrameRate());

  // A fresh decimator has no history, so it can go on from where the clock now stands.
  VideoDecimator slow;
  slow.SetTargetFrameRate(60);
  for (bool d : DropPattern(&slow, &clock, 90))
    EXPECT_FALSE(d);
}

// One argument is zero at a time, so each check is proved on its own. The accepted call then shows
// in the decimated size.
TEST(VideoProcessingModuleTest, SetTargetResolutionRefusesZeros) {
  std::unique_ptr<VideoProcessingModule> vpm(VideoProcessingModule::Create());
  EXPECT_EQ(VPM_PARAMETER_ERROR, vpm->SetTargetResolution(0, 480, 30));
  EXPECT_EQ(VPM_PARAMETER_ERROR, vpm->SetTargetResolution(640, 0, 30));
  EXPECT_EQ(VPM_PARAMETER_ERROR, vpm->SetTargetResolution(640, 480, 0));
  EXPECT_EQ(VPM_OK, vpm->SetTargetResolution(320, 240, 15));
  EXPECT_EQ(320u, vpm->DecimatedWidth());
  EXPECT_EQ(240u, vpm->DecimatedHeight());
}

// Resampling is wanted only if the input differs from the target and the mode allows it.
TEST(SpatialResamplerTest, ApplyResampleRules) {
  SpatialResampler resampler;
  ASSERT_EQ(0, resampler.SetTargetFrameSize(320, 240));
  EXPECT_FALSE(resampler.ApplyResample(320, 240));
  EXPECT_TRUE(resampler.ApplyResample(640, 480));
  EXPECT_EQ(VPM_PARAMETER_ERROR, resampler.SetTargetFrameSize(0, 240));
  EXPECT_EQ(VPM_PARAMETER_ERROR, resampler.SetTargetFrameSize(320, -1));
  resampler.SetInputFrameResampleMode(kNoRescaling);
  EXPECT_FALSE(resampler.ApplyResample(640, 480));
  // In mode 0 a new size is accepted without effect.
  EXPECT_EQ(0, resampler.SetTargetFrameSize(0, 0));
  // Still the first target: neither the refused sizes nor the one ignored in mode 0 replaced it.
  EXPECT_EQ(320, resampler.TargetWidth());
}

// Halves a two-tone picture and checks that its layout, timestamp and render time survive.
TEST(VideoProcessingModuleTest, PreprocessScalesAndKeepsTimes) {
  rtc::ScopedFakeClock clock(5000);
  std::unique_ptr<VideoProcessingModule> vpm(VideoProcessingModule::Create());
  ASSERT_EQ(0, vpm->SetTargetResolution(320, 240, 30));
  VideoFrame in = LumaFrame(640, 480, [](int r, int) { return r < 240 ? 50 : 200; });
  in.set_timestamp(90000);
  in.set_render_time_ms(1234);
  VideoFrame* out = nullptr;
  ASSERT_EQ(VPM_OK, vpm->PreprocessFrame(in, &out));
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(320, out->width());
  EXPECT_EQ(240, out->height());
  EXPECT_EQ(90000u, out->timestamp());
  EXPECT_EQ(1234, out->render_time_ms());
  // Top half dark, bottom half bright after scaling as well.
  EXPECT_NEAR(50, out->buffer(kYPlane)[10 * 320 + 5], 2);
  EXPECT_NEAR(200, out->buffer(kYPlane)[230 * 320 + 5], 2);

  // At the target size nothing is scaled; an empty frame is refused.
  VideoFrame small = LumaFrame(320, 240, [](int, int) { return 9; });
  // 33 ms keeps the arrivals near 30 fps, the target rate set above.
  clock.AdvanceMs(33);
  ASSERT_EQ(VPM_OK, vpm->PreprocessFrame(small, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(VPM_PARAMETER_ERROR, vpm->PreprocessFrame(VideoFrame(), &out));
  // Null because content analysis was never enabled on this module.
  EXPECT_EQ(nullptr, vpm->ContentMetrics());
}

TEST(VideoProcessingModuleTest, ContentMetricsOnEveryOtherFrame) {
  rtc::ScopedFakeClock clock(5000);
  std::unique_ptr<VideoProcessingModule> vpm(VideoProcessingModule::Create());
  ASSERT_EQ(0, vpm->SetTargetResolution(64, 48, 30));
  vpm->EnableContentAnalysis(true);
  VideoFrame* out = nullptr;
  // Frame 0 is analysed (no motion: first frame); frame 1 is not; frame 2
  // is analysed against frame 0.
  const VideoFrame a = test::NoiseFrame(64, 48, 1);
  const VideoFrame b = test::NoiseFrame(64, 48, 2);
  ASSERT_EQ(VPM_OK, vpm->PreprocessFrame(a, &out));
  ASSERT_NE(nullptr, vpm->ContentMetrics());
  EXPECT_EQ(0.0f, vpm->ContentMetrics()->motion_magnitude);
  const float spatial_a = vpm->ContentMetrics()->spatial_pred_err;
  clock.AdvanceMs(33);
  ASSERT_EQ(VPM_OK, vpm->PreprocessFrame(b, &out));
  // Frame b holds different noise, so an unchanged error shows that it was not analysed and the
  // metrics of a still stand.
  EXPECT_EQ(spatial_a, vpm->ContentMetrics()->spatial_pred_err);
  EXPECT_EQ(0.0f, vpm->ContentMetrics()->motion_magnitude);
  clock.AdvanceMs(33);
  // The same b again, on purpose: measured against the skipped b there would be no motion at all,
  // so a positive value proves that the comparison is with a.
  ASSERT_EQ(VPM_OK, vpm->PreprocessFrame(b, &out));
  EXPECT_GT(vpm->ContentMetrics()->motion_magnitude, 0.0f);
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so work only in void
// functions.
VideoProcessingModule::FrameStats StatsOf(const VideoFrame& frame) {
  VideoProcessingModule::FrameStats stats;
  EXPECT_EQ(0, VideoProcessingModule::GetFrameStats(&stats, frame));
  return stats;
}

// The result is 2 for too bright, 1 for too dark and 0 otherwise, and a warning needs three such
// frames in a row. The mean of the bright frame is 0.45 * 240 + 0.55 * 100 = 163; the normal one
// alternates 80 and 176, with mean 128.
TEST(BrightnessDetectionTest, WarnsAfterThreeFramesInARow) {
  std::unique_ptr<VideoProcessingModule> vpm(VideoProcessingModule::Create());
  // 45 % of the rows at 240, the rest mid grey: bright at once.
  const VideoFrame bright =
      LumaFrame(100, 100, [](int r, int) { return r < 45 ? 240 : 100; });
  const VideoFrame dark = LumaFrame(100, 100, [](int, int) { return 10; });
  const VideoFrame normal =
      LumaFrame(100, 100, [](int r, int c) { return (r + c) % 2 ? 80 : 176; });
  struct Step {
    const VideoFrame* frame;
    int32_t expected;
  };
  // The normal frame ends the bright run. Near the end, a single bright frame ends the dark run,
  // so the dark frame after it starts again at 0.
  const Step steps[] = {
      {&bright, 0}, {&bright, 0}, {&bright, 2}, {&bright, 2},
      {&normal, 0}, {&dark, 0},   {&dark, 0},   {&dark, 1},
      {&bright, 0}, {&dark, 0},
  };
  int i = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(step.expected,
              vpm->BrightnessDetection(*step.frame, StatsOf(*step.frame)));
  }
}

TEST(BrightnessDetectionTest, RefusesEmptyFramesAndStats) {
  test::TraceCapture trace;
  std::unique_ptr<VideoProcessingModule> vpm(VideoProcessingModule::Create());
  const VideoFrame frame = LumaFrame(16, 16, [](int, int) { return 10; });
  VideoProcessingModule::FrameStats empty;
  EXPECT_EQ(VPM_PARAMETER_ERROR, vpm->BrightnessDetection(frame, empty));
  // The text and the file name in the log line show that ValidFrameStats made the refusal.
  EXPECT_TRUE(trace.Contains("Invalid frame stats."));
  EXPECT_TRUE(trace.Contains("(video_processing_impl.cc:"));
  // Valid statistics here, so it is the empty frame that is refused.
  EXPECT_EQ(VPM_PARAMETER_ERROR,
            vpm->BrightnessDetection(VideoFrame(), StatsOf(frame)));
}

// Luma of frame |k| of a sequence whose brightness swings at 10 Hz, as
// 100 Hz lighting looks through a 30 fps camera.
VideoFrame FlickerFrame(int k, double amplitude) {
  // The angle advances a third of a turn per frame, so the level repeats every three frames: with
  // amplitude 25 it is 135, 97.5, 97.5. The texture added below spans -10 to 10, which keeps each
  // value within a byte.
  const double level = 110 + amplitude * cos(2 * M_PI * 10.0 * k / 30.0);
  VideoFrame frame = LumaFrame(64, 48, [level](int r, int c) {
    return static_cast<uint8_t>(level + ((r * 7 + c * 3) % 21) - 10);
  });
  // Steps of 3000 are 30 fps on a 90 kHz clock.
  frame.set_timestamp(3000 * (k + 1));
  return frame;
}

// Reads the plane as one packed run, which holds because LumaFrame sets the stride to the width.
double MeanLuma(const VideoFrame& frame) {
  double sum = 0;
  for (int i = 0; i < frame.width() * frame.height(); ++i)
    sum += frame.buffer(kYPlane)[i];
  return sum / (frame.width() * frame.height());
}

// Feeds three seconds of flicker and compares how far the mean strays from 110 before and after
// correction.
TEST(DeflickeringTest, EvensOutMainsFlicker) {
  std::unique_ptr<VideoProcessingModule> vpm(VideoProcessingModule::Create());
  int corrected = 0;
  double in_swing = 0, out_swing = 0;
  for (int k = 0; k < 90; ++k) {
    VideoFrame frame = FlickerFrame(k, 25);
    // Taken first, since Deflickering overwrites the frame.
    const double before = MeanLuma(frame);
    VideoProcessingModule::FrameStats stats = StatsOf(frame);
    ASSERT_EQ(0, vpm->Deflickering(&frame, &stats));
    if (stats.num_pixels == 0)
      ++corrected;  // the frame changed, so its statistics were cleared
    // Only the last second is compared, after the detector has had two seconds of frames to learn
    // from. The input swing is then about 25.
    if (k >= 60) {
      in_swing = std::max(in_swing, fabs(before - 110));
      out_swing = std::max(out_swing, fabs(MeanLuma(frame) - 110));
    }
  }
  EXPECT_GT(corrected, 30);
  EXPECT_LT(out_swing, in_swing);
}

// Nothing may be corrected when the light is steady, when there is one frame and so no history, or
// when equal timestamps leave no time to measure a frequency over.
TEST(DeflickeringTest, LeavesSteadyOrUnmeasurableFramesAlone) {
  struct Case {
    const char* name;
    double amplitude;
    bool same_timestamp;
    int frames;
  };
  const Case cases[] = {
      {"steady light", 0, false, 60},
      {"single frame", 25, false, 1},
      {"no time passes", 25, true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VideoProcessingModule> vpm(VideoProcessingModule::Create());
    for (int k = 0; k < c.frames; ++k) {
      VideoFrame frame = FlickerFrame(k, c.amplitude);
      if (c.same_timestamp)
        frame.set_timestamp(3000);
      // Built again from the formula, as the frame itself may be changed in place.
      const VideoFrame original = FlickerFrame(k, c.amplitude);
      VideoProcessingModule::FrameStats stats = StatsOf(frame);
      ASSERT_EQ(0, vpm->Deflickering(&frame, &stats));
      // A changed frame would have had its statistics cleared, so this and the byte comparison
      // check the same promise from two sides.
      EXPECT_NE(0u, stats.num_pixels);
      EXPECT_EQ(0, memcmp(original.buffer(kYPlane), frame.buffer(kYPlane),
                          64 * 48));
    }
  }
}

TEST(DeflickeringTest, RefusesBadFrames) {
  test::TraceCapture trace;
  std::unique_ptr<VideoProcessingModule> vpm(VideoProcessingModule::Create());
  // GetFrameStats accepts a single row, so the statistics are valid and the refusal comes from the
  // deflicker's own size check.
  VideoFrame one_row = LumaFrame(64, 1, [](int, int) { return 10; });
  VideoProcessingModule::FrameStats stats = StatsOf(one_row);
  EXPECT_EQ(-1, vpm->Deflickering(&one_row, &stats));
  EXPECT_TRUE(trace.Contains("Invalid frame size."));
  EXPECT_TRUE(trace.Contains("(deflickering.cc:"));

  VideoFrame frame = LumaFrame(64, 48, [](int, int) { return 10; });
  VideoProcessingModule::FrameStats empty;
  EXPECT_EQ(-1, vpm->Deflickering(&frame, &empty));
  VideoFrame none;
  EXPECT_EQ(-1, vpm->Deflickering(&none, &stats));
}

}  // namespace
}  // namespace webrtc
