// The worker thread's dispatcher under a running QThread: posts from other
// threads, the thread's end, socket notifiers and timers.

#include "login/worker_event_dispatcher.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include "gtest/gtest.h"
#include "testing/thread_handover.h"

namespace {

class WorkerEventDispatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    dispatcher_ = new WorkerEventDispatcher;
    thread_.setEventDispatcher(dispatcher_);
    thread_.start();
  }
  void TearDown() override {
    thread_.quit();
    EXPECT_TRUE(thread_.wait(5000));
  }
  // Runs |f| on the worker thread and waits for it.
  template <typename F>
  void onWorker(F f) {
    runOnThread(&thread_, f);
  }
  // Waits (bounded) until |pred| holds, |pred| read under the lock.
  template <typename P>
  bool waitUntil(P pred) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5), pred);
  }
  void note(int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(value);
    cv_.notify_all();
  }

  WorkerEventDispatcher* dispatcher_ = nullptr;
  QThread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<int> seen_;
};

TEST_F(WorkerEventDispatcherTest, PostsFromOtherThreadsArriveInOrderWithFewerWakeWrites) {
  constexpr int kPerThread = 500;
  auto post = [this](int base) {
    for (int i = 0; i < kPerThread; ++i)
      postToThread(&thread_, [this, v = base + i] { note(v); });
  };
  std::thread a(post, 0), b(post, 100000);
  a.join();
  b.join();
  ASSERT_TRUE(waitUntil([&] { return seen_.size() == 2 * kPerThread; }));
  // Each poster's events keep their order.
  int lastA = -1, lastB = 99999;
  std::lock_guard<std::mutex> lock(mutex_);
  for (int v : seen_) {
    int& last = v >= 100000 ? lastB : lastA;
    EXPECT_EQ(last + 1, v);
    last = v;
  }
  // A post that finds a wake-up pending writes nothing.
  EXPECT_GE(dispatcher_->wakeWrites(), 1);
  EXPECT_LT(dispatcher_->wakeWrites(), 2 * kPerThread);
}

TEST_F(WorkerEventDispatcherTest, ASleepingThreadWakesForEachLonePost) {
  // One post at a time, each after the thread went back to sleep: none is
  // lost between its drain and its next wait.
  for (int i = 0; i < 200; ++i) {
    postToThread(&thread_, [this, i] { note(i); });
    ASSERT_TRUE(waitUntil([&] { return seen_.size() == size_t(i + 1); })) << i;
  }
}

TEST(WorkerEventDispatcherEndTest, QuitFromAnotherThreadEndsTheLoopWhileItSleeps) {
  // The thread deletes its dispatcher as it ends: a thread each round.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    QThread thread;
    thread.setEventDispatcher(new WorkerEventDispatcher);
    thread.start();
    runOnThread(&thread, [] {});
    thread.quit();
    ASSERT_TRUE(thread.wait(5000));
  }
}

TEST_F(WorkerEventDispatcherTest, SocketNotifiersFireWhileEnabledAndMayGoInTheirHandler) {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  const int other = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_GE(other, 0);
  QSocketNotifier* readable = nullptr;
  QSocketNotifier* doomed = nullptr;
  onWorker([&] {
    readable = new QSocketNotifier(fd, QSocketNotifier::Read);
    doomed = new QSocketNotifier(other, QSocketNotifier::Read);
    QObject::connect(readable, &QSocketNotifier::activated, [&, fd] {
      uint64_t n;
      if (::read(fd, &n, sizeof n) == sizeof n)
        note(int(n));
      // Deleting the other notifier within a pass that polled it too.
      delete doomed;
      doomed = nullptr;
    });
    QObject::connect(doomed, &QSocketNotifier::activated, [&] { note(-1); });
  });
  // The first's handler runs before the second's: it deletes the second.
  const uint64_t three = 3;
  ASSERT_EQ(ssize_t(sizeof three), ::write(fd, &three, sizeof three));
  ASSERT_EQ(ssize_t(sizeof three), ::write(other, &three, sizeof three));
  ASSERT_TRUE(waitUntil([&] { return !seen_.empty() && seen_.back() == 3; }));
  // Disabled, it is not polled; enabled again, it fires for what came.
  onWorker([&] { readable->setEnabled(false); });
  const uint64_t five = 5;
  ASSERT_EQ(ssize_t(sizeof five), ::write(fd, &five, sizeof five));
  onWorker([] {});
  onWorker([] {});
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(3, seen_.back());
  }
  onWorker([&] { readable->setEnabled(true); });
  ASSERT_TRUE(waitUntil([&] { return seen_.back() == 5; }));
  onWorker([&] { delete readable; });
  std::lock_guard<std::mutex> lock(mutex_);
  for (int v : seen_)
    EXPECT_NE(-1, v) << "the notifier deleted in its pass fired";
  ::close(fd);
  ::close(other);
}

TEST_F(WorkerEventDispatcherTest, EachOfManyNotifiersFiresForItsOwnDescriptor) {
  // A few notifiers, and more than a pass keeps at hand: each descriptor
  // made readable in turn wakes its own notifier, the first and the last.
  for (int total : {3, 12}) {
    SCOPED_TRACE(total);
    std::vector<int> fds;
    std::vector<QSocketNotifier*> notifiers;
    for (int i = 0; i < total; ++i) {
      fds.push_back(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
      ASSERT_GE(fds.back(), 0);
    }
    onWorker([&] {
      for (int i = 0; i < total; ++i) {
        auto* n = new QSocketNotifier(fds[i], QSocketNotifier::Read);
        QObject::connect(n, &QSocketNotifier::activated, [this, fd = fds[i], i] {
          uint64_t count;
          if (::read(fd, &count, sizeof count) == sizeof count)
            note(i);
        });
        notifiers.push_back(n);
      }
    });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.clear();
    }
    for (int i : {total - 1, 0, total / 2}) {
      const uint64_t one = 1;
      ASSERT_EQ(ssize_t(sizeof one), ::write(fds[i], &one, sizeof one));
      ASSERT_TRUE(waitUntil([&] { return !seen_.empty() && seen_.back() == i; }));
    }
    onWorker([&] {
      for (QSocketNotifier* n : notifiers)
        delete n;
    });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      EXPECT_EQ(std::vector<int>({total - 1, 0, total / 2}), seen_);
    }
    for (int fd : fds)
      ::close(fd);
  }
}

TEST_F(WorkerEventDispatcherTest, TimersFireByDeadlineAndStopWhenKilled) {
  std::unique_ptr<QTimer> fast, slow, once;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::duration waited{};
  onWorker([&] {
    fast = std::make_unique<QTimer>();
    slow = std::make_unique<QTimer>();
    once = std::make_unique<QTimer>();
    fast->setTimerType(Qt::PreciseTimer);
    once->setSingleShot(true);
    QObject::connect(fast.get(), &QTimer::timeout, [&] { note(1); });
    QObject::connect(slow.get(), &QTimer::timeout, [&] { note(2); });
    QObject::connect(once.get(), &QTimer::timeout, [&] { note(3); });
    started = std::chrono::steady_clock::now();
    slow->start(60000);
    once->start(0);
    fast->start(1);
  });
  ASSERT_TRUE(waitUntil([&] { return std::count(seen_.begin(), seen_.end(), 1) >= 5; }));
  int slowLeft = -2;
  QList<QAbstractEventDispatcher::TimerInfo> infos;
  onWorker([&] {
    slowLeft = slow->remainingTime();
    waited = std::chrono::steady_clock::now() - started;
    infos = dispatcher_->registeredTimers(slow.get());
    fast->stop();
  });
  // What is left is the minute less the time gone since the start, however
  // long the machine took to get here (a millisecond for the rounding).
  const auto gone =
      std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
  EXPECT_GE(slowLeft, 60000 - gone - 1) << gone;
  EXPECT_LE(slowLeft, 60000);
  ASSERT_EQ(1, infos.size());
  EXPECT_EQ(60000, infos[0].interval);
  onWorker([] {});
  std::vector<int> seen;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seen = seen_;
  }
  // The single shot fired once, the long timer never, and nothing came
  // after the stop.
  EXPECT_EQ(1, std::count(seen.begin(), seen.end(), 3));
  EXPECT_EQ(0, std::count(seen.begin(), seen.end(), 2));
  onWorker([] {});
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(seen, seen_);
  }
  onWorker([&] {
    fast.reset();
    slow.reset();
    once.reset();
  });
}

}  // namespace
