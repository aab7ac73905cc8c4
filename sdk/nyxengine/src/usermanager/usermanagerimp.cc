/*
 * Keeps the room's participant list and the own participant, answers lookups on them, and turns
 * room messages into list changes and listener events. Requests from the application check the
 * room first, send a message through it and store the change here; incoming messages reach their
 * handler through DispatchData. One recursive lock, m_usersLock, guards m_self, m_users, m_roles
 * and m_rejoinUsers, while *m_lock guards the listener. Handlers mostly change the list under the
 * lock, take a copy, and call the room or the listener after letting go. Events are posted to the
 * signal thread. Init must come before requests, which otherwise return 1005.
 */
#include "src/usermanager/usermanagerimp.h"

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxconvert.h"
#include "src/nyxcommon/nyxtostring.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/modulecalllog.h"
#include "src/room/roommodulehost.h"

namespace rtcimp {

namespace {

const char kClass[] = "rtcimp::UserManagerImp::";

std::string Text(const vexo::nyx::User& user) {
  return vexo::nyx::toString(user);
}

}  // namespace

UserManagerImp::UserManagerImp() {
  ModuleCallLog::Record("UserManagerImp::UserManagerImp");
}

// Clears the listener under the lock PostToListener holds, so a post in progress finishes first
// and a later one finds no listener.
UserManagerImp::~UserManagerImp() {
  ModuleCallLog::Record("UserManagerImp::~UserManagerImp");
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
  }
  m_room = nullptr;
}

void UserManagerImp::Init(RoomModuleHost* room,
                          rtcbase::RtThread* workThread,
                          rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("UserManagerImp::Init");
  m_room = room;
  initModule(workThread, signalThread);
}

// Lets go of the room first, so that a request arriving from here on ends with 1005 in
// isRoomWorking. The participants, their roles and the re-join list are dropped; m_self stays as
// it was.
void UserManagerImp::UnInit() {
  ModuleCallLog::Record("UserManagerImp::UnInit");
  m_room = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_usersLock);
    m_rejoinUsers.clear();
    m_users.clear();
    m_roles.clear();
  }
  uninitModule();
}

// Sends a log line through the room, and does nothing while there is none. For example, operation
// "HandleUserInfo" with detail "size:2" is sent as
// "rtcimp::UserManagerImp::HandleUserInfo:size:2".
void UserManagerImp::logRecord(const std::string& operation,
                               const std::string& detail,
                               int level) {
  if (m_room)
    m_room->createLogPduMsg(kClass + operation + ":" + detail, level, 0);
}

// Returns 0 when the room can be used, and otherwise the error code that the calling request hands
// back: 1005 without a room, 1015 while the join is not complete. Mind the sense of the result:
// zero means working.
int UserManagerImp::isRoomWorking() {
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

// --- lookups ---------------------------------------------------------------

vexo::nyx::User* UserManagerImp::findLocked(const std::string& userId) {
  // The caller must hold m_usersLock and may use the returned pointer only while holding it, since
  // another thread can erase the entry afterwards. The own participant is tested first and wins
  // over an entry in m_users. While m_self has no id, an empty |userId| matches it, so a non-null
  // result may still be an invalid user.
  if (userId == m_self.userId)
    return &m_self;
  auto it = m_users.find(userId);
  return it == m_users.end() ? nullptr : &it->second;
}

// Same locking rule as findLocked. The map is keyed by user id, so a node is found by walking the
// list, and the first match is returned. While m_self.nodeId is 0, asking for node 0 yields the
// own entry.
vexo::nyx::User* UserManagerImp::findByNodeLocked(int32_t nodeId) {
  if (nodeId == m_self.nodeId)
    return &m_self;
  for (auto& entry : m_users) {
    if (entry.second.nodeId == nodeId)
      return &entry.second;
  }
  return nullptr;
}

// Returns a copy, which stays usable after the lock is released but doesn't follow later changes.
// An unknown id yields a default User, so callers test isValid(). The inner scope ends the lock
// before the miss is logged through the room.
vexo::nyx::User UserManagerImp::getUserById(const std::string& userId) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_usersLock);
    if (vexo::nyx::User* user = findLocked(userId))
      return *user;
  }
  RTLOG_F(LS_ERROR) << "Not found  user by userId:" << userId;
  logRecord("getUserInternal", "Not found  user by userId:" + userId, 3);
  return vexo::nyx::User();
}

vexo::nyx::User UserManagerImp::getUser(const std::string& userId) {
  return getUserById(userId);
}

// Unlike getUserById, an unknown node is not logged here; callers that care report it themselves.
vexo::nyx::User UserManagerImp::getUserByNodeId(int32_t nodeId) {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  vexo::nyx::User* user = findByNodeLocked(nodeId);
  return user ? *user : vexo::nyx::User();
}

// Counts the own participant as present, whereas getParticipantsCount and getParticipants look at
// m_users alone.
bool UserManagerImp::hasUser(const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  return userId == m_self.userId || m_users.count(userId) != 0;
}

vexo::nyx::User UserManagerImp::getHost() {
  return vexo::nyx::User();
}

vexo::nyx::User UserManagerImp::getSelfUser() {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  if (!m_self.isValid()) {
    RTLOG_F(LS_ERROR) << " Failed: !m_self.isValid()";
    return vexo::nyx::User();
  }
  return m_self;
}

std::string UserManagerImp::getSelfUserId() {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  return m_self.userId;
}

std::string UserManagerImp::getSelfUserData() {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  return m_self.userData;
}

std::string UserManagerImp::getSelfUserName() {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  return m_self.userName;
}

int32_t UserManagerImp::getSelfNodeId() {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  return m_self.nodeId;
}

// An unknown user gives 0, which is also the server's node number in messages, so a caller should
// not use the result as an address without checking it.
int32_t UserManagerImp::getNodeId(const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  vexo::nyx::User* user = findLocked(userId);
  return user ? user->nodeId : 0;
}

std::string UserManagerImp::getUserId(int32_t nodeId) {
  return getUserByNodeId(nodeId).userId;
}

std::string UserManagerImp::getUserName(const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  vexo::nyx::User* user = findLocked(userId);
  return user ? user->userName : std::string();
}

unsigned UserManagerImp::getParticipantsCount() {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  return static_cast<unsigned>(m_users.size());
}

// Pages through m_users. |count| is the page size on the way in and the number of users added on
// the way out; |out| is appended to, not cleared. With five users, begin 1 and count 2 skip one,
// add two and leave count at 2; begin 4 and count 3 add only the last and set count to 1. A
// |begin| past the end gives count 0 and still returns 0. The lock covers one page, so the list
// can change between calls.
int UserManagerImp::getParticipants(unsigned begin,
                                    unsigned& count,
                                    std::vector<vexo::nyx::User>& out) {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  unsigned skipped = 0;
  unsigned added = 0;
  for (const auto& entry : m_users) {
    if (skipped < begin) {
      ++skipped;
      continue;
    }
    if (added == count)
      break;
    out.push_back(entry.second);
    ++added;
  }
  count = added;
  return 0;
}

// An empty result can mean either an unknown user or one without data; only the log tells them
// apart.
std::string UserManagerImp::GetUserData(const std::string& userId) {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  if (vexo::nyx::User* user = findLocked(userId))
    return user->userData;
  RTLOG_F(LS_ERROR) << "Not found user by userId = " << userId;
  return std::string();
}

// Changes the local record only: nothing is sent and no event is raised. HandleUserDataMsg stores
// through it and raises the event itself.
int UserManagerImp::SetUserData(const std::string& userId,
                                const std::string& userData) {
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  if (vexo::nyx::User* user = findLocked(userId)) {
    user->userData = userData;
    return 0;
  }
  RTLOG_F(LS_ERROR) << "Not found user by userId = " << userId;
  return 1011;
}

// --- the own participant ----------------------------------------------------

void UserManagerImp::SetSelf(const vexo::nyx::User& self) {
  RTLOG_F(LS_INFO) << "self.id=" << self.userId;
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  m_self = self;
}

void UserManagerImp::SetSelfNodeId(int32_t nodeId) {
  RTLOG_F(LS_INFO) << "nodeId.id=" << nodeId;
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  m_self.nodeId = nodeId;
}

// Takes *m_lock rather than the user list's lock, because that is the one PostToListener holds
// while it reads the pointer. A null listener turns events off.
int UserManagerImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_listener = listener;
  return 0;
}

// Takes nothing but the id and the name from |user|: the other fields come from the stored record,
// so a caller can't change status or node this way.
int UserManagerImp::updateUser(const vexo::nyx::User& user) {
  if (const int rv = isRoomWorking()) {
    RTLOG_F(LS_ERROR) << " Failed: (RT_FAILED(rv))";
    return rv;
  }
  if (!user.isValid()) {
    RTLOG_F(LS_ERROR) << " Failed: !user.isValid()";
    return 1008;
  }
  vexo::nyx::User stored = getUser(user.userId);
  if (!stored.isValid()) {
    // Nothing to rename: no record without an id is made or sent.
    RTLOG_F(LS_ERROR) << "Not found user, userId = " << user.userId;
    return 1011;
  }
  RTLOG_F(LS_INFO) << "UserName is changed only!";
  stored.userName = user.userName;
  room_pdu::UserInfoMsg message;
  toUserInfo(stored, *message.add_user());
  // The local record is changed only once the send has succeeded; a failure returns 1016 and
  // leaves the list as it was.
  if (m_room->SendData(room_pdu::USER_INFO_MSG, 0, getSelfNodeId(), 0,
                       room_pdu::SerializeBody(message)) != 0)
    return 1016;
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  if (stored.nodeId == m_self.nodeId && stored.userId == m_self.userId)
    m_self = stored;
  else
    m_users[stored.userId] = stored;
  return 0;
}

// Renames any known participant, the own one included. The message names the user by node id, so
// the stored record is needed before sending. As in updateUser, a failed send returns 1016 with
// the local name untouched.
int UserManagerImp::updateUserName(const std::string& userId,
                                   const std::string& newUserName) {
  int rv = isRoomWorking();
  if (!rv)
    rv = InputStringArgValid(userId);
  if (rv) {
    RTLOG_F(LS_ERROR) << " Failed: (RT_FAILED(rv))";
    return rv;
  }
  RTLOG_F(LS_INFO) << "userId = " << userId << "newUserName = " << newUserName;
  const vexo::nyx::User stored = getUserById(userId);
  if (!stored.isValid()) {
    RTLOG_F(LS_ERROR) << "Not found user, userId = " << userId;
    return 1011;
  }
  room_pdu::UpdateUserName message;
  message.set_node_id(stored.nodeId);
  message.set_new_name(newUserName);
  if (m_room->SendData(room_pdu::UPDATE_USER_NAME, 0, getSelfNodeId(), 0,
                       room_pdu::SerializeBody(message)) != 0)
    return 1016;
  {
    // The lock was free during the send, so the user may have left meanwhile. Looking the id up
    // again avoids writing through a stale entry or bringing a departed user back.
    std::lock_guard<std::recursive_mutex> lock(m_usersLock);
    if (vexo::nyx::User* user = findLocked(userId))
      user->userName = newUserName;
  }
  // The room is told the own name as well. This runs after the lock's scope has ended.
  if (userId == getSelfUserId())
    m_room->setOwnUserName(newUserName);
  return 0;
}

int UserManagerImp::updateSelfUserData(const std::string& userData) {
  int rv = isRoomWorking();
  if (!rv)
    rv = InputStringArgValid(userData);
  if (rv) {
    RTLOG_F(LS_ERROR) << " Failed: (RT_FAILED(rv))";
    return rv;
  }
  RTLOG_F(LS_INFO) << " userData = " << userData;
  return UpdateSelfUserDataInternal(userData);
}

// Does the work of updateSelfUserData without requiring a completed join, so it checks its
// argument itself.
int UserManagerImp::UpdateSelfUserDataInternal(const std::string& userData) {
  if (const int rv = InputStringArgValid(userData)) {
    RTLOG_F(LS_ERROR) << " Failed: (RT_FAILED(rv))";
    return rv;
  }
  RTLOG_F(LS_INFO) << " userData = " << userData;
  int32_t nodeId;
  {
    std::lock_guard<std::recursive_mutex> lock(m_usersLock);
    // Data equal to the stored value ends here with 1021 and no message. The comparison, the store
    // and the reading of the node id share one lock, so two threads setting the same data can't
    // both get past the test.
    if (m_self.userData == userData) {
      RTLOG_F(LS_WARNING) << "new userData isn't different from old userData.";
      return 1021;
    }
    m_self.userData = userData;
    nodeId = m_self.nodeId;
  }
  if (!m_room)
    return 1005;
  room_pdu::UpdateUserDataMsg message;
  message.set_node_id(nodeId);
  message.set_user_data(userData);
  return m_room->SendData(room_pdu::UPDATE_USER_DATA_MSG, 0, nodeId, 0,
                          room_pdu::SerializeBody(message));
}

int UserManagerImp::updateSelfUserStatus(vexo::nyx::UserStatus status) {
  if (const int rv = isRoomWorking())
    return rv;
  return status.value() == 0 ? 1021 : 1004;
}

// --- room messages ----------------------------------------------------------

void UserManagerImp::DispatchData(int type,
                                  int /*priority*/,
                                  int srcNodeId,
                                  int /*dstNodeId*/,
                                  const std::string& body) {
  // Types not listed below are ignored. The sender's node goes only to the two handlers that may
  // remove somebody, as they decide by it whether the command counts.
  ModuleCallLog::Record("UserManagerImp::DispatchData " + std::to_string(type));
  switch (type) {
    case room_pdu::USER_INFO_MSG:
      HandleUserInfo(body);
      break;
    case room_pdu::USER_MSG:
      HandleUserMsg(body, srcNodeId);
      break;
    case room_pdu::USER_INDICTION:
      HandleUserIndiction(body, srcNodeId);
      break;
    case room_pdu::UPDATE_USER_DATA_MSG:
      HandleUserDataMsg(body);
      break;
    case room_pdu::UPDATE_USER_NAME:
      HandleUpdateUserName(body);
      break;
    default:
      break;
  }
}

// The caller must have checked m_room. A list with no entries is not handed on: an announcement
// with two webcams and no speakers makes one call for the cameras and none for the microphones.
void UserManagerImp::HandOnDevices(const std::string& userId,
                                   const room_pdu::UserInfo& info) {
  if (info.webcams_size() > 0) {
    std::vector<vexo::nyx::Camera> cameras;
    for (const room_pdu::Webcam& webcam : info.webcams()) {
      vexo::nyx::Camera camera;
      camera.id = webcam.id();
      camera.name = webcam.name();
      camera.status = toDeviceStatus(webcam.status());
      camera.level = webcam.level();
      camera.description = webcam.description();
      camera.type = toCameraType(webcam.ctype());
      cameras.push_back(camera);
    }
    m_room->handOnUserCameras(userId, cameras);
  }
  if (info.speakers_size() > 0) {
    std::vector<vexo::nyx::Microphone> microphones;
    for (const room_pdu::Speaker& speaker : info.speakers()) {
      vexo::nyx::Microphone microphone;
      microphone.id = speaker.id();
      microphone.name = speaker.name();
      microphone.status = toDeviceStatus(speaker.status());
      microphones.push_back(microphone);
    }
    m_room->handOnUserMicrophones(userId, microphones);
  }
}

// Treats each entry on its own: builds the user, hands its devices on, then either compares the
// name with the own record or stores the participant and reports a join or an update. Event copies
// are taken so that no callback runs under the list's lock.
void UserManagerImp::HandleUserInfo(const std::string& body) {
  room_pdu::UserInfoMsg message;
  // ParsePartial accepts a message that lacks required fields, and an unset field reads as its
  // default. The handlers therefore check for an empty id or an unknown node after parsing.
  message.ParsePartialFromString(body);
  RTLOG_F(LS_INFO) << "size:" << message.user_size();
  logRecord("HandleUserInfo", "size:" + std::to_string(message.user_size()));
  for (const room_pdu::UserInfo& info : message.user()) {
    vexo::nyx::User user;
    user.userId = info.user_id();
    user.userName = info.user_name();
    user.userData = info.user_data();
    user.extraInfo = info.user_agent();
    user.nodeId = info.node_id();
    // Only the presence of a device is derived here: one webcam and no speaker give kCameraBit
    // alone. The bits for a device being on arrive through UpdateStatusBits.
    uint32_t status = 0;
    if (info.webcams_size() > 0)
      status |= kCameraBit;
    if (info.speakers_size() > 0)
      status |= kMicrophoneBit;
    user.status.setValue(status);
    if (user.userId.empty()) {
      RTLOG_F(LS_WARNING) << "a participant without user id is dropped.";
      continue;
    }
    // Every announced device goes to its module's list, the own entry's
    // too; desktops set no status bit.
    if (m_room)
      HandOnDevices(user.userId, info);
    if (info.desktops_size() > 0 && m_room) {
      // These pointers refer into |message| and are valid only while it lives, so they can't be
      // used after this handler returns.
      std::vector<const room_pdu::Desktop*> desktops;
      for (const room_pdu::Desktop& desktop : info.desktops())
        desktops.push_back(&desktop);
      m_room->handOnUserDesktops(user.userId, desktops);
    }
    bool self = false;
    bool renamed = false;
    vexo::nyx::User selfCopy;
    {
      // The own entry is never added to m_users here; only a changed name is taken from it. The
      // flags and the copy carry the outcome out of the lock, so that the event is raised without
      // it.
      std::lock_guard<std::recursive_mutex> lock(m_usersLock);
      if (user.userId == m_self.userId) {
        self = true;
        if (m_self.userName != user.userName) {
          m_self.userName = user.userName;
          renamed = true;
          selfCopy = m_self;
        }
      }
    }
    if (self) {
      if (renamed)
        CallBack_onUserUpdateNotify(selfCopy);
      else
        RTLOG_F(LS_ERROR) << "UserList must not constain self.";
      continue;
    }
    RTLOG_F(LS_INFO) << "user:" << Text(user);
    logRecord("HandleUserInfo", "user:" + Text(user));
    bool known;
    {
      std::lock_guard<std::recursive_mutex> lock(m_usersLock);
      // A participant announced again after a re-join is struck off the list of those to be ended.
      // Its earlier non-zero status replaces the derived one: somebody whose camera was present
      // and on keeps both bits, where the announced webcam alone would give just the first.
      auto again = m_rejoinUsers.find(user.userId);
      if (again != m_rejoinUsers.end()) {
        if (again->second.status.value() != 0)
          user.status = again->second.status;
        m_rejoinUsers.erase(again);
      }
      // Must be read before the assignment below, which creates the entry and would make every
      // user look known.
      known = m_users.count(user.userId) != 0;
      m_users[user.userId] = user;
      // The role is kept beside the user record, for IsCommandGranted to read.
      m_roles[user.userId] = info.role();
    }
    // Until the join is complete the list fills silently. Afterwards a new id is reported as a
    // join and a known one as an update.
    if (m_room && m_room->isJoinComplete()) {
      if (known)
        CallBack_onUserUpdateNotify(user);
      else
        CallBack_onUserJoinNotify(user);
    }
  }
}

// Sorts removals into those about this participant and those about others. With own node 21, a
// leave naming 21 counts only from source 0 and goes to the room as a kick-out. A leave naming 22
// counts from source 0 or 22 and ends in HandleUserLeave; from source 23 it is ignored. Any other
// opt that doesn't name this node falls through without effect.
void UserManagerImp::HandleUserMsg(const std::string& body, int srcNodeId) {
  room_pdu::UserMsg message;
  message.ParsePartialFromString(body);
  const int32_t self = getSelfNodeId();
  RTLOG_F(LS_INFO) << "UserMsg , opt = " << message.opt()
                   << ", opt_node_id = " << message.opt_node_id()
                   << ", nodeId = " << message.node_id()
                   << ", reason = " << message.reason();
  // Node 0 is the server's: before the join reply hands this participant
  // its node, no message is about it (an unset node_id reads 0 too).
  const bool aboutSelf = self != 0 && message.node_id() == self;
  if (aboutSelf || message.opt() == room_pdu::server_kickoff) {
    // Only the room server ejects a participant, and only the one named.
    if (srcNodeId != 0 || !aboutSelf) {
      RTLOG_F(LS_WARNING) << "a kick-out not from the server for this node is "
                             "ignored. src="
                          << srcNodeId << ",nodeId=" << message.node_id();
      return;
    }
    RTLOG_F(LS_INFO) << "receive leave msg! self info nodeId = " << self
                     << ", usermsg info nodeId = " << message.node_id()
                     << ", reason = " << message.reason()
                     << ", opt_node_id = " << message.opt_node_id();
    // Only source 0 gets this far, so the id passed along is empty unless some entry has node 0.
    if (m_room)
      m_room->KickoutByServer(message.reason(),
                              getUserByNodeId(srcNodeId).userId);
    return;
  }
  if (message.opt() == room_pdu::leave || message.opt() == room_pdu::kickoff ||
      message.opt() == room_pdu::timeout) {
    // A participant may announce its own leave; anybody else's removal
    // comes from the server.
    if (srcNodeId != 0 && srcNodeId != message.node_id()) {
      RTLOG_F(LS_WARNING) << "a leave of another participant not from the "
                             "server is ignored. src="
                          << srcNodeId;
      return;
    }
    // A node nobody has gives an empty id, for which HandleUserLeave raises no event.
    HandleUserLeave(message.reason(),
                    getUserByNodeId(message.node_id()).userId);
  }
}

// Unwraps a user message carried inside an indication and acts only on a kickoff; other contents
// are dropped without a log. The operator is taken from the wrapper, the reason from the inner
// message.
void UserManagerImp::HandleUserIndiction(const std::string& body,
                                         int srcNodeId) {
  room_pdu::UserIndiction indiction;
  indiction.ParsePartialFromString(body);
  if (indiction.type() != room_pdu::USER_MSG)
    return;
  room_pdu::UserMsg inner;
  inner.ParsePartialFromString(indiction.body());
  if (inner.opt() != room_pdu::kickoff)
    return;
  if (!IsCommandGranted(srcNodeId, indiction.operator_id())) {
    RTLOG_F(LS_WARNING) << "a kick-out not granted to node " << srcNodeId
                        << " is ignored.";
    return;
  }
  HandleKickoffMsg(inner.reason(), indiction.operator_id());
}

// The server, node 0, may command in any operator's name. Anyone else must be a known user with
// the host role and must name itself as operator: if node 22 is the host, source 22 with operator
// 22 is granted, and source 22 with operator 21 is not. A sender without an entry in m_roles
// counts as role 0.
bool UserManagerImp::IsCommandGranted(int srcNodeId, int operatorNodeId) {
  if (srcNodeId == 0)
    return true;
  const vexo::nyx::User sender = getUserByNodeId(srcNodeId);
  int role = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(m_usersLock);
    auto it = m_roles.find(sender.userId);
    role = it == m_roles.end() ? 0 : it->second;
  }
  return sender.isValid() && role == room_pdu::host &&
         operatorNodeId == srcNodeId;
}

void UserManagerImp::HandleKickoffMsg(int reason, int operatorNodeId) {
  const vexo::nyx::User by = getUserByNodeId(operatorNodeId);
  RTLOG_F(LS_INFO) << "kick off by " << Text(by);
  logRecord("HandleKickoffMsg", "kick off by " + Text(by));
  if (m_room)
    m_room->KickoutByOthers(reason, by.userId);
}

// Ends a participant in a fixed order: clear the status, tell the media modules, raise the status
// and leave events, then erase the entry. The modules can thus still look the user up while they
// clean up, and see status 0. The lock is not held across the calls in between. Events carry the
// copy taken at the start.
void UserManagerImp::HandleUserLeave(int reason, const std::string& userId) {
  RTLOG_F(LS_INFO) << "reason = " << reason << ", leaveId = " << userId;
  logRecord("HandleUserLeave",
            "reason = " + std::to_string(reason) + ", leaveId = " + userId);
  vexo::nyx::User user;
  bool found = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_usersLock);
    auto it = m_users.find(userId);
    if (it != m_users.end()) {
      it->second.status.setValue(0);
      user = it->second;
      found = true;
    }
  }
  if (found) {
    if (m_room)
      m_room->onUserLeftModules(userId);
    CallBack_onUserStatusNotify(vexo::nyx::UserStatus(0), userId);
    CallBack_onUserLeaveNotify(reason, user);
  } else if (!userId.empty()) {
    getUserById(userId);  // reports the unknown id
  }
  // Erases even when the user was not found. CheckRejoinUsers relies on this: an id left in
  // m_rejoinUsers would be picked again and its loop would not end.
  std::lock_guard<std::recursive_mutex> lock(m_usersLock);
  m_users.erase(userId);
  m_rejoinUsers.erase(userId);
  m_roles.erase(userId);
}

// Finds the user by node, so it covers the own participant too. The change is made under the lock
// and the event raised from a copy after it.
void UserManagerImp::HandleUpdateUserName(const std::string& body) {
  room_pdu::UpdateUserName message;
  message.ParsePartialFromString(body);
  vexo::nyx::User changed;
  {
    std::lock_guard<std::recursive_mutex> lock(m_usersLock);
    vexo::nyx::User* user = findByNodeLocked(message.node_id());
    if (!user || !user->isValid()) {
      RTLOG_F(LS_ERROR) << "Not found  user, userId is empty, nodeId = "
                        << message.node_id();
      logRecord("HandleUpdateUserName",
                "Not found  user, userId is empty, nodeId = " +
                    std::to_string(message.node_id()),
                3);
      return;
    }
    // A name already stored raises no event, so a message repeating a rename made by
    // updateUserName ends here.
    if (user->userName == message.new_name())
      return;
    user->userName = message.new_name();
    changed = *user;
  }
  CallBack_onUserUpdateNotify(changed);
}

void UserManagerImp::HandleUserDataMsg(const std::string& body) {
  room_pdu::UpdateUserDataMsg message;
  message.ParsePartialFromString(body);
  // The own data needs no update from the room: UpdateSelfUserDataInternal stores it before
  // sending.
  if (message.node_id() == getSelfNodeId())
    return;
  const vexo::nyx::User user = getUserByNodeId(message.node_id());
  if (!user.isValid()) {
    RTLOG_F(LS_ERROR) << "Not found  user, userId is empty, nodeid = "
                      << message.node_id();
    logRecord("HandleUserDataMsg",
              "Not found  user, userId is empty, nodeid = " +
                  std::to_string(message.node_id()),
              3);
    return;
  }
  if (user.userData == message.user_data())
    return;
  // |user| is a copy, so the stored entry has to be changed by id. Unchanged data has already
  // returned above, which keeps repeated messages from raising events.
  SetUserData(user.userId, message.user_data());
  CallBack_onUserDataNotify(message.user_data(), user.userId);
}

// --- status bits ------------------------------------------------------------

int UserManagerImp::UpdateStatusBits(const std::string& userId,
                                     vexo::nyx::UserStatus status,
                                     uint32_t bits) {
  RTLOG_F(LS_INFO) << "userId = " << userId
                   << ", status = " << vexo::nyx::toString(status);
  vexo::nyx::UserStatus now;
  bool changed = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_usersLock);
    vexo::nyx::User* user = findLocked(userId);
    if (!user || !user->isValid()) {
      RTLOG_F(LS_ERROR) << "Not found  user by userId:" << userId;
      // An unknown user is logged but still answered with 0, so the result doesn't tell whether a
      // status was set.
      return 0;
    }
    const uint32_t old = user->status.value();
    // Replaces only the bits in the mask and keeps the others. With old 0101, mask 0011 and status
    // 0010, the old value keeps 0100, the new one adds 0010, and the result is 0110. The event
    // below carries this whole value, and is raised only if it differs from the old one.
    const uint32_t next = (old & ~bits) | (status.value() & bits);
    changed = next != old;
    user->status.setValue(next);
    now = user->status;
  }
  if (changed)
    CallBack_onUserStatusNotify(now, userId);
  return 0;
}

// The mask covers both camera bits, so one call can change presence and on-state together, and
// microphone or screen bits in |status| are ignored.
int UserManagerImp::UpdateUserCameraStatus(const std::string& userId,
                                           vexo::nyx::UserStatus status) {
  return UpdateStatusBits(userId, status, kCameraBit | kCameraOnBit);
}

int UserManagerImp::UpdateUserMicrophoneStatus(const std::string& userId,
                                               vexo::nyx::UserStatus status) {
  return UpdateStatusBits(userId, status, kMicrophoneBit | kMicrophoneOnBit);
}

// Just one bit here, as a screen has no presence bit to keep in step.
int UserManagerImp::UpdateUserScreenStatus(const std::string& userId,
                                           vexo::nyx::UserStatus status) {
  return UpdateStatusBits(userId, status, kScreenOnBit);
}

// --- re-join
// ------------------------------------------------------------------

void UserManagerImp::StartRejoinReconciliation(int delayMs) {
  {
    // Takes everybody in the list as possibly gone. HandleUserInfo strikes off those announced
    // again, and CheckRejoinUsers ends the rest after the delay. Call this before the new
    // announcements are handled: a user announced only earlier is in the snapshot and would be
    // ended.
    std::lock_guard<std::recursive_mutex> lock(m_usersLock);
    m_rejoinUsers = m_users;
    m_rejoinUsers.erase(m_self.userId);
  }
  rtcbase::RtThread* worker = workThread();
  if (!m_invoker || !worker)
    return;
  // Drops the check still waiting from an earlier re-join. With a delay of 30000 ms and a second
  // re-join 20 seconds after the first, the old check would otherwise run after only 10 of the new
  // 30 seconds.
  m_invoker->Clear(worker);
  m_invoker->InvokeAsyncDelay(delayMs, worker, [this] { CheckRejoinUsers(); });
}

// Runs on the worker thread when the delay is over. If the room is not joined at that moment
// nobody is ended, and the list stays until the next snapshot or UnInit.
void UserManagerImp::CheckRejoinUsers() {
  if (isRoomWorking() != 0)
    return;
  // Each leave calls the media modules, which take their own locks and may
  // wait on threads that ask this manager for users: the user list's lock
  // is held only to pick the next one.
  for (;;) {
    // Starts from the first entry each time instead of keeping an iterator, since the list may
    // change while the lock is free. Each pass shrinks it, because HandleUserLeave erases the id
    // it is given.
    std::string userId;
    {
      std::lock_guard<std::recursive_mutex> lock(m_usersLock);
      if (m_rejoinUsers.empty())
        return;
      userId = m_rejoinUsers.begin()->first;
    }
    HandleUserLeave(812, userId);
  }
}

// --- listener events
// ----------------------------------------------------------

void UserManagerImp::PostToListener(
    const std::function<void(IListener*)>& call) {
  // Held from the test of the listener to the post, so setListener can't change the pointer in
  // between. Without a listener or a signal thread the event is dropped, not kept for later.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  if (!m_listener || !events)
    return;
  // The queued call runs on the signal thread without this lock, so it carries the pointer read
  // here instead of reading m_listener again. The callbacks below capture their arguments by value
  // for the same reason: they run after the caller has returned.
  IListener* listener = m_listener;
  m_invoker->InvokeAsync(events, [listener, call] { call(listener); });
}

void UserManagerImp::CallBack_onUserJoinNotify(vexo::nyx::User user) {
  RTLOG_F(LS_INFO) << "m_listener = " << static_cast<const void*>(m_listener)
                   << Text(user);
  PostToListener([user](IListener* l) { l->onUserJoinNotify(user); });
}

void UserManagerImp::CallBack_onUserLeaveNotify(int reason,
                                                vexo::nyx::User user) {
  RTLOG_F(LS_INFO) << "m_listener = " << static_cast<const void*>(m_listener)
                   << ",user = " << Text(user) << ",reason=" << reason;
  // Each leave is reported through both overloads, first without and then with the reason, so a
  // listener that handles both must expect two calls for one participant.
  PostToListener([user](IListener* l) { l->onUserLeaveNotify(user); });
  PostToListener(
      [reason, user](IListener* l) { l->onUserLeaveNotify(reason, user); });
}

void UserManagerImp::CallBack_onUserUpdateNotify(vexo::nyx::User user) {
  RTLOG_F(LS_INFO) << "m_listener = " << static_cast<const void*>(m_listener)
                   << Text(user);
  PostToListener([user](IListener* l) { l->onUserUpdateNotify(user); });
}

void UserManagerImp::CallBack_onUserStatusNotify(vexo::nyx::UserStatus status,
                                                 std::string fromUserId) {
  RTLOG_F(LS_INFO) << "m_listener = " << static_cast<const void*>(m_listener)
                   << ", fromUserId = " << fromUserId
                   << ",status = " << vexo::nyx::toString(status);
  PostToListener([status, fromUserId](IListener* l) {
    l->onUserStatusNotify(status, fromUserId);
  });
}

void UserManagerImp::CallBack_onUserDataNotify(std::string userData,
                                               std::string fromUserId) {
  RTLOG_F(LS_INFO) << "m_listener = " << static_cast<const void*>(m_listener)
                   << ", fromUserId = " << fromUserId
                   << ",userData = " << userData;
  PostToListener([userData, fromUserId](IListener* l) {
    l->onUserDataNotify(userData, fromUserId);
  });
}

}  // namespace rtcimp
