#include "nyx_os/virtual_camera_system.h"

#include <algorithm>
#include <condition_variable>

namespace nyx_os {

// A camera opened on one scripted device. Delivery and Stop meet at the
// camera's own lock, so that once Stop returns no sample is in delivery.
class VirtualCameraSystem::VirtualCamera : public Camera {
 public:
  VirtualCamera(VirtualCameraSystem* system,
                const std::string& key,
                const Device& device)
      : system_(system), key_(key), device_(device) {
    if (!device_.formats.empty())
      current_ = device_.formats.front().type;
  }
  ~VirtualCamera() override {
    // Forget first: it waits for a delivery in progress (Deliver holds the
    // system's lock), and afterwards no delivery can find this camera.
    system_->Forget(this);
    Stop();
  }

  const std::string& key() const { return key_; }

  bool Deliver(const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> lock(delivery_);
    if (!sink_)
      return false;
    sink_->OnSample(data, length);
    return true;
  }

  int NumberOfFormats() override {
    return device_.formats_fail ? -1 : static_cast<int>(device_.formats.size());
  }
  bool GetFormat(int index, CameraMediaType* format) override {
    if (index < 0 || index >= static_cast<int>(device_.formats.size()) ||
        (device_.fail_format_from >= 0 && index >= device_.fail_format_from))
      return false;
    *format = device_.formats[index].type;
    return true;
  }
  bool GetFrameDurations(int index, std::vector<int64_t>* durations) override {
    if (index < 0 || index >= static_cast<int>(device_.formats.size()) ||
        device_.formats[index].durations_fail)
      return false;
    *durations = device_.formats[index].durations;
    return true;
  }
  bool SetFormat(const CameraMediaType& format) override {
    std::lock_guard<std::mutex> lock(delivery_);
    current_ = format;
    return true;
  }
  CameraMediaType CurrentFormat() override {
    std::lock_guard<std::mutex> lock(delivery_);
    return current_;
  }
  bool Start(CameraSampleSink* sink) override {
    std::lock_guard<std::mutex> lock(delivery_);
    sink_ = sink;
    return true;
  }
  bool Stop() override {
    std::lock_guard<std::mutex> lock(delivery_);
    sink_ = nullptr;
    return true;
  }
  bool IsRunning() override {
    std::lock_guard<std::mutex> lock(delivery_);
    return sink_ != nullptr;
  }

 private:
  VirtualCameraSystem* const system_;
  const std::string key_;
  const Device device_;
  std::mutex delivery_;
  CameraSampleSink* sink_ = nullptr;
  CameraMediaType current_;
};

VirtualCameraSystem::VirtualCameraSystem() = default;
VirtualCameraSystem::~VirtualCameraSystem() = default;

std::string VirtualCameraSystem::KeyOf(const CameraDevice& device) {
  if (!device.device_path.empty())
    return device.device_path;
  if (!device.description.empty())
    return device.description;
  return device.friendly_name;
}

void VirtualCameraSystem::AddDevice(const Device& device) {
  CameraObserver* observer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_.push_back(device);
    observer = observer_;
  }
  if (observer)
    observer->OnCamerasChanged();
}

void VirtualCameraSystem::RemoveDevice(const std::string& key) {
  CameraObserver* observer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                  [&](const Device& d) {
                                    return KeyOf(d.device) == key;
                                  }),
                   devices_.end());
    for (VirtualCamera* camera : open_) {
      if (camera->key() == key)
        camera->Stop();
    }
    observer = observer_;
  }
  if (observer)
    observer->OnCamerasChanged();
}

void VirtualCameraSystem::set_fail_enumeration(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  fail_enumeration_ = fail;
}

bool VirtualCameraSystem::Deliver(const std::string& key,
                                  const uint8_t* data,
                                  size_t length) {
  // The list lock is held through the delivery, so that a camera cannot be
  // closed under it; a sink must not call back into the camera system.
  std::lock_guard<std::mutex> lock(mutex_);
  for (VirtualCamera* camera : open_) {
    if (camera->key() == key && camera->Deliver(data, length))
      return true;
  }
  return false;
}

CameraMediaType VirtualCameraSystem::CurrentFormat(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (VirtualCamera* camera : open_) {
    if (camera->key() == key)
      return camera->CurrentFormat();
  }
  return CameraMediaType();
}

int VirtualCameraSystem::OpenCount(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(
      open_.begin(), open_.end(),
      [&](VirtualCamera* camera) { return camera->key() == key; }));
}

bool VirtualCameraSystem::EnumerateDevices(std::vector<CameraDevice>* devices) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices->clear();
  if (fail_enumeration_)
    return false;
  for (const Device& device : devices_)
    devices->push_back(device.device);
  return true;
}

std::unique_ptr<Camera> VirtualCameraSystem::Open(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Device& device : devices_) {
    if (KeyOf(device.device) != key)
      continue;
    if (device.open_fails)
      return nullptr;
    auto camera = std::make_unique<VirtualCamera>(this, key, device);
    open_.push_back(camera.get());
    return camera;
  }
  return nullptr;
}

void VirtualCameraSystem::SetObserver(CameraObserver* observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = observer;
}

void VirtualCameraSystem::Forget(VirtualCamera* camera) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.erase(std::remove(open_.begin(), open_.end(), camera), open_.end());
}

}  // namespace nyx_os
