#include "talk/media/base/capturemanager.h"

#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/base/testing/fakevideorenderer.h"
#include "talk/media/base/videoprocessor.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace cricket {
namespace {

const int64_t k30Fps = 33333333;
const int64_t k15Fps = 66666666;

class NullProcessor : public VideoProcessor {
 public:
  void OnFrame(uint32_t, VideoFrame*, bool*) override {}
};

class CaptureManagerTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  CaptureManagerTest()
      : capturer_(new rtc::RefCountedObject<FakeVideoCapturer>(
            test_thread_.thread())),
        vga_(640, 480, k30Fps, FOURCC_I420),
        hd_(1280, 720, k15Fps, FOURCC_I420) {
    manager_.SignalCapturerStateChange.connect(
        this, &CaptureManagerTest::OnState);
  }

  void OnState(VideoCapturer*, CaptureState state) { states_.push_back(state); }
  void Pump() { test_thread_.thread()->ProcessMessages(0); }

  rtc::TestThread test_thread_;
  rtc::scoped_refptr<FakeVideoCapturer> capturer_;
  CaptureManager manager_;
  VideoFormat vga_;
  VideoFormat hd_;
  std::vector<CaptureState> states_;
};

TEST_F(CaptureManagerTest, RefusesBadArguments) {
  EXPECT_FALSE(manager_.StartVideoCapture(capturer_.get(),
                                          VideoFormat(0, 480, k30Fps, 0)));
  EXPECT_FALSE(manager_.StartVideoCapture(nullptr, vga_));
  EXPECT_FALSE(manager_.StopVideoCapture(capturer_.get(), vga_));
  FakeVideoRenderer renderer;
  EXPECT_FALSE(manager_.AddVideoRenderer(capturer_.get(), &renderer));
  EXPECT_FALSE(manager_.AddVideoRenderer(capturer_.get(), nullptr));
  NullProcessor processor;
  EXPECT_FALSE(manager_.AddVideoProcessor(capturer_.get(), &processor));
  EXPECT_EQ(0, capturer_->start_count());
}

TEST_F(CaptureManagerTest, TwoUsersShareOneStartThenForceRestart) {
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  EXPECT_EQ(1, capturer_->start_count());
  EXPECT_EQ(640, capturer_->GetCaptureFormat()->width);
  EXPECT_EQ(vga_.width, capturer_->GetDesiredFormat()->width);
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), hd_));
  EXPECT_EQ(1, capturer_->start_count());  // Only counted.
  EXPECT_EQ(640, capturer_->GetCaptureFormat()->width);

  // The highest request is 1280x720 at the shorter interval of the two.
  ASSERT_TRUE(manager_.RestartVideoCapture(capturer_.get(), hd_, hd_,
                                           CaptureManager::kForceRestart));
  EXPECT_EQ(2, capturer_->start_count());
  EXPECT_EQ(VideoFormat(1280, 720, k30Fps, FOURCC_I420),
            *capturer_->GetCaptureFormat());

  // Both users stop: the capturer with them, at the second stop.
  ASSERT_TRUE(manager_.StopVideoCapture(capturer_.get(), vga_));
  EXPECT_TRUE(capturer_->IsRunning());
  ASSERT_TRUE(manager_.StopVideoCapture(capturer_.get(), hd_));
  EXPECT_FALSE(capturer_->IsRunning());
  EXPECT_FALSE(manager_.StopVideoCapture(capturer_.get(), hd_));
}

TEST_F(CaptureManagerTest, RequestRestartOnlyKeepsBooks) {
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  ASSERT_TRUE(manager_.RestartVideoCapture(capturer_.get(), vga_, hd_,
                                           CaptureManager::kRequestRestart));
  EXPECT_EQ(1, capturer_->start_count());
  EXPECT_EQ(640, capturer_->GetCaptureFormat()->width);
  // The old format is gone, the new one is counted once.
  EXPECT_FALSE(manager_.StopVideoCapture(capturer_.get(), vga_));
  ASSERT_TRUE(manager_.StopVideoCapture(capturer_.get(), hd_));
  EXPECT_FALSE(capturer_->IsRunning());
}

TEST_F(CaptureManagerTest, RestartFailures) {
  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_FALSE(manager_.RestartVideoCapture(capturer_.get(), vga_, hd_,
                                            CaptureManager::kForceRestart));
  EXPECT_TRUE(capture.Contains(
      "RestartVideoCapture: video_capturer is not registered."));
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  // The previous format was never asked for: the start is undone.
  const VideoFormat never(320, 240, k15Fps, FOURCC_I420);
  EXPECT_FALSE(manager_.RestartVideoCapture(capturer_.get(), never, hd_,
                                            CaptureManager::kRequestRestart));
  EXPECT_TRUE(capture.Contains(
      "RestartVideoCapture: unable to stop video capture with "
      "previous_format=I420 320x240x15"));
  EXPECT_FALSE(manager_.StopVideoCapture(capturer_.get(), hd_));
  ASSERT_TRUE(manager_.StopVideoCapture(capturer_.get(), vga_));
  EXPECT_FALSE(capturer_->IsRunning());

  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  EXPECT_TRUE(manager_.RestartVideoCapture(
      capturer_.get(), vga_, hd_,
      static_cast<CaptureManager::RestartOptions>(7)));
  EXPECT_TRUE(capture.Contains("Unknown/unimplemented RestartOption"));
}

TEST_F(CaptureManagerTest, SameFormatCountsTwice) {
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  ASSERT_TRUE(manager_.StopVideoCapture(capturer_.get(), vga_));
  EXPECT_TRUE(capturer_->IsRunning());
  ASSERT_TRUE(manager_.StopVideoCapture(capturer_.get(), vga_));
  EXPECT_FALSE(capturer_->IsRunning());
}

TEST_F(CaptureManagerTest, FailedFirstStartLeavesNoRegistration) {
  capturer_->ResetSupportedFormats({VideoFormat(640, 480, k30Fps, FOURCC_YUY2)});
  capturer_->set_preferred_fourccs({FOURCC_I420});
  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_FALSE(manager_.StartVideoCapture(capturer_.get(), vga_));
  EXPECT_TRUE(capture.Contains("Unsupported format: width=640 height=480. "
                               "Supported formats are:"));
  EXPECT_TRUE(capture.Contains("  YUY2:640x480x30"));
  FakeVideoRenderer renderer;
  EXPECT_FALSE(manager_.AddVideoRenderer(capturer_.get(), &renderer));

  capturer_->ResetSupportedFormats({vga_});
  capturer_->set_start_result(CS_FAILED);
  EXPECT_FALSE(manager_.StartVideoCapture(capturer_.get(), vga_));
  EXPECT_FALSE(manager_.AddVideoRenderer(capturer_.get(), &renderer));
}

TEST_F(CaptureManagerTest, UnregisteringEmitsStopped) {
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  Pump();
  EXPECT_EQ(std::vector<CaptureState>{CS_RUNNING}, states_);
  ASSERT_TRUE(manager_.StopVideoCapture(capturer_.get(), vga_));
  EXPECT_EQ((std::vector<CaptureState>{CS_RUNNING, CS_STOPPED}), states_);
  // The capturer's own later notice is no longer repeated.
  capturer_->SetCaptureState(CS_STOPPED);
  Pump();
  EXPECT_EQ(2u, states_.size());
}

TEST_F(CaptureManagerTest, RenderersGetEveryFrameAndRetrySetSize) {
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  FakeVideoRenderer first, second;
  EXPECT_TRUE(manager_.AddVideoRenderer(capturer_.get(), &first));
  EXPECT_FALSE(manager_.AddVideoRenderer(capturer_.get(), &first));
  EXPECT_TRUE(manager_.AddVideoRenderer(capturer_.get(), &second));
  second.set_accept_sizes(false);
  rtc::LogCapture capture(rtc::LS_ERROR);
  ASSERT_TRUE(capturer_->CaptureCustomFrame(640, 480, FOURCC_I420));
  ASSERT_TRUE(capturer_->CaptureCustomFrame(640, 480, FOURCC_I420));
  EXPECT_EQ(2, first.num_rendered_frames());
  EXPECT_EQ(2, second.num_rendered_frames());
  EXPECT_EQ(1, first.set_size_calls());
  EXPECT_EQ(2, second.set_size_calls());  // Asked again with each frame.
  EXPECT_EQ(2u, capture.Count(
      "Captured frame size not supported by renderer: 640 x 480"));
  second.set_accept_sizes(true);
  ASSERT_TRUE(capturer_->CaptureCustomFrame(640, 480, FOURCC_I420));
  EXPECT_EQ(3, second.set_size_calls());
  ASSERT_TRUE(capturer_->CaptureCustomFrame(640, 480, FOURCC_I420));
  EXPECT_EQ(3, second.set_size_calls());
  // A new size is told again.
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(2, first.set_size_calls());
  EXPECT_EQ(320, first.width());

  EXPECT_TRUE(manager_.RemoveVideoRenderer(capturer_.get(), &first));
  EXPECT_FALSE(manager_.RemoveVideoRenderer(capturer_.get(), &first));
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(5, first.num_rendered_frames());
  EXPECT_EQ(6, second.num_rendered_frames());
  manager_.StopVideoCapture(capturer_.get(), vga_);
}

TEST_F(CaptureManagerTest, RenderSignalCapturersFeedTheirRenderers) {
  capturer_->set_uses_render_signal(true);
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  FakeVideoRenderer renderer;
  ASSERT_TRUE(manager_.AddVideoRenderer(capturer_.get(), &renderer));
  ASSERT_TRUE(capturer_->CaptureCustomFrame(640, 480, FOURCC_I420));
  EXPECT_EQ(1, renderer.num_rendered_frames());
  manager_.StopVideoCapture(capturer_.get(), vga_);
}

TEST_F(CaptureManagerTest, ProcessorsThroughTheManager) {
  ASSERT_TRUE(manager_.StartVideoCapture(capturer_.get(), vga_));
  NullProcessor processor;
  EXPECT_TRUE(manager_.AddVideoProcessor(capturer_.get(), &processor));
  EXPECT_TRUE(manager_.RemoveVideoProcessor(capturer_.get(), &processor));
  EXPECT_FALSE(manager_.RemoveVideoProcessor(capturer_.get(), &processor));
  EXPECT_FALSE(manager_.RemoveVideoProcessor(capturer_.get(), nullptr));
  manager_.StopVideoCapture(capturer_.get(), vga_);
}

TEST(VideoCapturerStateTest, HighestFormat) {
  rtc::TestThread test_thread;
  rtc::scoped_refptr<FakeVideoCapturer> capturer(
      new rtc::RefCountedObject<FakeVideoCapturer>(test_thread.thread()));
  std::unique_ptr<VideoCapturerState> state(
      VideoCapturerState::Create(capturer.get()));
  EXPECT_EQ(nullptr, VideoCapturerState::Create(nullptr));
  EXPECT_EQ(VideoFormat(640, 360, 33333333, FOURCC_ANY),
            state->GetHighestFormat(capturer.get()));
  state->AddCaptureResolution(VideoFormat(320, 720, k15Fps, FOURCC_I420));
  state->AddCaptureResolution(VideoFormat(640, 240, k30Fps, FOURCC_YUY2));
  EXPECT_EQ(VideoFormat(640, 720, k30Fps, FOURCC_ANY),
            state->GetHighestFormat(capturer.get()));
  EXPECT_EQ(1, state->start_count());
  EXPECT_EQ(0, state->DecCaptureStartRef());
  EXPECT_EQ(0, state->DecCaptureStartRef());
}

}  // namespace
}  // namespace cricket
