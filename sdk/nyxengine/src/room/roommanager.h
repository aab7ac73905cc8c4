#pragma once

// The process-wide registry of rooms. Its entry is the reference that
// keeps a room alive: obtain makes a room on first use, release and the
// engine's uninit drop it again. Rooms are found by room id and, when
// given, user id.

#include <stddef.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "nyx/nyx_room.h"
#include "src/nyxbase/rtasyncinvoker.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

class RoomImp;

class RoomManager {
 public:
  // Made on the first call, and again after destroyInstance.
  static RoomManager* Instance();
  // Forgets the process's registry and deletes |manager|, which closes its
  // rooms.
  static void destroyInstance(RoomManager* manager);
  // closeAllRoom, then destroyInstance, when there is a registry.
  static void release();

  // A new registered room, bound to the engine's threads; null for an
  // empty room id.
  rtcbase::scoped_refptr<RoomImp> createRoom(
      vexo::nyx::IRoom::IListener* listener,
      const std::string& roomId,
      const std::string& userId);
  // The room with |roomId| whose user id is |userId|; any room with the id
  // when |userId| is empty; null otherwise.
  RoomImp* findRoom(const std::string& roomId, const std::string& userId);
  // Drops the room's entry; the room goes when that was its last
  // reference.
  void closeRoom(RoomImp* room);
  // Drops every entry; true.
  bool closeAllRoom();
  void enableStatsAll(bool enable);
  size_t roomCount();

 private:
  RoomManager();
  ~RoomManager();

  // Keyed by creation order, so that a lookup without user id among rooms
  // of one id finds the oldest.
  std::recursive_mutex m_lock;
  std::map<uint64_t, rtcbase::scoped_refptr<RoomImp>> m_id2room;  // m_lock
  uint64_t m_nextKey = 0;                                         // m_lock
  rtcbase::RtAsyncInvoker* m_invoker;

  RoomManager(const RoomManager&) = delete;
  RoomManager& operator=(const RoomManager&) = delete;
};

}  // namespace rtcimp
