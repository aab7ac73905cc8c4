#pragma once

// Turns the short device ids that older clients announce into the full
// "owner_local" ids the room keeps, and back: every short id it completes
// is remembered, so that an id can be handed back as it was announced.
// Entries live as long as the room. Safe from any thread.

#include <map>
#include <mutex>
#include <string>

namespace rtcimp {

class DeviceIdCompatibilityManager {
 public:
  DeviceIdCompatibilityManager();
  virtual ~DeviceIdCompatibilityManager();

  // |deviceId| without "_" becomes "userId_deviceId" (and is remembered);
  // any other id is returned as it is.
  std::string toFullDeviceId(const std::string& userId,
                             const std::string& deviceId);
  // The announced form of a full id this manager completed; any other id
  // unchanged. |userId| is not looked at.
  std::string toCompatibleId(const std::string& userId,
                             const std::string& deviceId);

 private:
  std::mutex* m_lock;
  std::map<std::string, std::string> m_announced;  // m_lock
};

}  // namespace rtcimp
