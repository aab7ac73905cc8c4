#pragma once

// The engine's one view of the machine's devices: lists whose ids carry the
// asking user's prefix, so that each id maps back to its real device.

#include <string>
#include <vector>

#include "nyx/nyx_types.h"
#include "nyx_export.h"

namespace rtcimp {

class NYXBASE_API DeviceManagerProxy {
 public:
  DeviceManagerProxy() {}
  DeviceManagerProxy(const DeviceManagerProxy&) {}
  DeviceManagerProxy& operator=(const DeviceManagerProxy&) { return *this; }
  virtual ~DeviceManagerProxy() {}

  // Refresh the proxy's own list, then hand out a copy with the ids of
  // |userId|. True.
  virtual bool getCameras(const std::string& userId,
                          std::vector<vexo::nyx::Camera>& out) = 0;
  virtual bool getMicrophones(const std::string& userId,
                              std::vector<vexo::nyx::Microphone>& out) = 0;
  virtual bool getSpeakers(const std::string& userId,
                           std::vector<vexo::nyx::Speaker>& out) = 0;
  virtual bool getScreenWindows(const std::string& userId,
                                std::vector<vexo::nyx::ScreenWindow>& out) = 0;
};

}  // namespace rtcimp
