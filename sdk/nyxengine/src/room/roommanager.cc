#include "src/room/roommanager.h"

#include <utility>
#include <vector>

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/stringhelpers.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/room/roomimp.h"

namespace rtcimp {

namespace {

std::mutex g_instanceLock;
RoomManager* g_instance = nullptr;  // guarded by g_instanceLock

}  // namespace

RoomManager* RoomManager::Instance() {
  std::lock_guard<std::mutex> lock(g_instanceLock);
  if (!g_instance)
    g_instance = new RoomManager();
  return g_instance;
}

void RoomManager::destroyInstance(RoomManager* manager) {
  {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (g_instance == manager)
      g_instance = nullptr;
  }
  delete manager;
}

void RoomManager::release() {
  RoomManager* manager = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    manager = g_instance;
  }
  if (!manager)
    return;
  manager->closeAllRoom();
  destroyInstance(manager);
}

RoomManager::RoomManager() : m_invoker(new rtcbase::RtAsyncInvoker()) {}

RoomManager::~RoomManager() {
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_invoker->Clear(rtcbase::RtThread::sdkThread());
    m_invoker->Clear();
    delete m_invoker;
    m_invoker = nullptr;
  }
  bool rooms;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    rooms = !m_id2room.empty();
  }
  if (rooms)
    closeAllRoom();
}

rtcbase::scoped_refptr<RoomImp> RoomManager::createRoom(
    vexo::nyx::IRoom::IListener* listener,
    const std::string& roomId,
    const std::string& userId) {
  RTLOG_F(LS_INFO) << "roomId=" << roomId << ",userId=" << userId;
  if (roomId.empty()) {
    RTLOG_F(LS_ERROR) << ": RoomId is empty .";
    return nullptr;
  }
  rtcbase::scoped_refptr<RoomImp> room(
      new rtcbase::RefCountedObject<RoomImp>(listener, roomId, userId));
  NYXEngineImp* engine = NYXEngineImp::existing();
  room->initRoom(engine, nullptr, engine ? engine->engineWorkThread() : nullptr,
                 engine ? engine->engineSignalThread() : nullptr);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_id2room[m_nextKey++] = room;
  return room;
}

RoomImp* RoomManager::findRoom(const std::string& roomId,
                               const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (const auto& entry : m_id2room) {
    RoomImp* room = entry.second.get();
    if (room->getRoomId() != roomId)
      continue;
    if (userId.empty() || room->userId() == userId)
      return room;
  }
  return nullptr;
}

void RoomManager::closeRoom(RoomImp* room) {
  RTLOG_F(LS_INFO) << "room=" << static_cast<const void*>(room);
  rtcbase::scoped_refptr<RoomImp> last;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto it = m_id2room.begin(); it != m_id2room.end(); ++it) {
      if (it->second.get() == room) {
        last = it->second;
        m_id2room.erase(it);
        break;
      }
    }
  }
  // The room's destructor leaves the room, which waits on the worker
  // thread, and the device events' stop waits for an event under way: both
  // run here, outside the registry lock, so that a lookup on the worker or
  // in an event cannot deadlock with them. The events stop while the room
  // is still whole.
  if (last)
    last->StopDeviceEvents();
  last = nullptr;
}

bool RoomManager::closeAllRoom() {
  std::vector<rtcbase::scoped_refptr<RoomImp>> rooms;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    RTLOG_F(LS_INFO) << " m_id2room=" << m_id2room.size();
    if (m_invoker)
      m_invoker->Clear(rtcbase::RtThread::sdkThread());
    for (auto& entry : m_id2room)
      rooms.push_back(entry.second);
    m_id2room.clear();
  }
  // As in closeRoom.
  for (auto& room : rooms)
    room->StopDeviceEvents();
  rooms.clear();
  return true;
}

void RoomManager::enableStatsAll(bool enable) {
  // The rooms are called outside the registry lock: a room's switch may
  // wait on its worker, which looks rooms up.
  std::vector<rtcbase::scoped_refptr<RoomImp>> rooms;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (auto& entry : m_id2room)
      rooms.push_back(entry.second);
  }
  for (auto& room : rooms)
    room->enableStats(enable);
}

size_t RoomManager::roomCount() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_id2room.size();
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

IRoom* IRoom::obtain(const RoomId& roomId) {
  return obtain(roomId, UserId());
}

IRoom* IRoom::obtain(const RoomId& roomId, const UserId& userId) {
  INYXEngine* engine = INYXEngine::Instance();
  if (!engine || !engine->isWorking()) {
    RTLOG(LS_INFO)
        << "vexo::nyx::IRoom::obtain:  NYXEngine is not initialized.";
    return nullptr;
  }
  std::string id = roomId;
  rtcbase::TrimString(id);
  rtcimp::RoomManager* manager = rtcimp::RoomManager::Instance();
  if (rtcimp::RoomImp* room = manager->findRoom(id, userId))
    return room;
  rtcbase::scoped_refptr<rtcimp::RoomImp> room =
      manager->createRoom(nullptr, id, userId);
  RTLOG(LS_INFO) << "vexo::nyx::IRoom::obtain:  room = "
                 << static_cast<const void*>(room.get());
  return room.get();
}

}  // namespace nyx
}  // namespace vexo
