/*
 * Checks the capturer through a fake device, from format choice and pause states to muting,
 * scaling, statistics and processors. A test feeds a frame with CaptureCustomFrame or
 * CaptureFrame, which has delivered it by the time it returns, so results are read at once. The
 * pause after muting waits in the message queue and takes effect only in Pump(), which also comes
 * before signalled states are read. Feeding returns true even for a frame that is dropped or can't
 * be converted, so tests look at the renderer, last_frame_status() or the log for the outcome.
 */
#include "talk/media/base/videocapturer.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/base/testing/fakevideorenderer.h"
#include "talk/media/base/videoprocessor.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace cricket {
namespace {

// Frame intervals in nanoseconds, rounded down: 1000000000 / 30 = 33333333.
const int64_t k30Fps = 33333333;
const int64_t k15Fps = 66666666;
const int64_t k5Fps = 200000000;

// Records what the capturer delivers.
class FrameListener : public sigslot::has_slots<> {
 public:
  void OnFrame(VideoCapturer*, const VideoFrame* frame) {
    renderer.RenderFrame(frame);
    // Kept mainly to compare addresses. The pointer isn't owned, and reading through it later
    // works only while the capturer keeps the frame.
    last_frame = frame;
  }
  void OnState(VideoCapturer*, CaptureState state) { states.push_back(state); }

  FakeVideoRenderer renderer;
  const VideoFrame* last_frame = nullptr;
  std::vector<CaptureState> states;
};

class DropProcessor : public VideoProcessor {
 public:
  void OnFrame(uint32_t ssrc, VideoFrame*, bool* drop_frame) override {
    last_ssrc = ssrc;
    ++calls;
    *drop_frame = drop;
  }
  uint32_t last_ssrc = 0;
  int calls = 0;
  bool drop = false;
};

// A timer the test moves.
class ManualTiming : public rtc::Timing {
 public:
  // The capturer takes ownership of the timer, so it reads the time through a pointer to the
  // test's variable, which the test can still move.
  explicit ManualTiming(double* now) : now_(now) {}
  double TimerNow() override { return *now_; }

 private:
  double* now_;
};

class VideoCapturerTest : public ::testing::Test {
 protected:
  VideoCapturerTest()
      : capturer_(new rtc::RefCountedObject<FakeVideoCapturer>(
            test_thread_.thread())) {
    // States are recorded in every test, while frames need Connect(): without a listener the
    // capturer skips conversion, which one test relies on.
    capturer_->SignalStateChange.connect(&listener_, &FrameListener::OnState);
  }

  void Connect() {
    capturer_->SignalVideoFrame.connect(&listener_, &FrameListener::OnFrame);
  }
  void Pump() { test_thread_.thread()->ProcessMessages(0); }

  // Must be declared before capturer_, which is constructed with its thread and has to be
  // destroyed before it.
  rtc::TestThread test_thread_;
  rtc::scoped_refptr<FakeVideoCapturer> capturer_;
  FrameListener listener_;
};

// A wish for FOURCC_ANY goes through the preferred fourccs in order, so I420 wins over a YUY2
// format listed first, and a fourcc missing from the preferences isn't taken even if it is the
// only one supported.
TEST_F(VideoCapturerTest, BestFormatTables) {
  const VideoFormat k720(1280, 720, k30Fps, FOURCC_I420);
  const VideoFormat k480(640, 480, k30Fps, FOURCC_I420);
  const VideoFormat k240(320, 240, k30Fps, FOURCC_I420);
  const VideoFormat k480Yuy2(640, 480, k30Fps, FOURCC_YUY2);
  const VideoFormat k480At15(640, 480, k15Fps, FOURCC_I420);
  // Two of the choices rest on the weights. For a wished width of 640, 1280 costs 640 but 320
  // costs 3 * 320 = 960, so the larger wins. At 15 frames a second bit 62 is set, which outweighs
  // the width term 640 << 28 of 1280x720, so the faster format wins despite its size.
  struct Case {
    const char* name;
    std::vector<VideoFormat> supported;
    VideoFormat desired;
    std::vector<uint32_t> preferred;
    bool found;
    VideoFormat chosen;
  } cases[] = {
      {"exact", {k720, k480}, k480, {FOURCC_I420}, true, k480},
      {"larger before smaller", {k240, k720}, k480, {FOURCC_I420}, true, k720},
      {"fourcc must match", {k480Yuy2}, k480, {FOURCC_I420}, false, {}},
      {"alias matches", {k480}, VideoFormat(640, 480, k30Fps, FOURCC_IYUV),
       {FOURCC_I420}, true, k480},
      {"any: preferred order", {k480Yuy2, k480},
       VideoFormat(640, 480, k30Fps, FOURCC_ANY), {FOURCC_I420, FOURCC_YUY2},
       true, k480},
      {"any: second preference", {k480Yuy2},
       VideoFormat(640, 480, k30Fps, FOURCC_ANY), {FOURCC_I420, FOURCC_YUY2},
       true, k480Yuy2},
      {"any: not preferred", {k480Yuy2},
       VideoFormat(640, 480, k30Fps, FOURCC_ANY), {FOURCC_I420}, false, {}},
      {"slow rate loses to size", {k480At15, k720}, k480, {FOURCC_I420}, true,
       k720},
      {"equal distances keep the first",
       {VideoFormat(640, 480, k30Fps, FOURCC_I420),
        VideoFormat(640, 480, k30Fps, FOURCC_IYUV)},
       k480, {FOURCC_I420}, true, VideoFormat(640, 480, k30Fps, FOURCC_I420)},
  };
  for (const Case& c : cases) {
    capturer_->ResetSupportedFormats(c.supported);
    capturer_->set_preferred_fourccs(c.preferred);
    VideoFormat best;
    EXPECT_EQ(c.found, capturer_->GetBestCaptureFormat(c.desired, &best))
        << c.name;
    if (c.found) {
      EXPECT_EQ(c.chosen, best) << c.name << ": " << best.ToString();
    }
  }
  // An empty list fails silently, while formats that all fail to match log an error. The order
  // matters: the log must still be empty when the silent failure is checked.
  capturer_->ResetSupportedFormats({});
  rtc::LogCapture capture(rtc::LS_ERROR);
  VideoFormat best;
  EXPECT_FALSE(capturer_->GetBestCaptureFormat(k480, &best));
  EXPECT_EQ("", capture.Text());  // No formats at all: silent.
  capturer_->ResetSupportedFormats({k480Yuy2});
  EXPECT_FALSE(capturer_->GetBestCaptureFormat(k480, &best));
  EXPECT_TRUE(capture.Contains(" No acceptable camera format found"));
  // Without preferred fourccs a wish for FOURCC_ANY has nothing to try, and fails although YUY2 is
  // supported.
  capturer_->clear_preferred_fourccs();
  EXPECT_FALSE(capturer_->GetBestCaptureFormat(
      VideoFormat(640, 480, k30Fps, FOURCC_ANY), &best));
}

// The distance packs its terms into one number by importance: width difference from bit 28, height
// from bit 16, frame rate from bit 8, with bit 15 for a slightly slow rate and bit 62 for one that
// is too slow. Comparing two distances as integers then mostly weighs width before height and
// height before rate.
TEST_F(VideoCapturerTest, FormatDistanceTerms) {
  const VideoFormat desired(640, 480, k30Fps, FOURCC_I420);
  FakeVideoCapturer& c = *capturer_;
  EXPECT_EQ(0, c.GetFormatDistance(desired, desired));
  // Wider: 640 << 28; the height at 4:3 would be 960, 720 is 240 short.
  EXPECT_EQ((int64_t{640} << 28) | (int64_t{720} << 16),
            c.GetFormatDistance(desired,
                                VideoFormat(1280, 720, k30Fps, FOURCC_I420)));
  // Narrower costs three times.
  EXPECT_EQ(int64_t{960} << 28,
            c.GetFormatDistance(desired,
                                VideoFormat(320, 240, k30Fps, FOURCC_I420)));
  // 15 against 30 is below 23 even at equal width: bit 62, term 15.
  EXPECT_EQ((int64_t{1} << 62) | (int64_t{15} << 8),
            c.GetFormatDistance(desired,
                                VideoFormat(640, 480, k15Fps, FOURCC_I420)));
  // 29 against 30 at equal width: bit 15 and a term of 1.
  EXPECT_EQ((int64_t{1} << 15) | (int64_t{1} << 8),
            c.GetFormatDistance(
                desired, VideoFormat(640, 480, 1000000000 / 29, FOURCC_I420)));
  // 28 against 30 at another width: below 28 is not reached, bit 15.
  int64_t d = c.GetFormatDistance(
      desired, VideoFormat(648, 486, 1000000000 / 28, FOURCC_I420));
  // 648x486 is also 4:3, so height adds nothing, but the width and rate terms are set too; single
  // bits are tested rather than the whole value.
  EXPECT_EQ(int64_t{1} << 15, d & (int64_t{1} << 15));
  EXPECT_EQ(0, d & (int64_t{1} << 62));
  // The terms are ORed, not added: a height term of 4096 lands on the bit
  // of a width term of 1.
  EXPECT_EQ(int64_t{1} << 28,
            c.GetFormatDistance(desired,
                                VideoFormat(641, 4576, k30Fps, FOURCC_I420)));
  // A fourcc mismatch gives the value for never, even at equal size and rate.
  EXPECT_EQ(std::numeric_limits<int64_t>::max(),
            c.GetFormatDistance(desired,
                                VideoFormat(640, 480, k30Fps, FOURCC_YUY2)));
  // A desired width of 0 compares heights with the desired height itself.
  EXPECT_EQ(int64_t{0} | (int64_t{640} << 28),
            c.GetFormatDistance(VideoFormat(0, 480, k30Fps, FOURCC_I420),
                                VideoFormat(640, 480, k30Fps, FOURCC_I420)));
}

TEST_F(VideoCapturerTest, MaximumFormatFiltersWhenEnabled) {
  // With the camera list off the maximum has no effect, and all four of the fake's formats stay.
  capturer_->ConstrainSupportedFormats(VideoFormat(640, 480, k30Fps, 0));
  EXPECT_EQ(4u, capturer_->GetFilteredSupportedFormats().size());
  capturer_->set_enable_camera_list(true);
  capturer_->ConstrainSupportedFormats(VideoFormat(640, 480, k30Fps, 0));
  ASSERT_EQ(3u, capturer_->GetFilteredSupportedFormats().size());
  EXPECT_EQ(640, capturer_->GetFilteredSupportedFormats()[0].width);
  // No format fits into 100x100, so the filtered list falls back to the full one.
  capturer_->ConstrainSupportedFormats(VideoFormat(100, 100, k30Fps, 0));
  EXPECT_EQ(4u, capturer_->GetFilteredSupportedFormats().size());
}

TEST_F(VideoCapturerTest, StartStatesAndRestart) {
  EXPECT_TRUE(capturer_->StartCapturing(VideoFormat(640, 480, k30Fps, FOURCC_I420)));
  EXPECT_EQ(CS_RUNNING, capturer_->capture_state());
  // The state itself has changed already; its signal is read once the queue has run.
  Pump();
  EXPECT_EQ(std::vector<CaptureState>{CS_RUNNING}, listener_.states);
  // The same format: nothing happens.
  EXPECT_TRUE(capturer_->Restart(VideoFormat(640, 480, k30Fps, FOURCC_I420)));
  // A restart in the running format must not touch the device; the new size below costs one stop.
  EXPECT_EQ(0, capturer_->stop_count());
  EXPECT_TRUE(capturer_->Restart(VideoFormat(320, 240, k30Fps, FOURCC_I420)));
  EXPECT_EQ(1, capturer_->stop_count());
  EXPECT_EQ(320, capturer_->GetCaptureFormat()->width);

  rtc::scoped_refptr<FakeVideoCapturer> failing(
      new rtc::RefCountedObject<FakeVideoCapturer>(test_thread_.thread()));
  failing->set_start_result(CS_FAILED);
  EXPECT_FALSE(failing->StartCapturing(VideoFormat(640, 480, k30Fps, 0)));
  failing->set_start_result(CS_STARTING);
  EXPECT_TRUE(failing->StartCapturing(VideoFormat(640, 480, k30Fps, 0)));
  // CS_STARTING was accepted, yet the state hasn't moved: success doesn't mean that the device
  // runs.
  EXPECT_EQ(CS_STOPPED, failing->capture_state());
}

TEST_F(VideoCapturerTest, MuteSendsThirtyBlackFramesThenPauses) {
  Connect();
  const VideoFormat format(320, 240, k30Fps, FOURCC_I420);
  ASSERT_TRUE(capturer_->StartCapturing(format));
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_FALSE(listener_.renderer.black_frame());
  EXPECT_TRUE(capturer_->Mute(true));
  EXPECT_TRUE(capturer_->Mute(true));
  // Pumping after each frame shows that no pause was queued early: one posted by any of these 30
  // frames would change the state here.
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
    EXPECT_TRUE(listener_.renderer.black_frame()) << i;
    Pump();
    EXPECT_EQ(CS_RUNNING, capturer_->capture_state()) << i;
  }
  // The 31st frame posts the pause.
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  Pump();
  EXPECT_EQ(CS_PAUSED, capturer_->capture_state());
  EXPECT_FALSE(capturer_->IsRunning());
  EXPECT_EQ(format, *capturer_->GetCaptureFormat());  // Kept for resuming.
  rtc::LogCapture capture(rtc::LS_WARNING);
  // Refused while muted: Mute(false) is the way back, and it resumes by itself.
  EXPECT_FALSE(capturer_->Pause(false));
  EXPECT_TRUE(capture.Contains("Camera cannot be unpaused while muted."));

  // Unmuting restarts in the kept format and frames flow in colour again.
  EXPECT_TRUE(capturer_->Mute(false));
  EXPECT_TRUE(capturer_->IsRunning());
  EXPECT_EQ(320, capturer_->GetCaptureFormat()->width);
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_FALSE(listener_.renderer.black_frame());
}

TEST_F(VideoCapturerTest, UnmuteDropsAPendingPause) {
  Connect();
  ASSERT_TRUE(capturer_->StartCapturing(VideoFormat(320, 240, k30Fps, FOURCC_I420)));
  capturer_->Mute(true);
  // 30 black frames and the one that posts the pause; with no Pump() between them the message
  // stays queued.
  for (int i = 0; i < 31; ++i)
    capturer_->CaptureCustomFrame(320, 240, FOURCC_I420);
  // The pause is queued, not yet run; unmuting removes it.
  capturer_->SetCaptureState(CS_PAUSED);
  // The state was set to paused by hand, so unmuting has something to resume while the pause
  // message still waits.
  EXPECT_TRUE(capturer_->Mute(false));
  // Would run a left-over pause; the capturer still running afterwards proves that the message was
  // removed.
  Pump();
  EXPECT_TRUE(capturer_->IsRunning());
}

TEST_F(VideoCapturerTest, PauseFailures) {
  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_FALSE(capturer_->Pause(true));
  EXPECT_TRUE(capture.Contains("Cannot pause a stopped camera."));
  EXPECT_FALSE(capturer_->Pause(false));
  EXPECT_TRUE(capture.Contains("Cannot unpause a camera that hasn't been paused."));
  // Forces the paused state on a capturer that was never started, so there is no kept format to
  // resume in.
  capturer_->SetCaptureState(CS_PAUSED);
  EXPECT_FALSE(capturer_->Pause(false));
  EXPECT_TRUE(capture.Contains("Missing capture_format_, cannot unpause a camera."));
  EXPECT_TRUE(capturer_->Pause(true));  // Already paused.
}

TEST_F(VideoCapturerTest, PortraitFrameTurnsTheDesiredFormatOnce) {
  Connect();
  capturer_->SetDesiredFormat(VideoFormat(640, 480, k30Fps, FOURCC_I420));
  // The wish is landscape and the capture portrait, so the first frame swaps the wish from 640x480
  // to 480x640.
  ASSERT_TRUE(capturer_->StartCapturing(VideoFormat(480, 640, k30Fps, FOURCC_I420)));
  rtc::LogCapture capture(rtc::LS_INFO);
  ASSERT_TRUE(capturer_->CaptureCustomFrame(480, 640, FOURCC_I420));
  EXPECT_EQ(480, capturer_->GetDesiredFormat()->width);
  EXPECT_EQ(640, capturer_->GetDesiredFormat()->height);
  EXPECT_TRUE(capture.Contains(
      "exchange encode width and height. capture image: 480x640,desired:480x640"));
  // A landscape frame afterwards doesn't swap it back.
  ASSERT_TRUE(capturer_->CaptureCustomFrame(640, 480, FOURCC_I420));
  EXPECT_EQ(480, capturer_->GetDesiredFormat()->width);
}

// At 30 frames a second 5120x2880 shrinks to a quarter per side, 1280x720, and at 5 only to a
// half, 2560x1440. 1920x1080 passes unchanged at 30, and so does the larger I420 frame: in these
// cases only ARGB is scaled.
TEST_F(VideoCapturerTest, ScreencastScalingByRate) {
  Connect();
  capturer_->set_screencast(true);
  struct Case {
    int64_t interval;
    uint32_t fourcc;
    int width, height;
    int want_width, want_height;
    bool logged;
  } cases[] = {
      {k30Fps, FOURCC_ARGB, 5120, 2880, 1280, 720, true},
      {k5Fps, FOURCC_ARGB, 5120, 2880, 2560, 1440, true},
      {k30Fps, FOURCC_ARGB, 1920, 1080, 1920, 1080, false},
      {k30Fps, FOURCC_I420, 3840, 2160, 3840, 2160, false},
  };
  for (const Case& c : cases) {
    // The first two cases differ only in their interval, which is enough to make Restart take the
    // new format.
    ASSERT_TRUE(capturer_->Restart(VideoFormat(c.width, c.height, c.interval, c.fourcc)));
    rtc::LogCapture capture(rtc::LS_INFO);
    ASSERT_TRUE(capturer_->CaptureCustomFrame(c.width, c.height, c.fourcc));
    EXPECT_EQ(c.want_width, listener_.renderer.last_width()) << c.width;
    EXPECT_EQ(c.want_height, listener_.renderer.last_height()) << c.width;
    EXPECT_EQ(c.logged, capture.Contains("Scaling Screencast from ")) << c.width;
  }
  // Without a capture format a screencast counts as 5 frames a second.
  capturer_->Stop();
  capturer_->StartCapturing(VideoFormat(5120, 2880, k30Fps, FOURCC_ARGB));
  // Taken away after the start, so frames still flow but have no known interval.
  capturer_->SetCaptureFormat(nullptr);
  ASSERT_TRUE(capturer_->CaptureCustomFrame(5120, 2880, FOURCC_ARGB));
  EXPECT_EQ(2560, listener_.renderer.last_width());
  // A pixel budget replaces the rate's.
  capturer_->set_screencast_max_pixels(921600);
  // 1920 * 1080 = 2073600 pixels exceed the budget of 921600; half of each side, 960x540, makes
  // 518400 and fits.
  ASSERT_TRUE(capturer_->CaptureCustomFrame(1920, 1080, FOURCC_ARGB));
  EXPECT_EQ(960, listener_.renderer.last_width());
}

TEST_F(VideoCapturerTest, LastFrameStatus) {
  Connect();
  ASSERT_TRUE(capturer_->StartCapturing(VideoFormat(320, 240, k30Fps, FOURCC_I420)));
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(0, capturer_->last_frame_status());

  rtc::LogCapture capture(rtc::LS_ERROR);
  std::vector<uint8_t> short_sample(100);
  // 320x240 in I420 needs 320 * 240 * 3 / 2 = 115200 bytes, so 100 make the conversion fail.
  CapturedFrame bad(FOURCC_I420, 320, 240, 5, 0, short_sample.data(),
                    static_cast<uint32_t>(short_sample.size()), false);
  ASSERT_TRUE(capturer_->CaptureFrame(bad));
  EXPECT_EQ(-2, capturer_->last_frame_status());
  EXPECT_TRUE(capture.Contains(
      "Couldn't convert to I420! From I420 320x240x200 To 320 x 240"));

  capturer_->SetFrameFactory(nullptr);
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(-1, capturer_->last_frame_status());
  EXPECT_TRUE(capture.Contains("No video frame factory."));
}

TEST_F(VideoCapturerTest, NothingIsConvertedWithoutListeners) {
  ASSERT_TRUE(capturer_->StartCapturing(VideoFormat(320, 240, k30Fps, FOURCC_I420)));
  std::vector<uint8_t> short_sample(100);
  CapturedFrame bad(FOURCC_I420, 320, 240, 5, 0, short_sample.data(), 100,
                    false);
  // The same short sample that gives -2 with a listener leaves 0 here, which shows that conversion
  // wasn't tried.
  ASSERT_TRUE(capturer_->CaptureFrame(bad));
  EXPECT_EQ(0, capturer_->last_frame_status());
  // A render-signal capturer counts its render listeners.
  capturer_->set_uses_render_signal(true);
  capturer_->SignalRenderFrame.connect(&listener_, &FrameListener::OnFrame);
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(1, listener_.renderer.num_rendered_frames());
}

TEST_F(VideoCapturerTest, AdapterDropsAreCountedInStats) {
  Connect();
  double now = 100.0;
  // Set before StartCapturing, so that no time from the default timer enters the statistics.
  capturer_->SetFrameTimer(std::unique_ptr<rtc::Timing>(new ManualTiming(&now)));
  ASSERT_TRUE(capturer_->StartCapturing(VideoFormat(320, 240, k30Fps, FOURCC_I420)));
  capturer_->set_enable_video_adapter(true);
  now = 100.5;
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(1, listener_.renderer.num_rendered_frames());
  // A zero budget drops: counted, and last_frame_status stays 0.
  capturer_->video_adapter()->SetOutputFormat(VideoFormat(0, 0, k30Fps, 0));
  // Both frames come at time 100.5 and are dropped. They add no frame time: gaps of 0 would pull
  // the mean below 0.5.
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(1, listener_.renderer.num_rendered_frames());
  EXPECT_EQ(0, capturer_->last_frame_status());
  capturer_->video_adapter()->SetOutputFormat(VideoFormat(320, 240, k30Fps, 0));
  now = 101.0;
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(2, listener_.renderer.num_rendered_frames());

  VariableInfo adapt, effect, frame_time;
  VideoFormat last;
  capturer_->GetStats(&adapt, &effect, &frame_time, &last);
  // Two drops in a row give the maximum of 2, and the first frame, delivered with none before it,
  // the minimum of 0.
  EXPECT_EQ(2.0, adapt.max_val);
  EXPECT_EQ(0.0, adapt.min_val);
  EXPECT_EQ(0.0, effect.max_val);
  EXPECT_DOUBLE_EQ(0.5, frame_time.mean);
  EXPECT_EQ(VideoFormat(320, 240, 0, FOURCC_I420), last);
  capturer_->GetStats(&adapt, &effect, &frame_time, &last);
  EXPECT_EQ(0.0, frame_time.mean);  // Emptied by the last read.
}

TEST_F(VideoCapturerTest, ProcessorsDropFramesUnlessMuted) {
  Connect();
  // Lives on this stack and isn't owned by the capturer, so it is removed before the test ends.
  DropProcessor processor;
  capturer_->AddVideoProcessor(&processor);
  ASSERT_TRUE(capturer_->StartCapturing(VideoFormat(320, 240, k30Fps, FOURCC_I420)));
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(0xFFFFFFFFu, processor.last_ssrc);
  EXPECT_EQ(1, listener_.renderer.num_rendered_frames());
  processor.drop = true;
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(1, listener_.renderer.num_rendered_frames());
  // drop stays true, yet the black frame is delivered: while muted the processors have no say.
  capturer_->Mute(true);
  ASSERT_TRUE(capturer_->CaptureCustomFrame(320, 240, FOURCC_I420));
  EXPECT_EQ(2, processor.calls);  // Not run while muted.
  EXPECT_EQ(2, listener_.renderer.num_rendered_frames());
  EXPECT_TRUE(capturer_->RemoveVideoProcessor(&processor));
  EXPECT_FALSE(capturer_->RemoveVideoProcessor(&processor));
}

TEST_F(VideoCapturerTest, CopyOutDeliversTheKeptFrame) {
  Connect();
  ASSERT_TRUE(capturer_->StartCapturing(VideoFormat(64, 48, k30Fps, FOURCC_I420)));
  std::vector<uint8_t> sample(64 * 48 * 3 / 2, 200);
  // The last argument asks for the copy. The constructor's 7 arrives as 7000000, scaled by a
  // million, while time_stamp, set directly below, goes through unchanged.
  CapturedFrame frame(FOURCC_I420, 64, 48, 7, 0, sample.data(),
                      static_cast<uint32_t>(sample.size()), true);
  ASSERT_TRUE(capturer_->CaptureFrame(frame));
  const VideoFrame* kept = listener_.last_frame;
  EXPECT_EQ(7000000, listener_.renderer.last_time_stamp());
  frame.time_stamp = 8000000;
  ASSERT_TRUE(capturer_->CaptureFrame(frame));
  // The second frame reuses the first one's object with a new time, so a kept pointer sees the
  // change.
  EXPECT_EQ(kept, listener_.last_frame);
  EXPECT_EQ(8000000, listener_.renderer.last_time_stamp());
  EXPECT_EQ(200, listener_.last_frame->GetYPlane()[0]);
  // The sample stays at 4608 bytes, more than the 1152 that 32x24 needs; the kept frame's old size
  // must not be delivered for it.
  frame.width = 32;
  frame.height = 24;
  ASSERT_TRUE(capturer_->CaptureFrame(frame));
  EXPECT_EQ(32, listener_.renderer.last_width());
}

TEST_F(VideoCapturerTest, SquarePixelsForPackedFrames) {
  Connect();
  capturer_->set_square_pixel_aspect_ratio(true);
  ASSERT_TRUE(capturer_->StartCapturing(VideoFormat(720, 480, k30Fps, FOURCC_YUY2)));
  std::vector<uint8_t> sample(720 * 480 * 2, 0x80);
  CapturedFrame frame(FOURCC_YUY2, 720, 480, 0, 0, sample.data(),
                      static_cast<uint32_t>(sample.size()), false);
  // Pixels 10 wide and 11 high: the width stays 720 and the height grows to 480 * 11 / 10 = 528.
  frame.pixel_width = 10;
  frame.pixel_height = 11;
  rtc::LogCapture capture(rtc::LS_INFO);
  ASSERT_TRUE(capturer_->CaptureFrame(frame));
  EXPECT_EQ(720, listener_.renderer.last_width());
  EXPECT_EQ(528, listener_.renderer.last_height());
  EXPECT_TRUE(capture.Contains("Scaling WebCam from 720x480 to 720x528 for PAR 10x11"));
  // The capturer's own buffer is left as it was.
  EXPECT_EQ(0x80, sample[0]);
}

TEST_F(VideoCapturerTest, ViewAspectCropsCameraFrames) {
  Connect();
  capturer_->set_ratio_w(4);
  capturer_->set_ratio_h(3);
  // The view is 4:3 and the camera 16:9: the height stays 720, and the width is cut to 720 * 4 / 3
  // = 960.
  ASSERT_TRUE(capturer_->StartCapturing(VideoFormat(1280, 720, k30Fps, FOURCC_I420)));
  ASSERT_TRUE(capturer_->CaptureCustomFrame(1280, 720, FOURCC_I420));
  EXPECT_EQ(960, listener_.renderer.last_width());
  EXPECT_EQ(720, listener_.renderer.last_height());
}

}  // namespace
}  // namespace cricket
