#include "src/apiimp/testing/fake_usermanager.h"

#include <map>
#include <mutex>

#include "src/apiimp/testing/fake_room.h"

namespace rtcimp {
namespace testing {

FakeUserManager* FakeUserManager::Of(vexo::nyx::IRoom* room) {
  static auto* managers = new std::map<vexo::nyx::IRoom*, FakeUserManager*>;
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeUserManager*& manager = (*managers)[room];
  if (!manager)
    manager = new FakeUserManager;
  return manager;
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

IMUserManager* IMUserManager::getUserManager(IRoom* room) {
  return room ? rtcimp::testing::FakeUserManager::Of(room) : nullptr;
}

}  // namespace nyx
}  // namespace vexo
