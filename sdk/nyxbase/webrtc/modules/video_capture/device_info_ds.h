#pragma once

// The camera listing over the platform's camera system: the cameras in the
// system's order (adapters and legacy drivers left out), and the format list
// of one camera with each format's frame rate and expected capture delay.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "nyx_os/camera_system.h"
#include "webrtc/modules/video_capture/device_info_impl.h"

namespace webrtc {
namespace videocapturemodule {

// A format with where it came from in the camera's own list, and whether
// the camera can be set to an exact frame rate for it.
struct VideoCaptureCapabilityWindows : public VideoCaptureCapability {
  int32_t directShowCapabilityIndex = 0;
  bool supportFrameRateControl = false;
};

class DeviceInfoDS : public DeviceInfoImpl {
 public:
  // Null when Init fails.
  static DeviceInfoDS* Create(int32_t id);

  explicit DeviceInfoDS(int32_t id);
  ~DeviceInfoDS() override;

  int32_t Init() override;
  uint32_t NumberOfDevices() override;
  int32_t GetDeviceName(uint32_t deviceNumber,
                        char* deviceNameUTF8,
                        uint32_t deviceNameLength,
                        char* deviceUniqueIdUTF8,
                        uint32_t deviceUniqueIdUTF8Length,
                        char* productUniqueIdUTF8,
                        uint32_t productUniqueIdUTF8Length) override;
  // No settings dialog exists for these cameras: -1.
  int32_t DisplayCaptureSettingsDialogBox(const char* deviceUniqueIdUTF8,
                                          const char* dialogTitleUTF8,
                                          void* parentWindow,
                                          uint32_t positionX,
                                          uint32_t positionY) override;

  // Opens the camera whose unique id starts with |deviceUniqueIdUTF8| (an
  // empty id matches none) and fills the product id when a buffer is given.
  // Null when there is none.
  std::unique_ptr<nyx_os::Camera> GetDeviceFilter(const char* deviceUniqueIdUTF8,
                                                  char* productUniqueIdUTF8,
                                                  uint32_t productUniqueIdUTF8Length);
  // Entry |capabilityIndex| of the list the last rebuild made; -1 outside it.
  int32_t GetWindowsCapability(int32_t capabilityIndex,
                               VideoCaptureCapabilityWindows& windowsCapability);

  // The product id "usb#vid_xxxx&pid_yyyy" of a Windows-form device path
  // ("\\?\usb#vid_xxxx&pid_yyyy&..."); an empty text when the path has none
  // or it does not fit |length| (or 128) bytes.
  static void GetProductId(const char* devicePath,
                           char* productUniqueIdUTF8,
                           uint32_t productUniqueIdUTF8Length);

 protected:
  int32_t CreateCapabilityMap(const char* deviceUniqueIdUTF8) override;

 private:
  // The listed cameras (the system's order without the skipped ones); false
  // when the system cannot list them.
  bool ListDevices(std::vector<nyx_os::CameraDevice>* devices);

  std::vector<VideoCaptureCapabilityWindows> _captureCapabilitiesWindows;
};

}  // namespace videocapturemodule
}  // namespace webrtc
