#pragma once

// The device manager: lists microphones, speakers and cameras, keeps the
// largest format each camera may capture in, makes capturers for devices
// and tells when devices come and go. The platform's subclass supplies the
// real lists and the watcher; capture files ("video-file:") and the test
// pattern ("YuvFramesGenerator") need no hardware.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/device.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/webrtc/webrtcscreencapturer.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/windowpicker.h"

namespace cricket {

class VideoCapturer;

// Makes a capturer for a camera.
class VideoDeviceCapturerFactory {
 public:
  virtual ~VideoDeviceCapturerFactory() {}
  virtual VideoCapturer* Create(const Device& device) = 0;
};

// Makes a capturer for a screen or a window.
class ScreenCapturerFactory {
 public:
  virtual ~ScreenCapturerFactory() {}
  virtual VideoCapturer* Create(const ScreencastSource& source) = 0;
};

class DeviceManagerInterface {
 public:
  enum Capabilities {
    AUDIO_RECV = 1 << 0,
    AUDIO_SEND = 1 << 1,
    VIDEO_RECV = 1 << 2,
    VIDEO_SEND = 1 << 3,
  };

  virtual ~DeviceManagerInterface() {}
  virtual bool Init() = 0;
  virtual void Terminate() = 0;
  virtual int GetCapabilities() = 0;
  virtual bool GetAudioInputDevices(std::vector<Device>* devices) = 0;
  virtual bool GetAudioOutputDevices(std::vector<Device>* devices) = 0;
  virtual bool GetAudioInputDevice(const std::string& name, Device* out) = 0;
  virtual bool GetAudioOutputDevice(const std::string& name, Device* out) = 0;
  virtual bool GetVideoCaptureDevices(std::vector<Device>* devs) = 0;
  virtual bool GetVideoCaptureDevice(const std::string& name, Device* out) = 0;
  // Takes |factory|.
  virtual void SetVideoDeviceCapturerFactory(
      VideoDeviceCapturerFactory* factory) = 0;
  // Takes |factory|.
  virtual void SetScreenCapturerFactory(ScreenCapturerFactory* factory) = 0;
  virtual void SetVideoCaptureDeviceMaxFormat(const std::string& usb_id,
                                              const VideoFormat& max_format) = 0;
  virtual void ClearVideoCaptureDeviceMaxFormat(const std::string& usb_id) = 0;
  // The caller takes the capturer; null when none can be made.
  virtual VideoCapturer* CreateVideoCapturer(const Device& device) const = 0;
  virtual bool GetWindows(std::vector<rtc::WindowDescription>* descriptions) = 0;
  virtual bool GetDesktops(
      std::vector<rtc::DesktopDescription>* descriptions) = 0;
  // The caller takes the capturer; null when none can be made.
  virtual VideoCapturer* CreateScreenCapturer(
      const ScreencastSource& source) const = 0;

  sigslot::signal0<> SignalDevicesChange;

  static const char kDefaultDeviceName[];
};

// Watches for devices coming and going on behalf of a manager.
class DeviceWatcher {
 public:
  virtual ~DeviceWatcher() {}
  virtual bool Start() = 0;
  virtual void Stop() = 0;
};

class DeviceManager : public DeviceManagerInterface {
 public:
  DeviceManager();
  ~DeviceManager() override;

  bool Init() override;
  void Terminate() override;
  int GetCapabilities() override;
  bool GetAudioInputDevices(std::vector<Device>* devices) override;
  bool GetAudioOutputDevices(std::vector<Device>* devices) override;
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
  VideoCapturer* CreateVideoCapturer(const Device& device) const override;
  bool GetWindows(std::vector<rtc::WindowDescription>* descriptions) override;
  bool GetDesktops(std::vector<rtc::DesktopDescription>* descriptions) override;
  VideoCapturer* CreateScreenCapturer(
      const ScreencastSource& source) const override;

  bool initialized() const { return initialized_; }
  // Takes |watcher|; the platform's subclass sets one before Init.
  void set_watcher(DeviceWatcher* watcher) { watcher_.reset(watcher); }
  // Takes |picker|; tests replace the window system's picker.
  void set_window_picker(rtc::WindowPicker* picker) {
    window_picker_.reset(picker);
  }

  // Removes the devices whose names begin with an entry of |exclusions|
  // (ended by a null entry), ignoring case. False without a list.
  static bool FilterDevices(std::vector<Device>* devices,
                            const char* const exclusions[]);
  static bool ShouldDeviceBeIgnored(const std::string& device_name,
                                    const char* const exclusions[]);
  // "vvvv:pppp" from an id holding "vid_vvvv" and "pid_pppp".
  static bool GetUsbId(const Device& device, std::string* usb_id);

 protected:
  virtual bool GetAudioDevices(bool input, std::vector<Device>* devs);
  virtual bool GetAudioDevice(bool is_input,
                              const std::string& name,
                              Device* out);
  virtual bool GetDefaultVideoCaptureDevice(Device* device);
  bool GetMaxFormat(const Device& device, VideoFormat* video_format) const;
  void set_initialized(bool initialized) { initialized_ = initialized; }
  DeviceWatcher* watcher() { return watcher_.get(); }

 private:
  bool initialized_;
  std::unique_ptr<VideoDeviceCapturerFactory> video_device_capturer_factory_;
  std::unique_ptr<ScreenCapturerFactory> screen_capturer_factory_;
  std::map<std::string, VideoFormat> max_formats_;
  std::unique_ptr<DeviceWatcher> watcher_;
  std::unique_ptr<rtc::WindowPicker> window_picker_;
};

}  // namespace cricket
