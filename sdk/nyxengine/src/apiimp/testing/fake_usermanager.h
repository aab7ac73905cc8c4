#pragma once

// A scripted user manager for the C family over the fake engine:
// IMUserManager::getUserManager hands these out, one per room.

#include <string>
#include <vector>

#include "nyx/nyx_usermanager.h"

namespace rtcimp {
namespace testing {

class FakeUserManager : public vexo::nyx::IMUserManager {
 public:
  // The user manager of |room|, made on first use.
  static FakeUserManager* Of(vexo::nyx::IRoom* room);

  int setListener(IListener* l) override {
    listener = l;
    ++listenerSets;
    return 0;
  }
  int updateUser(const vexo::nyx::User& user) override {
    updated = user;
    return result;
  }
  int updateUserName(const vexo::UserId& userId,
                     const vexo::String& name) override {
    renamed = userId + "=" + name;
    return result;
  }
  bool hasUser(const vexo::UserId& userId) override {
    return Index(userId) >= 0;
  }
  vexo::nyx::User getUser(const vexo::UserId& userId) override {
    ++getUserCalls;
    const int i = Index(userId);
    return i < 0 ? vexo::nyx::User() : users[i];
  }
  vexo::nyx::User getHost() override { return host; }
  vexo::nyx::User getSelfUser() override { return getUser(selfId); }
  vexo::UserId getSelfUserId() override { return selfId; }
  vexo::String getSelfUserData() override { return selfData; }
  int updateSelfUserData(const vexo::String& data) override {
    selfData = data;
    return result;
  }
  int updateSelfUserStatus(vexo::nyx::UserStatus status) override {
    selfStatus = status.value();
    return result;
  }
  // Each question may grow the list by |growPerCount| users first, so that
  // two questions in a row can differ.
  unsigned getParticipantsCount() override {
    for (int i = 0; i < growPerCount; ++i) {
      vexo::nyx::User u;
      u.userId = "late" + std::to_string(users.size());
      users.push_back(u);
    }
    return static_cast<unsigned>(users.size());
  }
  int getParticipants(unsigned begin,
                      unsigned& count,
                      std::vector<vexo::nyx::User>& out) override {
    unsigned n = 0;
    for (size_t i = begin; i < users.size() && n < count; ++i, ++n)
      out.push_back(users[i]);
    count = n;
    return result;
  }

  // The script.
  int result = 0;
  std::vector<vexo::nyx::User> users;
  vexo::nyx::User host;
  std::string selfId;
  std::string selfData;
  int growPerCount = 0;

  // The record.
  IListener* listener = nullptr;
  int listenerSets = 0;
  vexo::nyx::User updated;
  std::string renamed;
  uint32_t selfStatus = 0;
  int getUserCalls = 0;

 private:
  int Index(const std::string& userId) const {
    for (size_t i = 0; i < users.size(); ++i)
      if (users[i].userId == userId)
        return static_cast<int>(i);
    return -1;
  }
};

}  // namespace testing
}  // namespace rtcimp
