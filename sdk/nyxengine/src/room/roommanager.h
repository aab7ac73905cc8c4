#pragma once

// The process-wide registry of the rooms the application holds. The engine
// closes every room through it when it is uninitialised, and walks the
// rooms to switch their statistics on.

#include <stddef.h>

#include <functional>
#include <mutex>
#include <vector>

#include "src/nyxbase/rtasyncinvoker.h"

namespace vexo {
namespace nyx {
class IRoom;
}
}  // namespace vexo

namespace rtcimp {

class RoomManager {
 public:
  // Made on the first call, and again after release.
  static RoomManager* Instance();
  // Closes every room and deletes the manager, when there is one.
  static void release();

  void addRoom(vexo::nyx::IRoom* room);
  void removeRoom(vexo::nyx::IRoom* room);
  // Drops the manager's pending calls and forgets every room.
  void closeAllRoom();
  // Calls |visit| on each room, in the order they came, under the manager's
  // lock: rooms are neither added nor removed meanwhile.
  void walkRooms(const std::function<void(vexo::nyx::IRoom*)>& visit);
  size_t roomCount();

 private:
  RoomManager();
  ~RoomManager();

  std::recursive_mutex m_lock;
  std::vector<vexo::nyx::IRoom*> m_rooms;  // not owned
  rtcbase::RtAsyncInvoker m_invoker;

  RoomManager(const RoomManager&) = delete;
  RoomManager& operator=(const RoomManager&) = delete;
};

}  // namespace rtcimp
