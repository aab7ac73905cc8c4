// A camera through the whole local path on the real media stack: the
// format the camera opens for a publication, frames cropped and scaled to
// the publication's size (checked against ffmpeg's crop), the camera
// shared by later publications of other sizes, and released by the capture
// factory's sweep after the last publication ends.

#include <stdint.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/capture/testing/ffmpeg_pictures.h"
#include "src/nyxbase/peerconnection/resolutionfilter.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "talk/media/base/videoframe.h"
#include "talk/media/devices/devicemanager.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace rtcimp {
namespace {

using nyx_os::test_tools::OnPath;
using testing::Psnr;
using vexo::nyx::CameraCapability;

// Not a USB path: the device manager then names the camera by its path.
const char kCamPath[] = "/dev/video-test-cam";
const int kWaitMs = 10000;
// A camera's frame time at 30 fps, as the fake clock moves per sample.
const uint32_t kFrameMs = 33;

// ffmpeg's test picture at |size| through |filters|, in |pix_fmt|.
std::vector<uint8_t> Picture(const std::string& size,
                             const std::string& filters,
                             const std::string& pix_fmt) {
  return testing::Pattern(size, filters, "-pix_fmt " + pix_fmt + " -f rawvideo",
                          ".raw");
}

// Keeps a copy of the last frame; signals each one.
class FrameKeeper : public webrtc::VideoRendererInterface {
 public:
  bool SetSize(int, int, int) override { return true; }
  bool RenderFrame(const cricket::VideoFrame* frame) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last_.reset(frame->Copy());
    }
    arrived_.Set();
    return true;
  }
  // The next frame's copy; null when none came in time.
  std::unique_ptr<cricket::VideoFrame> Next() {
    if (!arrived_.Wait(kWaitMs))
      return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    return std::unique_ptr<cricket::VideoFrame>(last_ ? last_->Copy()
                                                      : nullptr);
  }
  void Forget() { arrived_.Reset(); }

 private:
  std::mutex mutex_;
  std::unique_ptr<cricket::VideoFrame> last_;
  rtc::Event arrived_{false, false};
};

class CameraToTrackTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  void SetUp() override {
    RtThreadLayerTest::SetUp();
    clock_.reset(new rtc::ScopedFakeClock(100000));
  }
  void TearDown() override {
    FreePeerConnectFactory();
    RtThreadLayerTest::TearDown();
    clock_.reset();
  }

  // Lets the SDK thread see the fake clock's time: the first call wakes it,
  // and it runs what is due before it answers the second.
  static void WakeSdkThread() {
    GetSdkThread()->Invoke<void>([] {});
    GetSdkThread()->Invoke<void>([] {});
  }
  // One camera sample in the camera's current format, then the camera's
  // frame time passes.
  bool Deliver(nyx_os::VirtualCameraSystem& cameras,
               const std::vector<uint8_t>& yuy2) {
    const bool delivered = cameras.Deliver(kCamPath, yuy2.data(), yuy2.size());
    clock_->AdvanceMs(kFrameMs);
    return delivered;
  }

  std::unique_ptr<rtc::ScopedFakeClock> clock_;
};

vexo::nyx::PublishVideoOptions Main(int w, int h, int fps) {
  vexo::nyx::PublishVideoOptions options;
  options.setStreamOptions(vexo::nyx::stream_main, CameraCapability(w, h, fps),
                           vexo::nyx::codec_h264);
  return options;
}

webrtc::VideoTrackInterface* VideoTrackOf(
    const rtcbase::scoped_refptr<StreamResource>& r) {
  return r ? r->getVideoTrack().get() : nullptr;
}

TEST_F(CameraToTrackTest,
       CameraServesPublicationsOfThreeSizesAndStopsAfterTheLast) {
  NYX_REQUIRE_TOOL(OnPath("ffmpeg"), "ffmpeg");
  webrtc::test::ScopedVirtualCameras cameras;
  nyx_os::VirtualCameraSystem::Device cam;
  cam.device.friendly_name = "Test Cam";
  cam.device.device_path = kCamPath;
  cam.formats = {
      webrtc::test::CameraFormat(nyx_os::CameraSubtype::kYUY2, 1280, 720, 30),
      webrtc::test::CameraFormat(nyx_os::CameraSubtype::kYUY2, 640, 480, 30)};
  cameras->AddDevice(cam);
  ASSERT_TRUE(rtcbase::InitNyxBase());
  ASSERT_NE(nullptr, GetPeerConnectionFactory());
  std::vector<cricket::Device> devices;
  ASSERT_TRUE(GetDeviceManager()->GetVideoCaptureDevices(&devices));
  ASSERT_EQ(1u, devices.size());
  ASSERT_EQ(kCamPath, devices[0].id);

  // 640x360 is cut from 640x480 (code 4), not scaled down from 1280x720.
  const std::vector<CameraCapability> modes = GetCameraCapabilities(kCamPath);
  ASSERT_EQ(2u, modes.size());
  {
    ResolutionFilter filter;
    CameraCapability chosen;
    EXPECT_EQ(ResolutionFilter::ResultCut,
              filter.GetRealCaptureFormate(
                  modes, CameraCapability(640, 360, 15), chosen));
    EXPECT_EQ(640, chosen.width);
    EXPECT_EQ(480, chosen.height);
  }

  // Each publication in a room of its own, as one user in three meetings.
  rtcbase::scoped_refptr<StreamResourceManager> rooms[3] = {
      StreamResourceManager::Create(nullptr),
      StreamResourceManager::Create(nullptr),
      StreamResourceManager::Create(nullptr)};
  const MediaId id("u1", kCamPath, MediaId::kVideo);
  FrameKeeper keepers[3];

  rtc::LogCapture log;
  auto first = rooms[0]->CreateVideoStreamResource(id, Main(640, 360, 15));
  ASSERT_NE(nullptr, VideoTrackOf(first));
  VideoTrackOf(first)->AddRenderer(&keepers[0]);
  // The source was built with maximum 640x480 and 15 fps: the camera opens
  // 640x480.
  EXPECT_TRUE(log.Contains("real cap:640x480 30-0 desired cap:640x360 15-0"));
  EXPECT_EQ(640, cameras->CurrentFormat(kCamPath).width);
  EXPECT_EQ(480, cameras->CurrentFormat(kCamPath).height);

  const std::vector<uint8_t> vga = Picture("640x480", "", "yuyv422");
  ASSERT_EQ(640u * 480 * 2, vga.size());
  ASSERT_TRUE(Deliver(cameras.get(), vga));
  std::unique_ptr<cricket::VideoFrame> frame = keepers[0].Next();
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(640u, frame->GetWidth());
  EXPECT_EQ(360u, frame->GetHeight());
  EXPECT_GT(Psnr(*frame, Picture("640x480", "crop=640:360", "yuv420p")), 35.0);

  // A smaller publication shares the running camera.
  auto second = rooms[1]->CreateVideoStreamResource(id, Main(320, 240, 15));
  ASSERT_NE(nullptr, VideoTrackOf(second));
  VideoTrackOf(second)->AddRenderer(&keepers[1]);
  EXPECT_EQ(640, cameras->CurrentFormat(kCamPath).width);
  EXPECT_EQ(1, cameras->OpenCount(kCamPath));
  EXPECT_FALSE(log.Contains("restart real capturer from"));

  // A larger one restarts it larger; the others keep their sizes.
  auto third = rooms[2]->CreateVideoStreamResource(id, Main(1280, 720, 30));
  ASSERT_NE(nullptr, VideoTrackOf(third));
  VideoTrackOf(third)->AddRenderer(&keepers[2]);
  EXPECT_TRUE(log.Contains("restart real capturer from"));
  EXPECT_EQ(1280, cameras->CurrentFormat(kCamPath).width);
  EXPECT_EQ(720, cameras->CurrentFormat(kCamPath).height);
  const std::vector<uint8_t> hd(1280u * 720 * 2, 0x80);
  const struct {
    unsigned width;
    unsigned height;
  } sizes[] = {{640, 360}, {320, 240}, {1280, 720}};
  for (FrameKeeper& k : keepers)
    k.Forget();
  ASSERT_TRUE(Deliver(cameras.get(), hd));
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<cricket::VideoFrame> f = keepers[i].Next();
    ASSERT_NE(nullptr, f) << i;
    EXPECT_EQ(sizes[i].width, f->GetWidth()) << i;
    EXPECT_EQ(sizes[i].height, f->GetHeight()) << i;
  }

  // The publications end; the camera runs on until the sweep finds it
  // unused, about a second later.
  for (int i = 0; i < 3; ++i) {
    VideoTrackOf(i == 0   ? first
                 : i == 1 ? second
                          : third)
        ->RemoveRenderer(&keepers[i]);
    rooms[i]->DeleteStreamResource(id);
  }
  first = second = third = nullptr;
  for (auto& room : rooms)
    room = nullptr;
  WakeSdkThread();
  EXPECT_EQ(1, cameras->OpenCount(kCamPath));
  uint32_t waited = 0;
  while (cameras->OpenCount(kCamPath) > 0 && waited < 3000) {
    clock_->AdvanceMs(100);
    waited += 100;
    WakeSdkThread();
  }
  EXPECT_EQ(0, cameras->OpenCount(kCamPath));
  EXPECT_GE(waited, 100u);
  EXPECT_LE(waited, 1100u);
  EXPECT_EQ(nullptr, CaptureFactory::Instance()->GetCaptureById(kCamPath));
}

}  // namespace
}  // namespace rtcimp
