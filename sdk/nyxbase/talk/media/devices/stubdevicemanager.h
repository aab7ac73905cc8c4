/*
 * Answers device queries from three lists held in memory rather than from the system. The Set
 * calls for devices replace a list and raise the change signal, and later lookups and capability
 * bits follow the new list. Init and Terminate have no state to change, so the queries work on a
 * freshly built manager. Capturers are handed out as raw pointers, which the caller puts under a
 * scoped_refptr.
 */
#pragma once

// The fallback device manager of a factory made without one: one default
// microphone, speaker and camera, a fake window and desktop, and capturers
// that start in any format and never capture.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "talk/media/devices/devicemanager.h"
#include "talk/media/devices/stubvideocapturer.h"

namespace cricket {

class StubDeviceManager : public DeviceManagerInterface {
 public:
  StubDeviceManager();
  ~StubDeviceManager() override;

  bool Init() override { return true; }
  void Terminate() override {}
  int GetCapabilities() override;
  bool GetAudioInputDevices(std::vector<Device>* devs) override;
  bool GetAudioOutputDevices(std::vector<Device>* devs) override;
  // The default lookup yields id -1 whatever the list holds, here and for outputs. The camera
  // lookup below takes the first list entry instead and fails on an empty list.
  bool GetAudioInputDevice(const std::string& name, Device* out) override;
  bool GetAudioOutputDevice(const std::string& name, Device* out) override;
  bool GetVideoCaptureDevices(std::vector<Device>* devs) override;
  bool GetVideoCaptureDevice(const std::string& name, Device* out) override;
  void SetVideoDeviceCapturerFactory(
      VideoDeviceCapturerFactory* factory) override;
  void SetScreenCapturerFactory(ScreenCapturerFactory* factory) override;
  void SetVideoCaptureDeviceMaxFormat(const std::string& usb_id,
                                      const VideoFormat& max_format) override;
  void ClearVideoCaptureDeviceMaxFormat(const std::string& usb_id) override;
  // The device is not checked against the camera list.
  VideoCapturer* CreateVideoCapturer(const Device& device) const override;
  bool GetWindows(std::vector<rtc::WindowDescription>* descriptions) override;
  bool GetDesktops(std::vector<rtc::DesktopDescription>* descriptions) override;
  VideoCapturer* CreateScreenCapturer(
      const ScreencastSource& source) const override;

  VideoCapturer* CreateWindowCapturer(rtc::WindowId window);
  VideoCapturer* CreateDesktopCapturer(rtc::DesktopId desktop);
  bool GetDefaultVideoCaptureDevice(Device* device);

  // Each list becomes one device per name, its position as its id; the
  // change signal follows.
  void SetAudioInputDevices(const std::vector<std::string>& names);
  void SetAudioOutputDevices(const std::vector<std::string>& names);
  void SetVideoCaptureDevices(const std::vector<std::string>& names);

  // Keyed by USB id; a second format for the same id replaces the first.
  const std::map<std::string, VideoFormat>& max_formats() const {
    return max_formats_;
  }

 private:
  void SetDevices(const std::vector<std::string>& names,
                  std::vector<Device>* devices);
  static bool FindByName(const std::vector<Device>& devices,
                         const std::string& name,
                         Device* out);

  std::vector<Device> input_devices_;
  std::vector<Device> output_devices_;
  std::vector<Device> vidcap_devices_;
  std::map<std::string, VideoFormat> max_formats_;
  // Owned here. While it is null, CreateScreenCapturer still returns a capturer.
  std::unique_ptr<ScreenCapturerFactory> screen_capturer_factory_;
};

}  // namespace cricket
