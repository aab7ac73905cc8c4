#pragma once

// An engine that only initialises: init answers with a scripted return
// code, or (on 0) posts the scripted result to the calling thread's host
// loop, as the engine posts to its main thread. An uninit or a release
// drops the posted result of the session it ends. Init may adopt the
// calling thread anew first, as the engine does when it restarts the thread
// layer. Calls come from the SDK start-up thread; the journal is read from
// the test's thread.

#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nyx/nyx_engine.h"
#include "src/nyxbase/rtthread.h"

class FakeInitEngine : public vexo::nyx::INYXEngine {
 public:
  struct Call {
    std::string name;  // "init", "uninit", "release"
    std::string serverUrl;
    std::string token;
    std::thread::id thread;
    int hostLoop = -1;  // init: the descriptor of the loop it posted to
  };
  enum class Adoption {
    kKeep,
    // The thread's loop goes and another is made, which takes the old
    // descriptor's number.
    kAnew,
    // The same while that number is held, so the new loop has another.
    kAnewElsewhere,
  };

  ~FakeInitEngine() override { delete pending_; }

  // What the next inits answer: |returned| from init itself, else |result|
  // through the host loop.
  void script(int returned, int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    returned_ = returned;
    result_ = result;
  }
  void adopt(Adoption adoption) {
    std::lock_guard<std::mutex> lock(mutex_);
    adoption_ = adoption;
  }
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const Call& call : calls())
      n += call.name == name;
    return n;
  }

  void release() override {
    record("release");
    endSession();
  }
  int init(IListener* listener,
           const std::string& serverUrl,
           const std::string& token) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (returned_ != 0) {
      calls_.push_back({"init", serverUrl, token, std::this_thread::get_id()});
      return returned_;
    }
    if (adoption_ != Adoption::kKeep) {
      rtcbase::RtThread::unwrapCurrentThread();
      const int held =
          adoption_ == Adoption::kAnewElsewhere ? eventfd(0, EFD_CLOEXEC) : -1;
      rtcbase::RtThread::wrapCurrentThread();
      if (held >= 0)
        close(held);
    }
    rtcbase::RtThread* self = rtcbase::RtThread::wrapCurrentThread();
    delete pending_;
    pending_ = new Answer(listener, result_);
    self->Post(pending_);
    thread_ = self;
    calls_.push_back({"init", serverUrl, token, std::this_thread::get_id(),
                      self->hostLoopFd()});
    return 0;
  }
  int init(IListener*, const std::string&, const std::string&,
           const std::string&) override {
    return 1001;
  }
  int initWithOEM(IListener*, const std::string&, const std::string&) override {
    return 1001;
  }
  int uninit() override {
    record("uninit");
    endSession();
    return 0;
  }
  bool isWorking() override { return false; }
  int getRoomByRoomId(vexo::nyx::uint32&, const vexo::RoomId&,
                      vexo::nyx::RoomResultCallback) override { return 1001; }
  int getRoomByRoomId(vexo::nyx::uint32&, const vexo::RoomId&) override {
    return 1001;
  }
  int getRoomByAppRoomId(vexo::nyx::uint32&, const vexo::String&,
                         vexo::nyx::RoomResultCallback) override {
    return 1001;
  }
  int getRoomByAppRoomId(vexo::nyx::uint32&, const vexo::String&) override {
    return 1001;
  }
  int findRooms(vexo::nyx::uint32&, const vexo::String&) override { return 1001; }
  int scheduleRoom(vexo::nyx::uint32&, const vexo::nyx::RoomInfo&,
                   vexo::nyx::RoomIdResultCallback) override {
    return 1001;
  }
  int scheduleRoom(vexo::nyx::uint32&, const vexo::nyx::RoomInfo&) override {
    return 1001;
  }
  int cancelRoom(vexo::nyx::uint32&, const vexo::RoomId&) override { return 1001; }
  int getUsersCount(vexo::nyx::uint32&, const vexo::RoomId&) override {
    return 1001;
  }
  int callOutgoingDevice(vexo::nyx::uint32&, const vexo::String&,
                         const vexo::RoomId&, const vexo::String&,
                         const vexo::UserId&) override {
    return 1001;
  }
  void setSystemInfo(std::string) override {}
  int setOption(vexo::nyx::EngineOption, const std::string&) override { return 0; }
  int setOption(vexo::nyx::EngineOption, void*) override { return 0; }
  std::string getOption(vexo::nyx::EngineOption) override { return {}; }
  int getOption(vexo::nyx::EngineOption, void*) override { return 0; }
  int setUserInfo(const vexo::nyx::User&) override { return 0; }
  const vexo::nyx::User& getUserInfo() override { return user_; }
  const std::string& getTempDir() override { return tempDir_; }

 private:
  struct Answer : rtcbase::RtMessageHandler {
    Answer(IListener* l, int r) : listener(l), result(r) {}
    void OnMessage(rtcbase::RtMessage*) override { listener->onInitResult(result); }
    IListener* listener;
    int result;
  };

  void record(const char* name,
              const std::string& server = std::string(),
              const std::string& token = std::string()) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({name, server, token, std::this_thread::get_id()});
  }
  // Takes the session's answer off the thread (on that thread, as the
  // engine's own calls are).
  void endSession() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_ && pending_)
      thread_->Clear(pending_);
    delete pending_;
    pending_ = nullptr;
    thread_ = nullptr;
  }

  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  int returned_ = 0;
  int result_ = 0;
  Adoption adoption_ = Adoption::kKeep;
  Answer* pending_ = nullptr;
  rtcbase::RtThread* thread_ = nullptr;
  vexo::nyx::User user_;
  std::string tempDir_;
};
