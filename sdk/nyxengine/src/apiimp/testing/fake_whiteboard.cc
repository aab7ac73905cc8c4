#include "src/apiimp/testing/fake_whiteboard.h"

#include <map>
#include <mutex>

#include "src/apiimp/testing/fake_room.h"

namespace rtcimp {
namespace testing {

FakeWhiteboard* FakeWhiteboard::Of(vexo::nyx::IRoom* room) {
  static auto* boards = new std::map<vexo::nyx::IRoom*, FakeWhiteboard*>;
  std::lock_guard<std::mutex> lock(g_mutex);
  FakeWhiteboard*& board = (*boards)[room];
  if (!board)
    board = new FakeWhiteboard;
  return board;
}

}  // namespace testing
}  // namespace rtcimp

namespace vexo {
namespace nyx {

IMWhiteboardModule* IMWhiteboardModule::getWhiteboard(IRoom* room) {
  return room ? rtcimp::testing::FakeWhiteboard::Of(room) : nullptr;
}

}  // namespace nyx
}  // namespace vexo
