#pragma once

// A room's user manager for the room window's tests: participants as
// scripted, the own user, and the listener guarded so that the tests can
// call it from any thread.

#include <mutex>
#include <vector>

#include "nyx/nyx_usermanager.h"

class FakeUserManager : public vexo::nyx::IMUserManager {
 public:
  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(listenerMutex);
    listener = l;
    return 0;
  }
  int updateUser(const vexo::nyx::User&) override { return 0; }
  int updateUserName(const vexo::UserId&, const vexo::String&) override {
    return 0;
  }
  bool hasUser(const vexo::UserId& id) override {
    for (const auto& u : users)
      if (u.userId == id)
        return true;
    return false;
  }
  vexo::nyx::User getUser(const vexo::UserId& id) override {
    for (const auto& u : users)
      if (u.userId == id)
        return u;
    return vexo::nyx::User();
  }
  vexo::nyx::User getHost() override { return vexo::nyx::User(); }
  vexo::nyx::User getSelfUser() override { return getUser(selfId); }
  vexo::UserId getSelfUserId() override { return selfId; }
  vexo::String getSelfUserData() override { return std::string(); }
  int updateSelfUserData(const vexo::String&) override { return 0; }
  int updateSelfUserStatus(vexo::nyx::UserStatus) override { return 0; }
  unsigned getParticipantsCount() override { return unsigned(users.size()); }
  int getParticipants(unsigned begin, unsigned& count,
                      std::vector<vexo::nyx::User>& out) override {
    out.clear();
    for (unsigned i = begin; i < users.size() && out.size() < count; ++i)
      out.push_back(users[i]);
    count = unsigned(out.size());
    return 0;
  }

  // Calls the listener, when one is set, on the caller's thread.
  template <typename Call>
  void fire(Call call) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (listener)
      call(listener);
  }
  bool hasListener() {
    std::lock_guard<std::mutex> lock(listenerMutex);
    return listener != nullptr;
  }

  std::vector<vexo::nyx::User> users;
  vexo::UserId selfId;
  std::mutex listenerMutex;
  IListener* listener = nullptr;
};
