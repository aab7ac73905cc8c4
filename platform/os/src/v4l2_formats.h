#pragma once

// The formats of a V4L2 camera as the camera system describes them: every
// pixel format with every discrete frame size, its frame durations when the
// camera lists them as discrete values (which is what frame-rate control
// means), and the shortest of them as the average frame time.

#include <stdint.h>

#include <vector>

#include "nyx_os/camera_system.h"

namespace nyx_os {

// The ioctl a format reading goes through: the device's in use, a recording
// in tests.
class V4l2Ioctl {
 public:
  virtual ~V4l2Ioctl() {}
  // The ioctl's result: 0, or -1 with errno set.
  virtual int Ioctl(unsigned long request, void* arg) = 0;
};

struct V4l2Format {
  CameraMediaType type;
  uint32_t pixelformat = 0;
  std::vector<int64_t> durations;
  // False when the camera could not list the frame intervals.
  bool durations_ok = true;
};

// Reads every format of the camera; formats of pixel layouts the capture
// module does not take are left out. False when not even the pixel formats
// can be read.
bool ReadV4l2Formats(V4l2Ioctl* device, std::vector<V4l2Format>* formats);

}  // namespace nyx_os
