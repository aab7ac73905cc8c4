// Device lists: the media stack's device records as the SDK's records, with
// fake ids that hide the system's device ids.

#include <string.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/media/base/device.h"
#include "talk/media/devices/devicemanager.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/windowpicker.h"
#include "webrtc/modules/audio_device/include/audio_device.h"
#include "webrtc/modules/video_capture/device_info_ds.h"

namespace rtcimp {

namespace {

// Any SDK thread turns fake ids back while the lists are refreshed.
std::mutex& MapLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::map<std::string, std::string>& FakeToReal() {
  static auto* map = new std::map<std::string, std::string>;
  return *map;
}

std::string RealIdOf(const cricket::Device& device) {
  return device.id.empty() ? device.name : device.id;
}

// Whether |list| already shows exactly |devices|: the same real ids and
// names, in any order (cameras come back sorted).
template <typename Record>
bool SameDevices(const std::vector<Record>& list,
                 const std::vector<cricket::Device>& devices) {
  if (list.size() != devices.size())
    return false;
  std::vector<std::pair<std::string, std::string>> have;
  std::vector<std::pair<std::string, std::string>> now;
  for (const Record& record : list)
    have.emplace_back(GetRealDeviceIdByFakeId(record.id), record.name);
  for (const cricket::Device& device : devices)
    now.emplace_back(RealIdOf(device), device.name);
  std::sort(have.begin(), have.end());
  std::sort(now.begin(), now.end());
  return have == now;
}

template <typename Record>
void PrefixIds(const std::string& prefix, std::vector<Record>* list) {
  if (prefix.empty())
    return;
  for (Record& record : *list) {
    const std::string real_id = GetRealDeviceIdByFakeId(record.id);
    record.id = prefix + "_" + record.id;
    SetFakeRealDeviceId(record.id, real_id);
  }
}

constexpr size_t kAdmTextSize = 128;
constexpr uint32_t kCaptureNameSize = 256;
constexpr int32_t kDefaultFps = 15;

}  // namespace

// The conversions keep their qualified names: they write them in the log.
vexo::nyx::Camera Camera_ckt2vexo(const cricket::Device& device, size_t) {
  vexo::nyx::Camera camera;
  camera.id = GetFakeIdByRealDeviceId("", RealIdOf(device));
  camera.name = device.name;
  camera.status = vexo::nyx::ds_ready;
  camera.type = GetCameraFacing(device.name);
  RTLOG_F(LS_INFO) << "camera: id=" << camera.id << ",realid=" << device.id
                   << ",name=" << camera.name << ",type=" << camera.type;
  return camera;
}

vexo::nyx::Microphone Mic_ckt2vexo(const cricket::Device& device, size_t) {
  vexo::nyx::Microphone mic;
  mic.id = GetFakeIdByRealDeviceId("", RealIdOf(device));
  mic.name = device.name;
  mic.status = vexo::nyx::ds_ready;
  RTLOG_F(LS_INFO) << "uuid = " << mic.id << ",devicId=" << device.id
                   << ",name=" << mic.name;
  return mic;
}

vexo::nyx::Speaker Spk_ckt2vexo(const cricket::Device& device, size_t) {
  vexo::nyx::Speaker speaker;
  speaker.id = GetFakeIdByRealDeviceId("", RealIdOf(device));
  speaker.name = device.name;
  speaker.status = vexo::nyx::ds_ready;
  RTLOG_F(LS_INFO) << "uuid = " << speaker.id << ",devicId=" << device.id
                   << ",name=" << speaker.name;
  return speaker;
}

vexo::nyx::ScreenWindow Desktop_ckt2vexo(const rtc::DesktopDescription& desktop,
                                         size_t position) {
  vexo::nyx::ScreenWindow screen;
  screen.id = GetFakeIdByRealDeviceId("", std::to_string(desktop.id().index()));
  screen.name =
      position == 0 ? "Desktop" : "Desktop_" + std::to_string(position);
  screen.status = vexo::nyx::ds_ready;
  screen.type = 1;
  return screen;
}

vexo::nyx::ScreenWindow Window_ckt2vexo(const rtc::WindowDescription& window,
                                        size_t) {
  vexo::nyx::ScreenWindow record;
  record.id = GetFakeIdByRealDeviceId(
      "", std::to_string(static_cast<int64_t>(window.id().id())));
  record.name = window.title();
  record.status = vexo::nyx::ds_ready;
  record.type = 2;
  return record;
}

std::string GetFakeIdByRealDeviceId(const std::string& prefix,
                                    const std::string& real_id) {
  const std::string fake_id = prefix + rtc::MD5(real_id);
  SetFakeRealDeviceId(fake_id, real_id);
  return fake_id;
}

void SetFakeRealDeviceId(const std::string& fake_id,
                         const std::string& real_id) {
  std::lock_guard<std::mutex> lock(MapLock());
  FakeToReal()[fake_id] = real_id;
}

std::string GetRealDeviceIdByFakeId(const std::string& fake_id) {
  std::lock_guard<std::mutex> lock(MapLock());
  const auto it = FakeToReal().find(fake_id);
  return it == FakeToReal().end() ? std::string() : it->second;
}

int32_t GetCameraFacing(const std::string& name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (lower.find("front") != std::string::npos)
    return 1;
  if (lower.find("back") != std::string::npos)
    return 2;
  return 0;
}

bool GetCameras(std::vector<vexo::nyx::Camera>& list) {
  std::vector<cricket::Device> devices;
  cricket::DeviceManagerInterface* manager = GetDeviceManager();
  if (manager && !manager->GetVideoCaptureDevices(&devices)) {
    RTLOG_F(LS_WARNING) << "Can't enumerate video devices";
    return false;
  }
  if (SameDevices(list, devices)) {
    RTLOG_F(LS_WARNING) << "Camera has no changed.";
    return true;
  }
  RTLOG_F(LS_INFO) << "success, devs=" << devices.size();
  list.clear();
  for (size_t i = 0; i < devices.size(); ++i)
    list.push_back(Camera_ckt2vexo(devices[i], i));
  std::stable_sort(list.begin(), list.end(),
                   [](const vexo::nyx::Camera& a, const vexo::nyx::Camera& b) {
                     return a.name < b.name;
                   });
  return true;
}

bool GetMicphones(std::vector<vexo::nyx::Microphone>& list) {
  std::vector<cricket::Device> devices;
  webrtc::AudioDeviceModule* adm = GetAudioDeviceManager();
  const int16_t recording = adm ? adm->RecordingDevices() : 0;
  if (recording > 0) {
    for (int16_t i = 0; i < recording; ++i) {
      char name[kAdmTextSize] = {0};
      char guid[kAdmTextSize] = {0};
      // A device that cannot be named would share one fake id with every
      // other such device: it is left out.
      if (adm->RecordingDeviceName(static_cast<uint16_t>(i), name, guid) !=
          0) {
        RTLOG_F(LS_WARNING) << "skip recording device, index=" << i;
        continue;
      }
      name[kAdmTextSize - 1] = '\0';
      guid[kAdmTextSize - 1] = '\0';
      devices.push_back(cricket::Device(name, guid));
    }
  } else if (cricket::DeviceManagerInterface* manager = GetDeviceManager()) {
    if (!manager->GetAudioInputDevices(&devices)) {
      RTLOG_F(LS_WARNING) << "Can't enumerate video devices";
      return false;
    }
  }
  if (SameDevices(list, devices)) {
    RTLOG_F(LS_WARNING) << "Micphone has no changed.";
    return false;
  }
  RTLOG_F(LS_INFO) << "success, devs=" << devices.size();
  list.clear();
  for (size_t i = 0; i < devices.size(); ++i)
    list.push_back(Mic_ckt2vexo(devices[i], i));
  return true;
}

bool GetSpeakers(std::vector<vexo::nyx::Speaker>& list) {
  std::vector<cricket::Device> devices;
  cricket::DeviceManagerInterface* manager = GetDeviceManager();
  if (manager && !manager->GetAudioOutputDevices(&devices)) {
    RTLOG_F(LS_WARNING) << "Can't enumerate video devices";
    return false;
  }
  if (SameDevices(list, devices)) {
    RTLOG_F(LS_WARNING) << "Speaker has no changed.";
    return false;
  }
  RTLOG_F(LS_INFO) << "success, devs=" << devices.size();
  list.clear();
  for (size_t i = 0; i < devices.size(); ++i)
    list.push_back(Spk_ckt2vexo(devices[i], i));
  return true;
}

bool GetScreenWnds(std::vector<vexo::nyx::ScreenWindow>& list) {
  RTLOG_F(LS_INFO) << "begin, ";
  cricket::DeviceManagerInterface* manager = GetDeviceManager();
  if (!manager)
    return false;

  std::vector<rtc::DesktopDescription> desktops;
  manager->GetDesktops(&desktops);
  std::stable_sort(desktops.begin(), desktops.end(),
                   [](const rtc::DesktopDescription& a,
                      const rtc::DesktopDescription& b) {
                     if (a.primary() != b.primary())
                       return a.primary();
                     return a.id().index() < b.id().index();
                   });
  RTLOG_F(LS_INFO) << "Desktop, devs=" << desktops.size();
  list.clear();
  for (size_t i = 0; i < desktops.size(); ++i)
    list.push_back(Desktop_ckt2vexo(desktops[i], i));

  std::vector<rtc::WindowDescription> windows;
  manager->GetWindows(&windows);
  RTLOG_F(LS_INFO) << "Windows, devs=" << windows.size();
  for (size_t i = 0; i < windows.size(); ++i)
    list.push_back(Window_ckt2vexo(windows[i], i));
  return true;
}

bool GetFakeMicphone(vexo::nyx::Microphone& microphone) {
  microphone.id = GenerateGUID();
  microphone.name = "audio_device";
  microphone.status = vexo::nyx::ds_ready;
  RTLOG_F(LS_INFO) << "id=" << microphone.id;
  return true;
}

std::vector<vexo::nyx::CameraCapability> GetCameraCapabilities(
    std::string device) {
  std::vector<vexo::nyx::CameraCapability> result;
  std::unique_ptr<webrtc::videocapturemodule::DeviceInfoDS> info(
      webrtc::videocapturemodule::DeviceInfoDS::Create(0));
  if (!info)
    return result;

  char name[kCaptureNameSize];
  char unique_id[kCaptureNameSize];
  bool found = false;
  const uint32_t count = info->NumberOfDevices();
  for (uint32_t i = 0; i < count && !found; ++i) {
    memset(name, 0, sizeof(name));
    memset(unique_id, 0, sizeof(unique_id));
    found = info->GetDeviceName(i, name, kCaptureNameSize, unique_id,
                                kCaptureNameSize, nullptr, 0) == 0 &&
            (device == name || device == unique_id);
  }
  if (!found) {
    LOG(LS_WARNING) << "Failed to find capturer for deviceName: " << device;
    return result;
  }

  const int32_t formats = info->NumberOfCapabilities(unique_id);
  for (int32_t i = 0; i < formats; ++i) {
    webrtc::VideoCaptureCapability capability;
    if (info->GetCapability(unique_id, static_cast<uint32_t>(i), capability) !=
        0)
      continue;
    webrtc::VideoRotation rotation = webrtc::kVideoRotation_0;
    if (info->GetOrientation(unique_id, rotation) != 0)
      rotation = webrtc::kVideoRotation_0;
    // Compared with the rate as listed, so that two formats reported
    // without a rate give one entry.
    const int32_t fps =
        capability.maxFPS == 0 ? kDefaultFps : capability.maxFPS;
    const bool seen = std::any_of(
        result.begin(), result.end(),
        [&](const vexo::nyx::CameraCapability& have) {
          return have.width == capability.width &&
                 have.height == capability.height && have.maxFPS == fps;
        });
    if (seen)
      continue;
    vexo::nyx::CameraCapability entry(capability.width, capability.height,
                                      fps);
    entry.rotation = static_cast<int32_t>(rotation);
    result.push_back(entry);
  }
  return result;
}

int getCameraIndex(const std::string& name) {
  const size_t start = name.find("Camera");
  if (start == std::string::npos)
    return 0;
  // The length is where the first comma of the whole name stands.
  std::string part = name.substr(start, name.find(','));
  const size_t blank = part.find(' ');
  if (blank != std::string::npos)
    part = part.substr(blank + 1);
  int number = 0;
  for (char c : part) {
    if (c < '0' || c > '9')
      break;
    if (number > 100000000)
      break;
    number = number * 10 + (c - '0');
  }
  return number;
}

void PrefixDeviceIds(const std::string& prefix,
                     std::vector<vexo::nyx::Camera>* list) {
  PrefixIds(prefix, list);
}
void PrefixDeviceIds(const std::string& prefix,
                     std::vector<vexo::nyx::Microphone>* list) {
  PrefixIds(prefix, list);
}
void PrefixDeviceIds(const std::string& prefix,
                     std::vector<vexo::nyx::Speaker>* list) {
  PrefixIds(prefix, list);
}
void PrefixDeviceIds(const std::string& prefix,
                     std::vector<vexo::nyx::ScreenWindow>* list) {
  PrefixIds(prefix, list);
}

}  // namespace rtcimp
