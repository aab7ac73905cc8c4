#include "webrtc/base/thread.h"

#include <stdio.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/stack_overflow.h"
#include "webrtc/base/bind.h"
#include "webrtc/base/event.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

// Long enough for any hand-over between threads on a loaded machine; tests
// wait this long only when something is broken.
const int kTimeoutMs = 10000;

// Constructed before the thread and destroyed after it.
struct ServerHolder {
  NullSocketServer ss;
};

// A thread over a socket server of its own, with a view of its waiting
// senders.
class TestThread : private ServerHolder, public Thread {
 public:
  TestThread() : Thread(&ss) {}
  ~TestThread() override { Stop(); }

  size_t pending_sends() {
    CritScope cs(&crit_);
    return sendlist_.size();
  }
  SocketServer* server() { return &ss; }
};

// Waits (briefly, polling) until |done| holds.
template <class Predicate>
bool WaitUntil(Predicate done) {
  for (int i = 0; i < kTimeoutMs; ++i) {
    if (done())
      return true;
    Thread::SleepMs(1);
  }
  return done();
}

class FunctionHandler : public MessageHandler {
 public:
  explicit FunctionHandler(std::function<void(Message*)> f)
      : f_(std::move(f)) {}
  void OnMessage(Message* msg) override { f_(msg); }

 private:
  std::function<void(Message*)> f_;
};

// An object whose bound methods the Invoke tests call.
class Calculator : public MessageHandler {
 public:
  int Add(int a, int b) { return a + b + offset; }
  std::string Name() const { return "calc"; }
  int Where() {
    ran_on = Thread::Current();
    return 1;
  }
  void OnMessage(Message* msg) override { delete msg->pdata; }
  int offset = 0;
  Thread* ran_on = nullptr;
};

TEST(ThreadTest, InvokeReturnsValuesAndRunsOnTheTarget) {
  TestThread t;
  ASSERT_TRUE(t.Start());
  Calculator calc;
  calc.offset = 100;
  EXPECT_EQ(103, t.Invoke<int>(Bind(&Calculator::Add, &calc, 1, 2)));
  EXPECT_EQ("calc", t.Invoke<std::string>(Bind(&Calculator::Name, &calc)));
  EXPECT_EQ(1, t.Invoke<int>(Bind(&Calculator::Where, &calc)));
  EXPECT_EQ(&t, calc.ran_on);
  int side_effect = 0;
  t.Invoke<void>([&side_effect] { side_effect = 7; });
  EXPECT_EQ(7, side_effect);
  EXPECT_EQ(&t, t.Invoke<Thread*>([] { return Thread::Current(); }));
}

// The thread prepares the crash handler's stack as it starts: a thread
// that uses up its own stack still leaves a dump.
TEST(ThreadTest, AStackOverflowOnTheThreadLeavesACrashDump) {
  nyx_os::StackOverflowDump dump("rtc_thread");
  EXPECT_EXIT(
      {
        dump.Arm();
        TestThread t;
        t.Start();
        t.Invoke<void>([] { nyx_os::overflowStack(); });
        _exit(0);
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ("", dump.ProblemWithDump());
}

TEST(ThreadTest, InvokeFromAThreadWithoutThreadObject) {
  TestThread t;
  ASSERT_TRUE(t.Start());
  int result = 0;
  Thread* during = reinterpret_cast<Thread*>(1);
  std::thread plain([&] {
    result = t.Invoke<int>([] { return 42; });
    // The temporary thread of the call is gone again.
    during = ThreadManager::Instance()->CurrentThread();
  });
  plain.join();
  EXPECT_EQ(42, result);
  EXPECT_EQ(nullptr, during);
}

TEST(ThreadTest, SendToTheCurrentThreadRunsAtOnce) {
  NullSocketServer ss;
  Thread t(&ss);
  ThreadManager* manager = ThreadManager::Instance();
  std::thread plain([&] {
    ASSERT_TRUE(t.WrapCurrentWithThreadManager(manager, true));
    bool ran = false;
    FunctionHandler h([&ran](Message* msg) {
      ran = true;
      EXPECT_EQ(5u, msg->message_id);
    });
    t.Send(&h, 5);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(t.empty());
    t.UnwrapCurrent();
  });
  plain.join();
}

TEST(ThreadTest, NestedSendBackToTheSenderCompletes) {
  TestThread a;
  TestThread b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  // a asks b, whose handler asks a again while a waits.
  int result = a.Invoke<int>([&] {
    return b.Invoke<int>([&] { return a.Invoke<int>([] { return 9; }); });
  });
  EXPECT_EQ(9, result);
}

TEST(ThreadTest, CrossedSendsBetweenTwoThreadsBothComplete) {
  TestThread a;
  TestThread b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  // Each thread sends to the other at the same time: each must serve the
  // other's request while waiting for its own.
  std::atomic<int> arrived(0);
  Event a_done(true, false);
  Event b_done(true, false);
  std::atomic<int> a_result(0);
  std::atomic<int> b_result(0);
  FunctionHandler on_a([&](Message*) {
    arrived++;
    while (arrived.load() < 2)
      sched_yield();
    a_result = b.Invoke<int>([] { return 1; });
    a_done.Set();
  });
  FunctionHandler on_b([&](Message*) {
    arrived++;
    while (arrived.load() < 2)
      sched_yield();
    b_result = a.Invoke<int>([] { return 2; });
    b_done.Set();
  });
  a.Post(&on_a);
  b.Post(&on_b);
  ASSERT_TRUE(a_done.Wait(kTimeoutMs));
  ASSERT_TRUE(b_done.Wait(kTimeoutMs));
  EXPECT_EQ(1, a_result.load());
  EXPECT_EQ(2, b_result.load());
}

TEST(ThreadTest, StopFromItsOwnHandlerReleasesWaitingSenders) {
  TestThread t;
  ASSERT_TRUE(t.Start());
  Event entered(true, false);
  Event gate(true, false);
  FunctionHandler blocker([&](Message*) {
    entered.Set();
    gate.Wait(kTimeoutMs);
    // No join of itself; the loop ends when this handler returns.
    Thread::Current()->Stop();
  });
  t.Post(&blocker);
  // Sends that arrive before the handler runs would be served first.
  ASSERT_TRUE(entered.Wait(kTimeoutMs));

  std::atomic<bool> ran(false);
  std::atomic<int> returned(0);
  std::vector<std::thread> senders;
  for (int i = 0; i < 3; ++i) {
    senders.emplace_back([&] {
      int value = t.Invoke<int>([&ran] {
        ran = true;
        return 5;
      });
      EXPECT_EQ(0, value);  // Dropped: the value-initialised result.
      returned++;
    });
  }
  ASSERT_TRUE(WaitUntil([&] { return t.pending_sends() == 3; }));
  gate.Set();
  for (std::thread& s : senders)
    s.join();
  EXPECT_EQ(3, returned.load());
  EXPECT_FALSE(ran.load());
  EXPECT_TRUE(t.IsQuitting());
}

// Runs until told to, without serving messages.
class GateRunnable : public Runnable {
 public:
  void Run(Thread*) override {
    started.Set();
    gate.Wait(kTimeoutMs);
  }
  Event started{true, false};
  Event gate{true, false};
};

TEST(ThreadTest, StopFromAnotherThreadJoinsAndReleasesSenders) {
  GateRunnable runnable;  // Outlives the thread that runs it.
  TestThread t;
  LogCapture capture(LS_INFO);
  ASSERT_TRUE(t.Start(&runnable));
  ASSERT_TRUE(runnable.started.Wait(kTimeoutMs));
  int live = MessageData::LiveCount();
  bool ran = false;
  FunctionHandler h([&ran](Message*) { ran = true; });
  std::thread sender([&] { t.Send(&h, 1, new TypedMessageData<int>(3)); });
  ASSERT_TRUE(WaitUntil([&] { return t.pending_sends() == 1; }));
  runnable.gate.Set();
  t.Stop();
  sender.join();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(t.running());
  EXPECT_EQ(live, MessageData::LiveCount());  // The payload went with it.
  EXPECT_TRUE(capture.Contains("rtc::Thread::Stop: sendlist_=1"))
      << capture.Text();
}

TEST(ThreadTest, SendToAStoppedThreadReturnsWithoutRunning) {
  TestThread t;
  ASSERT_TRUE(t.Start());
  t.Stop();
  bool ran = false;
  FunctionHandler h([&ran](Message*) { ran = true; });
  t.Send(&h);
  EXPECT_FALSE(ran);
  EXPECT_EQ(0, t.Invoke<int>([] { return 5; }));

  // The payload of the refused send is deleted, not leaked.
  const int live = MessageData::LiveCount();
  t.Send(&h, 7, new TypedMessageData<int>(1));
  EXPECT_FALSE(ran);
  EXPECT_EQ(live, MessageData::LiveCount());
}

// Senders racing with Stop: each either runs or is released; none waits
// forever.
TEST(ThreadTest, SendersRacingWithStopAllReturn) {
  for (int round = 0; round < 20; ++round) {
    TestThread t;
    ASSERT_TRUE(t.Start());
    std::atomic<int> finished(0);
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i) {
      senders.emplace_back([&] {
        for (int n = 0; n < 50; ++n)
          t.Invoke<int>([] { return 1; });
        finished++;
      });
    }
    t.Stop();
    for (std::thread& s : senders)
      s.join();
    EXPECT_EQ(4, finished.load());
  }
}

TEST(ThreadTest, ClearDropsPendingSendsOfTheObjectAndItsBoundCalls) {
  GateRunnable runnable;  // Outlives the thread that runs it.
  TestThread t;
  ASSERT_TRUE(t.Start(&runnable));
  ASSERT_TRUE(runnable.started.Wait(kTimeoutMs));
  Calculator calc;
  Calculator other;
  std::atomic<int> bound_result(-1);
  std::atomic<int> other_result(-1);
  std::thread s1([&] {
    bound_result = t.Invoke<int>(Bind(&Calculator::Add, &calc, 1, 2));
  });
  std::thread s2([&] {
    other_result = t.Invoke<int>(Bind(&Calculator::Add, &other, 1, 2));
  });
  ASSERT_TRUE(WaitUntil([&] { return t.pending_sends() == 2; }));
  // The functor handler answers for |calc|: clearing calc drops the call.
  t.Clear(&calc);
  s1.join();
  EXPECT_EQ(0, bound_result.load());
  EXPECT_EQ(1u, t.pending_sends());
  // ClearInvoke does the same for any object.
  t.ClearInvoke(&other);
  s2.join();
  EXPECT_EQ(0, other_result.load());
  runnable.gate.Set();
}

TEST(ThreadTest, DestructorStopsAnOwnedThread) {
  std::atomic<bool> run_ended(false);
  class Loop : public Runnable {
   public:
    explicit Loop(std::atomic<bool>* ended) : ended_(ended) {}
    void Run(Thread* thread) override {
      thread->ProcessMessages(Thread::kForever);
      *ended_ = true;
    }

   private:
    std::atomic<bool>* ended_;
  } loop(&run_ended);
  {
    TestThread t;
    ASSERT_TRUE(t.Start(&loop));
  }
  // The system thread has been joined: its loop has ended.
  EXPECT_TRUE(run_ended.load());
}

TEST(ThreadTest, DestroyingAnAdoptedThreadNeitherStopsNorJoinsIt) {
  NullSocketServer ss;
  Thread* adopted = new Thread(&ss);
  Event wrapped(true, false);
  Event deleted(true, false);
  std::atomic<bool> went_on(false);
  ThreadManager* manager = ThreadManager::Instance();
  std::thread app([&] {
    ASSERT_TRUE(adopted->WrapCurrentWithThreadManager(manager, true));
    wrapped.Set();
    deleted.Wait(kTimeoutMs);
    manager->SetCurrentThread(nullptr);
    went_on = true;
  });
  ASSERT_TRUE(wrapped.Wait(kTimeoutMs));
  EXPECT_FALSE(adopted->IsOwned());
  EXPECT_TRUE(adopted->running());
  // Returns although the application thread is blocked: nothing was joined.
  delete adopted;
  deleted.Set();
  app.join();
  EXPECT_TRUE(went_on.load());
}

TEST(ThreadTest, UnwrapCurrentThreadDeletesOnlyAnAdoptedThread) {
  ThreadManager* manager = ThreadManager::Instance();
  std::thread app([&] {
    EXPECT_EQ(nullptr, manager->CurrentThread());
    Thread* adopted = manager->WrapCurrentThread();
    ASSERT_NE(nullptr, adopted);
    EXPECT_EQ(adopted, Thread::Current());
    EXPECT_EQ(adopted, manager->WrapCurrentThread());
    manager->UnwrapCurrentThread();
    EXPECT_EQ(nullptr, manager->CurrentThread());

    // An owned thread object is left alone.
    AutoThread owned;
    EXPECT_EQ(&owned, Thread::Current());
    manager->UnwrapCurrentThread();
    EXPECT_EQ(&owned, Thread::Current());
  });
  app.join();
}

TEST(ThreadTest, StartStopAndRestart) {
  TestThread t;
  EXPECT_FALSE(t.running());
  ASSERT_TRUE(t.Start());
  EXPECT_TRUE(t.running());
  EXPECT_FALSE(t.Start());  // Already running.
  t.Stop();
  EXPECT_FALSE(t.running());
  ASSERT_TRUE(t.Start());  // Started again after a stop.
  EXPECT_EQ(4, t.Invoke<int>([] { return 4; }));
}

TEST(ThreadTest, AnAdoptedThreadCannotBeStarted) {
  NullSocketServer ss;
  Thread t(&ss);
  std::thread app([&] {
    ASSERT_TRUE(
        t.WrapCurrentWithThreadManager(ThreadManager::Instance(), false));
    EXPECT_FALSE(
        t.WrapCurrentWithThreadManager(ThreadManager::Instance(), false));
    t.UnwrapCurrent();
  });
  app.join();
  EXPECT_FALSE(t.IsOwned());
  EXPECT_FALSE(t.Start());
}

TEST(ThreadTest, NameAndPriority) {
  TestThread t;
  char expected[32];
  snprintf(expected, sizeof(expected), "Thread %p", static_cast<void*>(&t));
  EXPECT_EQ(expected, t.name());
  EXPECT_TRUE(t.SetName("worker", nullptr));
  EXPECT_EQ("worker", t.name());

  EXPECT_FALSE(t.SetPriority(5));
  EXPECT_EQ(Thread::kPriorityNormal, t.priority());
  EXPECT_TRUE(t.SetPriority(Thread::kPriorityIdle));
  EXPECT_EQ(Thread::kPriorityIdle, t.priority());

  ASSERT_TRUE(t.Start());
  EXPECT_FALSE(t.SetName("renamed", nullptr));
  EXPECT_EQ("worker", t.name());
  EXPECT_FALSE(t.SetPriority(5));
  EXPECT_EQ(Thread::kPriorityIdle, t.priority());
}

TEST(ThreadTest, StartAndRunAreLogged) {
  LogCapture capture(LS_INFO);
  {
    TestThread t;
    t.SetName("logged", nullptr);
    ASSERT_TRUE(t.Start());
    t.Stop();
  }
  EXPECT_TRUE(capture.Contains(": rtc::Thread::Start: name=logged"))
      << capture.Text();
  EXPECT_TRUE(capture.Contains("rtc::Thread::PreRun: before thread="))
      << capture.Text();
  EXPECT_TRUE(capture.Contains("] name=logged")) << capture.Text();
  EXPECT_TRUE(capture.Contains("rtc::Thread::PreRun: after thread="))
      << capture.Text();
}

TEST(ThreadTest, JoinWarnsWhenBlockingCallsAreDisallowed) {
  TestThread t;
  ASSERT_TRUE(t.Start());
  LogCapture capture(LS_WARNING);
  std::thread app([&] {
    AutoThread current;
    {
      Thread::ScopedDisallowBlockingCalls no_blocking;
      EXPECT_FALSE(current.SetAllowBlockingCalls(false));
      t.Stop();
    }
    EXPECT_TRUE(current.SetAllowBlockingCalls(true));
  });
  app.join();
  EXPECT_TRUE(
      capture.Contains("Waiting for the thread to join, but blocking calls "
                       "have been disallowed"))
      << capture.Text();
}

TEST(ThreadTest, DelayedMessagesFollowTheFakeClock) {
  ScopedFakeClock clock;
  TestThread t;
  ASSERT_TRUE(t.Start());
  Event fired(true, false);
  FunctionHandler h([&fired](Message*) { fired.Set(); });
  t.PostDelayed(1000, &h);
  EXPECT_FALSE(fired.Wait(20));
  clock.AdvanceMs(999);
  t.server()->WakeUp();
  EXPECT_FALSE(fired.Wait(20));
  clock.AdvanceMs(1);
  t.server()->WakeUp();
  EXPECT_TRUE(fired.Wait(kTimeoutMs));
}

TEST(ThreadTest, ProcessMessagesReportsWhyItEnded) {
  NullSocketServer ss;
  Thread t(&ss);
  int count = 0;
  FunctionHandler h([&count](Message*) { ++count; });
  t.Post(&h);
  t.Post(&h);
  t.Quit();
  // What was queued still runs; then the loop ends because of the quit.
  EXPECT_FALSE(t.ProcessMessages(Thread::kForever));
  EXPECT_EQ(2, count);
  t.Restart();
  // Out of time with nothing to do: not a quit.
  EXPECT_TRUE(t.ProcessMessages(0));
}

}  // namespace
}  // namespace rtc
