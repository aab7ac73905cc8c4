#pragma once

// The desktop's device manager: microphones and speakers of the sound
// system (named as the audio device module names them, the default first),
// cameras of the video capture module with ids in the USB device-path form
// ("\\?\usb#vid_vvvv&pid_pppp#..."), the first USB camera as default, and
// a watcher that tells of devices coming and going on the thread that
// initialised the manager.

#include <memory>
#include <string>
#include <vector>

#include "talk/media/devices/devicemanager.h"
#include "talk/media/webrtc/webrtcvcmfactory.h"

namespace cricket {

class Win32DeviceManager : public DeviceManager {
 public:
  Win32DeviceManager();
  ~Win32DeviceManager() override;

  bool Init() override;
  void Terminate() override;
  bool GetVideoCaptureDevices(std::vector<Device>* devs) override;

  // Takes |factory|: where cameras are listed from (tests).
  void set_vcm_factory(WebRtcVcmFactoryInterface* factory) {
    vcm_factory_.reset(factory);
  }

 protected:
  bool GetAudioDevices(bool input, std::vector<Device>* devs) override;
  bool GetDefaultVideoCaptureDevice(Device* device) override;

 private:
  bool GetCoreAudioDevices(bool input, std::vector<Device>* devs);

  std::unique_ptr<WebRtcVcmFactoryInterface> vcm_factory_;
};

class DeviceManagerFactory {
 public:
  static DeviceManagerInterface* Create();
};

}  // namespace cricket
