/*
 * Completes short device ids with their owner's id and keeps one table, from full to announced id,
 * that the reverse lookup reads under the same lock. Entries are added or overwritten but not
 * removed.
 */
#include "src/compatibility/deviceidcompatibilitymanager.h"

#include "src/nyxbase/rtlogmessage.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

DeviceIdCompatibilityManager::DeviceIdCompatibilityManager()
    : m_lock(new std::mutex()) {
  RTLOG_F(LS_INFO) << "construct " << static_cast<const void*>(this);
  ModuleCallLog::Record(
      "DeviceIdCompatibilityManager::DeviceIdCompatibilityManager");
}

DeviceIdCompatibilityManager::~DeviceIdCompatibilityManager() {
  ModuleCallLog::Record(
      "DeviceIdCompatibilityManager::~DeviceIdCompatibilityManager");
  delete m_lock;
  m_lock = nullptr;
}

std::string DeviceIdCompatibilityManager::toFullDeviceId(
    const std::string& userId,
    const std::string& deviceId) {
  // With user "u1", "cam" becomes "u1_cam" and is stored under that key. An id that already holds
  // an underscore returns before the lock and leaves no entry.
  if (deviceId.find('_') != std::string::npos)
    return deviceId;
  const std::string full = userId + "_" + deviceId;
  std::lock_guard<std::mutex> lock(*m_lock);
  m_announced[full] = deviceId;
  return full;
}

std::string DeviceIdCompatibilityManager::toCompatibleId(
    const std::string& /*userId*/,
    const std::string& deviceId) {
  std::lock_guard<std::mutex> lock(*m_lock);
  auto found = m_announced.find(deviceId);
  return found == m_announced.end() ? deviceId : found->second;
}

}  // namespace rtcimp
