#include "src/nyxbase/capture/scalevideocapturer.h"

#include <stdint.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_engine_option.h"
#include "src/nyxbase/capture/testing/frame_sink.h"
#include "src/nyxbase/capture/testing/capture_test_base.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"

namespace rtcimp {
namespace {

using cricket::VideoFormat;

const int64_t k30Fps = 33333333;

VideoFormat Format(int w, int h, int64_t interval = k30Fps,
                   uint32_t fourcc = cricket::FOURCC_I420) {
  return VideoFormat(w, h, interval, fourcc);
}

// An I420 picture whose luma is |inside| in the rectangle and |outside|
// elsewhere; chroma is flat.
std::vector<uint8_t> Picture(int w, int h, int x0, int y0, int x1, int y1,
                             uint8_t inside, uint8_t outside) {
  std::vector<uint8_t> data(w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2), 128);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      data[y * w + x] =
          (x >= x0 && x < x1 && y >= y0 && y < y1) ? inside : outside;
    }
  }
  return data;
}

// Mean luma of a rectangle of |frame|.
double MeanLuma(const cricket::VideoFrame& frame, int x0, int y0, int x1,
                int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x)
      sum += frame.GetYPlane()[y * frame.GetYPitch() + x];
  }
  return sum / ((x1 - x0) * (y1 - y0));
}

class ScaleVideoCapturerTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  void SetUp() override {
    RtThreadLayerTest::SetUp();
    rtcbase::InitNyxBase();
    bool off = false;
    setEngineOption(vexo::nyx::eo_video_swap_wh, &off);
    real_ = new rtc::RefCountedObject<cricket::FakeVideoCapturer>();
  }
  void TearDown() override {
    testing::SettleSdkThread();
    made_.clear();
    real_ = nullptr;
    bool off = false;
    setEngineOption(vexo::nyx::eo_video_swap_wh, &off);
    RtThreadLayerTest::TearDown();
  }

  cricket::FakeVideoCapturer* real() { return real_.get(); }
  void Feed(int w, int h, std::vector<uint8_t>* data) {
    cricket::CapturedFrame frame;
    frame.width = w;
    frame.height = h;
    frame.fourcc = cricket::FOURCC_I420;
    frame.pixel_width = 1;
    frame.pixel_height = 1;
    frame.time_stamp = 777;
    frame.data = data->data();
    frame.data_size = static_cast<uint32_t>(data->size());
    ASSERT_TRUE(real_->CaptureFrame(frame));
  }
  template <class... Args>
  rtc::scoped_refptr<ScaleVideoCapturer> Wrap(Args... args) {
    made_.push_back(
        new rtc::RefCountedObject<ScaleVideoCapturer>(real_.get(), args...));
    return made_.back();
  }

  // Plays the capture factory's registry reference.
  rtc::scoped_refptr<cricket::FakeVideoCapturer> real_;
  // Let go in TearDown, once their state changes have been delivered.
  std::vector<rtc::scoped_refptr<ScaleVideoCapturer>> made_;
};

TEST_F(ScaleVideoCapturerTest, WiderSourceIsCutToTheTargetRatioThenScaled) {
  // 1280x720 with 160-pixel bright bands left and right: a 4:3 target takes
  // the middle 960 columns, a 16:9 one keeps the bands.
  std::vector<uint8_t> source = Picture(1280, 720, 160, 0, 1120, 720, 40, 220);
  rtc::scoped_refptr<ScaleVideoCapturer> four_three = Wrap(Format(640, 480), false);
  rtc::scoped_refptr<ScaleVideoCapturer> wide = Wrap(Format(640, 360), false);
  testing::FrameSink out43(four_three.get());
  testing::FrameSink out169(wide.get());
  ASSERT_EQ(cricket::CS_RUNNING, four_three->Start(Format(1280, 720)));
  ASSERT_EQ(cricket::CS_RUNNING, wide->Start(Format(1280, 720)));
  Feed(1280, 720, &source);

  const cricket::VideoFrame* a = out43.last();
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(640u, a->GetWidth());
  EXPECT_EQ(480u, a->GetHeight());
  EXPECT_NEAR(40, MeanLuma(*a, 0, 0, 4, 480), 2);
  EXPECT_NEAR(40, MeanLuma(*a, 636, 0, 640, 480), 2);
  EXPECT_EQ(777, a->GetTimeStamp());

  const cricket::VideoFrame* b = out169.last();
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(360u, b->GetHeight());
  EXPECT_NEAR(220, MeanLuma(*b, 0, 0, 70, 360), 2);
  EXPECT_NEAR(220, MeanLuma(*b, 570, 0, 640, 360), 2);
  EXPECT_NEAR(40, MeanLuma(*b, 90, 0, 550, 360), 2);
}

TEST_F(ScaleVideoCapturerTest, FrameOfTheScaleSizePassesThrough) {
  std::vector<uint8_t> source = Picture(640, 480, 0, 0, 0, 0, 0, 100);
  rtc::scoped_refptr<ScaleVideoCapturer> wrapper = Wrap(Format(640, 480), true);
  testing::FrameSink real_sink(real());
  testing::FrameSink out(wrapper.get(), true);
  wrapper->Start(Format(640, 480));
  Feed(640, 480, &source);
  ASSERT_EQ(1u, out.sources().size());
  EXPECT_EQ(real_sink.sources()[0], out.sources()[0]);
  // The second output always carries the source frame.
  ASSERT_EQ(1u, out.second().size());
  EXPECT_EQ(real_sink.sources()[0], out.second()[0]);
  EXPECT_TRUE(wrapper->UsesRenderSignal());
}

TEST_F(ScaleVideoCapturerTest, CropRectangleAppliesToEveryFrame) {
  // The bright quadrant at the bottom right of a 640x480 picture.
  std::vector<uint8_t> big = Picture(640, 480, 320, 240, 640, 480, 230, 20);
  rtc::scoped_refptr<ScaleVideoCapturer> wrapper =
      Wrap(320, 240, 320, 240, Format(320, 240), false);
  testing::FrameSink out(wrapper.get());
  wrapper->Start(Format(640, 480));
  // The very first frame is cut already.
  Feed(640, 480, &big);
  ASSERT_NE(nullptr, out.last());
  EXPECT_NEAR(230, MeanLuma(*out.last(), 0, 0, 320, 240), 1);

  // A source of the scale size is cut as well, not passed on: its top-left
  // quarter (rectangle 0,0 160x120 is dark here) fills the output.
  rtc::scoped_refptr<ScaleVideoCapturer> zoom =
      Wrap(0, 0, 160, 120, Format(320, 240), false);
  testing::FrameSink zoomed(zoom.get());
  zoom->Start(Format(320, 240));
  std::vector<uint8_t> small = Picture(320, 240, 160, 120, 320, 240, 230, 20);
  Feed(320, 240, &small);
  ASSERT_EQ(1u, zoomed.frame_count());
  EXPECT_NEAR(20, MeanLuma(*zoomed.last(), 0, 0, 320, 240), 1);

  // After a size change the new output frame is cut too.
  wrapper->SetScaledFormat(Format(160, 120));
  Feed(640, 480, &big);
  EXPECT_EQ(160u, out.last()->GetWidth());
  EXPECT_NEAR(230, MeanLuma(*out.last(), 0, 0, 160, 120), 1);
}

TEST_F(ScaleVideoCapturerTest, UnusableOrOversizedCropRectangles) {
  std::vector<uint8_t> big = Picture(640, 480, 320, 240, 640, 480, 230, 20);
  // catW 0: not used, the whole picture is scaled.
  rtc::scoped_refptr<ScaleVideoCapturer> unused =
      Wrap(320, 240, 0, 240, Format(320, 240), false);
  // Larger than the frame: cut to the frame, the bright quadrant remains.
  rtc::scoped_refptr<ScaleVideoCapturer> oversized =
      Wrap(320, 240, 5000, 5000, Format(160, 120), false);
  testing::FrameSink whole(unused.get());
  testing::FrameSink cut(oversized.get());
  unused->Start(Format(640, 480));
  oversized->Start(Format(640, 480));
  Feed(640, 480, &big);
  EXPECT_NEAR(20, MeanLuma(*whole.last(), 0, 0, 160, 120), 1);
  EXPECT_NEAR(230, MeanLuma(*whole.last(), 160, 120, 320, 240), 1);
  EXPECT_NEAR(230, MeanLuma(*cut.last(), 0, 0, 160, 120), 1);
}

TEST_F(ScaleVideoCapturerTest, SwapsTheScaleSizeWithTheSourceWhenOption12) {
  std::vector<uint8_t> portrait = Picture(720, 1280, 0, 0, 0, 0, 0, 90);
  {
    bool on = true;
    setEngineOption(vexo::nyx::eo_video_swap_wh, &on);
    rtc::scoped_refptr<ScaleVideoCapturer> wrapper = Wrap(Format(640, 360), false);
    testing::FrameSink out(wrapper.get());
    wrapper->Start(Format(720, 1280));
    rtc::LogCapture log;
    Feed(720, 1280, &portrait);
    Feed(720, 1280, &portrait);
    EXPECT_EQ(360, wrapper->scale_format().width);
    EXPECT_EQ(640, wrapper->scale_format().height);
    EXPECT_EQ(360u, out.last()->GetWidth());
    EXPECT_EQ(1u, log.Count("swap wh by rotaion. video src w=720,h=1280, "
                            "video dst w=360,h=640"));
  }
  // Off: the portrait source is cut to the landscape target instead; the
  // cropping form never swaps.
  bool off = false;
  setEngineOption(vexo::nyx::eo_video_swap_wh, &off);
  rtc::scoped_refptr<ScaleVideoCapturer> plain = Wrap(Format(640, 360), false);
  bool on = true;
  setEngineOption(vexo::nyx::eo_video_swap_wh, &on);
  rtc::scoped_refptr<ScaleVideoCapturer> cropping =
      Wrap(0, 0, 720, 1280, Format(640, 360), false);
  testing::FrameSink out(plain.get());
  testing::FrameSink cropped(cropping.get());
  plain->Start(Format(720, 1280));
  cropping->Start(Format(720, 1280));
  Feed(720, 1280, &portrait);
  EXPECT_EQ(640u, out.last()->GetWidth());
  EXPECT_EQ(640u, cropped.last()->GetWidth());
}

TEST_F(ScaleVideoCapturerTest, SharedCameraIsRestartedOnlyLarger) {
  rtc::scoped_refptr<ScaleVideoCapturer> first = Wrap(Format(640, 480), false);
  ASSERT_EQ(cricket::CS_RUNNING, first->Start(Format(640, 480)));
  EXPECT_EQ(1, real()->start_count());
  EXPECT_EQ(Format(640, 480), *real()->GetCaptureFormat());

  struct {
    const char* name;
    VideoFormat wanted;
    bool restarts;
  } cases[] = {
      {"smaller", Format(320, 240), false},
      {"other fourcc, same size", Format(640, 480, k30Fps, cricket::FOURCC_YUY2),
       false},
      {"same area at a lower rate", Format(640, 480, k30Fps * 2), false},
      {"wider but smaller area", Format(800, 300), false},
      {"same area at a higher rate", Format(640, 480, k30Fps / 2), true},
      {"larger", Format(1280, 720), true},
  };
  std::vector<rtc::scoped_refptr<ScaleVideoCapturer>> others;
  for (const auto& c : cases) {
    const VideoFormat before = *real()->GetCaptureFormat();
    const int starts = real()->start_count();
    others.push_back(Wrap(c.wanted, false));
    EXPECT_EQ(cricket::CS_RUNNING, others.back()->Start(c.wanted)) << c.name;
    EXPECT_TRUE(others.back()->IsRunning()) << c.name;
    if (c.restarts) {
      EXPECT_EQ(starts + 1, real()->start_count()) << c.name;
      EXPECT_EQ(c.wanted, *real()->GetCaptureFormat()) << c.name;
    } else {
      EXPECT_EQ(starts, real()->start_count()) << c.name;
      EXPECT_EQ(before, *real()->GetCaptureFormat()) << c.name;
    }
  }
  EXPECT_EQ(cricket::CS_FAILED, first->Start(Format(160, 120)));

  // Stopping a wrapper leaves the registered camera running.
  for (auto& w : others)
    w->Stop();
  first->Stop();
  EXPECT_TRUE(real()->IsRunning());
  EXPECT_FALSE(first->IsRunning());
}

TEST_F(ScaleVideoCapturerTest, SoleUserRestartsAnyChangeAndStopsAnUnregistered) {
  rtc::scoped_refptr<ScaleVideoCapturer> only = Wrap(Format(640, 480), false);
  only->Start(Format(640, 480));
  only->Stop();
  // Still registered (the test holds the registry's reference): running.
  EXPECT_TRUE(real()->IsRunning());
  // Registry and this wrapper alone: even a smaller format restarts it.
  only->Start(Format(320, 240));
  EXPECT_EQ(Format(320, 240), *real()->GetCaptureFormat());

  // Once the registry let go, the wrapper is the camera's last holder and
  // stops it.
  cricket::FakeVideoCapturer* camera = real_.get();
  real_ = nullptr;
  only->Stop();
  EXPECT_FALSE(camera->IsRunning());
}

TEST_F(ScaleVideoCapturerTest, ScaledFormatChangesOnlyAScalingWrapper) {
  std::vector<uint8_t> source = Picture(640, 480, 0, 0, 0, 0, 0, 100);
  rtc::scoped_refptr<ScaleVideoCapturer> scaling = Wrap(Format(320, 240), false);
  rtc::scoped_refptr<ScaleVideoCapturer> plain = Wrap(false);
  testing::FrameSink scaled(scaling.get());
  testing::FrameSink passed(plain.get());
  rtc::LogCapture log;
  plain->SetScaledFormat(Format(160, 120));
  EXPECT_TRUE(log.Contains("scale_use:0,scale:160x120,cap:0x0"));
  scaling->Start(Format(640, 480));
  plain->Start(Format(640, 480));
  scaling->SetScaledFormat(Format(160, 120));
  EXPECT_TRUE(log.Contains("scale_use:1,scale:160x120,cap:640x480"));
  Feed(640, 480, &source);
  EXPECT_EQ(160u, scaled.last()->GetWidth());
  EXPECT_EQ(640u, passed.last()->GetWidth());
  // The plain wrapper reports the size it passes on.
  EXPECT_EQ(640, plain->scale_format().width);
}

// An encoder reads the output size on its own thread while the
// application changes it: it sees one of the sizes, never half of each.
TEST_F(ScaleVideoCapturerTest, DesiredFormatReadWhileTheScaleSizeChanges) {
  rtc::scoped_refptr<ScaleVideoCapturer> scaling = Wrap(Format(320, 240), false);
  std::atomic<bool> done{false};
  std::thread changer([&] {
    for (int i = 0; i < 2000; ++i)
      scaling->SetScaledFormat(i % 2 ? Format(320, 240) : Format(640, 480));
    done = true;
  });
  int torn = 0;
  while (!done.load()) {
    const VideoFormat* desired = scaling->GetDesiredFormat();
    ASSERT_NE(nullptr, desired);
    const int w = desired->width;
    const int h = desired->height;
    if (w * 3 != h * 4)
      ++torn;
  }
  changer.join();
  EXPECT_EQ(0, torn);
}

TEST_F(ScaleVideoCapturerTest, EncodedFramesAndStatesPassThroughWhileRunning) {
  rtc::scoped_refptr<ScaleVideoCapturer> wrapper = Wrap(Format(320, 240), false);
  testing::FrameSink out(wrapper.get());
  webrtc::EncodedImage image;
  image._encodedWidth = 320;
  webrtc::RTPFragmentationHeader fragmentation;
  webrtc::RtpVideoHeader header = {};
  header.codec = webrtc::kRtpVideoH264;
  real()->SignalEncodedFrame(real(), 120, &image, &fragmentation, &header);
  EXPECT_TRUE(out.encoded().empty());
  wrapper->Start(Format(320, 240));
  real()->SignalEncodedFrame(real(), 120, &image, &fragmentation, &header);
  ASSERT_EQ(1u, out.encoded().size());
  EXPECT_EQ(120, out.encoded()[0].payload_type);
  EXPECT_EQ(320u, out.encoded()[0].width);

  // The wrapper's own state changes arrive on the SDK thread: the recorder
  // listens only while the SDK thread has nothing left to deliver.
  struct States : public sigslot::has_slots<> {
    void On(cricket::VideoCapturer* from, cricket::CaptureState s) {
      senders.push_back(from);
      states.push_back(s);
    }
    std::vector<cricket::VideoCapturer*> senders;
    std::vector<cricket::CaptureState> states;
  } running, stopped;
  testing::SettleSdkThread();
  wrapper->SignalStateChange.connect(&running, &States::On);
  real()->SignalStateChange(real(), cricket::CS_PAUSED);
  wrapper->SignalStateChange.disconnect(&running);
  ASSERT_EQ(1u, running.states.size());
  EXPECT_EQ(cricket::CS_PAUSED, running.states[0]);
  EXPECT_EQ(wrapper.get(), running.senders[0]);

  wrapper->Stop();
  testing::SettleSdkThread();
  wrapper->SignalStateChange.connect(&stopped, &States::On);
  real()->SignalStateChange(real(), cricket::CS_FAILED);
  wrapper->SignalStateChange.disconnect(&stopped);
  EXPECT_TRUE(stopped.states.empty());
}

}  // namespace
}  // namespace rtcimp

namespace rtcimp {
namespace {

// Records the thread on which a capturer went away.
struct DestroyedOn : public sigslot::has_slots<> {
  void On(cricket::FakeVideoCapturer*) { thread = rtc::Thread::Current(); }
  rtc::Thread* thread = nullptr;
};

// The last holder of a capturer made by Create may be on any thread; the
// capturer goes on the SDK thread, where its state changes are delivered.
TEST_F(ScaleVideoCapturerTest, CreatedWrapperIsDeletedOnTheSdkThread) {
  for (bool from_sdk_thread : {false, true}) {
    rtc::scoped_refptr<cricket::FakeVideoCapturer> own(
        new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
    DestroyedOn destroyed;
    own->SignalDestroyed.connect(&destroyed, &DestroyedOn::On);
    rtc::scoped_refptr<ScaleVideoCapturer> wrapper =
        ScaleVideoCapturer::Create(own.get(), Format(320, 240), false);
    own = nullptr;  // the wrapper holds the camera alone
    ASSERT_EQ(cricket::CS_RUNNING, wrapper->Start(Format(640, 480)));
    wrapper->Stop();  // posts its state changes to the SDK thread
    EXPECT_EQ(1, wrapper->RefCount());
    if (from_sdk_thread) {
      GetSdkThread()->Invoke<void>([&wrapper] { wrapper = nullptr; });
    } else {
      std::thread([&wrapper] { wrapper = nullptr; }).join();
    }
    EXPECT_EQ(GetSdkThread(), destroyed.thread) << from_sdk_thread;
  }
}

}  // namespace
}  // namespace rtcimp
