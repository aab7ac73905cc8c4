/*
 * Drives a capturer made through FakeVideoCapturer as an application and a media layer would, and
 * checks what comes out. The usual path is Make, attach a FrameSink, start on the media thread,
 * feed frames from the test body, then SettleAndDestroy. Results are judged by the returned codes,
 * the frames in the sink, the capture format and the captured log text. Raw frames should arrive
 * as upright I420 pictures, encoded ones as the caller's own bytes with a table of their units.
 * Tests about pacing or RTP time install a fake clock before they make the capturer, so elapsed
 * time is exact.
 */
#include "src/nyxbase/capture/videocaptureproxy.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "libyuv/compare.h"
#include "libyuv/rotate.h"
#include "src/nyxbase/capture/testing/frame_sink.h"
#include "src/nyxbase/capture/testing/capture_test_base.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/thread.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/modules/video_capture/testing/camera_samples.h"

namespace rtcimp {
namespace {

using vexo::nyx::FakeVideoCapturer;
using vexo::nyx::FourCC;

// The sides differ so that a quarter turn shows in the size (64x48 becomes 48x64), and both are
// even so that the chroma planes are exactly half, 32x24.
const int kWidth = 64;
const int kHeight = 48;

// Keeps the thread of each callback, so the length of a vector is the number of calls and its
// entries tell where they ran.
class RecordingListener : public FakeVideoCapturer::Listener {
 public:
  bool onStart() override {
    starts.push_back(rtc::Thread::Current());
    return true;
  }
  void onStop() override { stops.push_back(rtc::Thread::Current()); }
  std::vector<rtc::Thread*> starts;
  std::vector<rtc::Thread*> stops;
};

class VideoCapturerProxyTest : public testing::MediaThreadTest {
 protected:

  // The cast gives null if Create returned nothing or another type. The caller holds the reference
  // it gets and gives it up through SettleAndDestroy.
  static VideoCapturerProxy* Make(FourCC fourcc,
                                  bool screen = false,
                                  FakeVideoCapturer::Listener* listener =
                                      nullptr) {
    return dynamic_cast<VideoCapturerProxy*>(
        FakeVideoCapturer::Create(listener, fourcc, screen));
  }
  // Invoke waits for Start to return, so capturing locals by reference is sound and the state
  // returned is the one Start gave. The choice of thread matters: raw frames are later delivered
  // on the thread that called Start.
  cricket::CaptureState StartOnMedia(VideoCapturerProxy* cap, int fps = 30) {
    const cricket::VideoFormat format(
        640, 480, cricket::VideoFormat::FpsToInterval(fps),
        cricket::FOURCC_I420);
    return media_->Invoke<cricket::CaptureState>(
        [&] { return cap->Start(format); });
  }
  void StopOnMedia(VideoCapturerProxy* cap) {
    media_->Invoke<void>([&] { cap->Stop(); });
  }
  static bool PumpMain(const std::function<bool()>& done) {
    return PumpMainUntil(done);
  }

  // The fake clock outlives the threads that read it: they end in TearDown.
  rtc::FakeClock* InstallClock(uint32_t start_ms) {
    clock_.reset(new rtc::ScopedFakeClock(start_ms));
    return clock_.get();
  }

  // Stays null in tests that run on real time.
  std::unique_ptr<rtc::ScopedFakeClock> clock_;
};

// Gives the same picture in whichever format is asked for, so one reference serves them all. NV12
// takes its own path, converted from the I420 picture; at 64x48 it fills 64 * 48 * 3 / 2 = 4608
// bytes.
std::vector<uint8_t> Sample(webrtc::VideoType type, int w, int h) {
  if (type != webrtc::kNV12)
    return webrtc::test::CameraSample(type, w, h, 7);
  const webrtc::VideoFrame picture = webrtc::test::CameraPicture(w, h, 7);
  std::vector<uint8_t> out(webrtc::CalcBufferSize(webrtc::kNV12, w, h));
  webrtc::ConvertFromI420(picture, webrtc::kNV12, 0, out.data());
  return out;
}

// PSNR of |got| against the test picture turned by |rotation|.
double RotatedPsnr(const cricket::VideoFrame& got, int rotation) {
  const webrtc::VideoFrame picture =
      webrtc::test::CameraPicture(kWidth, kHeight, 7);
  // 90 and 270 both leave 90 here and swap the sides; 0 and 180 leave 0 and keep them.
  const bool swap = rotation % 180 == 90;
  const int w = swap ? kHeight : kWidth;
  const int h = swap ? kWidth : kHeight;
  // A wrong size scores 0, below every threshold used here, and keeps the comparison from reading
  // planes of other dimensions.
  if (static_cast<int>(got.GetWidth()) != w ||
      static_cast<int>(got.GetHeight()) != h) {
    return 0;
  }
  std::vector<uint8_t> y(w * h), u((w / 2) * (h / 2)), v((w / 2) * (h / 2));
  // The source is given with its unturned size, the target with strides of the turned one: at 90
  // degrees w is 48, so the luma stride is 48 and the chroma stride 24. The enum values are the
  // degrees themselves, so the remainder can be cast directly.
  libyuv::I420Rotate(picture.buffer(webrtc::kYPlane),
                     picture.stride(webrtc::kYPlane),
                     picture.buffer(webrtc::kUPlane),
                     picture.stride(webrtc::kUPlane),
                     picture.buffer(webrtc::kVPlane),
                     picture.stride(webrtc::kVPlane), y.data(), w, u.data(),
                     w / 2, v.data(), w / 2, kWidth, kHeight,
                     static_cast<libyuv::RotationMode>(rotation % 360));
  // Takes all three planes into one figure in decibels; higher means closer to the reference.
  return libyuv::I420Psnr(got.GetYPlane(), got.GetYPitch(), got.GetUPlane(),
                          got.GetUPitch(), got.GetVPlane(), got.GetVPitch(),
                          y.data(), w, u.data(), w / 2, v.data(), w / 2, w, h);
}

// The fourcc alone decides the kind: NV12 gives a plain proxy, H265 one that is also a
// VideoCapturerEncoded.
TEST_F(VideoCapturerProxyTest, CreateMakesTheKindOnTheSdkThread) {
  VideoCapturerProxy* raw = Make(vexo::nyx::FOURCC_NV12);
  VideoCapturerProxy* encoded = Make(vexo::nyx::FOURCC_H265);
  ASSERT_TRUE(raw && encoded);
  EXPECT_EQ(nullptr, dynamic_cast<VideoCapturerEncoded*>(raw));
  EXPECT_NE(nullptr, dynamic_cast<VideoCapturerEncoded*>(encoded));
  EXPECT_TRUE(raw->IsApplicationFed());
  EXPECT_TRUE(encoded->IsApplicationFed());
  // Create hands out a single reference. Code that must outlive the destroy takes its own, as the
  // listener test does.
  EXPECT_EQ(1, raw->RefCount());
  EXPECT_EQ(vexo::nyx::FOURCC_NV12, raw->getFourFormat());
  EXPECT_EQ(AsVideoCapturer(raw), static_cast<cricket::VideoCapturer*>(raw));
  EXPECT_EQ(nullptr, AsVideoCapturer(nullptr));
  // Every table size at 30 fps in I420.
  ASSERT_FALSE(raw->GetSupportedFormats()->empty());
  // The check for a non-empty list comes first because this loop would pass on an empty one
  // without testing anything.
  for (const cricket::VideoFormat& f : *raw->GetSupportedFormats()) {
    EXPECT_EQ(cricket::VideoFormat::FpsToInterval(30), f.interval);
    EXPECT_EQ(static_cast<uint32_t>(cricket::FOURCC_I420), f.fourcc);
  }
  testing::SettleAndDestroy(raw);
  testing::SettleAndDestroy(encoded);
  // Destroying null has to be harmless; returning from the call is the whole test.
  FakeVideoCapturer::Destroy(nullptr);
}

TEST_F(VideoCapturerProxyTest, FourFormatChangesOnlyWithinItsKind) {
  // Must exist before Make, because creation itself sets the format and logs it.
  rtc::LogCapture log;
  VideoCapturerProxy* h264 = Make(vexo::nyx::FOURCC_H264);
  VideoCapturerProxy* i420 = Make(vexo::nyx::FOURCC_I420);
  // The code is printed from its high byte down, while a fourcc keeps its first character in the
  // low byte, so H264 reads as 462H.
  EXPECT_TRUE(log.Contains("VideoCapturerProxy::SetFourFormat format = 462H"));
  EXPECT_TRUE(log.Contains("VideoCapturerProxy::SetFourFormat format = 024I"));
  EXPECT_EQ(0, h264->setFourFormat(vexo::nyx::FOURCC_H264));
  // H264 to H265 stays within the encoded kind and is accepted; a refused change below returns
  // 1009 and leaves H265 in place.
  EXPECT_EQ(0, h264->setFourFormat(vexo::nyx::FOURCC_H265));
  EXPECT_EQ(vexo::nyx::FOURCC_H265, h264->getFourFormat());
  EXPECT_EQ(1009, h264->setFourFormat(vexo::nyx::FOURCC_I420));
  EXPECT_EQ(vexo::nyx::FOURCC_H265, h264->getFourFormat());
  EXPECT_EQ(0, i420->setFourFormat(vexo::nyx::FOURCC_YUY2));
  EXPECT_EQ(1009, i420->setFourFormat(vexo::nyx::FOURCC_H264));
  // Started first so that the refusal below is about the kind of capturer: a capturer that is not
  // running answers 1015, not 1004.
  StartOnMedia(i420);
  const uint8_t au[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0};
  EXPECT_EQ(1004, i420->inputEncodedFrame(0, 16, 16, au, sizeof(au)));
  testing::SettleAndDestroy(h264);
  testing::SettleAndDestroy(i420);
}

TEST_F(VideoCapturerProxyTest, RawInputIsCheckedInOrder) {
  VideoCapturerProxy* cap = Make(vexo::nyx::FOURCC_I420);
  testing::FrameSink sink(cap);
  const std::vector<uint8_t> good = Sample(webrtc::kI420, kWidth, kHeight);
  const uint32_t size = static_cast<uint32_t>(good.size());
  // Before Start every frame is refused for the state, whatever it holds.
  EXPECT_EQ(1015, cap->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, kWidth,
                                          kHeight, good.data(), size, 0,
                                          false));
  EXPECT_EQ(1015, cap->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, 0, 0,
                                          nullptr, 0, 45, false));
  ASSERT_EQ(cricket::CS_STARTING, StartOnMedia(cap));

  // Each row spoils one thing, except the first, which is bad throughout: its rotation message
  // proves that rotation is looked at before size and data. A good frame is 4608 bytes, so size -
  // 1 is 4607 and one byte short. A null log means that no text is expected.
  struct {
    const char* name;
    int32_t width;
    int32_t height;
    bool with_data;
    uint32_t size;
    int32_t rotation;
    int want;
    const char* log;
  } cases[] = {
      {"bad rotation before bad data", 0, 0, false, 0, 45, 1008,
       "Input rotation must be 0, 90, 180, 270."},
      {"null data", kWidth, kHeight, false, size, 0, 1008,
       "Input invalid arg,width = 64height = 48sample = "},
      {"zero size", kWidth, kHeight, true, 0, 0, 1008, "sample_size = 0"},
      {"zero width", 0, kHeight, true, size, 0, 1008, "width = 0height"},
      {"negative height", kWidth, -kHeight, true, size, 0, 1008,
       "height = -48"},
      {"too small for the format", kWidth, kHeight, true, size - 1, 0, 1008,
       "Size field is too small."},
      {"rotation 360", kWidth, kHeight, true, size, 360, 0, nullptr},
      {"good", kWidth, kHeight, true, size, 270, 0, nullptr},
  };
  for (const auto& c : cases) {
    // A fresh capture for each row keeps a message from an earlier row from satisfying this one.
    rtc::LogCapture log;
    EXPECT_EQ(c.want,
              cap->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, c.width,
                                      c.height, c.with_data ? good.data() : nullptr,
                                      c.size, c.rotation, false))
        << c.name;
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log)) << c.name << "\n" << log.Text();
    }
  }
  // Only the two accepted rows reach the sink; the refused frames, including those sent before
  // Start, leave no trace there.
  EXPECT_EQ(2u, sink.frame_count());

  // A base that cannot convert reports 1018.
  cap->SetFrameFactory(nullptr);
  // The capturer is still running and the input is good, so the missing factory is the only reason
  // left to fail.
  EXPECT_EQ(1018, cap->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, kWidth,
                                          kHeight, good.data(), size, 0,
                                          false));
  StopOnMedia(cap);
  // Created after the stop so that it holds only what the late frame logs. Frames can keep coming
  // after a stop, and refusing them must not fill the log.
  rtc::LogCapture quiet;
  EXPECT_EQ(1015, cap->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, kWidth,
                                          kHeight, good.data(), size, 0,
                                          false));
  EXPECT_FALSE(quiet.Contains("VideoCapturerProxy"));
  testing::SettleAndDestroy(cap);
}

TEST_F(VideoCapturerProxyTest, RawFormatsAndRotationsArriveAsI420) {
  struct {
    FourCC fourcc;
    webrtc::VideoType type;
    // The floor follows what each format loses. NV12 is I420 with its chroma interleaved, so both
    // should be nearly exact; YUY2 has its chroma lines reduced, and MJPG is lossy by itself.
    double min_psnr;
  } formats[] = {
      {vexo::nyx::FOURCC_I420, webrtc::kI420, 60},
      {vexo::nyx::FOURCC_NV12, webrtc::kNV12, 60},
      {vexo::nyx::FOURCC_YUY2, webrtc::kYUY2, 40},
      {vexo::nyx::FOURCC_MJPG, webrtc::kMJPG, 30},
  };
  // One capturer made for I420 takes all four formats, since each frame names its own.
  VideoCapturerProxy* cap = Make(vexo::nyx::FOURCC_I420);
  testing::FrameSink sink(cap);
  ASSERT_EQ(cricket::CS_STARTING, StartOnMedia(cap));
  for (const auto& f : formats) {
    const std::vector<uint8_t> sample = Sample(f.type, kWidth, kHeight);
    for (int rotation : {0, 90, 180, 270}) {
      ASSERT_EQ(0, cap->inputCapturedFrame(
                       1234, f.fourcc, kWidth, kHeight, sample.data(),
                       static_cast<uint32_t>(sample.size()), rotation, false));
      // Read straight after the input call, so this relies on the frame having been delivered
      // before that call returns.
      const cricket::VideoFrame* got = sink.last();
      ASSERT_NE(nullptr, got);
      EXPECT_GT(RotatedPsnr(*got, rotation), f.min_psnr)
          << f.type << " " << rotation;
      // The caller's timestamp passes through unchanged, whatever the rotation.
      EXPECT_EQ(1234, got->GetTimeStamp());
      // The capture size follows the picture as it is shown.
      const bool swap = rotation % 180 == 90;
      EXPECT_EQ(swap ? kHeight : kWidth, cap->GetCaptureFormat()->width);
      EXPECT_EQ(swap ? kWidth : kHeight, cap->GetCaptureFormat()->height);
    }
  }
  // Frames are handed over on the thread that started the capturer.
  for (rtc::Thread* t : sink.threads())
    EXPECT_EQ(media_.get(), t);
  testing::SettleAndDestroy(cap);
}

TEST_F(VideoCapturerProxyTest, SizeChangeSetsTheFormatOnce) {
  VideoCapturerProxy* cap = Make(vexo::nyx::FOURCC_I420);
  testing::FrameSink sink(cap);
  // A rate other than 30 shows below that the new format keeps the rate given to Start.
  StartOnMedia(cap, 15);
  ASSERT_NE(nullptr, cap->GetDesiredFormat());
  EXPECT_EQ(640, cap->GetDesiredFormat()->width);
  const std::vector<uint8_t> big = Sample(webrtc::kI420, kWidth, kHeight);
  const std::vector<uint8_t> small = Sample(webrtc::kI420, 32, 24);
  rtc::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    cap->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, kWidth, kHeight,
                            big.data(), static_cast<uint32_t>(big.size()), 0,
                            false);
  }
  for (int i = 0; i < 2; ++i) {
    cap->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, 32, 24, small.data(),
                            static_cast<uint32_t>(small.size()), 0, false);
  }
  // Five frames but two changes: 640x480 to 64x48 on the first frame and to 32x24 on the fourth.
  // Frames of an unchanged size must not set the format again.
  EXPECT_EQ(2u, log.Count("SetCaptureFormat w="));
  EXPECT_TRUE(log.Contains("SetCaptureFormat w=64,h=48"));
  EXPECT_TRUE(log.Contains("SetCaptureFormat w=32,h=24"));
  EXPECT_EQ(cricket::VideoFormat(32, 24, cricket::VideoFormat::FpsToInterval(15),
                                 cricket::FOURCC_I420),
            *cap->GetCaptureFormat());
  // The desired format moves along with the capture format and no longer holds the 640x480 asked
  // for at the start.
  EXPECT_EQ(*cap->GetCaptureFormat(), *cap->GetDesiredFormat());
  EXPECT_EQ(5u, sink.frame_count());
  testing::SettleAndDestroy(cap);
}

TEST_F(VideoCapturerProxyTest, ScreenFramesArePacedByTheFrameRate) {
  rtc::FakeClock& clock = *InstallClock(100000);
  const std::vector<uint8_t> frame = Sample(webrtc::kI420, kWidth, kHeight);
  const uint32_t size = static_cast<uint32_t>(frame.size());
  // Intervals are in nanoseconds. At 15 fps the exact product would be about 46666666, but a float
  // of this size holds only multiples of 4, which gives 46666664.
  struct {
    int fps;
    int64_t want_interval;
  } cases[] = {
      {5, 160000000},  // 0.8 x 200 ms
      {15, 46666664},  // 0.7 x 66.67 ms, in single precision
  };
  for (const auto& c : cases) {
    VideoCapturerProxy* cap = Make(vexo::nyx::FOURCC_I420, true);
    EXPECT_TRUE(cap->IsScreencast());
    // Before Start the interval is a fixed 100 ms; Start replaces it with one derived from the
    // frame rate.
    EXPECT_EQ(100000000, cap->min_frame_interval());
    testing::FrameSink sink(cap);
    StartOnMedia(cap, c.fps);
    EXPECT_EQ(c.want_interval, cap->min_frame_interval()) << c.fps;
    // The division cuts to whole milliseconds: 46 at 15 fps, under the 46.67 ms interval, and 160
    // at 5 fps, equal to it. Both are dropped, and one millisecond more gets through.
    const int64_t step_ms = c.want_interval / 1000000;  // just below it
    auto feed = [&] {
      return cap->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, kWidth,
                                     kHeight, frame.data(), size, 0, false);
    };
    EXPECT_EQ(0, feed());
    EXPECT_EQ(1u, sink.frame_count());
    clock.AdvanceMs(static_cast<uint32_t>(step_ms));
    EXPECT_EQ(0, feed());  // dropped, still 0
    EXPECT_EQ(1u, sink.frame_count()) << c.fps;
    // The time counts from the last frame delivered, not from the dropped one: at 15 fps this
    // makes 47 ms since the first frame. Counted from the drop it would be 1 ms and the frame
    // would be lost too.
    clock.AdvanceMs(1);
    EXPECT_EQ(0, feed());
    EXPECT_EQ(2u, sink.frame_count()) << c.fps;
    testing::SettleAndDestroy(cap);
  }
}

TEST_F(VideoCapturerProxyTest, ScreenFrameExactlyOneIntervalLaterIsDropped) {
  rtc::FakeClock& clock = *InstallClock(100000);
  const std::vector<uint8_t> frame = Sample(webrtc::kI420, kWidth, kHeight);
  VideoCapturerProxy* cap = Make(vexo::nyx::FOURCC_I420, true);
  testing::FrameSink sink(cap);
  StartOnMedia(cap, 5);  // 160 ms
  auto feed = [&] {
    return cap->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, kWidth, kHeight,
                                   frame.data(),
                                   static_cast<uint32_t>(frame.size()), 0,
                                   false);
  };
  feed();
  // Equal to the interval, not beyond it: a frame passes only when strictly more than 160 ms have
  // gone by.
  clock.AdvanceMs(160);
  feed();
  EXPECT_EQ(1u, sink.frame_count());
  testing::SettleAndDestroy(cap);
}

TEST_F(VideoCapturerProxyTest, ListenerRunsOnTheMainThreadUntilDestroy) {
  RecordingListener listener;
  VideoCapturerProxy* cap = Make(vexo::nyx::FOURCC_I420, false, &listener);
  rtc::Thread* main = rtcbase::RtThread::mainThread()->rtcThread();
  StartOnMedia(cap);
  // The empty format would show if it were taken up; instead the running state comes back, and the
  // count below finds no second onStart.
  EXPECT_EQ(cricket::CS_RUNNING,
            media_->Invoke<cricket::CaptureState>(
                [&] { return cap->Start(cricket::VideoFormat()); }))
      << "a second Start changes nothing";
  StopOnMedia(cap);
  StopOnMedia(cap);  // not running: no second onStop
  ASSERT_TRUE(PumpMain([&] { return listener.stops.size() == 1; }));
  // One start and one stop. This also guards the indexing below, as the wait above only looked at
  // the stops.
  ASSERT_EQ(2u, listener.starts.size() + listener.stops.size());
  EXPECT_EQ(main, listener.starts[0]);
  EXPECT_EQ(main, listener.stops[0]);

  // The media layer keeps its own reference; after Destroy nothing reaches
  // the listener, neither what was queued nor what follows.
  cap->AddRef();
  // This start has an onStart of its own to report, which the destroy must keep from the listener:
  // the final count of starts is still one.
  StartOnMedia(cap);
  testing::SettleAndDestroy(cap);
  // Only the extra reference taken above keeps cap valid here, after the destroy.
  StopOnMedia(cap);
  testing::SettleSdkThread();
  // The test's last reference, so cap must not be touched from here on.
  cap->Release();
  // Anything queued for the main thread before this probe has run by then.
  bool probed = false;
  // Declared after the flag its task writes to, so it is destroyed before the flag.
  rtcbase::RtAsyncInvoker probe;
  probe.InvokeAsync<void>(rtcbase::RtThread::mainThread(),
                          [&] { probed = true; });
  ASSERT_TRUE(PumpMain([&] { return probed; }));
  EXPECT_EQ(1u, listener.starts.size());
  EXPECT_EQ(1u, listener.stops.size());
}

TEST_F(VideoCapturerProxyTest, BestFormatKeepsTheRequestedRate) {
  VideoCapturerProxy* cap = Make(vexo::nyx::FOURCC_I420);
  cricket::VideoFormat best;
  // Without a place for the answer the call fails instead of writing through null.
  EXPECT_FALSE(cap->GetBestCaptureFormat(cricket::VideoFormat(), nullptr));
  ASSERT_TRUE(cap->GetBestCaptureFormat(
      cricket::VideoFormat(640, 480, cricket::VideoFormat::FpsToInterval(15),
                           cricket::FOURCC_I420),
      &best));
  EXPECT_EQ(640, best.width);
  // The table lists its sizes at 30 fps only, so the 15 fps must come from the request.
  EXPECT_EQ(cricket::VideoFormat::FpsToInterval(15), best.interval);
  // Nothing in the table matches a YUY2 request: the request itself, as
  // I420.
  ASSERT_TRUE(cap->GetBestCaptureFormat(
      cricket::VideoFormat(333, 222, cricket::VideoFormat::FpsToInterval(7),
                           cricket::FOURCC_YUY2),
      &best));
  EXPECT_EQ(cricket::VideoFormat(333, 222,
                                 cricket::VideoFormat::FpsToInterval(7),
                                 cricket::FOURCC_I420),
            best);
  // Filled beforehand to show that the list is replaced: appending would give 13 entries, not 10.
  std::vector<uint32_t> fourccs{1, 2, 3};
  EXPECT_FALSE(cap->GetPreferredFourccs(nullptr));
  ASSERT_TRUE(cap->GetPreferredFourccs(&fourccs));
  ASSERT_EQ(10u, fourccs.size());
  EXPECT_EQ(static_cast<uint32_t>(cricket::FOURCC_I420), fourccs.front());
  EXPECT_EQ(static_cast<uint32_t>(cricket::FOURCC_H264), fourccs.back());
  // Turning rotation off is refused and the setting stays on, which fits raw frames arriving
  // already upright.
  EXPECT_FALSE(cap->SetApplyRotation(false));
  EXPECT_TRUE(cap->GetApplyRotation());
  testing::SettleAndDestroy(cap);
}

TEST_F(VideoCapturerProxyTest, EncodedFramesGoOutSplitAndMarked) {
  rtc::FakeClock& clock = *InstallClock(5000);
  VideoCapturerProxy* cap = Make(vexo::nyx::FOURCC_H264);
  testing::FrameSink sink(cap);
  // Two units behind start codes of different length. The first code is 4 bytes, so its unit
  // starts at 4 and ends at 6, where a 3-byte code puts the second at 9, with 3 bytes to the end.
  // 0x65 & 0x1F is 5, an IDR slice, which makes the frame a key frame.
  const uint8_t idr[] = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x65, 0x88, 0x84};
  const uint8_t p[] = {0, 0, 1, 0x41, 0x9A, 0x21};
  EXPECT_EQ(1015, cap->inputEncodedFrame(0, 320, 240, idr, sizeof(idr)));
  StartOnMedia(cap);
  EXPECT_EQ(0, cap->inputEncodedFrame(7000000000ULL, 320, 240, idr,
                                      sizeof(idr)));
  clock.AdvanceMs(40);
  EXPECT_EQ(0, cap->inputEncodedFrame(0, 320, 240, p, sizeof(p)));
  // Three refusals: three zero bytes that hold no start code, data that begins with a unit instead
  // of a start code although one follows later, and no data at all.
  EXPECT_EQ(1008, cap->inputEncodedFrame(0, 320, 240, idr, 3));
  EXPECT_EQ(1008, cap->inputEncodedFrame(0, 320, 240, idr + 4, 8));
  EXPECT_EQ(1008, cap->inputEncodedFrame(0, 320, 240, nullptr, 0));
  const std::vector<testing::FrameSink::Encoded> got = sink.encoded();
  ASSERT_EQ(2u, got.size());
  // Payload type and codec number follow the format: 120 and 3 for H.264, 119 and 4 for H.265
  // below.
  EXPECT_EQ(120, got[0].payload_type);
  EXPECT_TRUE(got[0].key);
  EXPECT_FALSE(got[1].key);
  EXPECT_EQ(3, got[0].codec);
  // Compares addresses, not contents: the sink is shown the caller's own buffer, with no copy in
  // between.
  EXPECT_EQ(idr, got[0].buffer);
  EXPECT_EQ(sizeof(idr), got[0].length);
  EXPECT_EQ((std::vector<size_t>{4, 9}), got[0].offsets);
  EXPECT_EQ((std::vector<size_t>{2, 3}), got[0].lengths);
  // RTP time runs at 90 ticks per millisecond of the clock, not of the caller's timestamp: 5000 ms
  // gives 450000, and the frame 40 ms later 453600.
  EXPECT_EQ(5000u * 90, got[0].rtp_timestamp);
  EXPECT_EQ(5040u * 90, got[1].rtp_timestamp);
  // The caller's timestamp is in nanoseconds and ends up here: 7000000000 / 1000000 = 7000 ms.
  EXPECT_EQ(7000, got[0].ntp_time_ms);
  EXPECT_EQ(320u, got[0].width);
  EXPECT_EQ(320, cap->GetCaptureFormat()->width);

  VideoCapturerProxy* hevc = Make(vexo::nyx::FOURCC_H265);
  testing::FrameSink hevc_sink(hevc);
  StartOnMedia(hevc);
  // H.265 keeps the unit type one bit higher: (0x2A >> 1) & 0x3F is 21, a CRA picture, which
  // counts as a key frame as an IDR does.
  const uint8_t cra[] = {0, 0, 0, 1, 0x2A, 0x01, 0xAF};
  EXPECT_EQ(0, hevc->inputEncodedFrame(0, 64, 64, cra, sizeof(cra)));
  ASSERT_EQ(1u, hevc_sink.encoded().size());
  EXPECT_EQ(119, hevc_sink.encoded()[0].payload_type);
  EXPECT_EQ(4, hevc_sink.encoded()[0].codec);
  EXPECT_TRUE(hevc_sink.encoded()[0].key);
  testing::SettleAndDestroy(cap);
  testing::SettleAndDestroy(hevc);
}

}  // namespace
}  // namespace rtcimp
