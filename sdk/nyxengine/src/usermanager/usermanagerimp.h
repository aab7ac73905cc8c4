#pragma once

// The participants of a room: the own user and everyone the room server
// announces, with their node ids and their device status bits. It tells
// the application when participants join, leave or change, and sends the
// own name and data changes to the room server.
//
// Threads: room messages arrive on the SDK worker, the public operations
// on the application's threads; records leave as copies taken under the
// users lock. Listener events are posted to the signal thread.

#include <stdint.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_usermanager.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxcommon/moduleinternal.h"

namespace room_pdu {
class UserInfo;
}

namespace rtcimp {

class RoomModuleHost;

class UserManagerImp : public rtcbase::RtMessageHandler,
                       public ModuleInternal,
                       public vexo::nyx::IMUserManager {
 public:
  // The device bits of a participant's status.
  static constexpr uint32_t kMicrophoneBit = 0x80000000u;
  static constexpr uint32_t kMicrophoneOnBit = 0x40000000u;
  static constexpr uint32_t kCameraBit = 0x20000000u;
  static constexpr uint32_t kCameraOnBit = 0x10000000u;
  static constexpr uint32_t kScreenOnBit = 0x02000000u;
  // How long a re-join waits for participants to be announced again.
  static constexpr int kRejoinReconciliationMs = 30000;

  UserManagerImp();
  ~UserManagerImp() override;

  void OnMessage(rtcbase::RtMessage*) override {}

  void Init(RoomModuleHost* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  virtual void DispatchData(int type,
                            int priority,
                            int srcNodeId,
                            int dstNodeId,
                            const std::string& body);

  // vexo::nyx::IMUserManager.
  int setListener(IListener* listener) override;
  int updateUser(const vexo::nyx::User& user) override;
  int updateUserName(const std::string& userId,
                     const std::string& newUserName) override;
  bool hasUser(const std::string& userId) override;
  vexo::nyx::User getUser(const std::string& userId) override;
  vexo::nyx::User getHost() override;
  vexo::nyx::User getSelfUser() override;
  std::string getSelfUserId() override;
  std::string getSelfUserData() override;
  int updateSelfUserData(const std::string& userData) override;
  int updateSelfUserStatus(vexo::nyx::UserStatus status) override;
  unsigned getParticipantsCount() override;
  int getParticipants(unsigned begin,
                      unsigned& count,
                      std::vector<vexo::nyx::User>& out) override;

  // For the room and its modules.
  void SetSelf(const vexo::nyx::User& self);
  void SetSelfNodeId(int32_t nodeId);
  int32_t getSelfNodeId();
  std::string getSelfUserName();
  vexo::nyx::User getUserById(const std::string& userId);
  vexo::nyx::User getUserByNodeId(int32_t nodeId);
  int32_t getNodeId(const std::string& userId);
  std::string getUserId(int32_t nodeId);
  std::string getUserName(const std::string& userId);
  // Whether a command that node |srcNodeId| sent in the name of
  // |operatorNodeId| may act on the own participant: the server (node 0)
  // always; a participant only as the host, and only in its own name.
  bool IsCommandGranted(int srcNodeId, int operatorNodeId);
  std::string GetUserData(const std::string& userId);
  int SetUserData(const std::string& userId, const std::string& userData);
  int UpdateSelfUserDataInternal(const std::string& userData);
  int UpdateUserCameraStatus(const std::string& userId,
                             vexo::nyx::UserStatus status);
  int UpdateUserMicrophoneStatus(const std::string& userId,
                                 vexo::nyx::UserStatus status);
  int UpdateUserScreenStatus(const std::string& userId,
                             vexo::nyx::UserStatus status);
  // Participants not announced again within |delayMs| are reported gone.
  void StartRejoinReconciliation(int delayMs);

 protected:
  virtual void CallBack_onUserJoinNotify(vexo::nyx::User user);
  virtual void CallBack_onUserLeaveNotify(int reason, vexo::nyx::User user);
  virtual void CallBack_onUserUpdateNotify(vexo::nyx::User user);
  virtual void CallBack_onUserStatusNotify(vexo::nyx::UserStatus status,
                                           std::string fromUserId);
  virtual void CallBack_onUserDataNotify(std::string userData,
                                         std::string fromUserId);

 private:
  int isRoomWorking();
  void HandleUserInfo(const std::string& body);
  // Hands an announced participant's cameras and microphones to the lists
  // of the video and audio modules.
  void HandOnDevices(const std::string& userId, const room_pdu::UserInfo& info);
  void HandleUserMsg(const std::string& body, int srcNodeId);
  void HandleUserIndiction(const std::string& body, int srcNodeId);
  void HandleKickoffMsg(int reason, int operatorNodeId);
  void HandleUserLeave(int reason, const std::string& userId);
  void HandleUpdateUserName(const std::string& body);
  void HandleUserDataMsg(const std::string& body);
  int UpdateStatusBits(const std::string& userId,
                       vexo::nyx::UserStatus status,
                       uint32_t bits);
  void CheckRejoinUsers();
  // Posts |call| with the listener to the signal thread, when both exist.
  void PostToListener(const std::function<void(IListener*)>& call);
  // Under the users lock.
  vexo::nyx::User* findLocked(const std::string& userId);
  vexo::nyx::User* findByNodeLocked(int32_t nodeId);
  void logRecord(const std::string& operation,
                 const std::string& detail,
                 int level = 2);

  std::recursive_mutex m_usersLock;
  RoomModuleHost* m_room = nullptr;
  IListener* m_listener = nullptr;                       // module lock
  vexo::nyx::User m_self;                                // m_usersLock
  std::map<std::string, vexo::nyx::User> m_users;        // m_usersLock
  std::map<std::string, vexo::nyx::User> m_rejoinUsers;  // m_usersLock
  // The role each participant was last announced with: a kick-out by a
  // participant is honoured only from a host.
  std::map<std::string, int> m_roles;  // m_usersLock
};

}  // namespace rtcimp
