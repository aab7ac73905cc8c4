#pragma once

// A room for the room window's tests: it keeps the options, statistics and
// application data it is given or told to report, journals the calls that
// act on the room ("setListener(set)", "join(u@20,Name)", "leave(0)",
// "close()", "enableStats(1)" ...), and calls its listener from a thread
// of its own, as the engine does. setListener waits for a listener call
// already running, so a null listener is never called afterwards. The
// room's modules are the widget tests' doubles.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <QString>
#include <QStringList>

#include "nyx/nyx_room.h"
#include "room/window/room_window.h"
#include "testing/fake_audio_module.h"
#include "testing/fake_chat_module.h"
#include "testing/fake_remote_ctrl.h"
#include "testing/fake_screen_module.h"
#include "testing/fake_screen_recorder.h"
#include "testing/fake_stream_exporter.h"
#include "testing/fake_user_manager.h"
#include "testing/fake_video_module.h"
#include "testing/fake_whiteboard_module.h"

class FakeRoom : public vexo::nyx::IRoom {
 public:
  // The one pointer option that takes an int.
  static constexpr int kFrameRateOption = 12;
  explicit FakeRoom(std::string roomId = "r1") : roomId_(std::move(roomId)) {}
  ~FakeRoom() override { stopThread(); }

  // The room and its modules, as a room window takes them.
  RoomModules modules() {
    RoomModules m;
    m.room = this;
    m.users = &users;
    m.audio = &audio;
    m.video = &video;
    m.chat = &chat;
    m.screen = &screen;
    m.whiteboard = &whiteboard;
    m.remote = &remote;
    m.exporter = &exporter;
    return m;
  }
  // Parts that build a room window on this room (or none for "missing").
  RoomWindowParts parts(CSettingManager* settings, bool present = true) {
    RoomWindowParts p;
    p.settings = settings;
    p.screenRecorder = &screenRecorder;
    p.obtainRoom = [this, present](const std::string& id) {
      std::lock_guard<std::mutex> lock(mutex_);
      obtained_.push_back(id);
      return present ? modules() : RoomModules();
    };
    return p;
  }

  // The room's operations.
  int setListener(IListener* l) override {
    {
      std::lock_guard<std::mutex> call(callMutex_);
      std::lock_guard<std::mutex> lock(mutex_);
      listener_ = l;
    }
    record(l ? "setListener(set)" : "setListener(null)");
    return 0;
  }
  int join(const vexo::nyx::User& user, const std::string& password,
           vexo::nyx::JoinResultCallback callback) override {
    std::lock_guard<std::mutex> lock(mutex_);
    joinedUser_ = user;
    password_ = password;
    calls_ << QString("join(%1,%2,%3)")
                  .arg(QString::fromStdString(user.userId),
                       QString::fromStdString(user.userName),
                       callback ? "callback" : "null");
    return joinResult;
  }
  int leave(int reason) override {
    record(QString("leave(%1)").arg(reason));
    return 0;
  }
  void createLogPduMsg(std::string, int32_t, int64_t) override {}
  int close() override {
    record("close()");
    return 0;
  }
  int release() override {
    record("release()");
    return 0;
  }
  vexo::RoomId getRoomId() override { return roomId_; }
  bool isWorking() override { return working; }
  int setOption(int type, const std::string& value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    textOptions_[type] = value;
    calls_ << QString("setOption(%1,%2)").arg(type).arg(
        QString::fromStdString(value));
    return 0;
  }
  int setOption(int type, void* value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (type == kFrameRateOption) {
      intOptions_[type] = value ? *static_cast<int*>(value) : 0;
      calls_ << QString("setOption(%1,%2)").arg(type).arg(intOptions_[type]);
      return 0;
    }
    // Every other pointer option of the room window is a boolean.
    boolOptions_[type] = value && *static_cast<bool*>(value);
    calls_ << QString("setOption(%1,%2)").arg(type).arg(boolOptions_[type]);
    return 0;
  }
  int enableStats(bool enable) override {
    record(QString("enableStats(%1)").arg(enable ? 1 : 0));
    return 0;
  }
  vexo::nyx::RoomStats getRoomStats() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
  }
  vexo::nyx::MediaStats getMediaStats(const std::string& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = mediaStats_.find(id);
    return it == mediaStats_.end() ? vexo::nyx::MediaStats() : it->second;
  }
  std::string getAppData(const std::string& key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = appData_.find(key);
    return it == appData_.end() ? std::string() : it->second;
  }
  int updateAppData(const std::string& key, const std::string& value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    appData_[key] = value;
    calls_ << QString("updateAppData(%1,%2)")
                  .arg(QString::fromStdString(key), QString::fromStdString(value));
    return 0;
  }

  // What the tests script and read.
  void setStats(const vexo::nyx::RoomStats& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    stats_ = s;
  }
  void setMediaStats(const std::string& id, const vexo::nyx::MediaStats& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    mediaStats_[id] = s;
  }
  void setAppData(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    appData_[key] = value;
  }
  QStringList calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void clearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }
  bool hasBoolOption(int type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return boolOptions_.count(type) != 0;
  }
  bool boolOption(int type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = boolOptions_.find(type);
    return it != boolOptions_.end() && it->second;
  }
  // The int option (12, the screen capture's frame rate); -1 when unset.
  int intOption(int type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = intOptions_.find(type);
    return it == intOptions_.end() ? -1 : it->second;
  }
  std::string textOption(int type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = textOptions_.find(type);
    return it == textOptions_.end() ? std::string() : it->second;
  }
  vexo::nyx::User joinedUser() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return joinedUser_;
  }
  std::string joinPassword() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return password_;
  }
  bool hasListener() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listener_ != nullptr;
  }

  // Calls the listener (when one is set) on the room's own thread, in the
  // order given; returns at once.
  void fire(std::function<void(IListener*)> call) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (!thread_.joinable())
      thread_ = std::thread([this] { run(); });
    queue_.push_back(std::move(call));
    queueCv_.notify_all();
  }
  // Waits until every call given to fire has run.
  void drain() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    queueCv_.wait(lock, [this] { return queue_.empty() && !running_; });
  }
  // The number of listener calls that reached a listener.
  int delivered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
  }

  int joinResult = 0;
  bool working = true;
  // Told of setListener, leave, close, release and enableStats as they
  // happen, on the caller's thread.
  std::function<void(const QString& call)> observer;
  FakeUserManager users;
  FakeAudioModule audio;
  FakeVideoModule video;
  FakeChatModule chat;
  FakeScreenModule screen;
  FakeWhiteboardModule whiteboard;
  FakeRemoteCtrl remote;
  FakeStreamExporter exporter;
  // The window's and its record manager's screen recorder.
  FakeScreenRecorder screenRecorder;

 private:
  void record(const QString& call) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_ << call;
    }
    if (observer)
      observer(call);
  }
  void run() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (;;) {
      queueCv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty())
        return;
      auto call = std::move(queue_.front());
      queue_.pop_front();
      running_ = true;
      lock.unlock();
      {
        std::lock_guard<std::mutex> callLock(callMutex_);
        IListener* l;
        {
          std::lock_guard<std::mutex> l2(mutex_);
          l = listener_;
          if (l)
            ++delivered_;
        }
        if (l)
          call(l);
      }
      lock.lock();
      running_ = false;
      queueCv_.notify_all();
    }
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

  const std::string roomId_;
  mutable std::mutex mutex_;
  std::mutex callMutex_;
  IListener* listener_ = nullptr;
  QStringList calls_;
  std::vector<std::string> obtained_;
  std::map<int, bool> boolOptions_;
  std::map<int, int> intOptions_;
  std::map<int, std::string> textOptions_;
  std::map<std::string, std::string> appData_;
  std::map<std::string, vexo::nyx::MediaStats> mediaStats_;
  vexo::nyx::RoomStats stats_;
  vexo::nyx::User joinedUser_;
  std::string password_;
  int delivered_ = 0;

  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::deque<std::function<void(IListener*)>> queue_;
  bool running_ = false;
  bool stop_ = false;
  std::thread thread_;
};
