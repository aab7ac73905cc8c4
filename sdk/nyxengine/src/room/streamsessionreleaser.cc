#include "src/room/streamsessionreleaser.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>


namespace rtcimp {

namespace {

// One thread for the whole process, started on first use. It lives as long
// as the process: a release may come at any time before the end.
class Releaser {
 public:
  static Releaser* Instance() {
    static Releaser* releaser = new Releaser();
    return releaser;
  }

  void Add(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    ++added_;
    wake_.notify_all();
  }

  void Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t target = added_;
    wake_.wait(lock, [&] { return done_ >= target; });
  }

 private:
  Releaser() { std::thread([this] { Run(); }).detach(); }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      work = nullptr;  // the references go here, outside the lock
      lock.lock();
      ++done_;
      wake_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  uint64_t added_ = 0;
  uint64_t done_ = 0;
};

// Waits until |sdk| ran what was posted to it before: posted, not sent, as
// a send may overtake posted work. Gives up after 10 s (a thread that
// stopped runs nothing); the marker is then left to the thread, which may
// still be about to run it.
void AfterQueuedWork(rtcbase::RtThread* sdk) {
  struct Marker : rtcbase::RtMessageHandler {
    void OnMessage(rtcbase::RtMessage*) override {
      std::lock_guard<std::mutex> lock(mutex);
      ran = true;
      changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool ran = false;
  };
  Marker* marker = new Marker();
  sdk->Post(marker);
  bool ran;
  {
    std::unique_lock<std::mutex> lock(marker->mutex);
    ran = marker->changed.wait_for(lock, std::chrono::seconds(10),
                                   [&] { return marker->ran; });
  }
  if (ran)
    delete marker;
  else
    sdk->Clear(marker);
}

}  // namespace

void StreamSessionReleaser::Release(
    rtcbase::RtThread* sdk,
    rtcbase::scoped_refptr<StreamSession> session,
    rtcbase::scoped_refptr<StreamSessionManager> manager) {
  if (!session && !manager)
    return;
  Releaser::Instance()->Add([sdk, session, manager]() mutable {
    // The session's closures already queued on the SDK thread (its state
    // changes while it closed, say) run before it goes.
    if (sdk)
      AfterQueuedWork(sdk);
    session = nullptr;
    manager = nullptr;
  });
}

void StreamSessionReleaser::Flush() {
  Releaser::Instance()->Flush();
}

}  // namespace rtcimp
