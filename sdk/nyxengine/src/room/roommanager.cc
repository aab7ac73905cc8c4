#include "src/room/roommanager.h"

#include <algorithm>

#include "src/nyxbase/rtlogmessage.h"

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

void RoomManager::release() {
  RoomManager* manager = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    std::swap(manager, g_instance);
  }
  if (!manager)
    return;
  manager->closeAllRoom();
  delete manager;
}

RoomManager::RoomManager() {}

RoomManager::~RoomManager() {}

void RoomManager::addRoom(vexo::nyx::IRoom* room) {
  if (!room)
    return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (std::find(m_rooms.begin(), m_rooms.end(), room) == m_rooms.end())
    m_rooms.push_back(room);
}

void RoomManager::removeRoom(vexo::nyx::IRoom* room) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_rooms.erase(std::remove(m_rooms.begin(), m_rooms.end(), room),
                m_rooms.end());
}

void RoomManager::closeAllRoom() {
  RTLOG_F(LS_INFO) << "rooms=" << roomCount();
  m_invoker.Clear();
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_rooms.clear();
}

void RoomManager::walkRooms(
    const std::function<void(vexo::nyx::IRoom*)>& visit) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (vexo::nyx::IRoom* room : m_rooms)
    visit(room);
}

size_t RoomManager::roomCount() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_rooms.size();
}

}  // namespace rtcimp
