#include "src/compatibility/deviceidcompatibilitymanager.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

DeviceIdCompatibilityManager::DeviceIdCompatibilityManager() {
  ModuleCallLog::Record(
      "DeviceIdCompatibilityManager::DeviceIdCompatibilityManager");
}

DeviceIdCompatibilityManager::~DeviceIdCompatibilityManager() {
  ModuleCallLog::Record(
      "DeviceIdCompatibilityManager::~DeviceIdCompatibilityManager");
}

std::string DeviceIdCompatibilityManager::toFullDeviceId(
    const std::string& userId,
    const std::string& deviceId) {
  if (deviceId.find('_') != std::string::npos)
    return deviceId;
  const std::string full = userId + "_" + deviceId;
  std::lock_guard<std::mutex> lock(m_lock);
  m_shortIds[full] = deviceId;
  return full;
}

std::string DeviceIdCompatibilityManager::toCompatibleId(
    const std::string& /*userId*/,
    const std::string& deviceId) {
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_shortIds.find(deviceId);
  return it == m_shortIds.end() ? deviceId : it->second;
}

}  // namespace rtcimp
