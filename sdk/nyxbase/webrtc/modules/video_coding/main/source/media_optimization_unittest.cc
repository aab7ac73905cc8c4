#include "webrtc/modules/video_coding/main/source/media_optimization.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Answers ProtectionRequest with fixed sent rates and keeps what it was
// asked for.
class FixedProtection : public VCMProtectionCallback {
 public:
  FixedProtection(uint32_t video, uint32_t nack, uint32_t fec)
      : video_(video), nack_(nack), fec_(fec) {}
  int ProtectionRequest(const FecParameters* delta,
                        const FecParameters* key,
                        uint32_t* video,
                        uint32_t* nack,
                        uint32_t* fec) override {
    delta_ = *delta;
    key_ = *key;
    *video = video_;
    *nack = nack_;
    *fec = fec_;
    ++calls_;
    return 0;
  }
  uint32_t video_, nack_, fec_;
  FecParameters delta_ = {}, key_ = {};
  int calls_ = 0;
};

class RecordingQm : public VCMQMSettingsCallback {
 public:
  int32_t SetVideoQMSettings(uint32_t fps, uint32_t w, uint32_t h) override {
    calls.push_back({fps, w, h});
    return 0;
  }
  std::vector<std::vector<uint32_t>> calls;
};

EncodedImage Image(size_t length, uint32_t timestamp, bool key = false) {
  EncodedImage image;
  image._length = length;
  image._timeStamp = timestamp;
  image._frameType = key ? kKeyFrame : kDeltaFrame;
  return image;
}

class MediaOptimizationTest : public ::testing::Test {
 protected:
  MediaOptimizationTest() : clock_(1000000000), mo_(&clock_) {}

  void Configure(uint32_t target_bps, uint16_t w = 640, uint16_t h = 480,
                 int32_t max_bps = 0) {
    mo_.SetEncodingParameters(kVideoCodecVP8, max_bps, target_bps, w, h, 30,
                              1, 1460);
  }

  SimulatedClock clock_;
  MediaOptimization mo_;
};

TEST_F(MediaOptimizationTest, ProtectionOverheadIsCappedAtHalfTheTarget) {
  struct Case {
    uint32_t video, nack, fec;
    uint32_t expected;
  } cases[] = {
      {500000, 200000, 300000, 500000},  // 1e6 x 500k / 1e6
      {500000, 200000, 900000, 500000},  // 687500, capped at 500000
      {900000, 100000, 0, 900000},
      {0, 0, 0, 1000000},                // nothing sent yet: no overhead
  };
  for (const Case& c : cases) {
    MediaOptimization mo(&clock_);
    mo.SetEncodingParameters(kVideoCodecVP8, 0, 1000000, 640, 480, 30, 1, 1460);
    mo.EnableProtectionMethod(true, kProtNackFec);
    FixedProtection protection(c.video, c.nack, c.fec);
    EXPECT_EQ(c.expected,
              mo.SetTargetRates(1000000, 0, 100, &protection, nullptr))
        << c.nack << " " << c.fec;
    EXPECT_EQ(1, protection.calls_);
  }
}

TEST_F(MediaOptimizationTest, ProtectionMethodSwitchesAndRequestContents) {
  Configure(1000000);
  FixedProtection protection(500000, 200000, 300000);
  // Without a method nothing is asked and nothing subtracted.
  EXPECT_EQ(1000000u, mo_.SetTargetRates(1000000, 0, 100, &protection, nullptr));
  EXPECT_EQ(0, protection.calls_);
  mo_.EnableProtectionMethod(true, kProtNackFec);
  // Switching off another method leaves this one.
  mo_.EnableProtectionMethod(false, kProtFec);
  EXPECT_EQ(kProtNackFec, mo_.SelectedProtectionMethod());
  mo_.SetTargetRates(1000000, 25, 100, &protection, nullptr);
  // Nothing sent yet: the logic sees 1 fps, so a group spans one frame.
  EXPECT_EQ(1, protection.delta_.max_fec_frames);
  EXPECT_GT(protection.key_.fec_rate, 0);
  mo_.EnableProtectionMethod(false, kProtNackFec);
  EXPECT_EQ(kProtNone, mo_.SelectedProtectionMethod());
}

TEST_F(MediaOptimizationTest, TargetIsClampedToTheMaximum) {
  Configure(300000, 640, 480, 500000);
  EXPECT_EQ(500000u, mo_.SetTargetRates(2000000, 0, 50, nullptr, nullptr));
}

TEST_F(MediaOptimizationTest, IncomingFrameRateFromTheLastTwoSeconds) {
  Configure(1000000);
  for (int i = 0; i < 100; ++i) {
    mo_.DropFrame();
    clock_.AdvanceTimeMilliseconds(33);
  }
  clock_.AdvanceTimeMilliseconds(-33);
  EXPECT_EQ(30u, mo_.InputFrameRate());
  // Ten frames a second for three seconds.
  for (int i = 0; i < 30; ++i) {
    clock_.AdvanceTimeMilliseconds(100);
    mo_.DropFrame();
  }
  EXPECT_EQ(10u, mo_.InputFrameRate());
}

TEST_F(MediaOptimizationTest, SentRatesOverTheLastSecond) {
  Configure(1000000);
  uint32_t ts = 0xFFFF0000;  // the span crosses the timestamp wrap
  for (int i = 0; i < 21; ++i) {
    mo_.AccountEncodedImage(Image(1000, ts));
    ts += 9000;
    if (i < 20)
      clock_.AdvanceTimeMilliseconds(100);
  }
  // Samples completed within 1000 ms: 11 of them, 11000 bytes.
  EXPECT_EQ(88000u, mo_.SentBitRate());
  // (90000 / 2 + 90000 x 10) / 90000, integer.
  EXPECT_EQ(10u, mo_.SentFrameRate());
  FrameCounts counts;
  mo_.SentFrameCount(&counts);
  EXPECT_EQ(0, counts.key_frames);
  EXPECT_EQ(21, counts.delta_frames);
}

TEST_F(MediaOptimizationTest, ImagesOfOneFrameCountOnce) {
  Configure(1000000);
  mo_.AccountEncodedImage(Image(400, 1000, true));
  mo_.AccountEncodedImage(Image(600, 1000, true));
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_EQ(8000u * 1000u, mo_.SentBitRate());  // 1000 bytes over 1 ms
  EXPECT_EQ(1u, mo_.SentFrameRate());
  mo_.AccountEncodedImage(Image(500, 4000));
  EXPECT_EQ(30u, mo_.SentFrameRate());  // (1500 + 90000) / 3000
}

TEST_F(MediaOptimizationTest, SuspensionWithHysteresis) {
  Configure(300000);
  mo_.EnableFrameDropper(false);
  mo_.SuspendBelowMinBitrate(100000, 20000);
  struct Step {
    uint32_t target;
    bool suspended;
  } steps[] = {{150000, false}, {90000, true}, {110000, true},
               {120000, true}, {130000, false}, {105000, false},
               {99999, true}};
  for (const Step& s : steps) {
    mo_.SetTargetRates(s.target, 0, 50, nullptr, nullptr);
    EXPECT_EQ(s.suspended, mo_.IsVideoSuspended()) << s.target;
    // Suspended video drops every frame, even with the dropper off.
    EXPECT_EQ(s.suspended, mo_.DropFrame()) << s.target;
    clock_.AdvanceTimeMilliseconds(33);
  }
}

// A CIF stream with high motion and default texture at 50 kbit/s goes to
// QCIF, but not before 10 s after its encoding data were set.
TEST_F(MediaOptimizationTest, QualityModeChecksEveryTenSeconds) {
  Configure(50000, 352, 288);
  mo_.EnableQualityMode(true);
  RecordingQm qm;
  ContentMetrics m;
  // The long-term average reaches 63 % of the input after 300 frames:
  // motion 0.63 (high), texture 0.0275 (default).
  m.motion_magnitude = 1.0f;
  m.spatial_pred_err = m.spatial_pred_err_h = m.spatial_pred_err_v = 0.0435f;
  for (int i = 0; i < 300; ++i) {  // 30 fps for 9.9 s
    mo_.DropFrame();
    mo_.UpdateContentData(&m);
    clock_.AdvanceTimeMilliseconds(33);
  }
  clock_.AdvanceTimeMilliseconds(99);
  mo_.SetTargetRates(50000, 0, 50, nullptr, &qm);
  EXPECT_TRUE(qm.calls.empty());
  clock_.AdvanceTimeMilliseconds(1);
  rtc::LogCapture log(rtc::LS_INFO);
  mo_.SetTargetRates(50000, 0, 50, nullptr, &qm);
  ASSERT_EQ(1u, qm.calls.size());
  EXPECT_EQ((std::vector<uint32_t>{30, 176, 144}), qm.calls[0]);
  EXPECT_TRUE(log.Contains(
      "Media optimizer requests the video resolution to be changed to "
      "176x144@30"));
  // The next check is 10 s after this one.
  clock_.AdvanceTimeMilliseconds(5000);
  mo_.SetTargetRates(50000, 0, 50, nullptr, &qm);
  EXPECT_EQ(1u, qm.calls.size());
}

}  // namespace
}  // namespace webrtc
