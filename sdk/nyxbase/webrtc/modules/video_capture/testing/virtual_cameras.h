#pragma once

// For tests: scripted cameras installed for the life of the object, and the
// formats they offer.

#include <string>

#include "nyx_os/virtual_camera_system.h"

namespace webrtc {
namespace test {

// One offered format: |fps| as the average frame time; the exact durations
// list that rate too unless |rate_control| is false.
inline nyx_os::VirtualCameraSystem::Format CameraFormat(
    nyx_os::CameraSubtype subtype,
    int width,
    int height,
    int fps,
    bool rate_control = true) {
  nyx_os::VirtualCameraSystem::Format format;
  format.type.subtype = subtype;
  // The compression code a camera gives with each layout.
  switch (subtype) {
    case nyx_os::CameraSubtype::kYUY2:
      format.type.compression = nyx_os::CameraFourCc('Y', 'U', 'Y', '2');
      break;
    case nyx_os::CameraSubtype::kUYVY:
      format.type.compression = nyx_os::CameraFourCc('U', 'Y', 'V', 'Y');
      break;
    case nyx_os::CameraSubtype::kI420:
      format.type.compression = nyx_os::CameraFourCc('I', '4', '2', '0');
      break;
    case nyx_os::CameraSubtype::kMJPG:
      format.type.compression = nyx_os::CameraFourCc('M', 'J', 'P', 'G');
      break;
    default:
      format.type.compression = nyx_os::kCameraCompressionRgb;
      break;
  }
  format.type.width = width;
  format.type.height = height;
  format.type.avg_frame_time = fps > 0 ? 10000000 / fps : 0;
  if (rate_control && fps > 0)
    format.durations = {10000000 / fps, 2 * (10000000 / fps)};
  return format;
}

class ScopedVirtualCameras {
 public:
  ScopedVirtualCameras() { nyx_os::SetCameraSystem(&cameras_); }
  ~ScopedVirtualCameras() { nyx_os::SetCameraSystem(nullptr); }
  nyx_os::VirtualCameraSystem* operator->() { return &cameras_; }
  nyx_os::VirtualCameraSystem& get() { return cameras_; }

 private:
  nyx_os::VirtualCameraSystem cameras_;
};

}  // namespace test
}  // namespace webrtc
