// The registry of rooms: obtaining by room id and user id, release,
// closing every room, and the engine's state as a precondition.

#include "src/room/roommanager.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_room.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/room/roomimp.h"
#include "src/room/testing/working_engine.h"

namespace rtcimp {
namespace {

using vexo::nyx::IRoom;

TEST(RoomRegistryTest, NothingIsObtainedWhileTheEngineDoesNotWork) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(nullptr, IRoom::obtain("r1"));
  EXPECT_EQ(nullptr, IRoom::obtain("r1", "u1"));
  EXPECT_TRUE(log.Contains(" NYXEngine is not initialized."));
  EXPECT_EQ(0u, RoomManager::Instance()->roomCount());
  RoomManager::release();
}

class RoomRegistryWorkingTest : public ::testing::Test {
 protected:
  ~RoomRegistryWorkingTest() override { RoomManager::release(); }

  testing::WorkingEngine engine_;
};

TEST_F(RoomRegistryWorkingTest, RoomIdsAreTrimmedOfBlanksAndCompareExactly) {
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"r1", "r1", true},   {"r1", " r1 ", true},  {"r1", "  r1", true},
      {"r1", "R1", false},  {"r1", "r1\t", false},  // only spaces are cut
      {"   ", "   ", true},  // all blanks: kept as they are, a room of its own
      {"   ", " ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.first + "' / '" + c.second + "'");
    IRoom* a = IRoom::obtain(c.first);
    IRoom* b = IRoom::obtain(c.second);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(c.same, a == b);
    EXPECT_EQ(c.same ? 1u : 2u, RoomManager::Instance()->roomCount());
    RoomManager::Instance()->closeAllRoom();
  }
}

TEST_F(RoomRegistryWorkingTest, AnEmptyIdMakesNoRoom) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(nullptr, IRoom::obtain(""));
  EXPECT_EQ(nullptr, IRoom::obtain("", "u1"));
  EXPECT_TRUE(log.Contains(": RoomId is empty ."));
  EXPECT_EQ(0u, RoomManager::Instance()->roomCount());
}

TEST_F(RoomRegistryWorkingTest, AUserIdFindsItsOwnRoomAndAnotherMakesASecond) {
  IRoom* mine = IRoom::obtain("r1", "u1");
  ASSERT_NE(nullptr, mine);
  EXPECT_EQ(mine, IRoom::obtain("r1"));
  EXPECT_EQ(mine, IRoom::obtain("r1", "u1"));
  IRoom* other = IRoom::obtain("r1", "u2");
  ASSERT_NE(nullptr, other);
  EXPECT_NE(mine, other);
  EXPECT_EQ(other, IRoom::obtain("r1", "u2"));
  EXPECT_EQ("r1", other->getRoomId());
  // Without a user id the older of the two is found.
  EXPECT_EQ(mine, IRoom::obtain("r1"));
  EXPECT_EQ(2u, RoomManager::Instance()->roomCount());
  EXPECT_EQ(static_cast<RoomImp*>(other),
            RoomManager::Instance()->findRoom("r1", "u2"));
  EXPECT_EQ(nullptr, RoomManager::Instance()->findRoom("r1", "u3"));
  EXPECT_EQ(nullptr, RoomManager::Instance()->findRoom("r2", ""));
}

TEST_F(RoomRegistryWorkingTest,
       ReleaseDestroysTheRoomAndTheNextObtainMakesANewOne) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  IRoom* first = IRoom::obtain("r1");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(0, first->release());
  EXPECT_EQ(1u, log.Count("room destructor: end"));
  EXPECT_EQ(0u, RoomManager::Instance()->roomCount());

  IRoom* second = IRoom::obtain("r1");
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(RoomImp::cs_init, static_cast<RoomImp*>(second)->clientState());
  EXPECT_EQ(2u, log.Count("room construction: roomId=r1"));
}

TEST_F(RoomRegistryWorkingTest, CloseAllRoomDropsEveryRoomAndAnEmptyOneIsTrue) {
  EXPECT_TRUE(RoomManager::Instance()->closeAllRoom());
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  IRoom::obtain("a");
  IRoom::obtain("b");
  IRoom::obtain("c", "u");
  EXPECT_EQ(3u, RoomManager::Instance()->roomCount());
  EXPECT_TRUE(RoomManager::Instance()->closeAllRoom());
  EXPECT_TRUE(log.Contains(" m_id2room=3"));
  EXPECT_EQ(3u, log.Count("room destructor: end"));
  EXPECT_EQ(0u, RoomManager::Instance()->roomCount());
  EXPECT_EQ(nullptr, RoomManager::Instance()->findRoom("a", ""));
}

TEST_F(RoomRegistryWorkingTest, TheEnginesUninitClosesTheRooms) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  ASSERT_NE(nullptr, IRoom::obtain("r1"));
  EXPECT_EQ(0, engine_.engine()->uninit());
  EXPECT_EQ(1u, log.Count("room destructor: end"));
  // A fresh, empty registry afterwards.
  EXPECT_EQ(0u, RoomManager::Instance()->roomCount());
}

}  // namespace
}  // namespace rtcimp
