#include "src/apiimp/testing/fake_audio.h"

#include <map>
#include <mutex>

#include "src/apiimp/testing/fake_room.h"

namespace rtcimp {
namespace testing {

FakeAudio* FakeAudio::Of(vexo::nyx::IRoom* room) {
  static auto* modules = new std::map<vexo::nyx::IRoom*, FakeAudio*>;
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeAudio*& module = (*modules)[room];
  if (!module)
    module = new FakeAudio(room);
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
