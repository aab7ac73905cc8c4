/*
 * Tests the camera capturer against virtual cameras: opening by name, format mapping, starting and
 * stopping, the hop between threads and the sharing of pixel buffers. The fixture makes its own
 * thread object current, so a Start called directly from a test records it as the start thread.
 * Samples delivered on that thread are handled inside the call, while samples from another thread
 * wait in its queue until Drain runs them. FrameRecorder notes what the capturer signals, and
 * FrameKeeper holds on to finished frames so that their buffers can be compared with the module's.
 */
#include "talk/media/webrtc/webrtcvideocapturer.h"

#include <string.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/webrtc/webrtcvideoframefactory.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/modules/video_capture/device_info_ds.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"
#include "webrtc/modules/video_capture/video_capture_impl.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

using nyx_os::CameraSubtype;
using webrtc::test::CameraFormat;

// Samples are delivered by device path, whereas Init looks a camera up by its friendly name, so
// each camera needs both.
const char kCamPath[] = "/dev/v4l/by-id/usb-Vendor_Cam-video-index0";
const char kCam2Path[] = "/dev/v4l/by-id/usb-Vendor_Cam_2-video-index0";
const char kOddPath[] = "/dev/v4l/by-id/usb-Odd-video-index0";

nyx_os::VirtualCameraSystem::Device MakeCamera(
    const std::string& name,
    const std::string& path,
    std::vector<nyx_os::VirtualCameraSystem::Format> formats) {
  nyx_os::VirtualCameraSystem::Device camera;
  camera.device.friendly_name = name;
  camera.device.device_path = path;
  camera.formats = std::move(formats);
  return camera;
}

// A YUY2 sample of |width| x |height|, mid grey.
std::vector<uint8_t> Yuy2Sample(int width, int height) {
  // YUY2 takes two bytes per pixel, so 640 x 480 gives 614400 bytes. With each byte at 0x80, luma
  // and chroma are alike and the byte order within a pixel pair does not matter.
  return std::vector<uint8_t>(static_cast<size_t>(width) * height * 2, 0x80);
}

// Listens to both stages: OnCaptured sees the packed I420 frame, OnVideoFrame the finished one
// made from it. The plain fields have no lock, so the slots must run on the thread that reads
// them.
class FrameRecorder : public sigslot::has_slots<> {
 public:
  void OnCaptured(VideoCapturer*, const CapturedFrame* frame) {
    ++captured;
    last_size = frame->data_size;
    last_fourcc = frame->fourcc;
    last_data = frame->data;
    const uint8_t* bytes = static_cast<const uint8_t*>(frame->data);
    // The bytes are copied because the frame's data is lent only for the duration of the signal.
    last_bytes.assign(bytes, bytes + frame->data_size);
    threads.push_back(rtc::Thread::Current());
  }
  void OnVideoFrame(VideoCapturer*, const VideoFrame* frame) {
    ++video_frames;
    last_width = static_cast<int>(frame->GetWidth());
  }
  int captured = 0;
  int video_frames = 0;
  uint32_t last_size = 0;
  uint32_t last_fourcc = 0;
  // Kept for comparing addresses only; it may dangle once the signal has returned.
  const void* last_data = nullptr;
  std::vector<uint8_t> last_bytes;
  int last_width = 0;
  std::vector<rtc::Thread*> threads;
};

// A capture module that refuses to start.
class RefusingModule : public webrtc::videocapturemodule::VideoCaptureImpl {
 public:
  // Nothing is overridden here: the refusal comes from the StartCapture of the base class.
  RefusingModule() : VideoCaptureImpl(0) {}
};

// Replaces only the creation of modules. The listing is still that of the virtual cameras, so Init
// succeeds and the refusal first shows in Start.
class RefusingFactory : public WebRtcVcmFactory {
 public:
  rtc::scoped_refptr<webrtc::VideoCaptureModule> Create(int32_t,
                                                        const char*) override {
    return new rtc::RefCountedObject<RefusingModule>();
  }
};

class WebRtcVideoCapturerTest : public testing::Test {
 protected:
  WebRtcVideoCapturerTest() : current_(&start_thread_) {
    // "Cam" is a prefix of "Cam 2", which lets the tests tell a whole-name match from a partial
    // one. "Odd" offers only RGB565, a layout missing from the capturer's table.
    cameras_->AddDevice(MakeCamera(
        "Cam", kCamPath, {CameraFormat(CameraSubtype::kYUY2, 640, 480, 30)}));
    cameras_->AddDevice(MakeCamera(
        "Cam 2", kCam2Path,
        {CameraFormat(CameraSubtype::kYUY2, 320, 240, 15),
         CameraFormat(CameraSubtype::kI420, 160, 120, 30)}));
    cameras_->AddDevice(MakeCamera(
        "Odd", kOddPath, {CameraFormat(CameraSubtype::kRGB565, 640, 480, 30)}));
    capturer_ = new rtc::RefCountedObject<WebRtcVideoCapturer>();
    capturer_->SignalFrameCaptured.connect(&recorder_,
                                           &FrameRecorder::OnCaptured);
    capturer_->SignalVideoFrame.connect(&recorder_,
                                        &FrameRecorder::OnVideoFrame);
  }
  ~WebRtcVideoCapturerTest() override {
    // A running capturer is stopped while start_thread_ still exists, since Stop invokes on that
    // thread. Dropping the reference here, in the body, also lets the capturer go before the
    // recorder and the cameras are destroyed as members.
    if (capturer_->IsRunning())
      capturer_->Stop();
    capturer_ = nullptr;
  }

  // Delivers |count| samples from a thread of their own, as a camera does.
  void DeliverFromCameraThread(const char* path, int count) {
    const std::vector<uint8_t> sample = Yuy2Sample(640, 480);
    // The lambda borrows locals by reference, which the join below makes valid. A failing
    // ASSERT_TRUE leaves only the lambda, not the test.
    std::thread camera([&] {
      for (int i = 0; i < count; ++i)
        ASSERT_TRUE(cameras_->Deliver(path, sample.data(), sample.size()));
    });
    // After the join the delivering is over, and frames taken by a running capturer are already
    // queued for the start thread.
    camera.join();
  }

  // Runs what was posted to the start thread; one round may stop after a
  // single message once its time is up.
  void Drain() {
    // A round does not wait for new messages, so spare rounds on an empty queue cost next to
    // nothing.
    for (int i = 0; i < 16; ++i)
      start_thread_.ProcessMessages(0);
  }

  // The order of declaration matters: current_ is built from the address of start_thread_, and as
  // members go in reverse order, the thread outlives everything below it.
  rtc::Thread start_thread_;
  rtc::ScopedCurrentThread current_;
  webrtc::test::ScopedVirtualCameras cameras_;
  rtc::scoped_refptr<WebRtcVideoCapturer> capturer_;
  FrameRecorder recorder_;
};

TEST_F(WebRtcVideoCapturerTest, OpensTheCameraWhoseWholeNameMatches) {
  // The first argument is the name that is matched, the second the id that GetId reports after a
  // successful Init.
  ASSERT_TRUE(capturer_->Init(Device("Cam 2", "cam2-id")));
  EXPECT_EQ("cam2-id", capturer_->GetId());
  ASSERT_EQ(2u, capturer_->GetSupportedFormats()->size());
  // The supported formats keep the order in which the camera lists them.
  EXPECT_EQ(VideoFormat(320, 240, VideoFormat::FpsToInterval(15), FOURCC_YUY2),
            (*capturer_->GetSupportedFormats())[0]);
  EXPECT_EQ(FOURCC_I420, (*capturer_->GetSupportedFormats())[1].fourcc);

  rtc::LogCapture log;
  // The second Init is refused because a module is already held, before any camera is listed.
  EXPECT_FALSE(capturer_->Init(Device("Cam 2", "cam2-id")));
  EXPECT_TRUE(log.Contains("The capturer is already initialized"));
}

TEST_F(WebRtcVideoCapturerTest, APrefixOrAnUnknownNameOpensNothing) {
  rtc::LogCapture log;
  for (const char* name : {"Ca", "Cam 20", "cam", ""}) {
    rtc::scoped_refptr<WebRtcVideoCapturer> capturer(
        new rtc::RefCountedObject<WebRtcVideoCapturer>());
    // A failed search logs one line, so four names must give exactly four. "Ca" is too short, "Cam
    // 20" runs past "Cam 2", and "cam" differs only in case.
    EXPECT_FALSE(capturer->Init(Device(name, "x-id"))) << name;
  }
  EXPECT_EQ(4u, log.Count("Failed to find capturer for id: x-id"));
}

TEST_F(WebRtcVideoCapturerTest, ACameraWithoutUsableFormatsStaysUninitialised) {
  rtc::LogCapture log;
  EXPECT_FALSE(capturer_->Init(Device("Odd", "odd-id")));
  // The log prints the raw type as a number; 7 is the value of kVideoRGB565.
  EXPECT_TRUE(log.Contains("Ignoring unsupported WebRTC capture format 7"));
  EXPECT_TRUE(log.Contains("Failed to find usable formats for id: odd-id"));
  // Init gave up before asking the factory for a module, so Start answers CS_NO_DEVICE rather than
  // CS_FAILED.
  EXPECT_EQ(CS_NO_DEVICE,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_I420)));
  EXPECT_TRUE(log.Contains("The capturer has not been initialized"));
}

TEST(WebRtcVideoCapturerFormatTest, MapsTheNineLayoutsBothWays) {
  const struct {
    uint32_t fourcc;
    webrtc::RawVideoType raw;
  } kTable[] = {
      {FOURCC_I420, webrtc::kVideoI420}, {FOURCC_YV12, webrtc::kVideoYV12},
      {FOURCC_YUY2, webrtc::kVideoYUY2}, {FOURCC_UYVY, webrtc::kVideoUYVY},
      {FOURCC_NV12, webrtc::kVideoNV12}, {FOURCC_NV21, webrtc::kVideoNV21},
      {FOURCC_MJPG, webrtc::kVideoMJPEG}, {FOURCC_ARGB, webrtc::kVideoARGB},
      {FOURCC_24BG, webrtc::kVideoRGB24},
  };
  // Filled in table order and compared as a whole vector at the end, so reordering the capturer's
  // table breaks this test even if the mapping stays right.
  std::vector<uint32_t> expected_order;
  for (const auto& entry : kTable) {
    expected_order.push_back(entry.fourcc);
    webrtc::VideoCaptureCapability cap;
    cap.width = 1280;
    cap.height = 720;
    cap.maxFPS = 25;
    cap.rawType = entry.raw;
    VideoFormat format;
    ASSERT_TRUE(CapabilityToFormat(cap, &format)) << entry.raw;
    // 25 frames a second become 1000000000 / 25 = 40000000 ns, and the way back must yield 25
    // again.
    EXPECT_EQ(VideoFormat(1280, 720, 40000000, entry.fourcc), format);

    webrtc::VideoCaptureCapability back;
    // Set to values that FormatToCapability has to overwrite; if it left these fields alone, the
    // checks below would see 77 and true.
    back.expectedCaptureDelay = 77;
    back.interlaced = true;
    ASSERT_TRUE(FormatToCapability(format, &back));
    EXPECT_EQ(entry.raw, back.rawType);
    EXPECT_EQ(25, back.maxFPS);
    EXPECT_EQ(0, back.expectedCaptureDelay);
    // 8 is the numeric value of kVideoCodecNone, as these layouts are raw.
    EXPECT_EQ(8, back.codecType);
    EXPECT_FALSE(back.interlaced);
  }
  // Raw types without a table entry are refused. kVideoUnknown is also what Init presets before
  // each query, so a capability that leaves the type unset is skipped there.
  for (webrtc::RawVideoType raw :
       {webrtc::kVideoIYUV, webrtc::kVideoRGB565, webrtc::kVideoBGRA,
        webrtc::kVideoUnknown}) {
    webrtc::VideoCaptureCapability cap;
    cap.rawType = raw;
    VideoFormat format;
    EXPECT_FALSE(CapabilityToFormat(cap, &format)) << raw;
  }
  webrtc::VideoCaptureCapability cap;
  EXPECT_FALSE(FormatToCapability(VideoFormat(640, 480, 1, FOURCC_H264), &cap));

  // A camera that names no rate gets the shortest interval; a zero interval
  // asks for no rate.
  cap.rawType = webrtc::kVideoI420;
  cap.maxFPS = 0;
  VideoFormat format;
  ASSERT_TRUE(CapabilityToFormat(cap, &format));
  EXPECT_EQ(100000, format.interval);
  ASSERT_TRUE(FormatToCapability(VideoFormat(640, 480, 0, FOURCC_I420), &cap));
  EXPECT_EQ(0, cap.maxFPS);

  rtc::scoped_refptr<WebRtcVideoCapturer> capturer(
      new rtc::RefCountedObject<WebRtcVideoCapturer>());
  // The entry put in beforehand must be gone afterwards: GetPreferredFourccs clears the vector
  // rather than appending to it.
  std::vector<uint32_t> fourccs = {FOURCC_H264};
  ASSERT_TRUE(capturer->GetPreferredFourccs(&fourccs));
  EXPECT_EQ(expected_order, fourccs);
  EXPECT_FALSE(capturer->IsScreencast());
}

TEST_F(WebRtcVideoCapturerTest, FramesFromTheCameraThreadArriveOnTheStartThread) {
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  rtc::LogCapture log;
  EXPECT_EQ(CS_STARTING,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  // Start sets the state to running before it returns CS_STARTING, so the state is already ahead
  // of the returned value.
  EXPECT_EQ(CS_RUNNING, capturer_->capture_state());
  EXPECT_TRUE(capturer_->IsRunning());
  // 1000000000 / 33333333 gives the 30 at the end of the logged format.
  EXPECT_TRUE(log.Contains("Camera 'cam-id' started with format YUY2 640x480x30"));

  DeliverFromCameraThread(kCamPath, 3);
  // Nothing reached the pipeline on the camera's thread.
  EXPECT_EQ(0, recorder_.captured);
  // Each queued copy held its pixel buffer until now; draining lets the three frames run in the
  // start thread's context.
  Drain();
  ASSERT_EQ(3, recorder_.captured);
  for (rtc::Thread* thread : recorder_.threads)
    EXPECT_EQ(&start_thread_, thread);
  // 640 x 480 packed as I420: 307200 + 2 x 76800.
  EXPECT_EQ(460800u, recorder_.last_size);
  EXPECT_EQ(static_cast<uint32_t>(FOURCC_I420), recorder_.last_fourcc);
  EXPECT_EQ(3, recorder_.video_frames);
  EXPECT_EQ(640, recorder_.last_width);
  // The size is logged for the first frame of a run only, so three frames leave a single line.
  EXPECT_EQ(1u, log.Count("Captured frame size 640x480. Expected format "
                          "YUY2 640x480x30"));

  capturer_->Stop();
  EXPECT_FALSE(capturer_->IsRunning());
  EXPECT_EQ(nullptr, capturer_->GetCaptureFormat());
  EXPECT_TRUE(log.Contains(
      "Camera 'cam-id' stopped after capturing 3 frames and dropping 0%"));
  // The first Stop cleared the start thread, so this one logs and returns without touching the
  // module.
  capturer_->Stop();
  EXPECT_TRUE(log.Contains("The capturer is already stopped"));
}

TEST_F(WebRtcVideoCapturerTest, FramesStillQueuedAtStopAreDropped) {
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  ASSERT_EQ(CS_STARTING,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  DeliverFromCameraThread(kCamPath, 2);
  // Stop destroys the invoker that the two frames were posted through, and they go with it; the
  // Drain afterwards would run them if they were still queued.
  capturer_->Stop();
  Drain();
  EXPECT_EQ(0, recorder_.captured);

  // A new start counts afresh and delivers again.
  ASSERT_EQ(CS_STARTING,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  DeliverFromCameraThread(kCamPath, 1);
  Drain();
  // The recorder is not reset between the runs, so 1 is the total over both and shows again that
  // the first two frames never arrived.
  EXPECT_EQ(1, recorder_.captured);
}

TEST_F(WebRtcVideoCapturerTest, FramesOnTheStartThreadAreHandledAtOnce) {
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  ASSERT_EQ(CS_STARTING,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  const std::vector<uint8_t> sample = Yuy2Sample(640, 480);
  // The test's thread is the start thread here, so the frame is signalled before Deliver returns
  // and no Drain is needed.
  ASSERT_TRUE(cameras_->Deliver(kCamPath, sample.data(), sample.size()));
  EXPECT_EQ(1, recorder_.captured);
}

// A frame whose planes already lie packed goes to the listeners as it is;
// any other is packed first. Either way they read the same bytes.
TEST_F(WebRtcVideoCapturerTest, PackedFramesAreHandedOnWithoutACopy) {
  struct Case {
    int width, height, stride_y, stride_uv;
    bool packed;
  };
  // For 5 x 3 the chroma planes are (5 + 1) / 2 = 3 wide and (3 + 1) / 2 = 2 high, so the packed
  // length is 15 + 2 x 6 = 27. The last case has tight luma rows and fails on the chroma stride
  // alone, 40 instead of 32.
  const Case kCases[] = {
      {640, 480, 640, 320, true},
      {5, 3, 5, 3, true},       // odd sizes: chroma planes round up
      {64, 48, 80, 40, false},  // padded rows
      {64, 48, 64, 40, false},  // padded chroma rows only
  };
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  ASSERT_EQ(CS_STARTING,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.width);
    webrtc::VideoFrame frame;
    ASSERT_EQ(0, frame.CreateEmptyFrame(c.width, c.height, c.stride_y,
                                        c.stride_uv, c.stride_uv));
    const int half_height = (c.height + 1) / 2;
    for (webrtc::PlaneType plane :
         {webrtc::kYPlane, webrtc::kUPlane, webrtc::kVPlane}) {
      const int rows = plane == webrtc::kYPlane ? c.height : half_height;
      // The padding is filled as well and the values vary, so a packing step that ignored the
      // stride would yield different bytes.
      for (int i = 0; i < frame.stride(plane) * rows; ++i)
        frame.buffer(plane)[i] = static_cast<uint8_t>(i * 7 + plane);
    }
    const size_t length =
        webrtc::CalcBufferSize(webrtc::kI420, c.width, c.height);
    std::vector<uint8_t> expected(length);
    // ExtractBuffer provides the packed reference that both paths are measured against.
    ASSERT_EQ(static_cast<int>(length),
              webrtc::ExtractBuffer(frame, length, expected.data()));
    EXPECT_EQ(c.packed, PackedI420(frame) != nullptr);

    const int before = recorder_.captured;
    // Calling the callback directly bypasses the camera, so the frame may have a size and strides
    // the started format does not; on the start thread it is handled at once.
    capturer_->OnIncomingCapturedFrame(0, frame);
    ASSERT_EQ(before + 1, recorder_.captured);
    EXPECT_EQ(c.packed, recorder_.last_data == frame.buffer(webrtc::kYPlane));
    EXPECT_EQ(expected, recorder_.last_bytes);
  }
  // A default frame has zero size and is turned down before its planes are looked at.
  EXPECT_EQ(nullptr, PackedI420(webrtc::VideoFrame()));
}

// What the listeners of the finished frames saw: the frames themselves
// (copies sharing their buffers) and their luma rows as bytes.
class FrameKeeper : public sigslot::has_slots<> {
 public:
  void OnVideoFrame(VideoCapturer*, const VideoFrame* frame) {
    // The copy keeps a reference on the pixel buffer, so the address stays valid for comparing and
    // the pixels can be checked later.
    frames.emplace_back(frame->Copy());
    std::vector<uint8_t> luma;
    for (size_t row = 0; row < frame->GetHeight(); ++row) {
      // Rows are found by pitch but only the visible width is taken, which makes padded and packed
      // frames comparable.
      const uint8_t* begin = frame->GetYPlane() + row * frame->GetYPitch();
      luma.insert(luma.end(), begin, begin + frame->GetWidth());
    }
    lumas.push_back(std::move(luma));
  }
  std::vector<std::unique_ptr<VideoFrame>> frames;
  std::vector<std::vector<uint8_t>> lumas;
};

// A module frame of |width| x |height| whose luma counts up row by row.
webrtc::VideoFrame ModuleFrame(int width,
                               int height,
                               int stride_y,
                               int stride_uv,
                               webrtc::VideoRotation rotation,
                               uint8_t seed) {
  webrtc::VideoFrame frame;
  frame.CreateEmptyFrame(width, height, stride_y, stride_uv, stride_uv);
  // The loop covers the padding too. With seed 1 the first row starts at 1 and the second at 4, so
  // shifted or skewed rows show up; larger sums wrap to a byte.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < stride_y; ++x)
      frame.buffer(webrtc::kYPlane)[y * stride_y + x] =
          static_cast<uint8_t>(seed + y * 3 + x);
  for (webrtc::PlaneType plane : {webrtc::kUPlane, webrtc::kVPlane})
    memset(frame.buffer(plane), 0x80, stride_uv * ((height + 1) / 2));
  frame.set_rotation(rotation);
  return frame;
}

// Gathers rows just as FrameKeeper does, so the result can be compared directly with an entry of
// lumas.
std::vector<uint8_t> Luma(const webrtc::VideoFrame& frame) {
  std::vector<uint8_t> luma;
  for (int row = 0; row < frame.height(); ++row) {
    const uint8_t* begin =
        frame.buffer(webrtc::kYPlane) + row * frame.stride(webrtc::kYPlane);
    luma.insert(luma.end(), begin, begin + frame.width());
  }
  return luma;
}

// A packed module frame that needs no crop, scaling or rotation reaches the
// listeners in the module's own buffer; any other frame is converted into a
// buffer of its own. Either way the listeners see the module's pixels.
TEST_F(WebRtcVideoCapturerTest, WholeUprightModuleFramesShareTheirBuffer) {
  struct Case {
    const char* name;
    int stride_y, stride_uv;
    webrtc::VideoRotation rotation;
    bool apply_rotation;
    bool shared;
    int width, height;  // as the listeners get it
  };
  // Sharing needs packed planes and no rotation left to apply. A quarter turn that is applied
  // swaps 64 x 48 into 48 x 64; one that is not applied leaves the size alone and travels along as
  // the frame's rotation.
  const Case kCases[] = {
      {"packed", 64, 32, webrtc::kVideoRotation_0, true, true, 64, 48},
      {"padded rows", 80, 40, webrtc::kVideoRotation_0, true, false, 64, 48},
      {"rotation applied", 64, 32, webrtc::kVideoRotation_90, true, false, 48,
       64},
      {"rotation left to the listeners", 64, 32, webrtc::kVideoRotation_90,
       false, true, 64, 48},
  };
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  ASSERT_EQ(CS_STARTING,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  FrameKeeper keeper;
  capturer_->SignalVideoFrame.connect(&keeper, &FrameKeeper::OnVideoFrame);
  // SetApplyRotation ignores its argument while this trial reads "Disabled", so the trial is given
  // another value before the cases switch rotation.
  webrtc::field_trial::InitFieldTrialsFromString("WebRTC-CVO/Enabled/");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Going through the opposite value first makes each case reach its setting by a change, even
    // where the case before ended on the same one.
    ASSERT_TRUE(capturer_->SetApplyRotation(!c.apply_rotation));
    ASSERT_TRUE(capturer_->SetApplyRotation(c.apply_rotation));
    const webrtc::VideoFrame frame =
        ModuleFrame(64, 48, c.stride_y, c.stride_uv, c.rotation, 1);
    const size_t before = keeper.frames.size();
    capturer_->OnIncomingCapturedFrame(0, frame);
    ASSERT_EQ(before + 1, keeper.frames.size());
    const VideoFrame& out = *keeper.frames.back();
    // Both frames are alive here, so equal addresses can only mean one shared buffer.
    EXPECT_EQ(c.shared, out.GetYPlane() == frame.buffer(webrtc::kYPlane));
    EXPECT_EQ(c.width, static_cast<int>(out.GetWidth()));
    EXPECT_EQ(c.height, static_cast<int>(out.GetHeight()));
    EXPECT_EQ(c.apply_rotation ? webrtc::kVideoRotation_0 : c.rotation,
              out.GetVideoRotation());
    // Applied rotation moves the pixels, so the luma is compared only where the picture keeps its
    // orientation.
    if (c.rotation == webrtc::kVideoRotation_0 || !c.apply_rotation) {
      EXPECT_EQ(Luma(frame), keeper.lumas.back());
    }
  }
  // The trial string is global to the process and would otherwise carry over into other tests.
  webrtc::field_trial::InitFieldTrialsFromString(nullptr);

  // A factory set in place of the capturer's own converts every frame.
  capturer_->SetFrameFactory(new WebRtcVideoFrameFactory());
  // The capturer looks for its own factory type by dynamic_cast; with this one it gets null and
  // never passes the module's buffer on.
  const webrtc::VideoFrame frame =
      ModuleFrame(64, 48, 64, 32, webrtc::kVideoRotation_0, 1);
  capturer_->OnIncomingCapturedFrame(0, frame);
  EXPECT_NE(frame.buffer(webrtc::kYPlane), keeper.frames.back()->GetYPlane());
  EXPECT_EQ(Luma(frame), keeper.lumas.back());
}

// The camera's frames go out in the module's buffers, which the module
// fills again frame after frame: a frame a listener still holds keeps its
// pixels while later frames come, from either thread.
TEST_F(WebRtcVideoCapturerTest, AHeldFrameKeepsItsPixelsWhileMoreFramesCome) {
  ASSERT_TRUE(capturer_->Init(Device("Cam 2", "cam2-id")));
  ASSERT_EQ(CS_STARTING,
            capturer_->Start(VideoFormat(160, 120, 33333333, FOURCC_I420)));
  FrameKeeper keeper;
  capturer_->SignalVideoFrame.connect(&keeper, &FrameKeeper::OnVideoFrame);
  // 19200 luma bytes and twice 4800 chroma bytes, 28800 in all.
  const size_t length = webrtc::CalcBufferSize(webrtc::kI420, 160, 120);
  std::vector<std::vector<uint8_t>> samples;
  // Each sample is one repeated value, 0x10 to 0x40, so a buffer refilled while still held would
  // show a later sample's value.
  for (int i = 0; i < 4; ++i)
    samples.emplace_back(length, static_cast<uint8_t>(0x10 * (i + 1)));
  // Two on the start thread, two from a camera thread queued together.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(cameras_->Deliver(kCam2Path, samples[i].data(), length));
  std::thread camera([&] {
    for (int i = 2; i < 4; ++i)
      ASSERT_TRUE(cameras_->Deliver(kCam2Path, samples[i].data(), length));
  });
  camera.join();
  Drain();
  // Two frames were handled inside Deliver and two by Drain, in the order of the samples.
  ASSERT_EQ(4u, keeper.frames.size());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const VideoFrame& held = *keeper.frames[i];
    ASSERT_EQ(160u, held.GetWidth());
    ASSERT_EQ(120u, held.GetHeight());
    const std::vector<uint8_t> expected(160, samples[i][0]);
    for (size_t row = 0; row < held.GetHeight(); ++row) {
      const uint8_t* begin = held.GetYPlane() + row * held.GetYPitch();
      ASSERT_EQ(expected, std::vector<uint8_t>(begin, begin + 160));
    }
  }
}

TEST_F(WebRtcVideoCapturerTest, AnInvalidFormatIsRefusedAndTheNextStartIsTried) {
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  rtc::LogCapture log;
  // The format is checked before the start thread is recorded, which is why the refusal does not
  // make the next Start look like a second one.
  EXPECT_EQ(CS_FAILED,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_H264)));
  EXPECT_TRUE(log.Contains("Invalid capture format specified"));
  EXPECT_EQ(nullptr, capturer_->GetCaptureFormat());

  EXPECT_EQ(CS_STARTING,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  EXPECT_FALSE(log.Contains("The capturer is already running"));
  EXPECT_EQ(CS_FAILED,
            capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  EXPECT_TRUE(log.Contains("The capturer is already running"));
}

TEST_F(WebRtcVideoCapturerTest, AModuleThatRefusesToStartLeavesItStopped) {
  // The capturer takes ownership of the factory passed to it.
  rtc::scoped_refptr<WebRtcVideoCapturer> capturer(
      new rtc::RefCountedObject<WebRtcVideoCapturer>(new RefusingFactory));
  ASSERT_TRUE(capturer->Init(Device("Cam", "cam-id")));
  rtc::LogCapture log;
  EXPECT_EQ(CS_FAILED,
            capturer->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  EXPECT_TRUE(log.Contains("Camera 'cam-id' failed to start"));
  // A failed start undoes its own steps: the callback, the invoker, the format and the start
  // thread are all cleared.
  EXPECT_EQ(nullptr, capturer->GetCaptureFormat());
  EXPECT_FALSE(capturer->IsRunning());
  // Nothing was left started: the next start is tried again.
  EXPECT_EQ(CS_FAILED,
            capturer->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
  EXPECT_FALSE(log.Contains("The capturer is already running"));
}

TEST_F(WebRtcVideoCapturerTest, TheCvoTrialDisabledKeepsRotationApplied) {
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  ASSERT_TRUE(capturer_->GetApplyRotation());
  webrtc::field_trial::InitFieldTrialsFromString("WebRTC-CVO/Disabled/");
  // Under this trial value the call reports success but changes nothing, as the next check shows.
  EXPECT_TRUE(capturer_->SetApplyRotation(false));
  EXPECT_TRUE(capturer_->GetApplyRotation());
  webrtc::field_trial::InitFieldTrialsFromString("WebRTC-CVO/Enabled/");
  EXPECT_TRUE(capturer_->SetApplyRotation(false));
  EXPECT_FALSE(capturer_->GetApplyRotation());
  webrtc::field_trial::InitFieldTrialsFromString(nullptr);
}

TEST_F(WebRtcVideoCapturerTest, FallsBackToTheRequestedFormatInI420) {
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  VideoFormat best;
  // A null result pointer is refused before any format is compared.
  EXPECT_FALSE(capturer_->GetBestCaptureFormat(
      VideoFormat(640, 480, 33333333, FOURCC_YUY2), nullptr));
  EXPECT_TRUE(capturer_->GetBestCaptureFormat(
      VideoFormat(640, 480, 33333333, FOURCC_YUY2), &best));
  // The camera's 30 frames a second convert to 1000000000 / 30 = 33333333 ns, so its own format
  // equals the requested one exactly.
  EXPECT_EQ(VideoFormat(640, 480, 33333333, FOURCC_YUY2), best);
}

TEST_F(WebRtcVideoCapturerTest, StopsWhileTheCameraThreadDelivers) {
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  const std::vector<uint8_t> sample = Yuy2Sample(640, 480);
  // Repeated because the stop lands at a different point of a delivery each time.
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(CS_STARTING,
              capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2)));
    std::atomic<bool> stop(false);
    std::atomic<int> delivered(0);
    std::thread camera([&] {
      while (!stop.load()) {
        if (cameras_->Deliver(kCamPath, sample.data(), sample.size()))
          ++delivered;
        else
          std::this_thread::yield();
      }
    });
    // Waiting for three accepted samples makes sure that the camera thread is really delivering
    // when the stop comes.
    while (delivered.load() < 3)
      std::this_thread::yield();
    Drain();
    capturer_->Stop();
    // The camera thread keeps trying until told to end, so Stop has to cope with deliveries
    // attempted during and after it.
    stop = true;
    camera.join();
    // Nothing queued before the stop arrives after it.
    const int seen = recorder_.captured;
    Drain();
    EXPECT_EQ(seen, recorder_.captured);
  }
  EXPECT_GT(recorder_.captured, 0);
}

// The start thread runs on its own while another thread stops the
// capturer: frames still queued for the start thread when the camera stops
// never run after the stop, which reads and clears what they write.
TEST_F(WebRtcVideoCapturerTest, AStopFromAnotherThreadDropsTheQueuedFrames) {
  // A thread with its own loop serves as the start thread here, while the test's thread delivers
  // and stops.
  rtc::Thread runner;
  runner.Start();
  ASSERT_TRUE(capturer_->Init(Device("Cam", "cam-id")));
  const std::vector<uint8_t> sample = Yuy2Sample(640, 480);
  std::atomic<int> afterStop(0);
  std::atomic<bool> stopped(false);
  // The recorder's fields are not guarded, and its slot would now run on the runner; the counter
  // below uses atomics instead.
  capturer_->SignalFrameCaptured.disconnect(&recorder_);
  struct Counter : public sigslot::has_slots<> {
    std::atomic<bool>* stopped;
    std::atomic<int>* afterStop;
    void OnCaptured(VideoCapturer*, const CapturedFrame*) {
      if (stopped->load())
        ++*afterStop;
    }
  } counter;
  counter.stopped = &stopped;
  counter.afterStop = &afterStop;
  capturer_->SignalFrameCaptured.connect(&counter, &Counter::OnCaptured);
  for (int round = 0; round < 20; ++round) {
    // Start takes the current thread as the start thread, so it has to be called on the runner.
    ASSERT_EQ(CS_STARTING, runner.Invoke<CaptureState>([&] {
      return capturer_->Start(VideoFormat(640, 480, 33333333, FOURCC_YUY2));
    }));
    // The start thread is held while the camera queues frames for it.
    std::atomic<bool> release(false);
    rtc::AsyncInvoker hold;
    hold.AsyncInvoke<void>(&runner, [&] {
      while (!release.load())
        std::this_thread::yield();
    });
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(cameras_->Deliver(kCamPath, sample.data(), sample.size()));
    // Released before Stop, because Stop invokes on the runner and would wait forever behind the
    // spinning task.
    release = true;
    capturer_->Stop();
    stopped = true;
    // Waits for the runner once while the flag is still set, so that a frame surviving the stop
    // can be counted; the flag is then cleared for the next round.
    runner.Invoke<void>([] {});
    stopped = false;
  }
  EXPECT_EQ(0, afterStop.load());
  runner.Stop();
}

}  // namespace
}  // namespace cricket
