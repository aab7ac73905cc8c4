#pragma once

// For the video module's live tests and benchmark: one virtual camera
// offering the moving grey bars of nyx_os::test_tools::PatternCamera
// (320x240 I420, 30 frames a second), installed as the camera system for
// the object's life. Make it before the engine lists the cameras.
//
//   PatternCameraScope camera("/dev/video-x", "X Cam");
//   ... the engine lists "X Cam"; its frames are the bars ...

#include <memory>
#include <string>

#include "nyx_os/testing/paced_devices.h"
#include "nyx_os/virtual_camera_system.h"

namespace rtcimp {
namespace testing {

// The one format the camera offers.
inline nyx_os::VirtualCameraSystem::Format PatternFormat() {
  nyx_os::VirtualCameraSystem::Format format;
  format.type.subtype = nyx_os::CameraSubtype::kI420;
  format.type.compression = nyx_os::CameraFourCc('I', '4', '2', '0');
  format.type.width = nyx_os::test_tools::PatternCamera::kWidth;
  format.type.height = nyx_os::test_tools::PatternCamera::kHeight;
  format.type.avg_frame_time = 10000000 / 30;
  format.durations = {10000000 / 30, 2 * (10000000 / 30)};
  return format;
}

class PatternCameraScope {
 public:
  PatternCameraScope(const std::string& path, const std::string& name) {
    nyx_os::VirtualCameraSystem::Device camera;
    camera.device.friendly_name = name;
    camera.device.device_path = path;
    camera.formats = {PatternFormat()};
    cameras_.AddDevice(camera);
    nyx_os::SetCameraSystem(&cameras_);
    pattern_.reset(new nyx_os::test_tools::PatternCamera(&cameras_, path));
  }
  ~PatternCameraScope() {
    pattern_.reset();
    nyx_os::SetCameraSystem(nullptr);
  }
  PatternCameraScope(const PatternCameraScope&) = delete;
  PatternCameraScope& operator=(const PatternCameraScope&) = delete;

  nyx_os::VirtualCameraSystem& cameras() { return cameras_; }

 private:
  nyx_os::VirtualCameraSystem cameras_;
  std::unique_ptr<nyx_os::test_tools::PatternCamera> pattern_;
};

}  // namespace testing
}  // namespace rtcimp
