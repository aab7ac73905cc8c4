#include "talk/media/devices/win32devicemanager.h"

#include <string.h>
#include <strings.h>

#include <utility>

#include "nyx_os/audio_system.h"
#include "talk/media/devices/virtualcamerapattern.h"
#include "talk/media/devices/win32devicewatcher.h"
#include "webrtc/modules/audio_device/include/audio_device_defines.h"
#include "webrtc/base/logging.h"

namespace cricket {

namespace {

// Cameras whose names begin with these are not offered.
const char* const kFilteredVideoDevicesName[] = {
    "Asus virtual Camera",
    "Bluetooth Video",
    nullptr,
};

// No microphone or speaker is left out.
const char* const kFilteredAudioDevicesName[] = {
    nullptr,
};

// The result logged where the system gives none: E_FAIL.
constexpr int32_t kFailed = static_cast<int32_t>(0x80004005u);

const char kUsbDevicePathPrefix[] = "\\\\?\\usb";
constexpr size_t kNameLength = 256;

// The camera's id in the USB device-path form when it is a USB camera, so
// that USB ids and the USB-default rule work on it; its path otherwise.
std::string DeviceIdOf(const char* unique_id, const char* product_id) {
  const std::string path(unique_id);
  if (!product_id[0] || path.compare(0, 4, "\\\\?\\") == 0)
    return path;
  return std::string("\\\\?\\") + product_id + "#" + path;
}

}  // namespace

DeviceManagerInterface* DeviceManagerFactory::Create() {
  return new Win32DeviceManager();
}

Win32DeviceManager::Win32DeviceManager() : vcm_factory_(new WebRtcVcmFactory) {
  set_watcher(new Win32DeviceWatcher(this));
}

Win32DeviceManager::~Win32DeviceManager() {
  if (initialized())
    Terminate();
}

bool Win32DeviceManager::Init() {
  if (initialized())
    return true;
  // The virtual camera of NYX_VIRTUAL_AV shows the SDK's test pattern.
  InstallVirtualCameraPattern();
  if (!watcher() || !watcher()->Start())
    return false;
  set_initialized(true);
  return true;
}

void Win32DeviceManager::Terminate() {
  if (!initialized())
    return;
  watcher()->Stop();
  set_initialized(false);
}

bool Win32DeviceManager::GetVideoCaptureDevices(std::vector<Device>* devices) {
  devices->clear();
  webrtc::VideoCaptureModule::DeviceInfo* info =
      vcm_factory_->CreateDeviceInfo(0);
  if (!info) {
    LOG(LS_ERROR) << "Failed to create device enumerator, hr=" << kFailed;
    return false;
  }
  const uint32_t count = info->NumberOfDevices();
  for (uint32_t i = 0; i < count; ++i) {
    char name[kNameLength] = {0};
    char unique_id[kNameLength] = {0};
    char product_id[kNameLength] = {0};
    // A camera without a readable name is left out.
    if (info->GetDeviceName(i, name, kNameLength, unique_id, kNameLength,
                            product_id, kNameLength) != 0 ||
        !name[0])
      continue;
    devices->push_back(Device(name, DeviceIdOf(unique_id, product_id)));
  }
  vcm_factory_->DestroyDeviceInfo(info);
  return FilterDevices(devices, kFilteredVideoDevicesName);
}

bool Win32DeviceManager::GetAudioDevices(bool input,
                                         std::vector<Device>* devs) {
  devs->clear();
  if (!GetCoreAudioDevices(input, devs))
    return false;
  return FilterDevices(devs, kFilteredAudioDevicesName);
}

bool Win32DeviceManager::GetCoreAudioDevices(bool input,
                                             std::vector<Device>* devs) {
  nyx_os::AudioSystem* system = nyx_os::CurrentAudioSystem();
  if (!system) {
    LOG(LS_WARNING) << "GetCoreAudioDevices failed with hr " << kFailed;
    return false;
  }
  const nyx_os::AudioDirection direction =
      input ? nyx_os::AudioDirection::kCapture : nyx_os::AudioDirection::kRender;
  for (const nyx_os::AudioEndpointInfo& endpoint :
       system->Endpoints(direction)) {
    if (endpoint.name.empty() || endpoint.id.empty()) {
      LOG(LS_WARNING) << "Unable to query IMM Device, skipping.  HR="
                      << kFailed;
      continue;
    }
    // Named as the audio device module names it, so that a name chosen
    // here selects the same device there.
    devs->push_back(Device(
        endpoint.name.substr(0, webrtc::kAdmMaxDeviceNameSize - 1),
        endpoint.id));
  }
  if (devs->size() > 1) {
    nyx_os::AudioEndpointInfo def;
    if (!system->DefaultEndpoint(direction, nyx_os::AudioRole::kConsole,
                                 &def)) {
      LOG(LS_WARNING) << "Unable to query Default IMM Device, HR=" << kFailed;
    } else if (def.name.empty() || def.id.empty()) {
      return false;
    } else {
      for (size_t i = 1; i < devs->size(); ++i) {
        if ((*devs)[i].id == def.id) {
          std::swap((*devs)[0], (*devs)[i]);
          break;
        }
      }
    }
  }
  return true;
}

bool Win32DeviceManager::GetDefaultVideoCaptureDevice(Device* device) {
  std::vector<Device> devices;
  if (!GetVideoCaptureDevices(&devices) || devices.empty())
    return false;
  *device = devices[0];
  for (const Device& candidate : devices) {
    if (strncasecmp(candidate.id.c_str(), kUsbDevicePathPrefix,
                    strlen(kUsbDevicePathPrefix)) == 0) {
      *device = candidate;
      break;
    }
  }
  return true;
}

}  // namespace cricket
