#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/event.h"
#include "webrtc/base/hostloopsocketserver.h"
#include "webrtc/base/thread.h"

#include "src/nyxbase/rtthread.h"

namespace rtcbase {
namespace testing {

// Bounds every wait of these tests; nothing waits this long when it works.
constexpr int kTimeoutMs = 5000;

// Starts and ends every test with the thread layer shut down, and leaves the
// test thread adopted by the runtime base again, as other tests expect.
class RtThreadLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { UninitNyxBase(); }
  void TearDown() override {
    UninitNyxBase();
    rtc::ThreadManager::Instance()->WrapCurrentThread();
  }

  // The host loop of the main thread: pumps whenever its descriptor is
  // readable, until |done| holds (true) or the time is up (false).
  static bool PumpMainUntil(const std::function<bool()>& done) {
    rtc::HostLoopThread* main =
        dynamic_cast<rtc::HostLoopThread*>(RtThread::mainThread()->rtcThread());
    if (!main)
      return false;
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(kTimeoutMs);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return false;
      pollfd p = {main->host_loop()->fd(), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) == 1)
        main->host_loop()->Pump();
    }
    return true;
  }
};

// A payload that reports its destruction.
class TrackedData : public RtMessageData {
 public:
  TrackedData(int value, std::atomic<int>* deleted)
      : value(value), deleted_(deleted) {}
  ~TrackedData() override {
    if (deleted_)
      ++*deleted_;
  }
  const int value;

 private:
  std::atomic<int>* deleted_;
};

// Records what it receives and on which engine thread; deletes the payload,
// as a handler owns it.
class RecordingHandler : public RtMessageHandler {
 public:
  struct Received {
    RtMessageHandler* handler;
    uint32_t id;
    int value;  // -1 without payload
    bool had_data;
    rtc::Thread* thread;
  };

  void OnMessage(RtMessage* msg) override {
    TrackedData* data = static_cast<TrackedData*>(msg->pdata);
    Received received{msg->phandler, msg->message_id, data ? data->value : -1,
                      data != nullptr, rtc::Thread::Current()};
    delete data;
    msg->pdata = nullptr;
    // Last: a waiter may destroy the handler as soon as it sees the entry.
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back(received);
    arrived_.notify_all();
  }

  std::vector<Received> received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
  }
  // Waits until at least |n| messages arrived.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(kTimeoutMs),
                             [this, n] { return received_.size() >= n; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Received> received_;
  std::condition_variable arrived_;
};

// Returns once everything queued on the SDK thread so far has run.
inline void SdkThreadBarrier() {
  rtc::Event done(false, false);
  rtc::AsyncInvoker invoker;
  invoker.AsyncInvoke<void>(rtcimp::GetSdkThread(), [&done] { done.Set(); });
  ASSERT_TRUE(done.Wait(kTimeoutMs));
}

}  // namespace testing
}  // namespace rtcbase
