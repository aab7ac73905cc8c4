#pragma once

// For tests of the stream factory and the local stream resources: the base
// layer's factory is a recording media factory over a scripted device
// manager whose camera "Test Cam" (kTestCamPath) is also a virtual camera,
// so that its formats are listed as the real lists are; desktop "0" is a
// scripted screen. The swap option is off unless a test turns it on.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection_factory.h"
#include "src/nyxbase/peerconnection/testing/recording_media_factory.h"
#include "src/nyxbase/rtcoption.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace rtcimp {
namespace testing {

constexpr char kTestCamPath[] = "/dev/v4l/by-id/usb-test-cam-video-index0";
constexpr char kOtherCamPath[] = "/dev/v4l/by-id/usb-other-cam-video-index0";

inline vexo::nyx::CameraCapability Cap(int w,
                                       int h,
                                       int fps,
                                       int rotation = 0) {
  vexo::nyx::CameraCapability cap(w, h, fps);
  cap.rotation = rotation;
  return cap;
}

// "key=value" of each entry, in order.
inline std::vector<std::string> Entries(
    const webrtc::MediaConstraintsInterface::Constraints& list) {
  std::vector<std::string> out;
  for (const auto& c : list)
    out.push_back(c.key + "=" + c.value);
  return out;
}

// The video constraints of a capture format and a rate.
inline std::vector<std::string> VideoEntries(int w, int h, int fps) {
  return {"googNoiseReduction=true", "maxWidth=" + std::to_string(w),
          "maxHeight=" + std::to_string(h),
          "maxFrameRate=" + std::to_string(fps)};
}

class LocalMediaTest : public FactoryTestBase {
 protected:
  void SetUp() override {
    FactoryTestBase::SetUp();
    scope_.reset(new FakeFactoryScope);
    scope_->set_factory(&media_);
    scope_->devices()->cameras = {cricket::Device("Test Cam", kTestCamPath),
                                  cricket::Device("Other Cam", kOtherCamPath)};
    scope_->devices()->desktops = {
        rtc::DesktopDescription(rtc::DesktopId(501, 0), "one")};
    scope_->devices()->SetScreenCapturerFactory(new ScreenFactory);
    SetSwap(false);
  }
  // A derived fixture lets its objects go first.
  void TearDown() override {
    media_.Clear();
    CaptureFactory::Destroy();
    scope_.reset();
    SetSwap(false);
    RTCOption::ResetForTesting();
    FactoryTestBase::TearDown();
  }

  static void SetSwap(bool on) {
    setEngineOption(vexo::nyx::eo_video_swap_wh, &on);
  }
  // The camera (or "Other Cam" at kOtherCamPath) offers |formats| (YUY2).
  void OfferFormats(const std::vector<vexo::nyx::CameraCapability>& formats,
                    const std::string& path = kTestCamPath) {
    nyx_os::VirtualCameraSystem::Device cam;
    cam.device.friendly_name = path == kTestCamPath ? "Test Cam" : "Other Cam";
    cam.device.device_path = path;
    for (const vexo::nyx::CameraCapability& f : formats) {
      cam.formats.push_back(webrtc::test::CameraFormat(
          nyx_os::CameraSubtype::kYUY2, f.width, f.height, f.maxFPS));
    }
    cameras_->AddDevice(cam);
  }
  RecordingMediaFactory::VideoSourceCall LastSource() {
    auto calls = media_.video_sources();
    EXPECT_FALSE(calls.empty());
    return calls.empty() ? RecordingMediaFactory::VideoSourceCall()
                         : calls.back();
  }

  webrtc::test::ScopedVirtualCameras cameras_;
  RecordingMediaFactory media_;
  std::unique_ptr<FakeFactoryScope> scope_;

 private:
  class ScreenFactory : public cricket::ScreenCapturerFactory {
   public:
    cricket::VideoCapturer* Create(const cricket::ScreencastSource&) override {
      cricket::FakeVideoCapturer* capturer =
          new rtc::RefCountedObject<cricket::FakeVideoCapturer>();
      capturer->set_screencast(true);
      return capturer;
    }
  };
};

}  // namespace testing
}  // namespace rtcimp
