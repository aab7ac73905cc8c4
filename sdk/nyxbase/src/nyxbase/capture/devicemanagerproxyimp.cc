#include "src/nyxbase/capture/devicemanagerproxyimp.h"

#include "src/nyxbase/peerconnection/webrtccommon.h"

namespace rtcimp {

DeviceManagerProxyImp::DeviceManagerProxyImp(
    cricket::DeviceManagerInterface* manager)
    : manager_(manager) {}

DeviceManagerProxyImp::~DeviceManagerProxyImp() {}

bool DeviceManagerProxyImp::getCameras(const std::string& userId,
                                       std::vector<vexo::nyx::Camera>& out) {
  std::lock_guard<std::mutex> lock(cache_lock_);
  GetCameras(cameras_);
  out = cameras_;
  PrefixDeviceIds(userId, &out);
  return true;
}

bool DeviceManagerProxyImp::getMicrophones(
    const std::string& userId,
    std::vector<vexo::nyx::Microphone>& out) {
  std::lock_guard<std::mutex> lock(cache_lock_);
  GetMicphones(microphones_);
  out = microphones_;
  PrefixDeviceIds(userId, &out);
  return true;
}

bool DeviceManagerProxyImp::getSpeakers(const std::string& userId,
                                        std::vector<vexo::nyx::Speaker>& out) {
  std::lock_guard<std::mutex> lock(cache_lock_);
  GetSpeakers(speakers_);
  out = speakers_;
  PrefixDeviceIds(userId, &out);
  return true;
}

bool DeviceManagerProxyImp::getScreenWindows(
    const std::string& userId,
    std::vector<vexo::nyx::ScreenWindow>& out) {
  GetScreenWnds(out);
  PrefixDeviceIds(userId, &out);
  return true;
}

}  // namespace rtcimp
