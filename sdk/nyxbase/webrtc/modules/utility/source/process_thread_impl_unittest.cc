/*
 * Checks the worker in two ways. The first group calls Process() directly on the test's own
 * thread, with a fake clock and an event that only records waits, so call counts and sleep lengths
 * can be compared exactly. The second group starts a real worker and learns of its progress
 * through promises and atomics, with the clock standing still. The thread keeps plain pointers to
 * modules that live on the test's stack, so these are deregistered, and a running worker is
 * stopped, before they go out of scope.
 */
#include "webrtc/modules/utility/source/process_thread_impl.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace {

// Stands in for the wake-up event of passes run on the test's thread: it
// records how long each pass would have slept and never blocks.
class RecordingEvent : public EventWrapper {
 public:
  // |waits| is borrowed and must outlive the event, which the thread under test owns.
  explicit RecordingEvent(std::vector<uint32_t>* waits) : waits_(waits) {}
  bool Set() override {
    set_ = true;
    return true;
  }
  EventTypeWrapper Wait(uint32_t max_time) override {
    // Process() calls Wait only for a positive wait, so a pass with something already due adds no
    // entry here.
    waits_->push_back(max_time);
    const bool was_set = set_;
    // One wait uses up the signal: after a Set, the next Wait reports kEventSignaled and the one
    // after it kEventTimeout.
    set_ = false;
    return was_set ? kEventSignaled : kEventTimeout;
  }

 private:
  std::vector<uint32_t>* waits_;
  bool set_ = false;
};

// A module with a fixed delay that counts its calls and logs each attach and detach (nullptr) in
// order. The mutex is there because the worker may be in Process while the test's thread reads the
// counters.
class Module : public ProcessModule {
 public:
  explicit Module(int64_t delay_ms) : delay_ms_(delay_ms) {}

  int64_t NextProcessDelayMs() override { return delay_ms_; }
  int32_t Process() override {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Counted before the hook runs, so a test released by a promise set in the hook already
      // finds this call in processed().
      ++processed_;
      // Copied under the mutex but run after its release: a hook may lead back into
      // OnProcessThreadAttached or processed(), and std::mutex cannot be locked twice by one
      // thread.
      hook = on_process;
    }
    if (hook)
      hook();
    return 0;
  }
  void OnProcessThreadAttached(ProcessThread* thread) override {
    std::lock_guard<std::mutex> lock(mutex_);
    attached_.push_back(thread);
  }

  int processed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return processed_;
  }
  std::vector<ProcessThread*> attached() {
    std::lock_guard<std::mutex> lock(mutex_);
    return attached_;
  }

  // Tests assign this without the mutex, so it has to be set before the worker can call the
  // module.
  std::function<void()> on_process;

 private:
  std::mutex mutex_;
  const int64_t delay_ms_;
  int processed_ = 0;
  std::vector<ProcessThread*> attached_;
};

// Wraps a callable as a task. The thread deletes it after Run, or in its destructor if it never
// ran, so tests post it with new and keep no pointer.
class FunctionTask : public ProcessTask {
 public:
  explicit FunctionTask(std::function<void()> f) : f_(std::move(f)) {}
  void Run() override { f_(); }

 private:
  std::function<void()> f_;
};

// Passes are run on the test's thread, on the fake clock.
class ProcessPassTest : public ::testing::Test {
 protected:
  // The clock starts above zero, so a computed due time cannot be mistaken for 0, which marks one
  // not computed yet.
  ProcessPassTest()
      : clock_(5000),
        thread_(std::unique_ptr<EventWrapper>(new RecordingEvent(&waits_))) {}

  void Advance(uint32_t ms) { clock_.AdvanceMs(ms); }

  rtc::ScopedFakeClock clock_;
  // Declared before |thread_|, whose event writes into it: members are destroyed in reverse order,
  // so the vector outlives the event.
  std::vector<uint32_t> waits_;
  // Never started in these tests, so registering and deregistering a module does not attach or
  // detach it.
  ProcessThreadImpl thread_;
};

TEST_F(ProcessPassTest, CallsModulesWhenTheirDelayRunsOut) {
  struct Case {
    int64_t delay_ms;
    // Passes at 0, +999, +1000, +1999, +2000 ms after registration.
    int processed_after[5];
  };
  // With 1000, the pass at +0 sets the due time to +1000; the call there moves it to +2000, so
  // +999 and +1999 find nothing due. With 1500, the first call comes late, at +1999, and the next
  // is due 1500 after that call, at +3499, so +2000 still shows 1.
  const Case cases[] = {
      {1000, {0, 0, 1, 1, 2}},
      // A delay of 0, or below it, means every pass.
      {0, {1, 2, 3, 4, 5}},
      {-5, {1, 2, 3, 4, 5}},
      {1500, {0, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay_ms);
    // A clock and thread per case, so no due time or recorded wait carries over from the case
    // before.
    rtc::ScopedFakeClock clock(100000);
    std::vector<uint32_t> waits;
    ProcessThreadImpl thread(std::unique_ptr<EventWrapper>(new RecordingEvent(&waits)));
    Module module(c.delay_ms);
    thread.RegisterModule(&module);
    // Steps between passes, adding up to 0, 999, 1000, 1999 and 2000. The first pass needs the
    // zero step because the delay counts from the first pass that sees the module, not from
    // RegisterModule.
    const uint32_t steps[5] = {0, 999, 1, 999, 1};
    for (int i = 0; i < 5; ++i) {
      clock.AdvanceMs(steps[i]);
      EXPECT_TRUE(thread.Process());
      EXPECT_EQ(c.processed_after[i], module.processed()) << "pass " << i;
    }
    thread.DeRegisterModule(&module);
  }
}

TEST_F(ProcessPassTest, SleepsUntilTheEarliestDueTimeAndNeverPastSixtySeconds) {
  // Nothing registered: the cap.
  thread_.Process();
  Module slow(100000);
  thread_.RegisterModule(&slow);
  thread_.Process();
  Module second(250);
  thread_.RegisterModule(&second);
  thread_.Process();
  // Always due: no wait at all.
  Module busy(0);
  thread_.RegisterModule(&busy);
  thread_.Process();
  // Four passes leave three waits. |slow| is due 100000 ms ahead and is cut to 60000; |second|
  // brings the wait down to 250; |busy| is due again at the current time, so the last pass never
  // reaches Wait.
  EXPECT_EQ(std::vector<uint32_t>({60000, 60000, 250}), waits_);
  EXPECT_EQ(1, busy.processed());
  // The clock has not moved since |second| got its due time 250 ms ahead.
  EXPECT_EQ(0, second.processed());
  thread_.DeRegisterModule(&slow);
  thread_.DeRegisterModule(&second);
  thread_.DeRegisterModule(&busy);
}

TEST_F(ProcessPassTest, WakeUpCallsTheModuleOnTheNextPass) {
  Module module(1000);
  thread_.RegisterModule(&module);
  thread_.Process();
  Advance(10);
  // The first pass set the due time to 6000. At 5010 this replaces it with -1, so the next pass
  // calls the module and sets 6010, which is why 999 ms later, at 6009, it is still not due.
  thread_.WakeUp(&module);
  thread_.Process();
  EXPECT_EQ(1, module.processed());
  // Its due time starts again from the call.
  Advance(999);
  thread_.Process();
  EXPECT_EQ(1, module.processed());
  Advance(1);
  thread_.Process();
  EXPECT_EQ(2, module.processed());
  thread_.DeRegisterModule(&module);
}

TEST_F(ProcessPassTest, ModulesDeregisteredDuringAPassAreNotCalledAgain) {
  Module self(0), other(0), later(0), added(0);
  // Runs while the pass holds the lock, so these calls enter it again on the same thread. |later|
  // is the entry the walk ends on: it is marked, not erased, so the loop still meets its end.
  self.on_process = [&] {
    thread_.DeRegisterModule(&self);
    thread_.DeRegisterModule(&later);
    thread_.RegisterModule(&added);
  };
  thread_.RegisterModule(&self);
  thread_.RegisterModule(&other);
  thread_.RegisterModule(&later);
  thread_.Process();
  EXPECT_EQ(1, self.processed());
  EXPECT_EQ(1, other.processed());
  EXPECT_EQ(0, later.processed());
  // A module added during a pass runs from the next one.
  EXPECT_EQ(0, added.processed());
  // The first pass erased the two marked entries when its walk ended, leaving |other| and |added|.
  thread_.Process();
  EXPECT_EQ(1, self.processed());
  EXPECT_EQ(2, other.processed());
  EXPECT_EQ(0, later.processed());
  EXPECT_EQ(1, added.processed());
  thread_.DeRegisterModule(&other);
  thread_.DeRegisterModule(&added);
}

TEST_F(ProcessPassTest, AModuleDeregisteringAnEarlierOneKeepsThePassWhole) {
  Module first(0), second(0), third(0);
  // Runs in both passes. The second time |first| is already gone from the list, and deregistering
  // it again does nothing.
  second.on_process = [&] { thread_.DeRegisterModule(&first); };
  thread_.RegisterModule(&first);
  thread_.RegisterModule(&second);
  thread_.RegisterModule(&third);
  thread_.Process();
  thread_.Process();
  EXPECT_EQ(1, first.processed());
  EXPECT_EQ(2, second.processed());
  EXPECT_EQ(2, third.processed());
  thread_.DeRegisterModule(&second);
  thread_.DeRegisterModule(&third);
}

TEST_F(ProcessPassTest, DeregisteringAnUnknownModuleChangesNothing) {
  Module known(0), unknown(0);
  thread_.RegisterModule(&known);
  // Entries are matched by module pointer, so |known| stays in the list and the pass still reaches
  // it.
  thread_.DeRegisterModule(&unknown);
  thread_.Process();
  EXPECT_EQ(1, known.processed());
  EXPECT_TRUE(unknown.attached().empty());
  thread_.DeRegisterModule(&known);
}

TEST_F(ProcessPassTest, RunsTasksInPostingOrderOutsideTheLock) {
  std::vector<int> order;
  thread_.PostTask(new FunctionTask([&] {
    order.push_back(1);
    // Another thread gets through the lock while the task runs; had the
    // pass kept it, this would block until the pass ended.
    auto other = std::async(std::launch::async, [&] {
      // The other thread only posts; the inner function runs later on the pass's thread, so
      // |order| needs no lock.
      thread_.PostTask(new FunctionTask([&] { order.push_back(3); }));
    });
    EXPECT_EQ(std::future_status::ready, other.wait_for(std::chrono::seconds(10)));
  }));
  thread_.PostTask(new FunctionTask([&] { order.push_back(2); }));
  thread_.Process();
  // Task 3 is queued behind 2 while 1 is running. The pass looks at the queue again after each
  // task, so it runs 3 as well instead of leaving it for the next pass.
  EXPECT_EQ(std::vector<int>({1, 2, 3}), order);
}

TEST_F(ProcessPassTest, DeletesTasksNeverRun) {
  struct Counted : ProcessTask {
    explicit Counted(int* deleted) : deleted_(deleted) {}
    ~Counted() override { ++*deleted_; }
    void Run() override {}
    int* deleted_;
  };
  int deleted = 0;
  {
    // No pass is run, so both tasks are still queued when the scope ends and the thread's
    // destructor deletes them.
    ProcessThreadImpl thread(std::unique_ptr<EventWrapper>(new RecordingEvent(&waits_)));
    thread.PostTask(new Counted(&deleted));
    thread.PostTask(new Counted(&deleted));
  }
  EXPECT_EQ(2, deleted);
}

// The real worker. Waits on the worker are bounded by a generous limit
// that only a broken thread reaches.
constexpr auto kLimit = std::chrono::seconds(10);

TEST(ProcessThreadTest, StopAndStartAttachAndDetachEveryModule) {
  rtc::ScopedFakeClock clock(5000);
  std::unique_ptr<ProcessThread> thread = ProcessThread::Create();
  Module before(0);
  thread->RegisterModule(&before);
  EXPECT_TRUE(before.attached().empty());

  std::promise<void> processed;
  std::atomic<bool> once(false);
  before.on_process = [&] {
    // With a delay of 0 the module is called on every pass, and a second set_value on the same
    // promise would throw.
    if (!once.exchange(true))
      processed.set_value();
  };
  thread->Start();
  // Start attaches the modules on the calling thread before the worker begins, so this needs no
  // waiting.
  EXPECT_EQ(std::vector<ProcessThread*>({thread.get()}), before.attached());
  ASSERT_EQ(std::future_status::ready, processed.get_future().wait_for(kLimit));

  thread->Stop();
  EXPECT_EQ(std::vector<ProcessThread*>({thread.get(), nullptr}), before.attached());
  // Stop returns with the worker finished, so the count has to stand still until the next Start.
  const int after_stop = before.processed();

  // Registered while stopped: attached at the next Start.
  Module while_stopped(0);
  thread->RegisterModule(&while_stopped);
  EXPECT_TRUE(while_stopped.attached().empty());
  EXPECT_EQ(after_stop, before.processed());

  std::promise<void> resumed;
  std::atomic<bool> once_more(false);
  while_stopped.on_process = [&] {
    if (!once_more.exchange(true))
      resumed.set_value();
  };
  thread->Start();
  EXPECT_EQ(std::vector<ProcessThread*>({thread.get()}), while_stopped.attached());
  ASSERT_EQ(std::future_status::ready, resumed.get_future().wait_for(kLimit));

  // Deregistering a running module detaches it at once.
  thread->DeRegisterModule(&before);
  // The detach is made inside DeRegisterModule on the calling thread, so it is already logged
  // here.
  EXPECT_EQ(nullptr, before.attached().back());
  thread->Stop();
  thread->DeRegisterModule(&while_stopped);
}

TEST(ProcessThreadTest, PostTaskWakesASleepingWorkerOnItsThread) {
  rtc::ScopedFakeClock clock(5000);
  std::unique_ptr<ProcessThread> thread = ProcessThread::Create();
  thread->Start();
  // Nothing registered: the worker sleeps its 60 s, the clock never moves,
  // only the wake-up brings the task on.
  std::promise<rtc::PlatformThreadId> ran_on;
  thread->PostTask(new FunctionTask([&] { ran_on.set_value(rtc::CurrentThreadId()); }));
  std::future<rtc::PlatformThreadId> f = ran_on.get_future();
  ASSERT_EQ(std::future_status::ready, f.wait_for(kLimit));
  // Asked before Stop, which drops the thread object and makes ThreadId return 0.
  EXPECT_EQ(thread->ThreadId(), f.get());
  EXPECT_NE(rtc::CurrentThreadId(), thread->ThreadId());
  thread->Stop();
}

TEST(ProcessThreadTest, WakeUpRunsAModuleThatIsNotDue) {
  rtc::ScopedFakeClock clock(5000);
  std::unique_ptr<ProcessThread> thread = ProcessThread::Create();
  Module module(1000000);
  std::promise<void> processed;
  // Needs no guard against a second set_value: after the woken call the module is due 1000000 ms
  // ahead on a clock that never moves. This holds whether WakeUp comes before or after the
  // worker's first pass.
  module.on_process = [&] { processed.set_value(); };
  thread->RegisterModule(&module);
  thread->Start();
  thread->WakeUp(&module);
  ASSERT_EQ(std::future_status::ready, processed.get_future().wait_for(kLimit));
  thread->Stop();
  thread->DeRegisterModule(&module);
  EXPECT_EQ(1, module.processed());
}

TEST(ProcessThreadTest, ModulesComeAndGoFromOtherThreadsWhileItRuns) {
  rtc::ScopedFakeClock clock(5000);
  std::unique_ptr<ProcessThread> thread = ProcessThread::Create();
  Module steady(0);
  std::atomic<int> passes(0);
  steady.on_process = [&] { ++passes; };
  thread->RegisterModule(&steady);
  thread->Start();
  std::vector<std::thread> others;
  for (int t = 0; t < 4; ++t) {
    others.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        Module passing(0);
        thread->RegisterModule(&passing);
        thread->WakeUp(&passing);
        thread->PostTask(new FunctionTask([] {}));
        // |passing| is about to leave the stack. The worker holds the lock for its whole walk over
        // the modules, so this call waits for a walk in progress and then erases the entry; once
        // it returns, the worker has no pointer to the module.
        thread->DeRegisterModule(&passing);
      }
    });
  }
  for (std::thread& t : others)
    t.join();
  // The others can be done before the thread first gets to run; the steady
  // module still has its turn.
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  // Bounded by the real steady clock, since the fake one does not advance.
  while (passes.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  thread->Stop();
  thread->DeRegisterModule(&steady);
  EXPECT_GT(passes.load(), 0);
}

}  // namespace
}  // namespace webrtc
