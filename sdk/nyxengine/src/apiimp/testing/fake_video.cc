#include "src/apiimp/testing/fake_video.h"

#include <map>
#include <mutex>

#include "src/apiimp/testing/fake_room.h"

namespace rtcimp {
namespace testing {

FakeVideo* FakeVideo::Of(vexo::nyx::IRoom* room) {
  static auto* modules = new std::map<vexo::nyx::IRoom*, FakeVideo*>;
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeVideo*& module = (*modules)[room];
  if (!module)
    module = new FakeVideo(room);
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
