#pragma once

// The participants of a room: the own user and everyone the room server
// announces, with their node ids. Its lookups are read from the worker
// thread and from the application's threads, so every record leaves it as
// a copy taken under the module lock.

#include <stdint.h>

#include <map>
#include <string>

#include "nyx/nyx_usermanager.h"
#include "src/nyxcommon/moduleinternal.h"

namespace rtcimp {

class RoomImp;

class UserManagerImp : public ModuleInternal, public vexo::nyx::IMUserManager {
 public:
  UserManagerImp();
  ~UserManagerImp() override;

  void Init(RoomImp* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // The room messages of the participants.
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body);

  // IMUserManager.
  vexo::nyx::User getSelf() override;
  vexo::nyx::User getUser(const std::string& userId) override;

  // The own record as join gives it; the node id is kept.
  void SetSelf(const vexo::nyx::User& self);
  void SetSelfNodeId(int32_t nodeId);
  int32_t getSelfNodeId();
  std::string getSelfUserId();
  std::string getSelfUserName();
  // 0, or empty texts, for participants not known.
  int32_t getNodeId(const std::string& userId);
  std::string getUserId(int32_t nodeId);
  std::string getUserName(const std::string& userId);

 private:
  RoomImp* m_room = nullptr;
  vexo::nyx::User m_self;                          // module lock
  std::map<std::string, vexo::nyx::User> m_users;  // module lock; by user id
};

}  // namespace rtcimp
