#include "talk/media/devices/devicemanager.h"

#include <string.h>
#include <strings.h>

#include "talk/media/base/videocapturer.h"
#include "talk/media/devices/filevideocapturer.h"
#include "talk/media/devices/yuvframescapturer.h"
#include "talk/media/webrtc/webrtcvideocapturer.h"
#include "webrtc/base/fileutils.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/pathutils.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/stringutils.h"
#include "webrtc/base/win32windowpicker.h"

namespace cricket {

namespace {

bool StringMatchWithWildcard(
    const std::pair<const std::string, VideoFormat>& entry,
    const std::string& text) {
  return rtc::string_match(text.c_str(), entry.first.c_str());
}

// Drops a capturer nobody holds yet.
void Discard(VideoCapturer* capturer) {
  capturer->AddRef();
  capturer->Release();
}

// The default camera capturers: the capture module's cameras.
class WebRtcVideoDeviceCapturerFactory : public VideoDeviceCapturerFactory {
 public:
  VideoCapturer* Create(const Device& device) override {
    WebRtcVideoCapturer* capturer =
        new rtc::RefCountedObject<WebRtcVideoCapturer>();
    if (!capturer->Init(device)) {
      Discard(capturer);
      return nullptr;
    }
    return capturer;
  }
};

// The default screen and window capturers.
class WebRtcScreenCapturerFactory : public ScreenCapturerFactory {
 public:
  VideoCapturer* Create(const ScreencastSource& source) override {
    WebRtcScreenCapturer* capturer =
        new rtc::RefCountedObject<WebRtcScreenCapturer>();
    if (!capturer->Init(source)) {
      Discard(capturer);
      return nullptr;
    }
    return capturer;
  }
};

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

}  // namespace

const char DeviceManagerInterface::kDefaultDeviceName[] = "";

DeviceManager::DeviceManager()
    : initialized_(false),
      video_device_capturer_factory_(new WebRtcVideoDeviceCapturerFactory),
      screen_capturer_factory_(new WebRtcScreenCapturerFactory),
      window_picker_(new rtc::Win32WindowPicker) {}

DeviceManager::~DeviceManager() {
  if (initialized())
    Terminate();
}

bool DeviceManager::Init() {
  if (!initialized()) {
    if (!watcher() || !watcher()->Start())
      return false;
    set_initialized(true);
  }
  return true;
}

void DeviceManager::Terminate() {
  if (initialized()) {
    watcher()->Stop();
    set_initialized(false);
  }
}

int DeviceManager::GetCapabilities() {
  std::vector<Device> devices;
  int caps = VIDEO_RECV;
  if (GetAudioInputDevices(&devices) && !devices.empty())
    caps |= AUDIO_SEND;
  if (GetAudioOutputDevices(&devices) && !devices.empty())
    caps |= AUDIO_RECV;
  if (GetVideoCaptureDevices(&devices) && !devices.empty())
    caps |= VIDEO_SEND;
  return caps;
}

bool DeviceManager::GetAudioInputDevices(std::vector<Device>* devices) {
  return GetAudioDevices(true, devices);
}

bool DeviceManager::GetAudioOutputDevices(std::vector<Device>* devices) {
  return GetAudioDevices(false, devices);
}

bool DeviceManager::GetAudioInputDevice(const std::string& name, Device* out) {
  return GetAudioDevice(true, name, out);
}

bool DeviceManager::GetAudioOutputDevice(const std::string& name, Device* out) {
  return GetAudioDevice(false, name, out);
}

bool DeviceManager::GetVideoCaptureDevices(std::vector<Device>* devices) {
  devices->clear();
  return false;
}

bool DeviceManager::GetVideoCaptureDevice(const std::string& name,
                                          Device* out) {
  if (name.empty() || name == kDefaultDeviceName)
    return GetDefaultVideoCaptureDevice(out);

  std::vector<Device> devices;
  if (!GetVideoCaptureDevices(&devices))
    return false;
  for (const Device& device : devices) {
    if (device.name == name) {
      *out = device;
      return true;
    }
  }
  // Only the explicit form names a capture file: a camera name that happens
  // to be a path on this machine stays a camera name.
  const char* prefix = FileVideoCapturer::kVideoFileDevicePrefix;
  if (StartsWith(name, prefix)) {
    const std::string path = name.substr(strlen(prefix));
    if (!path.empty() &&
        rtc::Filesystem::EnsureDefaultFilesystem()->IsFile(
            rtc::Pathname(path))) {
      *out = FileVideoCapturer::CreateFileVideoCapturerDevice(path);
      return true;
    }
  }
  if (name == YuvFramesCapturer::kYuvFrameDeviceName) {
    *out = YuvFramesCapturer::CreateYuvFramesCapturerDevice();
    return true;
  }
  return false;
}

void DeviceManager::SetVideoDeviceCapturerFactory(
    VideoDeviceCapturerFactory* factory) {
  video_device_capturer_factory_.reset(factory);
}

void DeviceManager::SetScreenCapturerFactory(ScreenCapturerFactory* factory) {
  screen_capturer_factory_.reset(factory);
}

VideoCapturer* DeviceManager::CreateScreenCapturer(
    const ScreencastSource& source) const {
  if (!screen_capturer_factory_) {
    LOG(LS_ERROR) << "No video capturer factory for screens.";
    return nullptr;
  }
  return screen_capturer_factory_->Create(source);
}

void DeviceManager::SetVideoCaptureDeviceMaxFormat(
    const std::string& usb_id,
    const VideoFormat& max_format) {
  max_formats_[usb_id] = max_format;
}

void DeviceManager::ClearVideoCaptureDeviceMaxFormat(
    const std::string& usb_id) {
  max_formats_.erase(usb_id);
}

VideoCapturer* DeviceManager::CreateVideoCapturer(const Device& device) const {
  if (StartsWith(device.id, FileVideoCapturer::kVideoFileDevicePrefix)) {
    FileVideoCapturer* capturer = new rtc::RefCountedObject<FileVideoCapturer>();
    if (capturer->Init(device)) {
      LOG(LS_INFO) << "Created file video capturer " << device.name;
      capturer->set_repeat(FileVideoCapturer::kForever);
      return capturer;
    }
    Discard(capturer);
  } else if (StartsWith(device.id, YuvFramesCapturer::kYuvFrameDeviceName)) {
    YuvFramesCapturer* capturer = new rtc::RefCountedObject<YuvFramesCapturer>();
    capturer->Init();
    return capturer;
  }

  if (!video_device_capturer_factory_) {
    LOG(LS_ERROR) << "No video capturer factory for devices.";
    return nullptr;
  }
  VideoCapturer* capturer = video_device_capturer_factory_->Create(device);
  if (!capturer)
    return nullptr;
  LOG(LS_INFO) << "Created VideoCapturer for " << device.name;
  VideoFormat video_format;
  const bool has_max = GetMaxFormat(device, &video_format);
  capturer->set_enable_camera_list(has_max);
  if (has_max)
    capturer->ConstrainSupportedFormats(video_format);
  return capturer;
}

bool DeviceManager::GetWindows(
    std::vector<rtc::WindowDescription>* descriptions) {
  if (!window_picker_)
    return false;
  return window_picker_->GetWindowList(descriptions);
}

bool DeviceManager::GetDesktops(
    std::vector<rtc::DesktopDescription>* descriptions) {
  if (!window_picker_)
    return false;
  return window_picker_->GetDesktopList(descriptions);
}

bool DeviceManager::GetAudioDevices(bool /*input*/, std::vector<Device>* devs) {
  devs->clear();
  devs->push_back(Device("default-device", "0"));
  return true;
}

bool DeviceManager::GetAudioDevice(bool is_input,
                                   const std::string& name,
                                   Device* out) {
  // The system's default device.
  if (name.empty() || name == kDefaultDeviceName) {
    *out = Device(name, "-2");
    return true;
  }
  if (name == "fake_audio_device") {
    *out = Device("fake_audio_device", "fake_audio_device_unique_id");
    return true;
  }
  std::vector<Device> devices;
  if (!(is_input ? GetAudioInputDevices(&devices)
                 : GetAudioOutputDevices(&devices)))
    return false;
  for (const Device& device : devices) {
    if (device.name == name) {
      *out = device;
      return true;
    }
  }
  return false;
}

bool DeviceManager::GetDefaultVideoCaptureDevice(Device* device) {
  std::vector<Device> devices;
  if (!GetVideoCaptureDevices(&devices) || devices.empty())
    return false;
  *device = devices[0];
  return true;
}

bool DeviceManager::GetMaxFormat(const Device& device,
                                 VideoFormat* video_format) const {
  std::string usb_id;
  if (GetUsbId(device, &usb_id)) {
    for (const auto& entry : max_formats_) {
      if (StringMatchWithWildcard(entry, usb_id)) {
        *video_format = entry.second;
        return true;
      }
    }
  }
  for (const auto& entry : max_formats_) {
    if (StringMatchWithWildcard(entry, device.name)) {
      *video_format = entry.second;
      return true;
    }
  }
  return false;
}

bool DeviceManager::FilterDevices(std::vector<Device>* devices,
                                  const char* const exclusions[]) {
  if (!devices)
    return false;
  for (auto it = devices->begin(); it != devices->end();) {
    if (ShouldDeviceBeIgnored(it->name, exclusions))
      it = devices->erase(it);
    else
      ++it;
  }
  return true;
}

bool DeviceManager::ShouldDeviceBeIgnored(const std::string& device_name,
                                          const char* const exclusions[]) {
  if (!exclusions)
    return false;
  for (int i = 0; exclusions[i] != nullptr; ++i) {
    if (strncasecmp(device_name.c_str(), exclusions[i],
                    strlen(exclusions[i])) == 0) {
      LOG(LS_INFO) << "Ignoring device " << device_name;
      return true;
    }
  }
  return false;
}

bool DeviceManager::GetUsbId(const Device& device, std::string* usb_id) {
  static const size_t kIdLength = 4;
  const size_t vid = device.id.find("vid_");
  if (vid == std::string::npos || vid + 4 + kIdLength > device.id.size())
    return false;
  const size_t pid = device.id.find("pid_");
  if (pid == std::string::npos || pid + 4 + kIdLength > device.id.size())
    return false;
  *usb_id = device.id.substr(vid + 4, kIdLength) + ":" +
            device.id.substr(pid + 4, kIdLength);
  return true;
}

}  // namespace cricket
