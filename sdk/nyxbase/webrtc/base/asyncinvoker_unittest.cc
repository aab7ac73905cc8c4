#include "webrtc/base/asyncinvoker.h"

#include <atomic>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

const int kTimeoutMs = 10000;

struct ServerHolder {
  NullSocketServer ss;
};

class TestThread : private ServerHolder, public Thread {
 public:
  TestThread() : Thread(&ss) {}
  ~TestThread() override { Stop(); }
  SocketServer* server() { return &ss; }
};

// Holds a thread inside one message until released.
class Blocker : public MessageHandler {
 public:
  void OnMessage(Message*) override {
    entered.Set();
    gate.Wait(kTimeoutMs);
  }
  Event entered{true, false};
  Event gate{true, false};
};

class Counter {
 public:
  void Increment() { count++; }
  void IncrementBy(int n) { count += n; }
  std::atomic<int> count{0};
};

TEST(AsyncInvokerTest, RunsClosuresOnTheTargetThread) {
  TestThread target;
  ASSERT_TRUE(target.Start());
  AsyncInvoker invoker;
  Counter counter;
  Event done(true, false);
  std::atomic<Thread*> ran_on(nullptr);
  invoker.AsyncInvoke<void>(&target, Bind(&Counter::IncrementBy, &counter, 5));
  invoker.AsyncInvoke(&target, [&] {
    ran_on = Thread::Current();
    done.Set();
  });
  ASSERT_TRUE(done.Wait(kTimeoutMs));
  EXPECT_EQ(5, counter.count.load());
  EXPECT_EQ(&target, ran_on.load());
}

TEST(AsyncInvokerTest, DelayedClosureRunsWhenDue) {
  ScopedFakeClock clock;
  TestThread target;
  ASSERT_TRUE(target.Start());
  AsyncInvoker invoker;
  Event done(true, false);
  invoker.AsyncInvokeDelayed<void>(
      &target, [&done] { done.Set(); }, 100);
  EXPECT_FALSE(done.Wait(20));
  clock.AdvanceMs(100);
  target.server()->WakeUp();
  EXPECT_TRUE(done.Wait(kTimeoutMs));
}

TEST(AsyncInvokerTest, DestructionDropsQueuedClosures) {
  TestThread target;
  ASSERT_TRUE(target.Start());
  Blocker blocker;
  target.Post(&blocker);
  ASSERT_TRUE(blocker.entered.Wait(kTimeoutMs));

  Counter counter;
  const int live = MessageData::LiveCount();
  auto invoker = std::make_unique<AsyncInvoker>();
  for (int i = 0; i < 10; ++i)
    invoker->AsyncInvoke<void>(&target, Bind(&Counter::Increment, &counter));
  invoker->AsyncInvokeDelayed<void>(&target,
                                    Bind(&Counter::Increment, &counter), 1);
  EXPECT_EQ(11u, target.size());
  invoker.reset();
  EXPECT_TRUE(target.empty());
  EXPECT_EQ(live, MessageData::LiveCount());

  blocker.gate.Set();
  // Everything queued after the closures has run: they never will.
  EXPECT_EQ(1, target.Invoke<int>([] { return 1; }));
  EXPECT_EQ(0, counter.count.load());
}

TEST(AsyncInvokerTest, DestructionWaitsForAClosureRunningElsewhere) {
  TestThread target;
  ASSERT_TRUE(target.Start());
  auto invoker = std::make_unique<AsyncInvoker>();
  Event entered(true, false);
  Event gate(true, false);
  std::atomic<bool> closure_finished(false);
  invoker->AsyncInvoke<void>(&target, [&] {
    entered.Set();
    gate.Wait(kTimeoutMs);
    closure_finished = true;
  });
  ASSERT_TRUE(entered.Wait(kTimeoutMs));

  std::atomic<bool> finished_when_destroyed(false);
  Event destroyed(true, false);
  std::thread owner([&] {
    invoker.reset();
    finished_when_destroyed = closure_finished.load();
    destroyed.Set();
  });
  // The destructor holds on while the closure runs.
  EXPECT_FALSE(destroyed.Wait(20));
  gate.Set();
  owner.join();
  EXPECT_TRUE(finished_when_destroyed.load());
}

TEST(AsyncInvokerTest, ClosureRunningElsewhereMayInvokeTheDestroyingThread) {
  TestThread owner;
  TestThread target;
  ASSERT_TRUE(owner.Start());
  ASSERT_TRUE(target.Start());
  AsyncInvoker* invoker =
      owner.Invoke<AsyncInvoker*>([] { return new AsyncInvoker(); });
  Event entered(true, false);
  Event gate(true, false);
  std::atomic<int> from_owner(0);
  invoker->AsyncInvoke<void>(&target, [&] {
    entered.Set();
    gate.Wait(kTimeoutMs);
    // The owner is inside the invoker's destructor by now.
    from_owner = owner.Invoke<int>([] { return 3; });
  });
  ASSERT_TRUE(entered.Wait(kTimeoutMs));
  Event destroyed(true, false);
  AsyncInvoker helper;
  helper.AsyncInvoke<void>(&owner, [&] {
    delete invoker;
    destroyed.Set();
  });
  EXPECT_FALSE(destroyed.Wait(20));
  gate.Set();
  ASSERT_TRUE(destroyed.Wait(kTimeoutMs));
  EXPECT_EQ(3, from_owner.load());
}

TEST(AsyncInvokerTest, InvokerDestroyedByItsOwnClosure) {
  TestThread target;
  ASSERT_TRUE(target.Start());
  AsyncInvoker* invoker = new AsyncInvoker();
  Event done(true, false);
  invoker->AsyncInvoke<void>(&target, [&] {
    delete invoker;
    done.Set();
  });
  EXPECT_TRUE(done.Wait(kTimeoutMs));
}

class DestroyedListener : public sigslot::has_slots<> {
 public:
  explicit DestroyedListener(Thread* target) : target_(target) {}
  void OnDestroyed(AsyncInvoker* invoker) {
    signalled = invoker;
    // Too late: refused with a warning, and the closure never runs.
    invoker->AsyncInvoke<void>(target_, [this] { ran_late = true; });
  }
  Thread* target_;
  AsyncInvoker* signalled = nullptr;
  std::atomic<bool> ran_late{false};
};

TEST(AsyncInvokerTest, InvokingWhileDestroyingIsRefused) {
  TestThread target;
  ASSERT_TRUE(target.Start());
  DestroyedListener listener(&target);
  LogCapture capture(LS_WARNING);
  AsyncInvoker* invoker = new AsyncInvoker();
  invoker->SignalInvokerDestroyed.connect(&listener,
                                          &DestroyedListener::OnDestroyed);
  delete invoker;
  EXPECT_EQ(invoker, listener.signalled);
  EXPECT_EQ(1u, capture.Count("Tried to invoke while destroying the invoker."));
  target.Invoke<void>([] {});
  EXPECT_FALSE(listener.ran_late.load());
}

}  // namespace
}  // namespace rtc
