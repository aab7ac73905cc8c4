#include <memory>

#include "nyx_os/camera_system.h"

namespace nyx_os {

namespace {

// The machine's cameras. Listing them through V4L2 is not written yet: the
// system answers with no cameras, which every caller already handles.
class V4l2CameraSystem : public CameraSystem {
 public:
  bool EnumerateDevices(std::vector<CameraDevice>* devices) override {
    devices->clear();
    return true;
  }
  std::unique_ptr<Camera> Open(const std::string&) override { return nullptr; }
  void SetObserver(CameraObserver*) override {}
};

}  // namespace

std::unique_ptr<CameraSystem> CreateV4l2CameraSystem() {
  return std::make_unique<V4l2CameraSystem>();
}

}  // namespace nyx_os
