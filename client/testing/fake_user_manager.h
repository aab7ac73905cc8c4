#pragma once

// A room's user manager for the room window's tests: participants as
// scripted, the own user, and the listener guarded so that the tests can
// call it from any thread, or from the manager's own thread (post) as the
// SDK does.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nyx/nyx_usermanager.h"

class FakeUserManager : public vexo::nyx::IMUserManager {
 public:
  ~FakeUserManager() override { stopThread(); }

  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(listenerMutex);
    listener = l;
    return 0;
  }
  int updateUser(const vexo::nyx::User&) override { return 0; }
  int updateUserName(const vexo::UserId& id,
                     const vexo::String& name) override {
    std::lock_guard<std::mutex> lock(recordMutex);
    renames.push_back(id + "=" + name);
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
  int updateSelfUserData(const vexo::String& data) override {
    std::lock_guard<std::mutex> lock(recordMutex);
    selfData.push_back(data);
    return 0;
  }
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
  // Calls the listener (when one is set) on the manager's own thread, in
  // the order given; returns at once.
  template <typename Call>
  void post(Call call) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (!thread_.joinable())
      thread_ = std::thread([this] { run(); });
    queue_.push_back([this, call] { fire(call); });
    queueCv_.notify_all();
  }
  // Waits until every posted call has run.
  void drain() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    queueCv_.wait(lock, [this] { return queue_.empty() && !running_; });
  }
  void stopThread() {
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      stop_ = true;
      queueCv_.notify_all();
    }
    if (thread_.joinable())
      thread_.join();
  }
  std::vector<std::string> selfDataCalls() {
    std::lock_guard<std::mutex> lock(recordMutex);
    return selfData;
  }
  std::vector<std::string> renameCalls() {
    std::lock_guard<std::mutex> lock(recordMutex);
    return renames;
  }

  std::vector<vexo::nyx::User> users;
  vexo::UserId selfId;
  std::mutex listenerMutex;
  IListener* listener = nullptr;
  std::mutex recordMutex;
  std::vector<std::string> selfData;
  std::vector<std::string> renames;

 private:
  void run() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (;;) {
      queueCv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty())
        return;
      std::function<void()> next = std::move(queue_.front());
      queue_.pop_front();
      running_ = true;
      lock.unlock();
      next();
      lock.lock();
      running_ = false;
      queueCv_.notify_all();
    }
  }

  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  bool stop_ = false;
  std::thread thread_;
};
