/*
 * Tests the capture module against virtual cameras, and the sink's input pin on its own. A fixture
 * test opens a camera with chosen formats, starts capture and pushes samples through Deliver,
 * which run through the sink and IncomingFrame to RecordingCallbacks, where the test reads the
 * outcome. A fake clock sets the time, so delays, alarms and rates come out as exact numbers. The
 * last test replaces the single-threaded flow with a second thread that delivers while capture
 * stops and starts.
 */
#include "webrtc/modules/video_capture/video_capture_impl.h"

#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/modules/video_capture/sink_filter_ds.h"
#include "webrtc/modules/video_capture/testing/camera_samples.h"
#include "webrtc/modules/video_capture/testing/trace_capture.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"
#include "webrtc/modules/video_capture/video_capture_ds.h"

namespace webrtc {
namespace videocapturemodule {
namespace {

using nyx_os::CameraSubtype;
using nyx_os::VirtualCameraSystem;
using test::CameraFormat;
using test::CameraSample;

// Identifies the fixture's camera: Open registers the device under it, and Deliver and
// CurrentFormat find it by the same string.
const char kPath[] =
    "\\\\?\\usb#vid_045e&pid_075d&mi_00#7&1b2c3d4&0&0000#{65e8773d}\\global";

// Receives both callback interfaces in one object. Frames and delays are guarded by the mutex
// because the race test delivers them from a second thread. Rates and alarms need no lock, since
// they come out of Process, which is called on the test's own thread.
class RecordingCallbacks : public VideoCaptureDataCallback,
                           public VideoCaptureFeedBack {
 public:
  void OnIncomingCapturedFrame(int32_t, const VideoFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(frame);
  }
  void OnCaptureDelayChanged(int32_t, int32_t delay) override {
    std::lock_guard<std::mutex> lock(mutex_);
    delays_.push_back(delay);
  }
  void OnCaptureFrameRate(int32_t, uint32_t rate) override {
    rates_.push_back(rate);
  }
  void OnNoPictureAlarm(int32_t, VideoCaptureAlarm alarm) override {
    alarms_.push_back(alarm);
  }
  // Returns a copy, so a test can look through the frames while more are being delivered.
  std::vector<VideoFrame> frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  std::vector<int32_t> delays() {
    std::lock_guard<std::mutex> lock(mutex_);
    return delays_;
  }
  std::vector<uint32_t> rates_;
  std::vector<VideoCaptureAlarm> alarms_;

 private:
  std::mutex mutex_;
  std::vector<VideoFrame> frames_;
  std::vector<int32_t> delays_;
};

VideoCaptureCapability Capability(int width,
                                  int height,
                                  int fps,
                                  RawVideoType raw) {
  VideoCaptureCapability c;
  c.width = width;
  c.height = height;
  c.maxFPS = fps;
  c.rawType = raw;
  c.codecType = kVideoCodecNone;
  return c;
}

class VideoCaptureTest : public ::testing::Test {
 protected:
  // A camera offering |formats|, opened by a module with both callbacks.
  // Tests call it through ASSERT_NO_FATAL_FAILURE.
  void Open(const std::vector<VirtualCameraSystem::Format>& formats) {
    VirtualCameraSystem::Device device;
    device.device.friendly_name = "LifeCam";
    device.device.device_path = kPath;
    device.formats = formats;
    // The device has to exist before Create, which opens the camera and connects it at once.
    cameras_->AddDevice(device);
    module_ = VideoCaptureImpl::Create(7, kPath);
    ASSERT_TRUE(module_) << "the camera could not be set up";
    module_->RegisterCaptureDataCallback(callbacks_);
    module_->RegisterCaptureCallback(callbacks_);
  }
  // Create builds a VideoCaptureDS, so the cast holds; it is needed for connect_count.
  VideoCaptureDS* ds() { return static_cast<VideoCaptureDS*>(module_.get()); }
  bool Deliver(const std::vector<uint8_t>& sample) {
    // True says that the camera passed the sample on, not that the module accepted it: a sample of
    // the wrong length still gives true but adds no frame.
    return cameras_->Deliver(kPath, sample.data(), sample.size());
  }

  // The order of these members matters. The clock comes first so that the module's start times are
  // read from it. The module comes last and is therefore released first, while the cameras and the
  // callbacks it points to still exist.
  rtc::ScopedFakeClock clock_;
  test::ScopedVirtualCameras cameras_;
  RecordingCallbacks callbacks_;
  rtc::scoped_refptr<VideoCaptureModule> module_;
};

TEST_F(VideoCaptureTest, CreateNeedsAnIdOfAnExistingCamera) {
  EXPECT_FALSE(VideoCaptureImpl::Create(0, nullptr));
  // No device has this id, so opening the camera fails inside Init and Create answers null.
  EXPECT_FALSE(VideoCaptureImpl::Create(0, "/dev/v4l/by-id/none"));
  // A camera without any format the module takes cannot be set up.
  VirtualCameraSystem::Device device;
  device.device.device_path = "/dev/v4l/by-id/odd";
  device.formats.push_back(CameraFormat(CameraSubtype::kOther, 640, 480, 30));
  cameras_->AddDevice(device);
  EXPECT_FALSE(VideoCaptureImpl::Create(0, "/dev/v4l/by-id/odd"));
}

TEST_F(VideoCaptureTest, ChecksSampleLengthsAndDecodesOnlyWholeJpegs) {
  ASSERT_NO_FATAL_FAILURE(Open({CameraFormat(CameraSubtype::kYUY2, 640, 480, 30),
        CameraFormat(CameraSubtype::kMJPG, 1280, 720, 30)}));
  ASSERT_EQ(0, module_->StartCapture(Capability(640, 480, 30, kVideoYUY2)));
  EXPECT_TRUE(module_->CaptureStarted());
  std::vector<uint8_t> yuy2 = CameraSample(kYUY2, 640, 480, 3);
  // YUY2 takes two bytes a pixel: 640 * 480 * 2.
  ASSERT_EQ(614400u, yuy2.size());

  test::TraceCapture trace;
  ASSERT_TRUE(Deliver(yuy2));
  ASSERT_EQ(1u, callbacks_.frames().size());
  // One byte short is enough for the length check to drop the sample.
  yuy2.pop_back();
  ASSERT_TRUE(Deliver(yuy2));
  EXPECT_EQ(1u, callbacks_.frames().size());
  EXPECT_EQ(1, trace.Count("Wrong incoming frame length."));
  const VideoFrame frame = callbacks_.frames()[0];
  EXPECT_EQ(640, frame.width());
  EXPECT_EQ(480, frame.height());
  // The bound is high because the sample is uncompressed; the JPEG below is lossy and gets a lower
  // one.
  EXPECT_GT(test::I420PSNR(test::CameraPicture(640, 480, 3), frame), 40);

  // MJPEG: any length reaches the decoder; one that does not decode is
  // dropped whole.
  ASSERT_EQ(0, module_->StartCapture(Capability(1280, 720, 30, kVideoMJPEG)));
  const std::vector<uint8_t> jpeg = CameraSample(kMJPG, 1280, 720, 5);
  ASSERT_TRUE(Deliver(jpeg));
  ASSERT_EQ(2u, callbacks_.frames().size());
  EXPECT_EQ(1280, callbacks_.frames()[1].width());
  EXPECT_GT(test::I420PSNR(test::CameraPicture(1280, 720, 5),
                           callbacks_.frames()[1]),
            25);
  // The first 64 bytes of a good JPEG stand for a truncated sample, while the fixed pattern below
  // has no JPEG structure at all.
  std::vector<uint8_t> broken(jpeg.begin(), jpeg.begin() + 64);
  ASSERT_TRUE(Deliver(broken));
  std::vector<uint8_t> noise(5000);
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<uint8_t>(i * 31 + 7);
  ASSERT_TRUE(Deliver(noise));
  EXPECT_EQ(2u, callbacks_.frames().size());
  // One line for each of the two bad samples. The 10 is the raw type printed as a number, and the
  // text must match the logged string exactly, with no blank before "to".
  EXPECT_EQ(2, trace.Count("Failed to convert capture frame from type 10to I420."));
  // The earlier frame was not written over by the failed decodes.
  EXPECT_GT(test::I420PSNR(test::CameraPicture(1280, 720, 5),
                           callbacks_.frames()[1]),
            25);
}

TEST_F(VideoCaptureTest, RotatesOrTagsFrames) {
  ASSERT_NO_FATAL_FAILURE(Open({CameraFormat(CameraSubtype::kYUY2, 640, 480, 30)}));
  ASSERT_EQ(0, module_->StartCapture(Capability(640, 480, 30, kVideoYUY2)));
  // Set after the start on purpose: the rotation is read for each sample, so no restart is needed.
  ASSERT_EQ(0, module_->SetCaptureRotation(kVideoRotation_90));
  const std::vector<uint8_t> sample = CameraSample(kYUY2, 640, 480, 1);
  ASSERT_TRUE(Deliver(sample));
  // From here on the pixels stay as they are and the rotation travels as a tag.
  EXPECT_TRUE(module_->SetApplyRotation(false));
  EXPECT_FALSE(module_->GetApplyRotation());
  ASSERT_TRUE(Deliver(sample));
  const std::vector<VideoFrame> frames = callbacks_.frames();
  ASSERT_EQ(2u, frames.size());

  const VideoFrame& rotated = frames[0];
  EXPECT_EQ(480, rotated.width());
  EXPECT_EQ(640, rotated.height());
  // The stride equals the turned width, which the index y * 480 + x below relies on.
  EXPECT_EQ(480, rotated.stride(kYPlane));
  EXPECT_EQ(kVideoRotation_0, rotated.rotation());
  // Clockwise: the source's bottom-left pixel lands at the top left, its
  // top-left one at the top right.
  const VideoFrame picture = test::CameraPicture(640, 480, 1);
  const uint8_t* src = picture.buffer(kYPlane);
  const int ss = picture.stride(kYPlane);
  const uint8_t* dst = rotated.buffer(kYPlane);
  // The steps of 37 and 29 check 18 * 17 = 306 points spread over the picture instead of all
  // 307200.
  for (int y = 0; y < 640; y += 37) {
    for (int x = 0; x < 480; x += 29) {
      // Target column x comes from source row 479 - x, and target row y from source column y. At
      // (0, 0) that is source row 479, column 0; at (479, 0) it is row 0, column 0. Exact equality
      // can be asked because luma is moved, not computed.
      ASSERT_EQ(src[(479 - x) * ss + y], dst[y * 480 + x]) << x << "," << y;
    }
  }

  const VideoFrame& tagged = frames[1];
  EXPECT_EQ(640, tagged.width());
  EXPECT_EQ(480, tagged.height());
  // The size is still 640x480: the receiver has to do the turning.
  EXPECT_EQ(kVideoRotation_90, tagged.rotation());
}

TEST_F(VideoCaptureTest, RebuildsOnlyForAnotherFormatAndCapsTheFrameRate) {
  VirtualCameraSystem::Format vga = CameraFormat(CameraSubtype::kYUY2, 640, 480, 30);
  // The last argument turns frame-rate control off for this format.
  VirtualCameraSystem::Format fixed =
      CameraFormat(CameraSubtype::kUYVY, 320, 240, 30, false);
  ASSERT_NO_FATAL_FAILURE(Open({vga, fixed}));
  const int initial = ds()->connect_count();
  // Init has already connected the camera once, with the module's default request.
  EXPECT_EQ(1, initial);

  VideoCaptureCapability request = Capability(640, 480, 60, kVideoYUY2);
  ASSERT_EQ(0, module_->StartCapture(request));
  // The request differs from the default in rate and pixel type, so the graph is built again.
  EXPECT_EQ(2, ds()->connect_count());
  // 60 asked of a 30 fps format: the camera stays at 30.
  EXPECT_EQ(333333, cameras_->CurrentFormat(kPath).avg_frame_time);
  ASSERT_EQ(0, module_->StopCapture());
  EXPECT_FALSE(module_->CaptureStarted());

  request.expectedCaptureDelay = 99;
  ASSERT_EQ(0, module_->StartCapture(request));
  // Stopping keeps the connection, and a request that differs in the expected delay alone does not
  // rebuild it.
  EXPECT_EQ(2, ds()->connect_count());
  EXPECT_TRUE(module_->CaptureStarted());

  // This restart comes without a stop; StartCapture itself stops the camera before changing the
  // format.
  request = Capability(640, 480, 15, kVideoYUY2);
  ASSERT_EQ(0, module_->StartCapture(request));
  EXPECT_EQ(3, ds()->connect_count());
  // Frame times are in units of 100 ns: 10000000 / 15 = 666666.6, cut to 666666. In the same way
  // 30 fps gives 333333.
  EXPECT_EQ(666666, cameras_->CurrentFormat(kPath).avg_frame_time);
  VideoCaptureCapability settings;
  ASSERT_EQ(0, module_->CaptureSettings(settings));
  // The settings are the request as it was made, not what the camera settled on.
  EXPECT_EQ(15, settings.maxFPS);

  // Without frame-rate control the camera keeps its own frame time.
  ASSERT_EQ(0, module_->StartCapture(Capability(320, 240, 15, kVideoUYVY)));
  // The request for 15 fps would have given 666666 if the format allowed control.
  EXPECT_EQ(333333, cameras_->CurrentFormat(kPath).avg_frame_time);
  EXPECT_EQ(nyx_os::CameraSubtype::kUYVY,
            cameras_->CurrentFormat(kPath).subtype);
  // Shows that the rebuilt connection also carries samples, in the new pixel type and size.
  EXPECT_TRUE(Deliver(CameraSample(kUYVY, 320, 240, 2)));
  ASSERT_EQ(1u, callbacks_.frames().size());
  EXPECT_EQ(320, callbacks_.frames()[0].width());
}

TEST_F(VideoCaptureTest, ReportsTheCaptureDelayWithTheFirstFrame) {
  ASSERT_NO_FATAL_FAILURE(Open({CameraFormat(CameraSubtype::kYUY2, 640, 480, 30)}));
  ASSERT_EQ(0, module_->StartCapture(Capability(640, 480, 30, kVideoYUY2)));
  // The camera's delay is known since the start, but CaptureDelay reports it once a frame has
  // announced it.
  EXPECT_EQ(0, module_->CaptureDelay());
  const std::vector<uint8_t> sample = CameraSample(kYUY2, 640, 480, 1);
  ASSERT_TRUE(Deliver(sample));
  ASSERT_TRUE(Deliver(sample));
  // The table's delay for this camera at 640x480, told once.
  EXPECT_EQ(std::vector<int32_t>({125}), callbacks_.delays());
  EXPECT_EQ(125, module_->CaptureDelay());
  module_->SetCaptureDelay(80);
  ASSERT_TRUE(Deliver(sample));
  // The third frame announces the new value; the second one had nothing to tell.
  EXPECT_EQ(std::vector<int32_t>({125, 80}), callbacks_.delays());
}

// Moves the clock by hand through a silent stretch, then a steady run of frames, calling Process
// at chosen moments.
TEST_F(VideoCaptureTest, RaisesAndClearsTheNoPictureAlarmAndReportsTheRate) {
  ASSERT_NO_FATAL_FAILURE(Open({CameraFormat(CameraSubtype::kYUY2, 320, 240, 30)}));
  ASSERT_EQ(0, module_->StartCapture(Capability(320, 240, 30, kVideoYUY2)));
  module_->EnableNoPictureAlarm(true);
  module_->EnableFrameRateCallback(true);
  // No time has passed since construction, so the whole period is left.
  EXPECT_EQ(300, module_->NextProcessDelayMs());
  clock_.AdvanceMs(100);
  EXPECT_EQ(200, module_->NextProcessDelayMs());

  // At 100 ms there is no frame yet, but the first call has no earlier one to compare with, so no
  // alarm is due.
  module_->Process();
  EXPECT_TRUE(callbacks_.alarms_.empty());
  clock_.AdvanceMs(300);
  module_->Process();
  clock_.AdvanceMs(300);
  module_->Process();
  // The call at 400 ms raises the alarm. The one at 700 ms finds it already raised and does not
  // repeat it.
  EXPECT_EQ(std::vector<VideoCaptureAlarm>({Raised}), callbacks_.alarms_);

  // 25 frames 40 ms apart, then the report after more than a second.
  const std::vector<uint8_t> sample = CameraSample(kYUY2, 320, 240, 1);
  for (int i = 0; i < 25; ++i) {
    clock_.AdvanceMs(40);
    ASSERT_TRUE(Deliver(sample));
  }
  // The clock now stands 700 + 25 * 40 = 1700 ms after the start. This one call both clears the
  // alarm and, being over 1000 ms past enabling, sends the first rate report.
  module_->Process();
  EXPECT_EQ(std::vector<VideoCaptureAlarm>({Raised, Cleared}),
            callbacks_.alarms_);
  // The earlier calls, at 700 ms at the latest, were too soon for a report.
  ASSERT_EQ(1u, callbacks_.rates_.size());
  // 24 intervals counted back from now over 24 x 40 ms.
  EXPECT_EQ(25u, callbacks_.rates_[0]);
}

// Works on the sink filter directly, without a camera or a module: first the list of types the pin
// offers, then its verdict on types offered to it.
TEST(CaptureInputPinTest, OffersRawTypesInOrderAndAcceptsKnownOnes) {
  class NullIntake : public VideoCaptureExternal {
   public:
    // The filter needs a receiver, but no sample is sent in this test.
    int32_t IncomingFrame(uint8_t*, size_t, const VideoCaptureCapability&,
                          int64_t) override {
      return 0;
    }
  } intake;
  CaptureSinkFilter filter(intake, 1);
  CaptureInputPin* pin = filter.GetPin(0);
  ASSERT_TRUE(pin);
  // The filter has a single pin, and an index past it gives null.
  EXPECT_FALSE(filter.GetPin(1));

  VideoCaptureCapability raw = Capability(640, 480, 30, kVideoI420);
  ASSERT_EQ(0, filter.SetMatchingMediaType(raw));
  const CameraSubtype kRawOrder[] = {CameraSubtype::kYUY2, CameraSubtype::kRGB24,
                                     CameraSubtype::kUYVY, CameraSubtype::kMJPG};
  // Bytes for 640x480: two a pixel for YUY2 and UYVY, three for RGB24, and one and a half for
  // MJPG, 307200 * 3 / 2 = 460800.
  const uint32_t kImageSizes[] = {614400, 921600, 614400, 460800};
  for (int i = 0; i < 4; ++i) {
    nyx_os::CameraMediaType type;
    ASSERT_EQ(kPinOk, pin->GetMediaType(i, &type)) << i;
    EXPECT_EQ(kRawOrder[i], type.subtype) << i;
    EXPECT_EQ(kImageSizes[i], type.image_size) << i;
    EXPECT_EQ(333333, type.avg_frame_time);
    EXPECT_EQ(640, type.width);
  }
  nyx_os::CameraMediaType type;
  // Running past the end is the normal way to finish the list, while a negative index is an error;
  // the two have separate results.
  EXPECT_EQ(kPinNoMoreItems, pin->GetMediaType(4, &type));
  EXPECT_EQ(kPinInvalidArgument, pin->GetMediaType(-1, &type));
  VideoCaptureCapability coded = raw;
  coded.codecType = 2;
  // The capability set on the filter decides the list: with this codec type it starts with I420
  // instead of YUY2.
  ASSERT_EQ(0, filter.SetMatchingMediaType(coded));
  ASSERT_EQ(kPinOk, pin->GetMediaType(0, &type));
  EXPECT_EQ(CameraSubtype::kI420, type.subtype);

  // An offered type and the expected outcome: the pin's answer, then the raw type and height it
  // keeps. A refused type must leave kVideoUnknown and 0.
  struct Case {
    CameraSubtype subtype;
    uint32_t compression;
    nyx_os::CameraHeader header;
    int32_t height;
    PinResult result;
    RawVideoType raw;
    int32_t resulting_height;
  };
  using nyx_os::CameraFourCc;
  using nyx_os::CameraHeader;
  // RGB24 comes out with the sign of its height reversed, because a positive height means
  // bottom-up rows there, while the accepted YUV and MJPG types end with a positive height. HDYC
  // is taken as UYVY. The refusals cover a compression code that does not fit the subtype, a
  // subtype the pin does not take and an unknown header kind.
  const Case kCases[] = {
      {CameraSubtype::kRGB24, 0, CameraHeader::kVideoInfo, 480, kPinOk,
       kVideoRGB24, -480},
      {CameraSubtype::kRGB24, 0, CameraHeader::kVideoInfo2, -480, kPinOk,
       kVideoRGB24, 480},
      {CameraSubtype::kYUY2, CameraFourCc('Y', 'U', 'Y', '2'),
       CameraHeader::kVideoInfo2, -480, kPinOk, kVideoYUY2, 480},
      {CameraSubtype::kHDYC, 0, CameraHeader::kVideoInfo, 480, kPinOk,
       kVideoUYVY, 480},
      {CameraSubtype::kMJPG, CameraFourCc('M', 'J', 'P', 'G'),
       CameraHeader::kVideoInfo, 480, kPinOk, kVideoMJPEG, 480},
      {CameraSubtype::kMJPG, CameraFourCc('Y', 'U', 'Y', '2'),
       CameraHeader::kVideoInfo, 480, kPinInvalidArgument, kVideoUnknown, 0},
      {CameraSubtype::kRGB24, CameraFourCc('R', 'G', 'B', ' '),
       CameraHeader::kVideoInfo, 480, kPinInvalidArgument, kVideoUnknown, 0},
      {CameraSubtype::kRGB565, 0, CameraHeader::kVideoInfo, 480,
       kPinInvalidArgument, kVideoUnknown, 0},
      {CameraSubtype::kI420, CameraFourCc('I', '4', '2', '0'),
       CameraHeader::kOther, 480, kPinInvalidArgument, kVideoUnknown, 0},
  };
  for (const Case& c : kCases) {
    nyx_os::CameraMediaType offered;
    offered.subtype = c.subtype;
    offered.compression = c.compression;
    offered.header = c.header;
    offered.width = 640;
    offered.height = c.height;
    // Set again for each case, so that they all start from the same request.
    ASSERT_EQ(0, filter.SetMatchingMediaType(raw));
    EXPECT_EQ(c.result, pin->CheckMediaType(offered))
        << static_cast<int>(c.subtype);
    // Also checked for refused types, so nothing of an earlier accepted case may remain.
    EXPECT_EQ(c.raw, pin->resulting().rawType) << static_cast<int>(c.subtype);
    EXPECT_EQ(c.resulting_height, pin->resulting().height)
        << static_cast<int>(c.subtype);
  }
}

// Takes the negative height of the pin test through the whole path: the pin reports -240, and
// IncomingFrame sizes the frame with 240 but passes the sign on to the conversion, which flips the
// rows.
TEST_F(VideoCaptureTest, BottomUpRgbSamplesArriveUpright) {
  ASSERT_NO_FATAL_FAILURE(Open({CameraFormat(CameraSubtype::kRGB24, 320, 240, 30)}));
  ASSERT_EQ(0, module_->StartCapture(Capability(320, 240, 30, kVideoRGB24)));
  ASSERT_TRUE(Deliver(CameraSample(kRGB24, 320, 240, 9)));
  ASSERT_EQ(1u, callbacks_.frames().size());
  EXPECT_EQ(240, callbacks_.frames()[0].height());
  // The comparison is with the upright picture, so a missing flip would fail here even though the
  // size is right.
  EXPECT_GT(test::I420PSNR(test::CameraPicture(320, 240, 9),
                           callbacks_.frames()[0]),
            35);
}

// Samples delivered on the camera's own thread while the owner stops and
// starts capture: the module's locks must keep delivery and the state
// changes apart (run under ThreadSanitizer).
TEST_F(VideoCaptureTest, DeliveryRacesStopCaptureSafely) {
  ASSERT_NO_FATAL_FAILURE(Open({CameraFormat(CameraSubtype::kYUY2, 320, 240, 30)}));
  const VideoCaptureCapability request = Capability(320, 240, 30, kVideoYUY2);
  ASSERT_EQ(0, module_->StartCapture(request));
  const std::vector<uint8_t> sample = CameraSample(kYUY2, 320, 240, 1);
  // Atomic because the test thread sets it while the camera thread reads it.
  std::atomic<bool> done{false};
  // The result of Deliver is ignored, since samples may well be refused while capture is stopped.
  std::thread camera([&] {
    while (!done)
      Deliver(sample);
  });
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(0, module_->StopCapture());
    ASSERT_EQ(0, module_->StartCapture(request));
    // Alternates the frame size between 320x240 and 240x320 while samples are being converted, so
    // a rotation read outside the locks would show up as a race.
    module_->SetCaptureRotation(i % 2 ? kVideoRotation_90 : kVideoRotation_0);
  }
  ASSERT_EQ(0, module_->StopCapture());
  // StopCapture returns after the camera has finished any sample in delivery, so the count is
  // final here even though the other thread keeps trying.
  const size_t after_stop = callbacks_.frames().size();
  // Delivers from this thread as well, while the camera thread is still running.
  for (int i = 0; i < 50; ++i)
    Deliver(sample);
  done = true;
  // Joined before the comparison, so that no late delivery can slip in after the count is read.
  camera.join();
  // Nothing arrives once capture stopped.
  EXPECT_EQ(after_stop, callbacks_.frames().size());
}

}  // namespace
}  // namespace videocapturemodule
}  // namespace webrtc
