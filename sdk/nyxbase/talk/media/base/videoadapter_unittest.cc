/*
 * Checks the scale search, the dropping of frames and the CPU steps with bare sizes and intervals,
 * without pictures. Expected sizes follow from the scale table, so a changed factor, floor or
 * overshoot weight shows up as different numbers. Several tests also match log text, which makes
 * the wording of those messages part of what is checked. Adapters are local to a test, but within
 * one the order counts, as requests build on the steps taken before.
 */
#include "talk/media/base/videoadapter.h"

#include <limits.h>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

const int64_t k30Fps = 33333333;  // VideoFormat::FpsToInterval(30).
// Exactly twice k30Fps, so two input intervals fill one output interval. With one nanosecond more
// the second frame would fall short and be dropped.
const int64_t k15Fps = 66666666;

// Reaches the protected scale search.
class TestAdapter : public ConstrainedVideoAdapter {
 public:
  using ConstrainedVideoAdapter::FindScale;
};

class CpuLimitListener : public sigslot::has_slots<> {
 public:
  void OnLimit() { ++count; }
  int count = 0;
};

TEST(VideoAdapterTest, FindScaleTableAndFloor) {
  TestAdapter adapter;
  struct Case {
    int w, h, target;
    float scale;
  } cases[] = {
      {1280, 720, 921600, 1.f},
      {1280, 720, 460800, 3.f / 4.f},   // Over by 57600 counts 51840.
      {1280, 720, 230400, 1.f / 2.f},   // Exact.
      {1280, 720, 1, 1.f / 8.f},        // 1/16 would fall under 160x90.
      {1280, 720, 0, 0.f},
      {320, 180, 14400, 1.f / 2.f},     // Exactly 160x90.
      {320, 180, 100, 1.f / 2.f},       // Never below 14400 pixels.
      {160, 90, 100, 1.f},              // Already at the floor.
      {100, 100, 10, 1.f},              // Under the floor keeps scale 1.
      {1280, 720, 153600, 3.f / 8.f},   // Short by 24000 beats over by 76800.
  };
  // Comparing floats for equality holds here: FindScale returns a table entry as it is, and these
  // fractions are exact in binary.
  for (const Case& c : cases) {
    EXPECT_EQ(c.scale, adapter.FindScale(c.w, c.h, c.target))
        << c.w << "x" << c.h << " " << c.target;
  }
}

TEST(VideoAdapterTest, UnlimitedBudgetPassesFramesAtFullSize) {
  VideoAdapter adapter;
  adapter.SetInputFormat(VideoFormat(640, 480, k30Fps, 0));
  for (int i = 0; i < 5; ++i) {
    // Input and output intervals are equal, so each frame fills one interval and leaves a
    // remainder of 0.
    VideoFormat out = adapter.AdaptFrame(640, 480);
    EXPECT_EQ(640, out.width);
    EXPECT_EQ(480, out.height);
    EXPECT_EQ(k30Fps, out.interval);
  }
}

TEST(VideoAdapterTest, DropIntervals) {
  // The input interval halves: the output keeps the longer one and every
  // second frame goes.
  VideoAdapter adapter;
  // The slower format has to come first, or there is no longer output interval to keep.
  adapter.SetInputFormat(VideoFormat(640, 480, k15Fps, 0));
  adapter.SetInputFormat(VideoFormat(640, 480, k30Fps, 0));
  EXPECT_EQ(k15Fps, adapter.output_format().interval);
  int passed = 0;
  // A dropped frame has width 0. The sum alternates between one input interval (drop) and two
  // (pass), which leaves 5 of 10.
  for (int i = 0; i < 10; ++i)
    passed += adapter.AdaptFrame(640, 480).width ? 1 : 0;
  EXPECT_EQ(5, passed);

  // An input interval of 0 with an output interval above 0 drops all.
  VideoAdapter zero_in;
  // With nothing added per frame the sum stays at 0 and does not reach 33333333.
  zero_in.SetOutputFormat(VideoFormat(640, 480, k30Fps, 0));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(zero_in.AdaptFrame(640, 480).IsSize0x0());

  // A budget of 0 drops every frame, logged every 90th.
  VideoAdapter none;
  none.SetOutputFormat(VideoFormat(0, 0, 0, 0));
  rtc::LogCapture capture(rtc::LS_INFO);
  for (int i = 0; i < 180; ++i)
    EXPECT_TRUE(none.AdaptFrame(640, 480).IsSize0x0());
  // The text ends before the number of frames in, so the lines logged at 90 and at 180 both match.
  EXPECT_EQ(2u, capture.Count("VAdapt Drop Frame: scaled 0 / out 0 / in "));
  EXPECT_TRUE(capture.Contains(" / in 90 Changes: 0 Input: 640x480 i0 Output: i0"));
}

// Half of 921600 is 460800, but the nearest step is 3/4, so the first downgrade gives 960x540,
// more than half the pixels. The second limit, 230400, is met exactly by 640x360.
TEST(VideoAdapterTest, CpuStepsHalveThenQuarterThePixels) {
  ConstrainedVideoAdapter adapter;
  adapter.SetInputFormat(VideoFormat(1280, 720, k30Fps, 0));
  EXPECT_EQ(1280, adapter.AdaptFrame(1280, 720).width);

  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_DOWNGRADE);
  EXPECT_EQ(1, adapter.cpu_steps());
  EXPECT_EQ(460800, adapter.cpu_limit());
  EXPECT_EQ(ConstrainedVideoAdapter::ADAPTREASON_CPU, adapter.adapt_reason());
  VideoFormat out = adapter.AdaptFrame(1280, 720);
  EXPECT_EQ(960, out.width);
  EXPECT_EQ(540, out.height);

  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_DOWNGRADE);
  EXPECT_EQ(2, adapter.cpu_steps());
  out = adapter.AdaptFrame(1280, 720);
  EXPECT_EQ(640, out.width);
  EXPECT_EQ(360, out.height);

  // A third downgrade is refused: the signal, and the budget recomputed.
  CpuLimitListener listener;
  adapter.SignalCpuLimitReached.connect(&listener, &CpuLimitListener::OnLimit);
  // The refusal and the request line are logged at LS_VERBOSE, so the capture has to go down to
  // that level.
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_DOWNGRADE);
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_DOWNGRADE);
  EXPECT_EQ(2, listener.count);
  EXPECT_EQ(2, adapter.cpu_steps());
  EXPECT_TRUE(capture.Contains("maximum downgrades reached"));
  EXPECT_TRUE(capture.Contains(
      "VAdapt CPU Request: down Steps: 2 Changed: false To: 640x360"));

  // Granted because the CPU limit is what holds the output down: 230400 snaps to 640x360, which is
  // just the present budget.
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_UPGRADE);
  EXPECT_EQ(1, adapter.cpu_steps());
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_UPGRADE);
  EXPECT_EQ(0, adapter.cpu_steps());
  EXPECT_EQ(INT_MAX, adapter.cpu_limit());
  EXPECT_EQ(ConstrainedVideoAdapter::ADAPTREASON_NONE, adapter.adapt_reason());
  EXPECT_EQ(1280, adapter.AdaptFrame(1280, 720).width);
  capture.Clear();
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_UPGRADE);
  EXPECT_EQ(0, adapter.cpu_steps());
  EXPECT_TRUE(capture.Contains("minimum downgrades reached"));
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_KEEP);
  EXPECT_TRUE(capture.Contains("VAdapt CPU Request: keep Steps: 0"));
}

// 57600 pixels are halved to 28800, then to 14400, which scale 1/2 meets exactly. The next step,
// 3/8, would make 8100 pixels and lies under the floor.
TEST(VideoAdapterTest, SmallInputNeverScalesUnderTheFloor) {
  ConstrainedVideoAdapter adapter;
  adapter.SetInputFormat(VideoFormat(320, 180, k30Fps, 0));
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_DOWNGRADE);
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_DOWNGRADE);
  EXPECT_EQ(14400, adapter.cpu_limit());
  VideoFormat out = adapter.AdaptFrame(320, 180);
  EXPECT_EQ(160, out.width);
  EXPECT_EQ(90, out.height);
}

TEST(VideoAdapterTest, InputResolutionChangeReadapts) {
  ConstrainedVideoAdapter adapter;
  adapter.SetInputFormat(VideoFormat(640, 480, k30Fps, 0));
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_DOWNGRADE);
  EXPECT_EQ(153600, adapter.cpu_limit());
  rtc::LogCapture capture(rtc::LS_INFO);
  // The limit of 153600 is now matched against 921600 pixels: 3/8 is 24000 short, 1/2 is 76800
  // over and costs 69120, so 480x270 wins.
  adapter.SetInputFormat(VideoFormat(1280, 720, k30Fps, 0));
  EXPECT_TRUE(capture.Contains(
      "VAdapt Input Resolution Change: Previous input resolution: 640x480 "
      "New input resolution: 1280x720 New output resolution: 480x270"));
  EXPECT_EQ(153600, adapter.cpu_limit());  // Kept until the next request.
  VideoFormat out = adapter.AdaptFrame(1280, 720);
  EXPECT_EQ(480, out.width);
  EXPECT_EQ(270, out.height);
}

// With no input size the limit is 0 >> 1 and Readapt stores a 0x0 output, hence a budget of 0. The
// first frame only records its size, since going from no size to 640x480 is not a resolution
// change. CPU_KEEP then runs Readapt with that size, where the limit of 0 is skipped and scale 1
// results.
TEST(VideoAdapterTest, RequestBeforeAnyInputDropsUntilTheNextRequest) {
  ConstrainedVideoAdapter adapter;
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_DOWNGRADE);
  EXPECT_EQ(0, adapter.GetOutputNumPixels());
  EXPECT_TRUE(adapter.AdaptFrame(640, 480).IsSize0x0());
  adapter.OnCpuRequest(ConstrainedVideoAdapter::CPU_KEEP);
  VideoFormat out = adapter.AdaptFrame(640, 480);
  EXPECT_EQ(640, out.width);  // The budget is the input size again.
}

TEST(VideoAdapterTest, ReasonNames) {
  const char* names[] = {"None", "CPU", "BANDWIDTH", "CPU+BANDWIDTH",
                         "VIEW", "CPU+VIEW", "BANDWIDTH+VIEW",
                         "CPU+BANDWIDTH+VIEW"};
  // The index is the bit set itself, so the loop covers each combination of the three bits.
  for (int i = 0; i < 8; ++i)
    EXPECT_STREQ(names[i], ConstrainedVideoAdapter::ReasonName(i));
}

}  // namespace
}  // namespace cricket
