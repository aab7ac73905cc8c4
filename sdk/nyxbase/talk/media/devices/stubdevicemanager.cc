/*
 * Stands in for real device management with lists of names that a caller can replace. The audio
 * and video setters all go through SetDevices, which rebuilds a list and then signals the change;
 * lookups, defaults and capabilities read those lists. Capturers are stubs, except that screen
 * capture goes to a factory when one has been set.
 */
#include "talk/media/devices/stubdevicemanager.h"

#include "webrtc/base/refcount.h"

namespace cricket {

// Goes through the setters, so each kind starts with one default device whose id is "0".
StubDeviceManager::StubDeviceManager() {
  const std::vector<std::string> defaults = {kDefaultDeviceName};
  SetAudioInputDevices(defaults);
  SetAudioOutputDevices(defaults);
  SetVideoCaptureDevices(defaults);
}

StubDeviceManager::~StubDeviceManager() = default;

int StubDeviceManager::GetCapabilities() {
  // Receiving video needs no device, so this bit is set even when all lists are empty.
  int caps = VIDEO_RECV;
  if (!input_devices_.empty())
    caps |= AUDIO_SEND;
  if (!output_devices_.empty())
    caps |= AUDIO_RECV;
  if (!vidcap_devices_.empty())
    caps |= VIDEO_SEND;
  return caps;
}

bool StubDeviceManager::GetAudioInputDevices(std::vector<Device>* devs) {
  *devs = input_devices_;
  return true;
}

bool StubDeviceManager::GetAudioOutputDevices(std::vector<Device>* devs) {
  *devs = output_devices_;
  return true;
}

bool StubDeviceManager::GetAudioInputDevice(const std::string& name,
                                            Device* out) {
  // An empty name asks for the default and succeeds even with an empty list; the id "-1" cannot
  // clash with list ids, which count from 0.
  if (name.empty()) {
    *out = Device(name, "-1");
    return true;
  }
  return FindByName(input_devices_, name, out);
}

bool StubDeviceManager::GetAudioOutputDevice(const std::string& name,
                                             Device* out) {
  if (name.empty()) {
    *out = Device(name, "-1");
    return true;
  }
  return FindByName(output_devices_, name, out);
}

bool StubDeviceManager::GetVideoCaptureDevices(std::vector<Device>* devs) {
  *devs = vidcap_devices_;
  return true;
}

bool StubDeviceManager::GetVideoCaptureDevice(const std::string& name,
                                              Device* out) {
  // Checked before the name, so unlike audio an empty name fails when there is no device, and
  // front() is never called on an empty list.
  if (vidcap_devices_.empty())
    return false;
  if (name.empty()) {
    *out = vidcap_devices_.front();
    return true;
  }
  return FindByName(vidcap_devices_, name, out);
}

bool StubDeviceManager::GetDefaultVideoCaptureDevice(Device* device) {
  if (vidcap_devices_.empty())
    return false;
  *device = vidcap_devices_.front();
  return true;
}

void StubDeviceManager::SetVideoDeviceCapturerFactory(
    VideoDeviceCapturerFactory* factory) {
  // The stub makes its own capturers; a factory handed over is not kept.
  delete factory;
}

void StubDeviceManager::SetScreenCapturerFactory(
    ScreenCapturerFactory* factory) {
  // Takes ownership and frees the factory held before; null brings back the stub capturers.
  screen_capturer_factory_.reset(factory);
}

VideoCapturer* StubDeviceManager::CreateScreenCapturer(
    const ScreencastSource& source) const {
  if (screen_capturer_factory_)
    return screen_capturer_factory_->Create(source);
  return new rtc::RefCountedObject<StubVideoCapturer>();
}

void StubDeviceManager::SetVideoCaptureDeviceMaxFormat(
    const std::string& usb_id,
    const VideoFormat& max_format) {
  // A second format for the same id replaces the first.
  max_formats_[usb_id] = max_format;
}

void StubDeviceManager::ClearVideoCaptureDeviceMaxFormat(
    const std::string& usb_id) {
  max_formats_.erase(usb_id);
}

VideoCapturer* StubDeviceManager::CreateVideoCapturer(
    const Device& /*device*/) const {
  return new rtc::RefCountedObject<StubVideoCapturer>();
}

VideoCapturer* StubDeviceManager::CreateWindowCapturer(rtc::WindowId window) {
  if (!window.IsValid())
    return nullptr;
  return new rtc::RefCountedObject<StubVideoCapturer>();
}

VideoCapturer* StubDeviceManager::CreateDesktopCapturer(
    rtc::DesktopId desktop) {
  if (desktop.index() == -1)
    return nullptr;
  return new rtc::RefCountedObject<StubVideoCapturer>();
}

bool StubDeviceManager::GetWindows(
    std::vector<rtc::WindowDescription>* descriptions) {
  // Cleared first, so a vector used again still ends up with one entry.
  descriptions->clear();
  descriptions->push_back(
      rtc::WindowDescription(rtc::WindowId(1), "FakeWindow"));
  return true;
}

bool StubDeviceManager::GetDesktops(
    std::vector<rtc::DesktopDescription>* descriptions) {
  descriptions->clear();
  descriptions->push_back(
      rtc::DesktopDescription(rtc::DesktopId(0, 0), "FakeDesktop"));
  return true;
}

void StubDeviceManager::SetAudioInputDevices(
    const std::vector<std::string>& names) {
  SetDevices(names, &input_devices_);
}

void StubDeviceManager::SetAudioOutputDevices(
    const std::vector<std::string>& names) {
  SetDevices(names, &output_devices_);
}

void StubDeviceManager::SetVideoCaptureDevices(
    const std::vector<std::string>& names) {
  SetDevices(names, &vidcap_devices_);
}

void StubDeviceManager::SetDevices(const std::vector<std::string>& names,
                                   std::vector<Device>* devices) {
  devices->clear();
  // Ids are positions in the list: two names get "0" and "1", and equal names still get different
  // ids. Setting a new list numbers from 0 again, so an id may then mean another device.
  for (size_t i = 0; i < names.size(); ++i)
    devices->push_back(Device(names[i], std::to_string(i)));
  // Sent after the list is complete, so a handler that asks for the devices sees the new ones.
  SignalDevicesChange();
}

bool StubDeviceManager::FindByName(const std::vector<Device>& devices,
                                   const std::string& name,
                                   Device* out) {
  // The first match wins when names repeat, and |out| is left untouched when none matches.
  for (const Device& device : devices) {
    if (device.name == name) {
      *out = device;
      return true;
    }
  }
  return false;
}

}  // namespace cricket
