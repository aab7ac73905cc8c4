#pragma once

#include <memory>
#include <string>

#include "nyx_os/camera_system.h"

namespace nyx_os {

// The camera system over the V4L2 nodes ("video*") of |device_folder|,
// which it also watches for nodes coming and going. The process's real one
// looks at /dev; tests give each their own folder.
std::unique_ptr<CameraSystem> CreateV4l2CameraSystem(
    const std::string& device_folder = "/dev");

}  // namespace nyx_os
