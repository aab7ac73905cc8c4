#include "src/apiimp/testing/fake_audio.h"

#include <map>
#include <mutex>
#include <string>

#include "src/apiimp/testing/fake_room.h"

namespace rtcimp {
namespace testing {

namespace {

std::map<std::string, FakeAudio*>& Modules() {
  static auto* modules = new std::map<std::string, FakeAudio*>;
  return *modules;
}

}  // namespace

bool FakeAudio::Made(const std::string& roomId) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return Modules().count(roomId) != 0;
}

FakeAudio* FakeAudio::Of(vexo::nyx::IRoom* room) {
  std::map<std::string, FakeAudio*>* modules = &Modules();
  const std::string id = static_cast<FakeRoom*>(room)->roomId;
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeAudio*& module = (*modules)[id];
  if (!module)
    module = new FakeAudio(room);
  module->room_ = room;
  return module;
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

IMAudio* IMAudio::getAudio(IRoom* room) {
  return room ? rtcimp::testing::FakeAudio::Of(room) : nullptr;
}

}  // namespace nyx
}  // namespace vexo
