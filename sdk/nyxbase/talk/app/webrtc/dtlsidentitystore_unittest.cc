/*
 * Exercises DtlsIdentityStore with a scripted generator that can be held, made to fail and asked
 * which generation an identity came from. The signalling thread is pumped by hand, so a test can
 * look at the store between a request and its answer, while generation normally runs on a separate
 * worker thread. The store tests follow an identity from the generator through the pool of spares
 * to an observer, including failure and destruction midway. The last test puts DtlsIdentityService
 * in front of a store and checks which names it lets through.
 */
#include "talk/app/webrtc/dtlsidentitystore.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/dtlsidentityservice.h"
#include "talk/app/webrtc/testing/fakedtlsidentityobserver.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/event.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/thread.h"

namespace webrtc {
namespace {

// One real identity made once; the generator hands out references to it,
// each a distinct object numbered in generation order, so tests see which
// generation reached which observer.
rtc::SSLIdentity* BaseIdentity() {
  static rtc::SSLIdentity* identity = rtc::SSLIdentity::Generate("WebRTC");
  return identity;
}

// Stands in for key generation. A test scripts it with FailGeneration and Hold before starting the
// jobs concerned; the store then calls Generate, possibly on the worker thread, while the test
// reads the counters from its own.
class ScriptedGenerator {
 public:
  // Generations whose number (from 1) is listed fail.
  void FailGeneration(int number) {
    rtc::CritScope lock(&crit_);
    failing_.push_back(number);
  }
  // The next generations wait for Release.
  void Hold() { held_ = true; }
  // Clears the flag before setting the event, so jobs that start later do not wait at all. The
  // event wakes a single waiter, which is enough because the one worker thread runs its jobs one
  // after another.
  void Release() {
    held_ = false;
    release_.Set();
  }
  // False when no generation has begun within five seconds. The event resets itself once waited
  // for, so each success uses up a start.
  bool WaitStarted() { return started_.Wait(5000); }

  // The function holds a bare pointer to this object, so the generator must outlive each store and
  // job that may still call it.
  DtlsIdentityStore::Generator AsFunction() {
    return [this]() { return Generate(); };
  }

  // Counts failed generations too, but not those still held, since the number is taken after the
  // wait.
  int generated() const { return count_; }
  // 1-based generation number of |identity|, 0 when not made here.
  int NumberOf(const rtc::SSLIdentity* identity) {
    rtc::CritScope lock(&crit_);
    auto it = numbers_.find(identity);
    return it == numbers_.end() ? 0 : it->second;
  }

 private:
  // Hands the caller a new reference, or null for a generation scripted to fail.
  rtc::SSLIdentity* Generate() {
    started_.Set();
    // The wait is bounded so that a test that never releases cannot block the worker for good.
    if (held_)
      release_.Wait(5000);
    // Numbered only after the hold: with two generations done and two held, generated() still says
    // 2.
    const int number = ++count_;
    rtc::CritScope lock(&crit_);
    for (int failing : failing_) {
      if (failing == number)
        return nullptr;
    }
    // A reference is cheap compared with a new key, yet has its own address to look up. If an
    // address is reused after a deletion, the newest number overwrites the old one.
    rtc::SSLIdentity* identity = BaseIdentity()->GetReference();
    numbers_[identity] = number;
    return identity;
  }

  // Guards failing_ and numbers_, which the test and the generating thread both touch; the two
  // atomics below do without it.
  rtc::CriticalSection crit_;
  std::vector<int> failing_;
  std::map<const rtc::SSLIdentity*, int> numbers_;
  std::atomic<int> count_{0};
  std::atomic<bool> held_{false};
  rtc::Event release_{false, false};
  rtc::Event started_{false, false};
};

// Members are destroyed in reverse order, so the store goes before the generator and the threads
// it points to.
class DtlsIdentityStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes the shared identity here, before the worker runs, so no job has to pay for it and a
    // failure skips the test body.
    ASSERT_NE(nullptr, BaseIdentity());
    worker_.Start();
  }
  void TearDown() override {
    // The order matters: a held job would keep Stop waiting, so it is released first, and the
    // worker must have finished before the last pump can see all it posted.
    generator_.Release();
    store_.reset();
    worker_.Stop();
    // Jobs come back to the signalling thread to be deleted.
    signaling_.PumpBriefly();
  }

  // The worker is a parameter so that a test can pass the signalling thread itself and get a store
  // with a single thread.
  void MakeStore(rtc::Thread* worker) {
    store_.reset(new DtlsIdentityStore(signaling_.thread(), worker,
                                       generator_.AsFunction()));
  }
  // Needs a live store, as the condition reads it on each check.
  bool PumpUntilIdle() {
    return signaling_.PumpUntil(
        [this] { return store_->pending_jobs_for_testing() == 0; });
  }

  rtc::TestThread signaling_;
  rtc::Thread worker_;
  ScriptedGenerator generator_;
  std::unique_ptr<DtlsIdentityStore> store_;
};

// Generations 1 and 2 fill the pool, the request takes 1, and generation 3 brings the pool back to
// two.
TEST_F(DtlsIdentityStoreTest, SpareServesFirstRequestAndIsRefilled) {
  MakeStore(&worker_);
  store_->Initialize();
  EXPECT_EQ(2, store_->pending_jobs_for_testing());
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(2u, store_->free_identities_for_testing());
  EXPECT_EQ(2, generator_.generated());

  rtc::scoped_refptr<FakeDtlsIdentityObserver> observer(
      new FakeDtlsIdentityObserver());
  store_->RequestIdentity(observer);
  // Never answered inside the request; the replacement starts at once.
  EXPECT_EQ(0u, observer->calls());
  // The spare has left the pool already, although its delivery is still waiting to be pumped.
  EXPECT_EQ(1u, store_->free_identities_for_testing());
  EXPECT_EQ(1, store_->pending_jobs_for_testing());

  ASSERT_TRUE(signaling_.PumpUntil([&] { return observer->calls() == 1; }));
  ASSERT_EQ(1u, observer->identities.size());
  EXPECT_EQ(1, generator_.NumberOf(observer->identities[0].get()));

  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(2u, store_->free_identities_for_testing());
  EXPECT_EQ(3, generator_.generated());
}

// The two connections a meeting starts with ask back to back: neither may
// wait for a key to be made, even while generation is stuck.
TEST_F(DtlsIdentityStoreTest, BackToBackRequestsDoNotWaitForAGeneration) {
  MakeStore(&worker_);
  store_->Initialize();
  ASSERT_TRUE(PumpUntilIdle());
  // Held only once the pool is full, so generations 1 and 2 are spares and 3 and 4 get stuck.
  generator_.Hold();

  rtc::scoped_refptr<FakeDtlsIdentityObserver> first(
      new FakeDtlsIdentityObserver());
  rtc::scoped_refptr<FakeDtlsIdentityObserver> second(
      new FakeDtlsIdentityObserver());
  store_->RequestIdentity(first);
  store_->RequestIdentity(second);
  ASSERT_TRUE(signaling_.PumpUntil(
      [&] { return first->calls() == 1 && second->calls() == 1; }));
  ASSERT_EQ(1u, first->identities.size());
  ASSERT_EQ(1u, second->identities.size());
  EXPECT_EQ(1, generator_.NumberOf(first->identities[0].get()));
  EXPECT_EQ(2, generator_.NumberOf(second->identities[0].get()));
  // Their replacements were started and are still held.
  EXPECT_EQ(2, generator_.generated());
  EXPECT_EQ(2, store_->pending_jobs_for_testing());

  generator_.Release();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(2u, store_->free_identities_for_testing());
  EXPECT_EQ(4, generator_.generated());
}

TEST_F(DtlsIdentityStoreTest, RequestsBeyondTheSparesGetResultsInRequestOrder) {
  MakeStore(&worker_);
  store_->Initialize();
  ASSERT_TRUE(PumpUntilIdle());

  // Held, so that no new identity can be handed out before the spares
  // that the requests took.
  generator_.Hold();
  std::vector<rtc::scoped_refptr<FakeDtlsIdentityObserver>> observers;
  for (int i = 0; i < 3; ++i) {
    observers.push_back(new FakeDtlsIdentityObserver());
    store_->RequestIdentity(observers.back());
  }
  // One job for each request, whether a spare served it or not.
  EXPECT_EQ(3, store_->pending_jobs_for_testing());
  generator_.Release();

  // Waits for the jobs as well as the third observer, because that observer is served while two
  // later generations may still be running.
  ASSERT_TRUE(signaling_.PumpUntil([&] {
    return observers[2]->calls() == 1 &&
           store_->pending_jobs_for_testing() == 0;
  }));
  // The spares to the first two, the first new one to the third, the
  // other two new ones kept as spares.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(1u, observers[i]->identities.size());
    EXPECT_EQ(i + 1, generator_.NumberOf(observers[i]->identities[0].get()));
  }
  EXPECT_EQ(2u, store_->free_identities_for_testing());
  EXPECT_EQ(5, generator_.generated());
  EXPECT_EQ(0u, store_->waiting_observers_for_testing());
}

// With the signalling thread as worker, Initialize starts nothing and a request leads to exactly
// one generation, with no refill.
TEST_F(DtlsIdentityStoreTest, OneThreadMakesNoSpare) {
  MakeStore(signaling_.thread());
  store_->Initialize();
  EXPECT_EQ(0, store_->pending_jobs_for_testing());

  rtc::scoped_refptr<FakeDtlsIdentityObserver> observer(
      new FakeDtlsIdentityObserver());
  store_->RequestIdentity(observer);
  EXPECT_EQ(0u, observer->calls());
  ASSERT_TRUE(signaling_.PumpUntil([&] { return observer->calls() == 1; }));
  // Gives an unwanted extra job the chance to show up before the counts are checked.
  signaling_.PumpBriefly();
  EXPECT_EQ(1u, observer->identities.size());
  EXPECT_EQ(1, generator_.generated());
  EXPECT_FALSE(store_->has_free_identity_for_testing());
  EXPECT_EQ(0, store_->pending_jobs_for_testing());
}

// Initialize is not called, so generation 1 belongs to the observer's request and not to a spare.
TEST_F(DtlsIdentityStoreTest, FailedGenerationFailsTheWaitingObserver) {
  generator_.FailGeneration(1);
  MakeStore(&worker_);
  rtc::LogCapture log(rtc::LS_WARNING);
  rtc::scoped_refptr<FakeDtlsIdentityObserver> observer(
      new FakeDtlsIdentityObserver());
  store_->RequestIdentity(observer);
  ASSERT_TRUE(signaling_.PumpUntil([&] { return observer->calls() == 1; }));
  EXPECT_EQ(std::vector<int>{0}, observer->failures);
  EXPECT_TRUE(log.Contains("Failed to generate SSL identity"));
  // The failure then starts the spares.
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(2u, store_->free_identities_for_testing());
}

// Generation 1 fails and 2 succeeds, leaving one spare; a third generation would mean a retry.
TEST_F(DtlsIdentityStoreTest, FailedSpareIsDiscarded) {
  generator_.FailGeneration(1);
  MakeStore(&worker_);
  store_->Initialize();
  ASSERT_TRUE(PumpUntilIdle());
  // No retry: a generator that keeps failing is not run in a loop.
  EXPECT_EQ(1u, store_->free_identities_for_testing());
  EXPECT_EQ(2, generator_.generated());
}

TEST_F(DtlsIdentityStoreTest, DestroyedDuringGenerationCallsNobody) {
  generator_.Hold();
  MakeStore(&worker_);
  rtc::scoped_refptr<FakeDtlsIdentityObserver> observer(
      new FakeDtlsIdentityObserver());
  store_->RequestIdentity(observer);
  // Makes sure the job is inside the generator when the store goes, not merely queued.
  ASSERT_TRUE(generator_.WaitStarted());
  store_.reset();
  generator_.Release();
  worker_.Stop();  // the job has posted whatever it posts
  signaling_.PumpBriefly();
  EXPECT_EQ(0u, observer->calls());
  // Neither the store nor a leftover job may still hold the observer.
  EXPECT_TRUE(observer->HasOneRef());
}

// Here the result is already in the signalling queue when the store goes, so pumping must dispose
// of it without calling the observer.
TEST_F(DtlsIdentityStoreTest, DestroyedWithResultsPostedFreesThem) {
  MakeStore(&worker_);
  store_->Initialize();
  ASSERT_TRUE(PumpUntilIdle());
  rtc::scoped_refptr<FakeDtlsIdentityObserver> observer(
      new FakeDtlsIdentityObserver());
  store_->RequestIdentity(observer);  // the spare is posted
  store_.reset();
  worker_.Stop();
  signaling_.PumpBriefly();
  EXPECT_EQ(0u, observer->calls());
}

// Both names must match exactly, including case. A refusal shows in the return value and the log,
// and the observer hears nothing.
TEST(DtlsIdentityServiceTest, RefusesOtherNames) {
  ASSERT_NE(nullptr, BaseIdentity());
  rtc::TestThread signaling;
  DtlsIdentityStore store(signaling.thread(), signaling.thread(),
                          [] { return BaseIdentity()->GetReference(); });
  DtlsIdentityService service(&store);
  struct Case {
    const char* identity_name;
    const char* common_name;
    bool accepted;
  } cases[] = {{"WebRTC", "WebRTC", true},
               {"WebRTC", "other", false},
               {"other", "WebRTC", false},
               {"webrtc", "WebRTC", false}};
  for (const Case& c : cases) {
    rtc::LogCapture log(rtc::LS_WARNING);
    rtc::scoped_refptr<FakeDtlsIdentityObserver> observer(
        new FakeDtlsIdentityObserver());
    EXPECT_EQ(c.accepted, service.RequestIdentity(c.identity_name,
                                                  c.common_name, observer))
        << c.identity_name << "/" << c.common_name;
    // An accepted request is answered later, so it is pumped until the call; a refused one is
    // pumped briefly to prove that no call comes.
    if (c.accepted)
      signaling.PumpUntil([&] { return observer->calls() == 1; });
    else
      signaling.PumpBriefly();
    EXPECT_EQ(c.accepted ? 1u : 0u, observer->calls());
    if (!c.accepted) {
      EXPECT_TRUE(log.Contains(
          std::string("DtlsIdentityService::RequestIdentity called with "
                      "unsupported params, identity_name=") +
          c.identity_name + ", common_name=" + c.common_name));
    }
  }
}

}  // namespace
}  // namespace webrtc
