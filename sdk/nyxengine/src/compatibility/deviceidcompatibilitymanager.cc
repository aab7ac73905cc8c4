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

}  // namespace rtcimp
