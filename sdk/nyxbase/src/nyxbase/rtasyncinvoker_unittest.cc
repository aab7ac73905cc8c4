/*
 * Exercises posting closures to engine threads and the rules for dropping, flushing and destroying
 * them, followed by the functors, callbacks and reference counts that posting rests on. Closures
 * write numbers into a journal shared between threads, while copies of a shared token reveal
 * whether a closure still exists. Tests control timing with unstarted or parked threads, events
 * and far-off delays. A synchronous send often serves as a barrier: once it returns, undelayed
 * messages queued earlier on that thread have been handled.
 */
#include "src/nyxbase/rtasyncinvoker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/thread.h"

#include "src/nyxbase/rtcallback.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/testing/rtthread_fixture.h"

namespace rtcbase {
namespace {

using testing::kTimeoutMs;

// What the closures of a test did, in order, and on which engine thread.
class Journal {
 public:
  // Value and thread are appended under one lock, so equal indexes in both lists describe the same
  // closure.
  void Add(int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(value);
    threads_.push_back(rtc::Thread::Current());
    changed_.notify_all();
  }
  std::vector<int> values() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
  }
  std::vector<rtc::Thread*> threads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  // Returns false when fewer than |n| values arrive within kTimeoutMs. More than |n| also
  // satisfies it, so tests compare the full list afterwards.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kTimeoutMs),
                             [this, n] { return values_.size() >= n; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> values_;
  std::vector<rtc::Thread*> threads_;
  std::condition_variable changed_;
};

// A functor that writes its number into a journal. Its copies share a
// token, so a test can tell when the last copy (and so the closure) is gone.
struct Note {
  // The journal is held by plain pointer and must outlive each queued copy.
  void operator()() const { journal->Add(value); }
  Journal* journal;
  int value;
  std::shared_ptr<int> token;
};

// Owns a started thread that runs nothing but a body blocking until the end
// of the test, so that everything posted to it stays queued.
class ParkedThread {
 public:
  ParkedThread() : body_(this) { thread_.Start(&body_); }
  // The event is set before Stop(), which would otherwise have to wait for the body until its own
  // wait times out.
  ~ParkedThread() {
    release_.Set();
    thread_.Stop();
  }
  RtThread* get() { return &thread_; }

 private:
  // Runs in place of the thread's message loop, which is why nothing posted to this thread is
  // handled.
  struct Body : RtRunnable {
    explicit Body(ParkedThread* owner) : owner(owner) {}
    void Run(RtThread*) override { owner->release_.Wait(kTimeoutMs); }
    ParkedThread* owner;
  };
  // Manual reset, initially not set. It is declared before the body and the thread, so it is
  // destroyed after both.
  rtc::Event release_{true, false};
  Body body_;
  RtThread thread_;
};

class RtAsyncInvokerTest : public testing::RtThreadLayerTest {
 protected:
  Note MakeNote(int value) { return Note{&journal_, value, token_}; }
  // Whether every closure holding the test's token is gone.
  bool ClosuresGone() { return token_.use_count() == 1; }

  Journal journal_;
  std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

TEST_F(RtAsyncInvokerTest, ClosuresRunOnceInPostingOrderOnTheTarget) {
  RtThread* sdk = RtThread::sdkThread();
  {
    // The inner scope destroys the invoker before the token is checked. Its destructor waits for
    // deliveries that have not finished, so a closure still being released on the SDK thread
    // cannot upset the count.
    RtAsyncInvoker invoker;
    for (int i = 0; i < 10; ++i)
      invoker.InvokeAsync(sdk, MakeNote(i));
    ASSERT_TRUE(journal_.WaitFor(10));
  }
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
            journal_.values());
  for (rtc::Thread* ran_on : journal_.threads())
    EXPECT_EQ(sdk->rtcThread(), ran_on);
  EXPECT_TRUE(ClosuresGone());
}

TEST_F(RtAsyncInvokerTest, AnUndelayedClosureOvertakesADelayedOne) {
  // With a fake clock the 100 ms pass only when the test advances it, so the delayed closure
  // cannot come due early.
  rtc::ScopedFakeClock clock;
  RtThread* sdk = RtThread::sdkThread();
  RtAsyncInvoker invoker;
  invoker.InvokeAsyncDelay(100, sdk, MakeNote(1));
  invoker.InvokeAsync(sdk, MakeNote(2));
  ASSERT_TRUE(journal_.WaitFor(1));
  EXPECT_EQ(std::vector<int>{2}, journal_.values());

  clock.AdvanceMs(100);
  // A send wakes the thread, which then finds the delayed one due.
  auto nothing = [] {};
  RtFunctorMessageHandler<void, decltype(nothing)> wake(nothing);
  sdk->Send(&wake);
  ASSERT_TRUE(journal_.WaitFor(2));
  EXPECT_EQ((std::vector<int>{2, 1}), journal_.values());
  // The SDK thread reads the clock while it waits: it stops before the
  // clock goes.
  UninitNyxBase();
}

TEST_F(RtAsyncInvokerTest, ClearDropsAndReleasesWhatIsQueued) {
  struct Case {
    const char* name;
    bool clear_first_thread_only;
    std::vector<int> expected_run;
  };
  const Case cases[] = {
      {"every thread", false, {}},
      {"first thread only", true, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal journal;
    std::shared_ptr<int> token = std::make_shared<int>(0);
    {
      // Threads that are not started keep what is posted to them, so Clear() meets a known set of
      // queued closures.
      RtThread first;  // not started yet
      RtThread second;
      // Declared after the threads, so it is destroyed first, while both still exist.
      RtAsyncInvoker invoker;
      invoker.InvokeAsync(&first, Note{&journal, 1, token});
      invoker.InvokeAsync(&second, Note{&journal, 2, token});
      invoker.InvokeAsyncDelay(kTimeoutMs, &first, Note{&journal, 3, token});
      if (c.clear_first_thread_only)
        invoker.Clear(&first);
      else
        invoker.Clear();
      // One reference is the test's own. Clearing only the first thread drops notes 1 and 3 and
      // leaves note 2, giving 1 + 1 = 2; clearing all threads leaves 1.
      EXPECT_EQ(c.clear_first_thread_only ? 2 : 1, token.use_count());

      ASSERT_TRUE(first.Start());
      ASSERT_TRUE(second.Start());
      if (!c.expected_run.empty()) {
        ASSERT_TRUE(journal.WaitFor(c.expected_run.size()));
      }
      // Whatever is still on its way would run within a round trip.
      auto nothing = [] {};
      RtFunctorMessageHandler<void, decltype(nothing)> barrier(nothing);
      first.Send(&barrier);
      second.Send(&barrier);
    }
    EXPECT_EQ(c.expected_run, journal.values());
    EXPECT_EQ(1, token.use_count());
  }
}

TEST_F(RtAsyncInvokerTest, DestroyingTheInvokerDropsItsQueuedClosures) {
  // The parked thread outlives the invoker and handles no messages, so the closures can only have
  // been released by the invoker's destructor.
  ParkedThread parked;
  {
    RtAsyncInvoker invoker;
    invoker.InvokeAsync(parked.get(), MakeNote(1));
    invoker.InvokeAsyncDelay(10, parked.get(), MakeNote(2));
    EXPECT_FALSE(ClosuresGone());
  }
  EXPECT_TRUE(ClosuresGone());
  EXPECT_TRUE(journal_.values().empty());
}

TEST_F(RtAsyncInvokerTest, DestructorWaitsForAClosureRunningElsewhere) {
  RtThread* sdk = RtThread::sdkThread();
  // Makes sure that the closure is running, and not merely queued, when the invoker is deleted. A
  // queued one would simply be dropped.
  rtc::Event started(true, false);
  std::atomic<bool> finished(false);
  std::atomic<bool> refused(false);
  // Installed before the closure starts, so the refusal it looks for cannot be logged unseen.
  rtc::LogCapture capture(rtc::LS_INFO);
  RtAsyncInvoker* invoker = new RtAsyncInvoker();
  // The pointer is captured by value, while the events and flags are captured by reference. Those
  // locals stay valid because the delete below returns only after the closure has ended.
  auto closure = [&, invoker] {
    started.Set();
    // Keeps posting until the destructor has begun and refuses.
    for (int i = 0; i < kTimeoutMs && !refused; ++i) {
      // Posting from inside a running closure is allowed during destruction: the invoker still
      // exists, and the call is refused with a log line.
      invoker->InvokeAsync(RtThread::sdkThread(), [] {});
      refused = capture.Contains(
          "rtcbase::RtAsyncInvoker::DoInvoke: Tried to invoke while "
          "destroying the invoker. this=");
      rtc::Event(false, false).Wait(1);
    }
    finished = true;
  };
  invoker->InvokeAsync(sdk, closure);
  ASSERT_TRUE(started.Wait(kTimeoutMs));
  delete invoker;
  // The owner may go now: nothing of its invoker runs any more.
  EXPECT_TRUE(finished);
  EXPECT_TRUE(refused);
}

TEST_F(RtAsyncInvokerTest, ClosureMayDestroyItsOwnInvoker) {
  RtThread* sdk = RtThread::sdkThread();
  RtAsyncInvoker* invoker = new RtAsyncInvoker();
  // The SDK thread waits until all three are posted: the test must not use
  // the invoker once the second closure may have deleted it.
  rtc::Event posted(false, false);
  invoker->InvokeAsync(sdk, [&posted] { posted.Wait(kTimeoutMs); });
  invoker->InvokeAsync(sdk, MakeNote(1));
  // The destructor runs inside a delivery of the same invoker and must not wait for it. Two
  // payloads are pending here, this one and note 2. One belongs to the current thread, so clearing
  // the queue brings the count from 2 to 1 and the wait ends.
  invoker->InvokeAsync(sdk, [invoker] { delete invoker; });
  invoker->InvokeAsync(sdk, MakeNote(2));
  posted.Set();
  // Note 1 precedes the deletion in the queue, so its arrival alone does not show that the invoker
  // is gone. The send that follows does.
  ASSERT_TRUE(journal_.WaitFor(1));
  auto nothing = [] {};
  RtFunctorMessageHandler<void, decltype(nothing)> barrier(nothing);
  sdk->Send(&barrier);
  EXPECT_EQ(std::vector<int>{1}, journal_.values());
  EXPECT_TRUE(ClosuresGone());
}

TEST_F(RtAsyncInvokerTest, FlushFromAnotherThreadRunsTheWaitingClosuresThere) {
  RtThread* sdk = RtThread::sdkThread();
  RtAsyncInvoker invoker;
  // Delayed far beyond the test, so they wait until flushed.
  invoker.InvokeAsyncDelay(kTimeoutMs * 10, sdk, MakeNote(1), 7);
  invoker.InvokeAsyncDelay(kTimeoutMs * 10, sdk, MakeNote(2), 8);
  invoker.InvokeAsyncDelay(kTimeoutMs * 10, sdk, MakeNote(3), 7);

  // Called from another thread, Flush sends itself to the target and returns when the closures
  // have run, so the journal can be read at once without waiting. Only id 7 is taken, in order of
  // due time: 1, then 3.
  invoker.Flush(sdk, 7);
  EXPECT_EQ((std::vector<int>{1, 3}), journal_.values());

  // The default id matches any, so the remaining closure with id 8 runs now.
  invoker.Flush(sdk);
  EXPECT_EQ((std::vector<int>{1, 3, 2}), journal_.values());
  for (rtc::Thread* ran_on : journal_.threads())
    EXPECT_EQ(sdk->rtcThread(), ran_on);
  EXPECT_TRUE(ClosuresGone());
}

TEST_F(RtAsyncInvokerTest, InvokingOnAThreadThatIsGoneReleasesTheClosure) {
  RtAsyncInvoker invoker;
  RtThread* app_thread = nullptr;
  RtThread::mainThread();
  std::thread app([&app_thread] {
    // The pointer is kept after the thread has been unwrapped and has ended. Posting to it must
    // find no usable thread and delete the payload, closure included.
    app_thread = RtThread::current();
    RtThread::unwrapCurrentThread();
  });
  app.join();
  invoker.InvokeAsync(app_thread, MakeNote(1));
  // A null thread takes the same path: the payload is deleted at once instead of being queued.
  invoker.InvokeAsync(nullptr, MakeNote(2));
  EXPECT_TRUE(ClosuresGone());
  EXPECT_TRUE(journal_.values().empty());
}

// Synchronous calls and bound calls.

class Calculator {
 public:
  int Add(int a, int b) { return a + b + offset; }
  int Sum5(int a, int b, int c, int d, int e) { return a + b + c + d + e; }
  int Sum7(int a, int b, int c, int d, int e, int f, int g) {
    return a + b + c + d + e + f + g;
  }
  void Append(const std::string& text) { log += text; }
  size_t Length(const std::string& text) const { return text.size(); }
  int offset = 0;
  std::string log;
};

int Multiply(int a, int b) {
  return a * b;
}
int Constant() {
  return 9;
}

TEST_F(RtAsyncInvokerTest, FunctorHandlerSentToAThreadReturnsTheResult) {
  RtThread* sdk = RtThread::sdkThread();
  Calculator calc;
  calc.offset = 100;
  MethodFunctor2<Calculator, int (Calculator::*)(int, int), int, int, int> add(
      &calc, &Calculator::Add, 1, 2);
  RtFunctorMessageHandler<int, decltype(add)> handler(add);
  // Send returns only after the functor has run on the SDK thread, so the result can be read right
  // away: 1 + 2 + 100 = 103.
  sdk->Send(&handler, 0, nullptr);
  EXPECT_EQ(103, handler.result());

  // A reference parameter refers to the caller's object.
  std::string text = "abc";
  MethodFunctor1<Calculator, void (Calculator::*)(const std::string&), void,
                 const std::string&>
      append(&calc, &Calculator::Append, text);
  // The functor's parameter type is a reference, so it sees this later change. The object must
  // stay alive until the call has run.
  text = "xyz";
  RtFunctorMessageHandler<void, decltype(append)> sync(append);
  sdk->Send(&sync);
  EXPECT_EQ("xyz", calc.log);
}

TEST(RtFunctorTest, BoundCallsReturnTheCallsResult) {
  Calculator calc;
  std::string text = "abc";
  // The last template argument is the type stored, here std::string by value, so the functor keeps
  // "abc" although the caller's text changes before the call.
  MethodFunctorExt1<Calculator, void (Calculator::*)(const std::string&), void,
                    std::string>
      copied(&calc, &Calculator::Append, text);
  text = "changed";
  copied();
  EXPECT_EQ("abc", calc.log);

  EXPECT_EQ(
      15,
      (MethodFunctor5<Calculator, int (Calculator::*)(int, int, int, int, int),
                      int, int, int, int, int, int>(&calc, &Calculator::Sum5, 1,
                                                    2, 3, 4, 5)()));
  EXPECT_EQ(
      28,
      (MethodFunctor7<Calculator,
                      int (Calculator::*)(int, int, int, int, int, int, int),
                      int, int, int, int, int, int, int, int>(
          &calc, &Calculator::Sum7, 1, 2, 3, 4, 5, 6, 7)()));
  // Only constructed, never called: the check is that this form compiles with a two-argument
  // method.
  MethodFunctor11<Calculator, int (Calculator::*)(int, int), int, int> late(
      &calc, &Calculator::Add);
  EXPECT_EQ(0, (Functor0<int (*)(), int>(&Constant)() - 9));
  EXPECT_EQ(12,
            (Functor2<int (*)(int, int), int, int, int>(&Multiply, 3, 4)()));
  EXPECT_EQ(4, Bind(&calc, &Calculator::Length, "abcd")());
  // Bind keeps a pointer to the object, so the call uses the offset in force when it runs: 0 + 1 +
  // 1 = 2.
  calc.offset = 1;
  EXPECT_EQ(2, Bind(&calc, &Calculator::Add, 0, 1)());
  (void)late;
}

TEST(RtCallbackTest, CopiesShareOneHelperAndAnEmptyOneIsEmpty) {
  Callback1<void, int> empty;
  EXPECT_TRUE(empty.empty());

  std::vector<int> seen;
  Callback1<void, int> first([&seen](int v) { seen.push_back(v); });
  Callback1<void, int> copy = first;
  EXPECT_FALSE(copy.empty());
  // Calls through the original and through the copy reach the same functor and so the same vector.
  first(1);
  copy(2);
  EXPECT_EQ((std::vector<int>{1, 2}), seen);

  Callback1<int, int> twice([](int v) { return 2 * v; });
  EXPECT_EQ(8, twice(4));
}

// Reference counting.

class Counted : public RefCountInterface {
 public:
  explicit Counted(std::atomic<int>* deleted) : deleted_(deleted) {}
  // The counter is atomic because the last release, and with it this destructor, may happen on any
  // of the test's threads.
  ~Counted() override { ++*deleted_; }

 private:
  std::atomic<int>* deleted_;
};

TEST(RtRefCountTest, TheLastReleaseDeletesWhicheverThreadMakesIt) {
  std::atomic<int> deleted(0);
  RefCountedObject<Counted>* object = new RefCountedObject<Counted>(&deleted);
  // A new object starts at 0: the raw pointer does not count as a reference, and the first
  // scoped_refptr takes the count to 1.
  EXPECT_EQ(0, object->RefCount());
  {
    scoped_refptr<Counted> a(object);
    EXPECT_TRUE(object->HasOneRef());
    scoped_refptr<Counted> b = a;
    EXPECT_EQ(2, object->RefCount());
    // Moving hands the reference over: |b| becomes null and the count stays at 2, now held by |a|
    // and |c|.
    scoped_refptr<Counted> c(std::move(b));
    EXPECT_EQ(nullptr, b.get());
    EXPECT_EQ(2, object->RefCount());
    scoped_refptr<Counted>& same = a;
    a = same;  // self-assignment keeps the object
    EXPECT_EQ(2, object->RefCount());
  }
  EXPECT_EQ(1, deleted.load());

  // References dropped on many threads at once delete exactly once.
  for (int round = 0; round < 20; ++round) {
    scoped_refptr<Counted> shared(new RefCountedObject<Counted>(&deleted));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      // The capture is copied here on the test's thread, so each new thread already owns its
      // reference when |shared| is cleared below.
      threads.emplace_back([copy = shared]() mutable {
        for (int j = 0; j < 100; ++j) {
          scoped_refptr<Counted> more = copy;
        }
        // Gives up the reference inside the thread body, so the final releases compete with one
        // another and with the clearing of |shared|.
        copy = nullptr;
      });
    }
    shared = nullptr;
    for (std::thread& t : threads)
      t.join();
  }
  // One deletion from the block above and one for each of the 20 rounds. A double delete or a leak
  // would change the total.
  EXPECT_EQ(21, deleted.load());
}

}  // namespace
}  // namespace rtcbase
