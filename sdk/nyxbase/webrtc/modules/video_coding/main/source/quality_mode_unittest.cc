#include "webrtc/modules/video_coding/main/source/quality_mode.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

ContentMetrics Metrics(float motion, float spatial) {
  ContentMetrics m;
  m.motion_magnitude = motion;
  m.spatial_pred_err = spatial;
  m.spatial_pred_err_h = spatial;
  m.spatial_pred_err_v = spatial;
  return m;
}

// A selection that has seen |updates| rate updates at |kbps| (sent as
// much as targeted) and decides.
class QualityModeTest : public ::testing::Test {
 protected:
  void Init(float kbps, float fps, uint16_t w, uint16_t h, int layers = 1) {
    ASSERT_EQ(0, qm_.Initialize(kbps, fps, w, h, layers));
    fps_ = fps;
  }
  QualityModeScale* Decide(float kbps, const ContentMetrics& m,
                           int updates = 10) {
    metrics_ = m;
    qm_.UpdateContent(&metrics_);
    for (int i = 0; i < updates; ++i)
      qm_.UpdateRates(kbps, kbps, fps_, 0);
    QualityModeScale* scale = nullptr;
    EXPECT_EQ(0, qm_.SelectResolution(&scale));
    qm_.ResetRates();
    // Media optimisation applies the decision.
    if (scale->change_resolution_spatial || scale->change_resolution_temporal) {
      qm_.UpdateCodecParameters(scale->frame_rate, scale->codec_width,
                                scale->codec_height);
    }
    return scale;
  }

  VCMQualityMode qm_;
  ContentMetrics metrics_;
  float fps_ = 30;
};

TEST_F(QualityModeTest, RefusesUntilInitialised) {
  QualityModeScale* scale = nullptr;
  EXPECT_EQ(-7, qm_.SelectResolution(&scale));
  EXPECT_EQ(-4, qm_.Initialize(100, 0, 352, 288, 1));
  EXPECT_EQ(-4, qm_.Initialize(100, 30, 0, 288, 1));
}

TEST_F(QualityModeTest, ContentClasses) {
  struct Case {
    uint16_t w, h;
    float motion, spatial;
    int content_class;
  } cases[] = {
      {352, 288, 0.01f, 0.01f, 0},   // low motion, low texture
      {352, 288, 0.01f, 0.04f, 1},   // low, high
      {352, 288, 0.01f, 0.03f, 2},   // low, default
      {352, 288, 0.10f, 0.01f, 3},   // high, low
      {352, 288, 0.10f, 0.05f, 4},   // high, high
      {352, 288, 0.10f, 0.03f, 5},   // high, default
      {352, 288, 0.05f, 0.03f, 8},   // default, default
      {1280, 720, 0.01f, 0.033f, 1}, // large pictures: texture bounds x 0.9
      {1280, 720, 0.01f, 0.019f, 2},  // low at CIF, default here
  };
  for (const Case& c : cases) {
    VCMQualityMode qm;
    ASSERT_EQ(0, qm.Initialize(5000, 30, c.w, c.h, 1));
    ContentMetrics m = Metrics(c.motion, c.spatial);
    qm.UpdateContent(&m);
    QualityModeScale* scale;
    qm.SelectResolution(&scale);
    EXPECT_EQ(c.content_class, qm.content_class())
        << c.motion << " " << c.spatial << " " << c.w;
  }
}

TEST_F(QualityModeTest, ImageTypesByNearestPixelCount) {
  struct Case {
    uint16_t w, h;
    int type;
  } cases[] = {{176, 144, 0}, {320, 240, 2}, {352, 288, 3}, {640, 480, 5},
               {1280, 720, 7}, {1920, 1080, 8}, {3840, 2160, 9},
               {340, 260, 2}, {16, 16, 0}};
  for (const Case& c : cases) {
    VCMQualityMode qm;
    ASSERT_EQ(0, qm.Initialize(100, 30, c.w, c.h, 1));
    EXPECT_EQ(c.type, qm.image_type()) << c.w << "x" << c.h;
  }
}

// CIF, high motion, default texture (class 5): the transition rate is
// 0.6 x 200 x 1.0 = 120 kbit/s; 50 is below half of it (rate class 0),
// whose spatial action for class 5 is one half.
TEST_F(QualityModeTest, CifGoesDownToQcifAndBackUpOneStepAtATime) {
  Init(50, 30, 352, 288);
  QualityModeScale* s = Decide(50, Metrics(0.1f, 0.03f));
  EXPECT_TRUE(s->change_resolution_spatial);
  EXPECT_FALSE(s->change_resolution_temporal);
  EXPECT_EQ(176, s->codec_width);
  EXPECT_EQ(144, s->codec_height);
  EXPECT_FLOAT_EQ(2.0f, s->spatial_width_fact);

  // Plenty of rate: the half step is undone to three quarters first.
  s = Decide(500, Metrics(0.1f, 0.03f));
  EXPECT_TRUE(s->change_resolution_spatial);
  EXPECT_EQ(264, s->codec_width);
  EXPECT_EQ(216, s->codec_height);
  s = Decide(500, Metrics(0.1f, 0.03f));
  EXPECT_EQ(352, s->codec_width);
  EXPECT_EQ(288, s->codec_height);
  // Nothing left to undo, and the rate is ample: no change.
  s = Decide(500, Metrics(0.1f, 0.03f));
  EXPECT_FALSE(s->change_resolution_spatial || s->change_resolution_temporal);
}

TEST_F(QualityModeTest, QcifIsNeverReducedSpatially) {
  Init(10, 30, 176, 144);
  QualityModeScale* s = Decide(10, Metrics(0.1f, 0.03f));
  EXPECT_FALSE(s->change_resolution_spatial);
  EXPECT_EQ(176, s->codec_width);
}

// High motion and texture (class 4) at rate class 0 asks for two thirds of
// the frame rate.
TEST_F(QualityModeTest, TemporalStepsOnlyAboveEightFps) {
  Init(30, 30, 640, 480);
  QualityModeScale* s = Decide(30, Metrics(0.1f, 0.05f));
  EXPECT_TRUE(s->change_resolution_temporal);
  EXPECT_FALSE(s->change_resolution_spatial);
  EXPECT_FLOAT_EQ(1.5f, s->temporal_fact);
  EXPECT_NEAR(20.5f, s->frame_rate, 0.01f);

  VCMQualityMode slow;
  ASSERT_EQ(0, slow.Initialize(30, 8, 640, 480, 1));
  ContentMetrics m = Metrics(0.1f, 0.05f);
  slow.UpdateContent(&m);
  for (int i = 0; i < 10; ++i)
    slow.UpdateRates(30, 30, 8, 0);
  QualityModeScale* t;
  ASSERT_EQ(0, slow.SelectResolution(&t));
  EXPECT_FALSE(t->change_resolution_temporal);
  EXPECT_FALSE(t->change_resolution_spatial);
}

TEST_F(QualityModeTest, UltraHdIsNeverReduced) {
  Init(50, 30, 3840, 2160);
  QualityModeScale* s = Decide(50, Metrics(0.1f, 0.03f));
  EXPECT_FALSE(s->change_resolution_spatial || s->change_resolution_temporal);
}

// High motion, low texture (class 3) at rate class 1 asks for three
// quarters; 340 x 260 would become 255 x 195, so two thirds of the frame
// rate are taken instead. 320 x 240 becomes 240 x 180.
TEST_F(QualityModeTest, OddSizesAreAvoided) {
  Init(50, 30, 340, 260);
  QualityModeScale* s = Decide(50, Metrics(0.1f, 0.01f));
  EXPECT_FALSE(s->change_resolution_spatial);
  EXPECT_TRUE(s->change_resolution_temporal);

  VCMQualityMode even;
  ASSERT_EQ(0, even.Initialize(50, 30, 320, 240, 1));
  ContentMetrics m = Metrics(0.1f, 0.01f);
  even.UpdateContent(&m);
  for (int i = 0; i < 10; ++i)
    even.UpdateRates(50, 50, 30, 0);
  QualityModeScale* t;
  ASSERT_EQ(0, even.SelectResolution(&t));
  EXPECT_TRUE(t->change_resolution_spatial);
  EXPECT_EQ(240, t->codec_width);
  EXPECT_EQ(180, t->codec_height);
}

TEST_F(QualityModeTest, WithoutContentNothingChanges) {
  Init(10, 30, 640, 480);
  for (int i = 0; i < 10; ++i)
    qm_.UpdateRates(10, 10, 30, 0);
  QualityModeScale* s = nullptr;
  ASSERT_EQ(0, qm_.SelectResolution(&s));
  EXPECT_FALSE(s->change_resolution_spatial || s->change_resolution_temporal);
}

// Steps keep coming while the rate stays low, until the limits: the total
// reduction never exceeds 9 (spatial 8, temporal 3).
TEST_F(QualityModeTest, RepeatedStepsStopAtTheLimits) {
  Init(20, 30, 1280, 720);
  float spatial = 1, temporal = 1;
  for (int i = 0; i < 12; ++i) {
    QualityModeScale* s = Decide(20, Metrics(0.1f, 0.03f));
    if (s->change_resolution_spatial)
      spatial *= s->spatial_width_fact * s->spatial_height_fact;
    if (s->change_resolution_temporal) {
      temporal *= s->temporal_fact;
      fps_ = s->frame_rate;
    }
  }
  EXPECT_LE(spatial, 8.0f + 1e-3f);
  EXPECT_LE(temporal, 3.0f + 1e-3f);
  EXPECT_LE(spatial * temporal, 9.0f + 1e-3f);
  EXPECT_GT(spatial * temporal, 1.0f);
}

}  // namespace
}  // namespace webrtc
