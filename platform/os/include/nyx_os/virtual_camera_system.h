#pragma once

// Scripted cameras for tests. Install with SetCameraSystem; add devices with
// their formats, then feed samples into a running camera with Deliver (on
// the test's thread, or any thread the test runs as the camera's).
//
//   nyx_os::VirtualCameraSystem cameras;
//   nyx_os::VirtualCameraSystem::Device cam;
//   cam.device.friendly_name = "Cam";
//   cam.device.device_path = "/dev/v4l/by-id/usb-cam-video-index0";
//   cam.formats.push_back({...});
//   cameras.AddDevice(cam);
//   nyx_os::SetCameraSystem(&cameras);
//   ... start capture ...
//   cameras.Deliver(cam.device.device_path, sample.data(), sample.size());
//   nyx_os::SetCameraSystem(nullptr);

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx_os/camera_system.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API VirtualCameraSystem : public CameraSystem {
 public:
  struct Format {
    CameraMediaType type;
    // The exact frame durations; unused when |durations_fail|.
    std::vector<int64_t> durations;
    bool durations_fail = false;
  };
  struct Device {
    CameraDevice device;
    std::vector<Format> formats;
    // Reading the formats fails (NumberOfFormats answers -1).
    bool formats_fail = false;
    // Formats from this index on cannot be read (GetFormat false); -1: none.
    int fail_format_from = -1;
    bool open_fails = false;
  };

  VirtualCameraSystem();
  ~VirtualCameraSystem() override;

  // Adds a camera at the end of the list and tells the observer.
  void AddDevice(const Device& device);
  // Removes the camera with this key and tells the observer; a camera
  // opened on it stays but delivers nothing more.
  void RemoveDevice(const std::string& key);
  void set_fail_enumeration(bool fail);

  // Hands one sample to the sink of the running camera opened on |key|,
  // on the calling thread. False when no such camera runs.
  bool Deliver(const std::string& key, const uint8_t* data, size_t length);
  // The format last set on the camera opened on |key| (zero when none).
  CameraMediaType CurrentFormat(const std::string& key);
  // Number of cameras of |key| currently open.
  int OpenCount(const std::string& key);

  // CameraSystem
  bool EnumerateDevices(std::vector<CameraDevice>* devices) override;
  std::unique_ptr<Camera> Open(const std::string& key) override;
  void SetObserver(CameraObserver* observer) override;

 private:
  class VirtualCamera;
  friend class VirtualCamera;

  static std::string KeyOf(const CameraDevice& device);
  void Forget(VirtualCamera* camera);

  std::mutex mutex_;
  std::vector<Device> devices_;
  std::vector<VirtualCamera*> open_;
  CameraObserver* observer_ = nullptr;
  bool fail_enumeration_ = false;
};

}  // namespace nyx_os
