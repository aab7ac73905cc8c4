#include "src/apiimp/testing/fake_screen.h"

#include <map>
#include <mutex>

#include "src/apiimp/testing/fake_room.h"

namespace rtcimp {
namespace testing {

FakeScreen* FakeScreen::Of(vexo::nyx::IRoom* room) {
  static auto* screens = new std::map<vexo::nyx::IRoom*, FakeScreen*>;
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeScreen*& screen = (*screens)[room];
  if (!screen)
    screen = new FakeScreen;
  return screen;
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

IMScreen* IMScreen::getScreen(IRoom* room) {
  return room ? rtcimp::testing::FakeScreen::Of(room) : nullptr;
}

}  // namespace nyx
}  // namespace vexo
