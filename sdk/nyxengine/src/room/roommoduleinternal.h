#pragma once

// The base of a room's modules: binds a module to its room, the room's
// user manager and the room's threads, answers the common module
// operations from them, and gives the module its message entry and the
// room's send path. |I| is the module's interface, derived from
// vexo::nyx::IModule.

#include <stdint.h>

#include <atomic>
#include <string>

#include "nyx/nyx_module.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/moduleinternal.h"
#include "src/room/roommodulehost.h"
#include "src/usermanager/usermanagerimp.h"

namespace rtcimp {

// The owner part of a full device id "owner_local": the text before the
// last "_", empty when there is none after the first character.
inline std::string OwnerIdOfDevice(const std::string& deviceId) {
  const std::string::size_type last = deviceId.rfind('_');
  if (last == std::string::npos || last == 0)
    return std::string();
  return deviceId.substr(0, last);
}

// A module's pointer to its room (or the room's user manager): read on the
// callers' threads while the worker unbinds it. Test and use one copy:
//   if (RoomModuleHost* room = m_room) room->...
template <class T>
class RoomBinding {
 public:
  RoomBinding& operator=(T* pointer) {
    pointer_.store(pointer);
    return *this;
  }
  operator T*() const { return pointer_.load(); }
  T* operator->() const { return pointer_.load(); }

 private:
  std::atomic<T*> pointer_{nullptr};
};

template <class I>
class RoomModuleInternal : public ModuleInternal, public I {
 public:
  ~RoomModuleInternal() override { unbindRoom(); }

  // vexo::nyx::IModule.
  vexo::nyx::IRoom* getRoom() override {
    RoomModuleHost* room = m_room;
    return room ? room->publicRoom() : nullptr;
  }
  vexo::nyx::IMUserManager* getUserManager() override {
    return static_cast<UserManagerImp*>(m_userManager);
  }
  bool isSelfUser(const std::string& userId) override {
    UserManagerImp* users = m_userManager;
    return users && userId == users->getSelfUserId();
  }
  bool isSelfDevice(const std::string& deviceId) override {
    return isSelfUser(getOwnerId(deviceId));
  }
  std::string getOwnerId(const std::string& deviceId) override {
    return OwnerIdOfDevice(deviceId);
  }
  std::string getOwnerName(const std::string& deviceId) override {
    UserManagerImp* users = m_userManager;
    if (!users)
      return std::string();
    return users->getUser(getOwnerId(deviceId)).userName;
  }

  virtual void DispatchData(int type,
                            int priority,
                            int srcNodeId,
                            int dstNodeId,
                            const std::string& body) {
    (void)type;
    (void)priority;
    (void)srcNodeId;
    (void)dstNodeId;
    (void)body;
  }
  virtual int32_t getNodeId(const std::string& userId) {
    UserManagerImp* users = m_userManager;
    return users ? users->getNodeId(userId) : 0;
  }
  virtual int32_t getSelfNodeId() {
    UserManagerImp* users = m_userManager;
    return users ? users->getSelfNodeId() : 0;
  }
  virtual std::string getUserId(int32_t nodeId) {
    UserManagerImp* users = m_userManager;
    return users ? users->getUserId(nodeId) : std::string();
  }
  virtual std::string getSelfUserId() {
    UserManagerImp* users = m_userManager;
    return users ? users->getSelfUserId() : std::string();
  }
  virtual std::string getUserName(const std::string& userId) {
    UserManagerImp* users = m_userManager;
    return users ? users->getUserName(userId) : std::string();
  }
  virtual std::string getSelfUserName() {
    UserManagerImp* users = m_userManager;
    return users ? users->getSelfUserName() : std::string();
  }
  // 0 while the room is joined and connected; 1015 otherwise, 1005 while
  // the module belongs to no room.
  virtual int isRoomWorking() {
    RoomModuleHost* room = m_room;
    if (!room) {
      RTLOG_F(LS_ERROR) << "Room is null.";
      return 1005;
    }
    if (!room->isWorking()) {
      RTLOG_F(LS_INFO) << "Room is not join completed.";
      return 1015;
    }
    return 0;
  }
  virtual int SendData(int type,
                       int priority,
                       int srcNodeId,
                       int dstNodeId,
                       const std::string& body) {
    RoomModuleHost* room = m_room;
    if (!room)
      return 1005;
    return room->SendData(type, priority, srcNodeId, dstNodeId, body);
  }
  virtual StreamSession* getStreamSession() {
    RoomModuleHost* room = m_room;
    return room ? room->getStreamSession() : nullptr;
  }
  virtual DeviceIdCompatibilityManager* getDeviceIdCompatibilityManager() {
    RoomModuleHost* room = m_room;
    return room ? room->getDeviceIdCompatibilityManager() : nullptr;
  }

 protected:
  RoomModuleInternal() {}

  void initRoomModule(RoomModuleHost* room,
                      rtcbase::RtThread* workThread,
                      rtcbase::RtThread* signalThread) {
    m_room = room;
    m_userManager = room ? room->getUserManagerImp() : nullptr;
    initModule(workThread, signalThread);
  }
  void uninitRoomModule() {
    unbindRoom();
    uninitModule();
  }

  RoomBinding<RoomModuleHost> m_room;
  RoomBinding<UserManagerImp> m_userManager;

 private:
  void unbindRoom() {
    m_room = nullptr;
    m_userManager = nullptr;
  }
};

}  // namespace rtcimp
