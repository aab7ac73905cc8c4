#include "src/usermanager/usermanagerimp.h"

#include <mutex>

#include "src/room/modulecalllog.h"

namespace rtcimp {

UserManagerImp::UserManagerImp() {
  ModuleCallLog::Record("UserManagerImp::UserManagerImp");
}

UserManagerImp::~UserManagerImp() {
  ModuleCallLog::Record("UserManagerImp::~UserManagerImp");
}

void UserManagerImp::Init(RoomImp* room,
                          rtcbase::RtThread* workThread,
                          rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("UserManagerImp::Init");
  m_room = room;
  initModule(workThread, signalThread);
}

void UserManagerImp::UnInit() {
  ModuleCallLog::Record("UserManagerImp::UnInit");
  m_room = nullptr;
  uninitModule();
}

void UserManagerImp::DispatchData(int type,
                                  int /*priority*/,
                                  int /*srcNodeId*/,
                                  int /*dstNodeId*/,
                                  const std::string& /*body*/) {
  ModuleCallLog::Record("UserManagerImp::DispatchData " + std::to_string(type));
}

vexo::nyx::User UserManagerImp::getSelf() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_self;
}

vexo::nyx::User UserManagerImp::getUser(const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  if (!userId.empty() && userId == m_self.userId)
    return m_self;
  auto it = m_users.find(userId);
  return it == m_users.end() ? vexo::nyx::User() : it->second;
}

void UserManagerImp::SetSelf(const vexo::nyx::User& self) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  const int32_t nodeId = m_self.nodeId;
  m_self = self;
  m_self.nodeId = nodeId;
}

void UserManagerImp::SetSelfNodeId(int32_t nodeId) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_self.nodeId = nodeId;
}

int32_t UserManagerImp::getSelfNodeId() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_self.nodeId;
}

std::string UserManagerImp::getSelfUserId() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_self.userId;
}

std::string UserManagerImp::getSelfUserName() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_self.userName;
}

int32_t UserManagerImp::getNodeId(const std::string& userId) {
  return getUser(userId).nodeId;
}

std::string UserManagerImp::getUserId(int32_t nodeId) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  if (nodeId != 0 && nodeId == m_self.nodeId)
    return m_self.userId;
  for (const auto& entry : m_users) {
    if (entry.second.nodeId == nodeId)
      return entry.first;
  }
  return std::string();
}

std::string UserManagerImp::getUserName(const std::string& userId) {
  return getUser(userId).userName;
}

}  // namespace rtcimp
