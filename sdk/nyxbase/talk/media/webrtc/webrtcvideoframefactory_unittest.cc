#include "talk/media/webrtc/webrtcvideoframefactory.h"

#include <string.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/videocommon.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_video/video_frame_buffer.h"

namespace cricket {
namespace {

class WebRtcVideoFrameFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sample_.assign(640 * 480 * 3 / 2, 0);
    for (int r = 0; r < 480; ++r)
      for (int c = 0; c < 640; ++c)
        sample_[r * 640 + c] = static_cast<uint8_t>(c / 3);
    memset(sample_.data() + 640 * 480, 128, 640 * 480 / 2);
    captured_.width = 640;
    captured_.height = 480;
    captured_.fourcc = FOURCC_I420;
    captured_.pixel_width = 1;
    captured_.pixel_height = 1;
    captured_.elapsed_time = 1000;
    captured_.time_stamp = 2000;
    captured_.data = sample_.data();
    captured_.data_size = static_cast<uint32_t>(sample_.size());
  }

  std::vector<uint8_t> sample_;
  CapturedFrame captured_;
  WebRtcVideoFrameFactory factory_;
};

TEST_F(WebRtcVideoFrameFactoryTest, SameSizeGivesTheConvertedFrame) {
  std::unique_ptr<VideoFrame> frame(
      factory_.CreateAliasedFrame(&captured_, 640, 360, 640, 360));
  ASSERT_TRUE(frame);
  EXPECT_EQ(640u, frame->GetWidth());
  EXPECT_EQ(360u, frame->GetHeight());
  EXPECT_EQ(1000, frame->GetElapsedTime());
  EXPECT_EQ(2000, frame->GetTimeStamp());
}

TEST_F(WebRtcVideoFrameFactoryTest, ReusesItsOutputFrameOnceReleased) {
  std::unique_ptr<VideoFrame> first(
      factory_.CreateAliasedFrame(&captured_, 640, 480, 320, 240));
  ASSERT_TRUE(first);
  EXPECT_EQ(320u, first->GetWidth());
  const uint8_t* first_plane = first->GetYPlane();
  first.reset();

  // Steady state: no new buffer for the output nor for the conversion,
  // which draws a free one from the pool.
  const int created = webrtc::I420Buffer::num_created.load();
  for (int i = 0; i < 5; ++i) {
    captured_.time_stamp = 3000 + i;
    std::unique_ptr<VideoFrame> frame(
        factory_.CreateAliasedFrame(&captured_, 640, 480, 320, 240));
    ASSERT_TRUE(frame);
    EXPECT_EQ(first_plane, frame->GetYPlane());
    EXPECT_EQ(3000 + i, frame->GetTimeStamp());
  }
  EXPECT_EQ(created, webrtc::I420Buffer::num_created.load());
}

TEST_F(WebRtcVideoFrameFactoryTest, HeldOutputIsNotOverwritten) {
  std::unique_ptr<VideoFrame> held(
      factory_.CreateAliasedFrame(&captured_, 640, 480, 320, 240));
  ASSERT_TRUE(held);
  const uint8_t before = held->GetYPlane()[100];
  memset(sample_.data(), 200, 640 * 480);
  std::unique_ptr<VideoFrame> next(
      factory_.CreateAliasedFrame(&captured_, 640, 480, 320, 240));
  ASSERT_TRUE(next);
  EXPECT_NE(held->GetYPlane(), next->GetYPlane());
  EXPECT_EQ(before, held->GetYPlane()[100]);
  EXPECT_EQ(200, next->GetYPlane()[100]);
}

TEST_F(WebRtcVideoFrameFactoryTest, RotationSwapsTheOutputSize) {
  captured_.rotation = 90;
  std::unique_ptr<VideoFrame> frame(
      factory_.CreateAliasedFrame(&captured_, 640, 480, 320, 240));
  ASSERT_TRUE(frame);
  EXPECT_EQ(240u, frame->GetWidth());
  EXPECT_EQ(320u, frame->GetHeight());
  factory_.SetApplyRotation(false);
  frame.reset(factory_.CreateAliasedFrame(&captured_, 640, 480, 320, 240));
  ASSERT_TRUE(frame);
  EXPECT_EQ(320u, frame->GetWidth());
  EXPECT_EQ(webrtc::kVideoRotation_90, frame->GetVideoRotation());
}

// The worker turns rotation on and off while the capture thread makes
// frames: every frame is either turned upright at the turned size or keeps
// its rotation at the plain size, never a mix of the two.
TEST_F(WebRtcVideoFrameFactoryTest, RotationChangesWhileFramesAreMade) {
  captured_.rotation = 90;
  std::atomic<bool> done(false);
  std::thread worker([this, &done] {
    bool enable = false;
    while (!done.load()) {
      factory_.SetApplyRotation(enable);
      enable = !enable;
    }
  });
  for (int i = 0; i < 200; ++i) {
    std::unique_ptr<VideoFrame> frame(
        factory_.CreateAliasedFrame(&captured_, 640, 480, 320, 240));
    ASSERT_TRUE(frame);
    if (frame->GetVideoRotation() == webrtc::kVideoRotation_0) {
      EXPECT_EQ(240u, frame->GetWidth());
      EXPECT_EQ(320u, frame->GetHeight());
    } else {
      EXPECT_EQ(webrtc::kVideoRotation_90, frame->GetVideoRotation());
      EXPECT_EQ(320u, frame->GetWidth());
      EXPECT_EQ(240u, frame->GetHeight());
    }
  }
  done.store(true);
  worker.join();
}

TEST_F(WebRtcVideoFrameFactoryTest, BadSampleGivesNull) {
  rtc::LogCapture capture(rtc::LS_ERROR);
  captured_.data_size = 100;
  EXPECT_EQ(nullptr,
            factory_.CreateAliasedFrame(&captured_, 640, 480, 320, 240));
  EXPECT_TRUE(
      capture.Contains("Failed to create WebRtcVideoFrame in CreateAliasedFrame."));
}

}  // namespace
}  // namespace cricket
