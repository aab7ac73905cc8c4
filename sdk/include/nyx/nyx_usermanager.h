#pragma once

// The participants of a room as the application sees them: lookups,
// renaming, the own user data, and the listener that hears participants
// join, leave and change.
//
// The operations run on the caller's thread. Records are handed out as
// copies: the room changes its own on the SDK worker meanwhile. Listener
// events arrive on the thread that initialised the engine.

#include <vector>

#include "nyx/nyx_common.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IRoom;

class IMUserManager {
 public:
  class IListener {
   public:
    virtual void onUserJoinNotify(const User& user) = 0;
    virtual void onUserLeaveNotify(int reason, const User& user) = 0;
    virtual void onUserLeaveNotify(const User& user) = 0;
    virtual void onUserUpdateNotify(const User& user) = 0;
    virtual void onUserStatusNotify(UserStatus status,
                                    const UserId& fromUserId) = 0;
    virtual void onUserDataNotify(const String& userData,
                                  const UserId& fromUserId) = 0;

   protected:
    virtual ~IListener() {}
  };

  // The room's user manager, made on first use; null for a null room.
  NYXENGINE_API static IMUserManager* getUserManager(IRoom* room);

  virtual int setListener(IListener* listener) = 0;
  // Renames the participant |user| names (only the name is taken).
  virtual int updateUser(const User& user) = 0;
  virtual int updateUserName(const UserId& userId,
                             const String& newUserName) = 0;
  virtual bool hasUser(const UserId& userId) = 0;
  // An invalid record when unknown.
  virtual User getUser(const UserId& userId) = 0;
  // The room keeps no host: always an invalid record.
  virtual User getHost() = 0;
  virtual User getSelfUser() = 0;
  virtual UserId getSelfUserId() = 0;
  virtual String getSelfUserData() = 0;
  virtual int updateSelfUserData(const String& userData) = 0;
  virtual int updateSelfUserStatus(UserStatus status) = 0;
  // The others; the own participant is not counted.
  virtual unsigned getParticipantsCount() = 0;
  // Appends at most |count| participants from the |begin|th on, in user-id
  // order; |count| becomes the number appended.
  virtual int getParticipants(unsigned begin,
                              unsigned& count,
                              std::vector<User>& out) = 0;

 protected:
  virtual ~IMUserManager() {}
};

}  // namespace nyx
}  // namespace vexo
