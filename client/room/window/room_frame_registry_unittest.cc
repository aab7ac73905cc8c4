// The registry of room frames by room id, with stand-in frame pointers.

#include "room/window/room_frame_registry.h"

#include "gtest/gtest.h"

namespace {

// The addresses of a static array stand for frames: the registry stores and compares the pointers
// without dereferencing them. |n| must stay within 0 to 3.
CWndManger* frame(int n) {
  static char slots[4];
  return reinterpret_cast<CWndManger*>(&slots[n]);
}

class RoomFrameRegistryTest : public ::testing::Test {
 protected:
  // The map outlives each test, so every pairing of the ids and slots used here is tried; a pair
  // that does not match removes nothing. The count then proves that no entry leaks into the next
  // test.
  void TearDown() override {
    for (const char* id : {"100", "200", "300"})
      for (int n = 0; n < 4; ++n)
        unregisterRoomFrame(id, frame(n));
    ASSERT_EQ(roomFrameCount(), 0);
  }
};

TEST_F(RoomFrameRegistryTest,
       ALaterFrameReplacesAndKeepsItsEntryWhenTheFirstLeaves) {
  registerRoomFrame("100", frame(0));
  registerRoomFrame("100", frame(1));
  EXPECT_EQ(findRoomFrame("100"), frame(1));
  unregisterRoomFrame("100", frame(0));
  EXPECT_EQ(findRoomFrame("100"), frame(1));
  unregisterRoomFrame("100", frame(1));
  EXPECT_EQ(findRoomFrame("100"), nullptr);
}

TEST_F(RoomFrameRegistryTest, AMovedEntryIsFoundUnderTheNewIdOnly) {
  registerRoomFrame("100", frame(0));
  updateRoomFrameKey("100", "200");
  EXPECT_EQ(findRoomFrame("100"), nullptr);
  EXPECT_EQ(findRoomFrame("200"), frame(0));
  // Moving an id onto itself returns early, and the entry must survive it.
  updateRoomFrameKey("200", "200");
  EXPECT_EQ(findRoomFrame("200"), frame(0));
  EXPECT_EQ(roomFrameCount(), 1);
  // An id that is not registered moves nothing.
  updateRoomFrameKey("300", "200");
  EXPECT_EQ(findRoomFrame("200"), frame(0));
  EXPECT_EQ(findRoomFrame("300"), nullptr);
}

}  // namespace
