// The registry of rooms: one manager until released, the walk and the
// closing of every room.

#include "src/room/roommanager.h"

#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_room.h"

namespace rtcimp {
namespace {

class CountingRoom : public vexo::nyx::IRoom {
 public:
  void createLogPduMsg(std::string, int32_t, int64_t) override {}
};

TEST(RoomManagerTest, OneManagerUntilReleasedThenAFreshOne) {
  RoomManager* first = RoomManager::Instance();
  EXPECT_EQ(first, RoomManager::Instance());
  CountingRoom room;
  first->addRoom(&room);
  RoomManager::release();
  RoomManager::release();  // none left: nothing happens
  EXPECT_EQ(0u, RoomManager::Instance()->roomCount());
  RoomManager::release();
}

TEST(RoomManagerTest, WalksRoomsInOrderOnceEachAndCloseForgetsThem) {
  RoomManager* manager = RoomManager::Instance();
  CountingRoom a, b, c;
  manager->addRoom(&a);
  manager->addRoom(&b);
  manager->addRoom(&a);  // already held
  manager->addRoom(nullptr);
  manager->addRoom(&c);
  manager->removeRoom(&b);
  std::vector<vexo::nyx::IRoom*> seen;
  manager->walkRooms([&](vexo::nyx::IRoom* room) { seen.push_back(room); });
  EXPECT_EQ((std::vector<vexo::nyx::IRoom*>{&a, &c}), seen);

  manager->closeAllRoom();
  seen.clear();
  manager->walkRooms([&](vexo::nyx::IRoom* room) { seen.push_back(room); });
  EXPECT_TRUE(seen.empty());
  RoomManager::release();
}

}  // namespace
}  // namespace rtcimp
