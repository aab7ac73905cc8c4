#include "src/room/streamsessionreleaser.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "nyx_os/crash_guard.h"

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
  Releaser() {
    std::thread([this] {
      platform::prepareCrashStackForThisThread();
      Run();
    }).detach();
  }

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

std::atomic<int> g_boundMs{10000};
std::atomic<int> g_liveMarks{0};

// The state a wait shares with its mark; either may end first.
struct MarkState {
  std::mutex mutex;
  std::condition_variable changed;
  bool over = false;  // the mark ran, or went without running
};

// The mark's payload: it ends the wait when it runs or when the thread
// drops it unrun (a stopped thread drops what is posted to it, a cleared
// message goes with its payload).
struct MarkData : rtcbase::RtMessageData {
  explicit MarkData(std::shared_ptr<MarkState> s) : state(std::move(s)) {
    ++g_liveMarks;
  }
  ~MarkData() override {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->over = true;
      state->changed.notify_all();
    }
    --g_liveMarks;
  }
  std::shared_ptr<MarkState> state;
};

// One for the process: it holds nothing, and marks for it may outlive any
// one wait.
struct MarkHandler : rtcbase::RtMessageHandler {
  void OnMessage(rtcbase::RtMessage* msg) override {
    delete static_cast<MarkData*>(msg->pdata);
    msg->pdata = nullptr;
  }
};

MarkHandler* Handler() {
  static MarkHandler* const handler = new MarkHandler();
  return handler;
}

// Waits until |sdk| ran what was posted to it before: posted, not sent, as
// a send may overtake posted work. Gives up after the bound (a thread
// nobody pumps runs nothing) and takes its mark back: the releaser is the
// only one to post marks.
void AfterQueuedWork(rtcbase::RtThread* sdk) {
  auto state = std::make_shared<MarkState>();
  sdk->Post(Handler(), 0, new MarkData(state));
  bool over;
  {
    std::unique_lock<std::mutex> lock(state->mutex);
    over = state->changed.wait_for(
        lock, std::chrono::milliseconds(g_boundMs.load()),
        [&] { return state->over; });
  }
  if (!over)
    sdk->Clear(Handler());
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

void StreamSessionReleaser::SetQueuedWorkBoundForTesting(int ms) {
  g_boundMs = ms;
}

int StreamSessionReleaser::LiveMarksForTesting() {
  return g_liveMarks.load();
}

}  // namespace rtcimp
