#include "src/apiimp/testing/fake_video.h"

#include <map>
#include <mutex>
#include <string>

#include "src/apiimp/testing/fake_room.h"

namespace rtcimp {
namespace testing {

namespace {

std::map<std::string, FakeVideo*>& Modules() {
  static auto* modules = new std::map<std::string, FakeVideo*>;
  return *modules;
}

}  // namespace

bool FakeVideo::Made(const std::string& roomId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Modules().count(roomId) != 0;
}

FakeVideo* FakeVideo::Of(vexo::nyx::IRoom* room) {
  std::map<std::string, FakeVideo*>* modules = &Modules();
  const std::string id = static_cast<FakeRoom*>(room)->roomId;
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeVideo*& module = (*modules)[id];
  if (!module)
    module = new FakeVideo(room);
  module->room_ = room;
  return module;
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

IMVideo* IMVideo::getVideo(IRoom* room) {
  return room ? rtcimp::testing::FakeVideo::Of(room) : nullptr;
}

}  // namespace nyx
}  // namespace vexo
