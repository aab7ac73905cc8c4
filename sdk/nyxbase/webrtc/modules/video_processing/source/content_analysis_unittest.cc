/*
 * Checks the content analysis on synthetic luma frames: which sizes are accepted and with what row
 * step, metrics worked out by hand for striped and flat pictures, and agreement between the C and
 * SSE2 kernels. The analysis compares a frame with the one before, so the order of calls on one
 * object matters to the motion checks.
 */
#include "webrtc/modules/video_processing/source/content_analysis.h"

#include "gtest/gtest.h"
#include "webrtc/modules/video_processing/testing/luma_frames.h"

namespace webrtc {
namespace {

TEST(ContentAnalysisTest, RowStepFollowsTheSizeAndSmallFramesAreRefused) {
  struct Case {
    int width, height;
    int32_t result;
    int skip;
  };
  // 33x33 lies just past the limit of 32, and 640x32 and 32x480 show that one short side is enough
  // for refusal. 1920x1072 steps by 2 but 1920x1080 by 4, so the width alone does not decide the
  // step.
  const Case cases[] = {
      {640, 480, 0, 1},   {704, 576, 0, 2},    {1280, 720, 0, 2},
      {1920, 1080, 0, 4}, {1920, 1072, 0, 2},  {33, 33, 0, 1},
      {32, 32, -3, 1},    {640, 32, -3, 1},    {32, 480, -3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    ContentAnalysis ca;
    EXPECT_EQ(c.result, ca.Initialize(c.width, c.height));
    EXPECT_EQ(c.skip, ca.skip());
    const VideoFrame frame = test::NoiseFrame(c.width, c.height, 3);
    EXPECT_EQ(c.result == 0, ca.ComputeContentMetrics(frame) != nullptr);
  }
  ContentAnalysis ca;
  EXPECT_EQ(nullptr, ca.ComputeContentMetrics(VideoFrame()));
}

TEST(ContentAnalysisTest, StripesGiveTheirPredictionErrors) {
  // Rows alternating 100 and 200: every pixel differs from the rows above
  // and below by 100 and not at all from its left and right neighbours.
  // |2p - u - d| = 200 everywhere, the horizontal term 0, the
  // four-neighbour term 200; the mean is 150 (rows 8..39: 16 of each).
  const VideoFrame stripes = test::LumaFrame(
      64, 48, [](int r, int) { return r % 2 ? 200 : 100; });
  for (auto kernels : {ContentAnalysis::Kernels::kC,
                       ContentAnalysis::Kernels::kSse2}) {
    // A new object for each kernel set, so that its first frame has no predecessor and the motion
    // is 0.
    ContentAnalysis ca(kernels);
    const VideoContentMetrics* m = ca.ComputeContentMetrics(stripes);
    ASSERT_NE(nullptr, m);
    // The term of 200 spans two neighbours, so 200 / 2 = 100 over the mean; the four-neighbour
    // term below is divided by four, giving 50.
    EXPECT_FLOAT_EQ(100.0f / 150.0f, m->spatial_pred_err_v);
    EXPECT_FLOAT_EQ(0.0f, m->spatial_pred_err_h);
    EXPECT_FLOAT_EQ(50.0f / 150.0f, m->spatial_pred_err);
    EXPECT_EQ(0.0f, m->motion_magnitude);
    // The same picture again: no motion.
    m = ca.ComputeContentMetrics(stripes);
    EXPECT_EQ(0.0f, m->motion_magnitude);
  }
}

TEST(ContentAnalysisTest, MotionIsMeanDifferenceOverContrast) {
  // Previous frame all 100, current stripes 100/200: mean difference 50,
  // mean 150, mean of squares (10000 + 40000) / 2, contrast 2500, so the
  // motion magnitude is 50 / 50 = 1.
  const VideoFrame flat = test::LumaFrame(64, 48, [](int, int) { return 100; });
  const VideoFrame stripes = test::LumaFrame(
      64, 48, [](int r, int) { return r % 2 ? 200 : 100; });
  ContentAnalysis ca(ContentAnalysis::Kernels::kC);
  // The flat frame has to go first, as the stripes are measured against it.
  ASSERT_NE(nullptr, ca.ComputeContentMetrics(flat));
  EXPECT_FLOAT_EQ(1.0f, ca.ComputeContentMetrics(stripes)->motion_magnitude);
}

TEST(ContentAnalysisTest, Sse2KernelsGiveTheSameSumsAsC) {
#if !defined(__SSE2__)
  GTEST_SKIP() << "SSE2 is not built";
#endif
  // 97x61 is the size whose width leaves a remainder: 80 of its 97 columns are analysed.
  const int sizes[][2] = {{48, 48},   {176, 144},  {352, 288}, {640, 480},
                          {704, 576}, {1280, 720}, {1920, 1080}, {97, 61}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    ContentAnalysis c(ContentAnalysis::Kernels::kC);
    ContentAnalysis sse2(ContentAnalysis::Kernels::kSse2);
    EXPECT_TRUE(sse2.uses_sse2());
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const VideoFrame frame = test::NoiseFrame(size[0], size[1], seed);
      const VideoContentMetrics* a = c.ComputeContentMetrics(frame);
      const VideoContentMetrics* b = sse2.ComputeContentMetrics(frame);
      ASSERT_NE(nullptr, a);
      ASSERT_NE(nullptr, b);
      // Floats can be compared exactly because equal integer sums go through the same derivation.
      // From the second seed on, the motion is taken against the seed before.
      EXPECT_EQ(a->motion_magnitude, b->motion_magnitude);
      EXPECT_EQ(a->spatial_pred_err, b->spatial_pred_err);
      EXPECT_EQ(a->spatial_pred_err_h, b->spatial_pred_err_h);
      EXPECT_EQ(a->spatial_pred_err_v, b->spatial_pred_err_v);
    }
  }
}

}  // namespace
}  // namespace webrtc
