// The user manager module's C functions and the adapter of its listener.

#define NYX_CAPI_SOURCE "../../src/apiimp/usermanagerimp_c.cc"

#include "nyx/nyx_capi_usermanager.h"

#include <string.h>

#include <string>
#include <vector>

#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_records.h"

namespace rtcimp {

class UserManagerListener : public vexo::nyx::IMUserManager::IListener,
                            public CapiAdapter<NYXUserManagerCallback> {
 public:
  UserManagerListener(const NYXUserManagerCallback* table,
                      vexo::nyx::IMUserManager* userManager)
      : CapiAdapter<NYXUserManagerCallback>(table, userManager) {}
  ~UserManagerListener() override {}

  void onUserJoinNotify(const vexo::nyx::User& user) override {
    deliver(table_.onUserJoinNotify, user);
  }
  // The leave with the user record reports every leave once.
  void onUserLeaveNotify(int, const vexo::nyx::User&) override {}
  void onUserLeaveNotify(const vexo::nyx::User& user) override {
    deliver(table_.onUserLeaveNotify, user);
  }
  void onUserUpdateNotify(const vexo::nyx::User& user) override {
    deliver(table_.onUserUpdateNotify, user);
  }
  void onUserStatusNotify(vexo::nyx::UserStatus status,
                          const vexo::UserId& userId) override {
    if (table_.onUserStatusNotify)
      table_.onUserStatusNotify(handle_, static_cast<int>(status.value()),
                                userId.c_str());
  }
  void onUserDataNotify(const vexo::String& userData,
                        const vexo::UserId& userId) override {
    if (table_.onUserDataNotify)
      table_.onUserDataNotify(handle_, userData.data(),
                              static_cast<int>(userData.size()),
                              userId.c_str());
  }

  // The participants as the last count call listed them.
  std::vector<vexo::nyx::User> participants;

 private:
  void deliver(void (*entry)(NYXHandle, const NYXUser*),
               const vexo::nyx::User& user) {
    if (!entry)
      return;
    NYXUser record;
    memset(&record, 0, sizeof(record));
    UserCpp2C(user, record);
    entry(handle_, &record);
  }
};

namespace {

AdapterRegistry<UserManagerListener>& UserManagers() {
  static AdapterRegistry<UserManagerListener>* registry =
      new AdapterRegistry<UserManagerListener>;
  return *registry;
}

vexo::nyx::IMUserManager* ManagerOf(NYXHandle userManager) {
  return static_cast<vexo::nyx::IMUserManager*>(userManager);
}

// The owner part of a device id "<owner>_<suffix>": everything before the
// last "_"; false when there is none.
bool OwnerOf(const char* deviceId, std::string& owner) {
  const std::string device(deviceId);
  const size_t p = device.rfind('_');
  if (p == std::string::npos || p == 0)
    return false;
  owner = device.substr(0, p);
  return true;
}

int CopyUser(const vexo::nyx::User& user, NYXUser* record) {
  UserCpp2C(user, *record);
  return kCapiOk;
}

// The end of the user manager's C layer, when its room ends.
void EndRoomUserManager(NYXHandle room) {
  NYXHandle userManager = nyx_usermanager_gethandle(room);
  if (userManager)
    nyx_usermanager_uninit(userManager);
}

}  // namespace

NYX_CAPI_ROOM_MODULE_ENDER(6, EndRoomUserManager);

}  // namespace rtcimp

// A null id of a yes/no question: logged, and the answer is no.
#define NYX_CAPI_NULL_ID(id, text)                                  \
  do {                                                              \
    if (!(id)) {                                                    \
      RTLOG(LS_ERROR) << NYX_CAPI_SOURCE << ":" << __LINE__ << ", " \
                      << __func__ << " Failed: " << text;           \
      return 0;                                                     \
    }                                                               \
  } while (0)

extern "C" {

int nyx_usermanager_init(NYXHandle room,
                         const NYXUserManagerCallback* cb,
                         NYXHandle* userManager) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(userManager);
  vexo::nyx::IMUserManager* module = vexo::nyx::IMUserManager::getUserManager(
      static_cast<vexo::nyx::IRoom*>(room));
  NYX_CAPI_CHECK_HANDLE(module);
  return rtcimp::InitModuleAdapter(rtcimp::UserManagers(), module, cb,
                                   userManager);
}

NYXHandle nyx_usermanager_gethandle(NYXHandle room) {
  if (rtcimp::InputHandleArgValid(room))
    return nullptr;
  return vexo::nyx::IMUserManager::getUserManager(
      static_cast<vexo::nyx::IRoom*>(room));
}

int nyx_usermanager_uninit(NYXHandle userManager) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  return rtcimp::UninitModuleAdapter(rtcimp::UserManagers(),
                                     rtcimp::ManagerOf(userManager));
}

int nyx_usermanager_updateUser(NYXHandle userManager, const NYXUser* user) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(user);
  vexo::nyx::User engineUser;
  rtcimp::UserC2Cpp(*user, engineUser);
  return rtcimp::ManagerOf(userManager)->updateUser(engineUser);
}

int nyx_usermanager_updateUserName(NYXHandle userManager,
                                   const char* userId,
                                   const char* userName) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(userId);
  NYX_CAPI_CHECK_POINT(userName);
  return rtcimp::ManagerOf(userManager)->updateUserName(userId, userName);
}

int nyx_usermanager_getHost(NYXHandle userManager, NYXUser* user) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(user);
  return rtcimp::CopyUser(rtcimp::ManagerOf(userManager)->getHost(), user);
}

int nyx_usermanager_getSelfUser(NYXHandle userManager, NYXUser* user) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(user);
  return rtcimp::CopyUser(rtcimp::ManagerOf(userManager)->getSelfUser(), user);
}

int nyx_usermanager_hasUser(NYXHandle userManager, const char* userId) {
  NYX_CAPI_CHECK_HANDLE_VALUE(userManager, 0);
  NYX_CAPI_CHECK_POINT(userId);
  return rtcimp::ManagerOf(userManager)->hasUser(userId) ? 1 : 0;
}

int nyx_usermanager_getUser(NYXHandle userManager,
                            const char* userId,
                            NYXUser* user) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(userId);
  NYX_CAPI_CHECK_POINT(user);
  return rtcimp::CopyUser(rtcimp::ManagerOf(userManager)->getUser(userId),
                          user);
}

int nyx_usermanager_getSelfUserId(NYXHandle userManager,
                                  char* buffer,
                                  unsigned int* size) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(buffer);
  NYX_CAPI_CHECK_POINT(size);
  // Terminated as every text the C functions return: 1019 with what fits
  // when the text and its terminator do not.
  return rtcimp::StringCpp2C(rtcimp::ManagerOf(userManager)->getSelfUserId(),
                             buffer, *size);
}

int nyx_usermanager_getSelfUserData(NYXHandle userManager,
                                    char* buffer,
                                    unsigned int* size) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(buffer);
  NYX_CAPI_CHECK_POINT(size);
  return rtcimp::StringCpp2C(rtcimp::ManagerOf(userManager)->getSelfUserData(),
                             buffer, *size);
}

int nyx_usermanager_updateSelfUserData(NYXHandle userManager,
                                       const char* userData) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(userData);
  return rtcimp::ManagerOf(userManager)->updateSelfUserData(userData);
}

int nyx_usermanager_updateSelfUserStatus(NYXHandle userManager, int status) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  return rtcimp::ManagerOf(userManager)->updateSelfUserStatus(
      vexo::nyx::UserStatus(static_cast<uint32_t>(status)));
}

int nyx_usermanager_getParticipantsCount(NYXHandle userManager) {
  NYX_CAPI_CHECK_HANDLE_VALUE(userManager, 0);
  rtcimp::UserManagerListener* adapter =
      rtcimp::UserManagers().find(userManager);
  if (!adapter)
    return 0;
  vexo::nyx::IMUserManager* module = rtcimp::ManagerOf(userManager);
  adapter->participants.clear();
  unsigned n = module->getParticipantsCount();
  if (n > 0)
    module->getParticipants(0, n, adapter->participants);
  return static_cast<int>(module->getParticipantsCount());
}

int nyx_usermanager_getParticipant(NYXHandle userManager,
                                   unsigned int index,
                                   NYXUser* user) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(user);
  rtcimp::UserManagerListener* adapter =
      rtcimp::UserManagers().find(userManager);
  if (!adapter || index >= adapter->participants.size())
    return rtcimp::kCapiIllegalArgument;
  const vexo::nyx::User participant = adapter->participants[index];
  return rtcimp::CopyUser(participant, user);
}

int nyx_usermanager_getParticipants(NYXHandle userManager,
                                    unsigned int first,
                                    unsigned int* count,
                                    NYXUser** items) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(count);
  NYX_CAPI_CHECK_POINT(items);
  if (*count)
    NYX_CAPI_CHECK_POINT(*items);
  std::vector<vexo::nyx::User> list;
  unsigned wanted = *count;
  const int rv =
      rtcimp::ManagerOf(userManager)->getParticipants(first, wanted, list);
  if (wanted < *count)
    *count = wanted;
  rtcimp::CopyArrayOut(list, count, *items, rtcimp::UserCpp2C);
  return rv;
}

int nyx_usermanager_isSelfUser(NYXHandle userManager, const char* userId) {
  NYX_CAPI_CHECK_HANDLE_VALUE(userManager, 0);
  NYX_CAPI_NULL_ID(userId, "NULL == selfId");
  return rtcimp::ManagerOf(userManager)->getSelfUserId() == userId ? 1 : 0;
}

int nyx_usermanager_isSelfDevice(NYXHandle userManager, const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE_VALUE(userManager, 0);
  NYX_CAPI_NULL_ID(deviceId, "NULL == deviceId");
  std::string owner;
  rtcimp::OwnerOf(deviceId, owner);
  return rtcimp::ManagerOf(userManager)->getSelfUserId() == owner ? 1 : 0;
}

int nyx_usermanager_getOwnerId(NYXHandle userManager,
                               const char* deviceId,
                               char* buffer,
                               unsigned int* size) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(deviceId);
  NYX_CAPI_CHECK_POINT(buffer);
  NYX_CAPI_CHECK_POINT(size);
  std::string owner;
  if (!rtcimp::OwnerOf(deviceId, owner))
    return rtcimp::kCapiIllegalArgument;
  return rtcimp::StringCpp2C(owner, buffer, *size);
}

int nyx_usermanager_getOwnerName(NYXHandle userManager,
                                 const char* deviceId,
                                 char* buffer,
                                 unsigned int* size) {
  NYX_CAPI_CHECK_HANDLE(userManager);
  NYX_CAPI_CHECK_POINT(deviceId);
  NYX_CAPI_CHECK_POINT(buffer);
  NYX_CAPI_CHECK_POINT(size);
  std::string owner;
  if (!rtcimp::OwnerOf(deviceId, owner))
    return rtcimp::kCapiIllegalArgument;
  return rtcimp::StringCpp2C(
      rtcimp::ManagerOf(userManager)->getUser(owner).userName, buffer, *size);
}

}  // extern "C"
