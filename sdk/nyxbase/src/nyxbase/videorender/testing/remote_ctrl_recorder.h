#pragma once

// For tests of render objects that forward input: a remote-control module
// whose mode and controller state a test sets, and a controller that
// records every mouse and keyboard command it is asked to send.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_remote_ctrl.h"

namespace rtcimp {
namespace testing {

// The room-module operations of a double that belongs to no room.
template <class I>
class RoomlessModule : public I {
 public:
  vexo::nyx::IRoom* getRoom() override { return nullptr; }
  vexo::nyx::IMUserManager* getUserManager() override { return nullptr; }
  bool isSelfUser(const vexo::UserId&) override { return false; }
  bool isSelfDevice(const vexo::DeviceId&) override { return false; }
  vexo::UserId getOwnerId(const vexo::DeviceId&) override {
    return vexo::UserId();
  }
  vexo::String getOwnerName(const vexo::DeviceId&) override {
    return vexo::String();
  }
};

struct MouseCmd {
  int message;
  int x;
  int y;
  int width;
  int height;
  std::string user;
};

struct KeyCmd {
  std::vector<int32_t> controlKeys;
  std::vector<int32_t> keyValues;
  std::string user;
  bool operator==(const KeyCmd& o) const {
    return controlKeys == o.controlKeys && keyValues == o.keyValues &&
           user == o.user;
  }
};

class RecordingCtrllor : public RoomlessModule<vexo::nyx::IRemoteCtrllor> {
 public:
  RecordingCtrllor() = default;
  ~RecordingCtrllor() override = default;

  int setListener(IListener*) override { return 0; }
  int ApplyCtrl(const std::string&) override { return 0; }
  int CancelCtrl(const std::string&) override { return 0; }
  std::string getToken() override { return std::string(); }
  void reset() override {}
  vexo::nyx::RemoteCtrlInfo getCtrlInfo() override {
    vexo::nyx::RemoteCtrlInfo info;
    info.status = getStatus();
    return info;
  }

  void set_controlling(bool controlling) {
    std::lock_guard<std::mutex> lock(mutex_);
    controlling_ = controlling;
  }

  int getStatus() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return controlling_ ? kControlling : kControlled;
  }
  int getCtrlRole() override {
    return getStatus() == kControlling ? kRoleController : kRoleControlled;
  }
  int SendMouseCmd(int message, int x, int y, int width, int height,
                   const std::string& userId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    mouse_.push_back({message, x, y, width, height, userId});
    changed_.notify_all();
    return 0;
  }
  int SendKeyBoardCmd(const std::vector<int32_t>& controlKeys,
                      const std::vector<int32_t>& keyValues,
                      const std::string& userId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.push_back({controlKeys, keyValues, userId});
    changed_.notify_all();
    return 0;
  }

  // What was sent once at least |count| commands came (or 10 s passed);
  // taking them empties the record.
  std::vector<MouseCmd> TakeMouse(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10),
                      [&] { return mouse_.size() >= count; });
    std::vector<MouseCmd> out;
    out.swap(mouse_);
    return out;
  }
  std::vector<KeyCmd> TakeKeys(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10),
                      [&] { return keys_.size() >= count; });
    std::vector<KeyCmd> out;
    out.swap(keys_);
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool controlling_ = true;
  std::vector<MouseCmd> mouse_;
  std::vector<KeyCmd> keys_;
};

class FakeRemoteCtrl : public RoomlessModule<vexo::nyx::IRemoteCtrl> {
 public:
  explicit FakeRemoteCtrl(vexo::nyx::IRemoteCtrllor* controller)
      : controller_(controller) {}
  ~FakeRemoteCtrl() override = default;

  void setRemoteMode(int) override {}
  int getRemoteMode() override { return kModeController; }
  vexo::nyx::IRemoteCtrllor* getRemoteCtrllor() override { return controller_; }
  vexo::nyx::IRemoteEnd* getRemoteEnd() override { return nullptr; }
  int setListener(IListener*) override { return 0; }

 private:
  vexo::nyx::IRemoteCtrllor* const controller_;
};

}  // namespace testing
}  // namespace rtcimp
