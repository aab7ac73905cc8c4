// Bare threads for the start-up benchmarks' references: the
// engine's own start without the login window's worker, and services
// answering one request at a time.

#ifndef CLIENT_LOGIN_TESTING_BARE_HOST_LOOP_H_
#define CLIENT_LOGIN_TESTING_BARE_HOST_LOOP_H_

#include <poll.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "src/nyxbase/rtthread.h"
#include "testing/fake_init_engine.h"

namespace login_testing {

// The bare thread: waits for a request, calls init, polls its host loop
// and pumps it until the listener has the answer.
class BareHost : public vexo::nyx::INYXEngine::IListener {
 public:
  // Started in the body, not in the initializer list: run() uses the mutex and the flags, which
  // are declared after thread_ and must exist before the thread does.
  explicit BareHost(FakeInitEngine* engine) : engine_(engine) {
    thread_ = std::thread([this] { run(); });
  }
  // quit_ is looked at between requests, so a request already taken is finished before join
  // returns.
  ~BareHost() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Blocks the caller until the thread has its answer. answered_ is cleared under the same lock
  // that raises requested_, so the answer to an earlier call can't end this wait. Requests are a
  // flag, not a count: call it from one thread at a time.
  void initOnce() {
    std::unique_lock<std::mutex> lock(mutex_);
    requested_ = true;
    answered_ = false;
    wake_.notify_all();
    wake_.wait(lock, [&] { return answered_; });
  }

  // The result itself is ignored: a failed init ends the pumping loop just as a successful one
  // does.
  void onInitResult(vexo::nyx::Result) override { got_ = true; }
  void onUninitResult(vexo::nyx::Result) override {}
  void onGetRoomResult(vexo::nyx::uint32, vexo::nyx::Result,
                       const vexo::nyx::RoomInfo&) override {}
  void onFindRoomsResult(vexo::nyx::uint32, vexo::nyx::Result,
                         const vexo::nyx::RoomInfosType&) override {}
  void onScheduleRoomResult(vexo::nyx::uint32, vexo::nyx::Result,
                            const vexo::RoomId&) override {}
  void onCancelRoomResult(vexo::nyx::uint32, vexo::nyx::Result,
                          const vexo::RoomId&) override {}
  void onGetUsersCountResult(vexo::nyx::uint32, vexo::nyx::Result,
                             vexo::nyx::uint32, const vexo::RoomId&) override {}
  void onCallOutgoingDeviceResult(vexo::nyx::uint32, vexo::nyx::Result,
                                  const vexo::UserId&) override {}

 private:
  void run() {
    rtcbase::RtThread* self = rtcbase::RtThread::wrapCurrentThread();
    const int fd = self->hostLoopFd();
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || requested_; });
        if (quit_)
          break;
        requested_ = false;
      }
      // The mutex is free from here until the answer is noted, so the engine's work never runs
      // under it.
      got_ = false;
      engine_->uninit();
      engine_->init(this, "https://127.0.0.1:1", "token");
      // The one-second limit on the poll bounds each sleep; the loop is pumped and got_ read again
      // even when the descriptor stayed quiet.
      while (!got_) {
        pollfd p = {fd, POLLIN, 0};
        ::poll(&p, 1, 1000);
        self->pumpHostLoop();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      answered_ = true;
      wake_.notify_all();
    }
    // Released on the thread that ran its init, while that thread is still wrapped.
    engine_->release();
    rtcbase::RtThread::unwrapCurrentThread();
  }

  FakeInitEngine* engine_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool answered_ = false;
  bool quit_ = false;
  bool got_ = false;  // on the bare thread only
};

// A thread that runs one piece of work per request, asked and answered
// through a condition variable.
class BareService {
 public:
  BareService() : thread_([this] { run(); }) {}
  ~BareService() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // The work must not be empty: an empty function reads as no request, and the caller would wait
  // on. It runs with mutex_ held, so it must not call roundTrip on the same service.
  void roundTrip(std::function<void()> work) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_ = std::move(work);
    done_ = false;
    wake_.notify_all();
    wake_.wait(lock, [&] { return done_; });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || work_; });
      if (quit_)
        return;
      work_();
      // Cleared before the caller is let go: whatever the work captured is gone when roundTrip
      // returns, and the wait above doesn't take the same work twice.
      work_ = nullptr;
      done_ = true;
      wake_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> work_;
  bool done_ = false;
  bool quit_ = false;
  // Declared last, so the members run() uses are built before the thread starts.
  std::thread thread_;
};

}  // namespace login_testing

#endif  // CLIENT_LOGIN_TESTING_BARE_HOST_LOOP_H_
