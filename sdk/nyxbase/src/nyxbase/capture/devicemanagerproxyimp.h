#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/capture/devicemanagerproxy.h"
#include "webrtc/base/sigslot.h"

namespace cricket {
class DeviceManagerInterface;
}  // namespace cricket

namespace rtcimp {

class DeviceManagerProxyImp : public DeviceManagerProxy,
                              public sigslot::has_slots<> {
 public:
  explicit DeviceManagerProxyImp(cricket::DeviceManagerInterface* manager);
  ~DeviceManagerProxyImp() override;

  bool getCameras(const std::string& userId,
                  std::vector<vexo::nyx::Camera>& out) override;
  bool getMicrophones(const std::string& userId,
                      std::vector<vexo::nyx::Microphone>& out) override;
  bool getSpeakers(const std::string& userId,
                   std::vector<vexo::nyx::Speaker>& out) override;
  bool getScreenWindows(const std::string& userId,
                        std::vector<vexo::nyx::ScreenWindow>& out) override;

 private:
  cricket::DeviceManagerInterface* const manager_;
  // Unprefixed fake ids; each list is refreshed by its getter.
  std::mutex cache_lock_;
  std::vector<vexo::nyx::Camera> cameras_;
  std::vector<vexo::nyx::Microphone> microphones_;
  std::vector<vexo::nyx::Speaker> speakers_;
};

}  // namespace rtcimp
