#include "webrtc/base/signalthread.h"

#include <atomic>
#include <memory>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"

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
};

// What a signal thread did, and on which threads; outlives the object.
struct Record {
  enum Work { kQuick, kGate, kLoop } work = kQuick;
  Thread* main = nullptr;
  std::atomic<int> starts{0};
  std::atomic<int> works{0};
  std::atomic<int> stops{0};
  std::atomic<int> dones{0};
  std::atomic<int> signals{0};
  std::atomic<bool> callbacks_on_main{true};
  std::atomic<bool> work_off_main{true};
  std::atomic<bool> deleted{false};
  std::atomic<bool> deleted_before_signal{false};
  Event work_entered{false, false};
  Event work_left{true, false};
  Event gate{true, false};
  Event signalled{false, false};
  Event gone{true, false};
};

class TestSignalThread : public SignalThread {
 public:
  explicit TestSignalThread(Record* record, WorkerMode mode = kWorkerThread)
      : SignalThread(mode), record_(record) {
    record_->main = Thread::Current();
    SignalWorkDone.connect(this, &TestSignalThread::OnSignalWorkDone);
  }

  Thread* worker_thread() { return worker(); }
  // Work on the main loop: its end.
  void Finish() { FinishWork(); }

 protected:
  ~TestSignalThread() override {
    record_->deleted = true;
    record_->gone.Set();
  }

  void OnWorkStart() override {
    CheckMain();
    record_->starts++;
  }
  void DoWork() override {
    if (Thread::Current() != worker() || Thread::Current() == record_->main)
      record_->work_off_main = false;
    record_->works++;
    record_->work_entered.Set();
    if (record_->work == Record::kGate)
      record_->gate.Wait(kTimeoutMs);
    else if (record_->work == Record::kLoop)
      worker()->ProcessMessages(Thread::kForever);  // Until told to quit.
    record_->work_left.Set();
  }
  void OnWorkStop() override {
    CheckMain();
    record_->stops++;
  }
  void OnWorkDone() override {
    CheckMain();
    record_->dones++;
  }

 private:
  void CheckMain() {
    if (Thread::Current() != record_->main)
      record_->callbacks_on_main = false;
  }
  void OnSignalWorkDone(SignalThread* st) {
    CheckMain();
    if (st != this || record_->deleted)
      record_->deleted_before_signal = true;
    record_->signals++;
    record_->signalled.Set();
  }

  Record* record_;
};

// Every signal thread operation runs on its owner thread, which runs a
// message loop.
class SignalThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(owner_.Start()); }

  TestSignalThread* Create(Record::Work work) {
    record_.work = work;
    return owner_.Invoke<TestSignalThread*>(
        [this] { return new TestSignalThread(&record_); });
  }
  template <class F>
  void OnOwner(F f) {
    owner_.Invoke<void>(f);
  }

  Record record_;
  TestThread owner_;
};

TEST_F(SignalThreadTest, WorkRunsOnTheWorkerAndReportsOnTheOwner) {
  TestSignalThread* st = Create(Record::kQuick);
  OnOwner([st] { st->Start(); });
  ASSERT_TRUE(record_.signalled.Wait(kTimeoutMs));
  EXPECT_EQ(1, record_.starts.load());
  EXPECT_EQ(1, record_.works.load());
  EXPECT_EQ(1, record_.dones.load());
  EXPECT_EQ(1, record_.signals.load());
  EXPECT_TRUE(record_.work_off_main.load());
  EXPECT_TRUE(record_.callbacks_on_main.load());
  EXPECT_EQ(&owner_, record_.main);

  // A completed signal thread runs again; its worker was joined.
  EXPECT_FALSE(st->worker_thread()->running());
  OnOwner([st] { st->Start(); });
  ASSERT_TRUE(record_.signalled.Wait(kTimeoutMs));
  EXPECT_EQ(2, record_.works.load());
  EXPECT_EQ(2, record_.signals.load());

  // Released when complete: deleted at once.
  OnOwner([st] { st->Release(); });
  EXPECT_TRUE(record_.deleted.load());
  EXPECT_EQ(0, record_.stops.load());
}

TEST_F(SignalThreadTest, StartWhileRunningDoesNothing) {
  TestSignalThread* st = Create(Record::kGate);
  OnOwner([st] {
    st->Start();
    st->Start();
  });
  ASSERT_TRUE(record_.work_entered.Wait(kTimeoutMs));
  record_.gate.Set();
  ASSERT_TRUE(record_.signalled.Wait(kTimeoutMs));
  EXPECT_EQ(1, record_.starts.load());
  EXPECT_EQ(1, record_.works.load());
  OnOwner([st] { st->Release(); });
  EXPECT_TRUE(record_.deleted.load());
}

TEST_F(SignalThreadTest, ReleaseWhileRunningDeletesAfterTheSignal) {
  TestSignalThread* st = Create(Record::kGate);
  OnOwner([st] { st->Start(); });
  ASSERT_TRUE(record_.work_entered.Wait(kTimeoutMs));
  OnOwner([st] { st->Release(); });
  EXPECT_FALSE(record_.deleted.load());
  record_.gate.Set();
  ASSERT_TRUE(record_.gone.Wait(kTimeoutMs));
  EXPECT_EQ(1, record_.signals.load());
  EXPECT_EQ(1, record_.dones.load());
  EXPECT_FALSE(record_.deleted_before_signal.load());
  EXPECT_EQ(0, record_.stops.load());
}

TEST_F(SignalThreadTest, DestroyAndWaitStopsTheWorkWithoutSignal) {
  TestSignalThread* st = Create(Record::kLoop);
  OnOwner([st] { st->Start(); });
  ASSERT_TRUE(record_.work_entered.Wait(kTimeoutMs));
  OnOwner([st] { st->Destroy(true); });
  // Joined and deleted before Destroy returned.
  EXPECT_TRUE(record_.deleted.load());
  EXPECT_EQ(1, record_.stops.load());
  // Let the owner's loop run whatever was still queued.
  OnOwner([] {});
  EXPECT_EQ(0, record_.signals.load());
  EXPECT_EQ(0, record_.dones.load());
}

TEST_F(SignalThreadTest, DestroyWithoutWaitDeletesWhenTheWorkEnds) {
  TestSignalThread* st = Create(Record::kLoop);
  OnOwner([st] { st->Start(); });
  ASSERT_TRUE(record_.work_entered.Wait(kTimeoutMs));
  OnOwner([st] { st->Destroy(false); });
  ASSERT_TRUE(record_.gone.Wait(kTimeoutMs));
  EXPECT_EQ(1, record_.stops.load());
  EXPECT_EQ(1, record_.dones.load());
  EXPECT_EQ(0, record_.signals.load());
}

TEST_F(SignalThreadTest, ReleaseOrDestroyBeforeStartDeletes) {
  TestSignalThread* st = Create(Record::kQuick);
  OnOwner([st] { st->Release(); });
  EXPECT_TRUE(record_.deleted.load());

  Record second;
  TestSignalThread* other = owner_.Invoke<TestSignalThread*>(
      [&second] { return new TestSignalThread(&second); });
  OnOwner([other] { other->Destroy(false); });
  EXPECT_TRUE(second.deleted.load());
  EXPECT_EQ(0, second.stops.load());
}

TEST(SignalThreadMainTest, NoSignalAfterTheOwnerQueueIsDestroyed) {
  Record record;
  record.work = Record::kGate;
  auto owner = std::make_unique<TestThread>();
  ASSERT_TRUE(owner->Start());
  TestSignalThread* st = owner->Invoke<TestSignalThread*>(
      [&record] { return new TestSignalThread(&record); });
  owner->Invoke<void>([st] { st->Start(); });
  ASSERT_TRUE(record.work_entered.Wait(kTimeoutMs));
  owner.reset();
  record.gate.Set();
  // The owner is gone, so the object is ended from here.
  st->Destroy(true);
  EXPECT_TRUE(record.deleted.load());
  EXPECT_EQ(0, record.signals.load());
  EXPECT_EQ(0, record.dones.load());
}

// The owner lets go and then its thread goes away, before or after the
// work ends (its completion then still queued): nobody is left to take the
// completion, and the worker must still be joined and the object deleted.
TEST(SignalThreadMainTest, AnOrphanIsJoinedAndDeletedWithoutItsOwnerThread) {
  struct Case {
    bool release;  // else Destroy(false)
    bool workEndsFirst;
  };
  for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, false},
                        Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << "release " << c.release
                                    << ", work ends first " << c.workEndsFirst);
    Record record;
    record.work = Record::kGate;
    auto owner = std::make_unique<TestThread>();
    ASSERT_TRUE(owner->Start());
    TestSignalThread* st = owner->Invoke<TestSignalThread*>(
        [&record] { return new TestSignalThread(&record); });
    owner->Invoke<void>([st] { st->Start(); });
    ASSERT_TRUE(record.work_entered.Wait(kTimeoutMs));
    const bool release = c.release;
    owner->Invoke<void>([st, release] {
      if (release)
        st->Release();
      else
        st->Destroy(false);
    });
    // The owner's loop ends (a completion posted now is dropped); the
    // queue goes with the thread object.
    owner->Stop();
    if (c.workEndsFirst) {
      record.gate.Set();
      ASSERT_TRUE(record.work_left.Wait(kTimeoutMs));
      EXPECT_FALSE(record.deleted.load());
      owner.reset();
    } else {
      owner.reset();
      EXPECT_FALSE(record.deleted.load());
      record.gate.Set();
    }
    ASSERT_TRUE(record.gone.Wait(kTimeoutMs));
    EXPECT_EQ(0, record.signals.load());
  }
}


// A signal thread started again after its work completed is as new: when
// its owner lets go and goes away while the second work runs, it is not
// taken for finished. Were it handed to the reaper then, the reaper would
// wait on that worker, and an orphan whose work ended later would wait
// behind it.
TEST(SignalThreadMainTest, ARestartedOneIsNotReapedWhileItWorks) {
  Record again;
  auto owner = std::make_unique<TestThread>();
  ASSERT_TRUE(owner->Start());
  TestSignalThread* st = owner->Invoke<TestSignalThread*>(
      [&again] { return new TestSignalThread(&again); });
  owner->Invoke<void>([st] { st->Start(); });
  ASSERT_TRUE(again.signalled.Wait(kTimeoutMs));
  again.work = Record::kGate;
  owner->Invoke<void>([st] { st->Start(); });
  ASSERT_TRUE(again.work_entered.Wait(kTimeoutMs));

  Record other;
  other.work = Record::kGate;
  auto other_owner = std::make_unique<TestThread>();
  ASSERT_TRUE(other_owner->Start());
  TestSignalThread* ost = other_owner->Invoke<TestSignalThread*>(
      [&other] { return new TestSignalThread(&other); });
  other_owner->Invoke<void>([ost] { ost->Start(); });
  ASSERT_TRUE(other.work_entered.Wait(kTimeoutMs));

  owner->Invoke<void>([st] { st->Release(); });
  owner->Stop();
  owner.reset();
  other_owner->Invoke<void>([ost] { ost->Release(); });
  other_owner->Stop();
  other_owner.reset();

  // The other ends its work: it is reaped while the restarted one works.
  other.gate.Set();
  EXPECT_TRUE(other.gone.Wait(kTimeoutMs));
  EXPECT_FALSE(again.deleted.load());
  again.gate.Set();
  EXPECT_TRUE(again.gone.Wait(kTimeoutMs));
  EXPECT_EQ(2, again.works.load());
}

// A loop the test runs by hand on its own thread, the current Thread while
// it lives: what it has queued runs only when the test says so.
struct ManualLoop {
  NullSocketServer ss;
  Thread thread{&ss};
  ScopedCurrentThread current{&thread};
};

// Work on the main loop whose queue goes while the work is under way or its
// end is queued there: nothing can drive it any more, so it is over. One
// the owner let go is deleted with the queue; one still held goes when the
// owner lets go later. No completion comes either way.
TEST(SignalThreadMainTest, MainLoopWorkIsDeletedWhenItsQueueGoes) {
  enum LetGo { kKept, kRelease, kDestroyNoWait, kDestroyWait };
  struct Case {
    bool ended;    // its end posted before the queue goes
    LetGo before;  // the owner's step while the queue stands
    LetGo after;   // the owner's step once the queue is gone
  };
  const Case cases[] = {
      {true, kRelease, kKept},        {false, kRelease, kKept},
      {true, kDestroyNoWait, kKept},  {false, kDestroyNoWait, kKept},
      {true, kKept, kRelease},        {false, kKept, kRelease},
      {true, kKept, kDestroyNoWait},  {false, kKept, kDestroyNoWait},
      {false, kKept, kDestroyWait},
  };
  auto let_go = [](TestSignalThread* st, LetGo step) {
    if (step == kRelease)
      st->Release();
    else if (step == kDestroyNoWait)
      st->Destroy(false);
    else if (step == kDestroyWait)
      st->Destroy(true);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ended " << c.ended << ", before "
                                    << c.before << ", after " << c.after);
    Record record;
    auto loop = std::make_unique<ManualLoop>();
    TestSignalThread* st =
        new TestSignalThread(&record, SignalThread::kOnMainLoop);
    EXPECT_EQ(nullptr, st->worker_thread());
    st->Start();
    if (c.ended)
      st->Finish();
    let_go(st, c.before);
    EXPECT_FALSE(record.deleted.load());

    loop.reset();
    EXPECT_EQ(c.before != kKept, record.deleted.load());
    let_go(st, c.after);
    EXPECT_TRUE(record.deleted.load());
    EXPECT_EQ(0, record.signals.load());
    EXPECT_EQ(0, record.dones.load());
    EXPECT_EQ(0, record.works.load());
  }
}

}  // namespace
}  // namespace rtc
