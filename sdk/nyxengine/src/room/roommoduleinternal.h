#pragma once

// The base of a room's modules: binds a module to its room, the room's
// user manager and the room's threads, answers the common module
// operations from them, and gives the module its message entry and the
// room's send path. |I| is the module's interface, derived from
// vexo::nyx::IModule.

#include <stdint.h>

#include <string>

#include "nyx/nyx_module.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/moduleinternal.h"
#include "src/room/roomimp.h"
#include "src/usermanager/usermanagerimp.h"

namespace rtcimp {

class DeviceIdCompatibilityManager;
class StreamSession;

// The owner part of a full device id "owner_local": the text before the
// last "_", empty when there is none after the first character.
inline std::string OwnerIdOfDevice(const std::string& deviceId) {
  const std::string::size_type last = deviceId.rfind('_');
  if (last == std::string::npos || last == 0)
    return std::string();
  return deviceId.substr(0, last);
}

template <class I>
class RoomModuleInternal : public ModuleInternal, public I {
 public:
  ~RoomModuleInternal() override { unbindRoom(); }

  // vexo::nyx::IModule.
  vexo::nyx::IRoom* getRoom() override { return m_room; }
  vexo::nyx::IMUserManager* getUserManager() override { return m_userManager; }
  bool isSelfUser(const std::string& userId) override {
    return m_userManager && userId == m_userManager->getSelfUserId();
  }
  bool isSelfDevice(const std::string& deviceId) override {
    return isSelfUser(getOwnerId(deviceId));
  }
  std::string getOwnerId(const std::string& deviceId) override {
    return OwnerIdOfDevice(deviceId);
  }
  std::string getOwnerName(const std::string& deviceId) override {
    if (!m_userManager)
      return std::string();
    return m_userManager->getUser(getOwnerId(deviceId)).userName;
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
    return m_userManager ? m_userManager->getNodeId(userId) : 0;
  }
  virtual int32_t getSelfNodeId() {
    return m_userManager ? m_userManager->getSelfNodeId() : 0;
  }
  virtual std::string getUserId(int32_t nodeId) {
    return m_userManager ? m_userManager->getUserId(nodeId) : std::string();
  }
  virtual std::string getSelfUserId() {
    return m_userManager ? m_userManager->getSelfUserId() : std::string();
  }
  virtual std::string getUserName(const std::string& userId) {
    return m_userManager ? m_userManager->getUserName(userId) : std::string();
  }
  virtual std::string getSelfUserName() {
    return m_userManager ? m_userManager->getSelfUserName() : std::string();
  }
  // 0 while the room is joined and connected; 1015 otherwise, 1005 while
  // the module belongs to no room.
  virtual int isRoomWorking() {
    if (!m_room) {
      RTLOG_F(LS_ERROR) << "Room is null.";
      return 1005;
    }
    if (!m_room->isWorking()) {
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
    if (!m_room)
      return 1005;
    return m_room->SendData(type, priority, srcNodeId, dstNodeId, body);
  }
  virtual StreamSession* getStreamSession() {
    return m_room ? m_room->getStreamSession() : nullptr;
  }
  virtual DeviceIdCompatibilityManager* getDeviceIdCompatibilityManager() {
    return m_room ? m_room->getDeviceIdCompatibilityManager() : nullptr;
  }

 protected:
  RoomModuleInternal() {}

  void initRoomModule(RoomImp* room,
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

  RoomImp* m_room = nullptr;
  UserManagerImp* m_userManager = nullptr;

 private:
  void unbindRoom() {
    m_room = nullptr;
    m_userManager = nullptr;
  }
};

}  // namespace rtcimp
