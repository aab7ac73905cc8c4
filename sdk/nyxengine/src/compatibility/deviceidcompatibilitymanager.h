#pragma once

// Turns the short device ids that older clients announce into the full
// "owner_local" ids the room keeps, and back. Entries are never removed.

#include <map>
#include <mutex>
#include <string>

namespace rtcimp {

class DeviceIdCompatibilityManager {
 public:
  DeviceIdCompatibilityManager();
  virtual ~DeviceIdCompatibilityManager();

  // An id without "_" becomes "userId_deviceId", remembered with the short
  // id it came from; any other id comes back unchanged.
  std::string toFullDeviceId(const std::string& userId,
                             const std::string& deviceId);
  // The short id a full id was made from, else |deviceId| itself.
  std::string toCompatibleId(const std::string& userId,
                             const std::string& deviceId);

 private:
  std::mutex m_lock;
  std::map<std::string, std::string> m_shortIds;  // full id -> short id
};

}  // namespace rtcimp
