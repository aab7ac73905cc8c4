// The shared pool that resolves the peers' host names: its bounds, the
// answers it keeps, and cancelling.

#include "src/nyxbase/peerconnection/hostresolverpool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/gated_resolver.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace {

// Records what the pool's callbacks report. The callbacks hold a plain pointer to this object, so
// it must outlive any that may still run.
struct Answers {
  std::atomic<int> calls{0};
  std::atomic<int> last_error{-1};
  std::mutex mutex;
  std::condition_variable told;
  HostResolverPool::Done Done() {
    return [this](uint64_t, int error, const std::vector<rtc::IPAddress>&) {
      std::lock_guard<std::mutex> lock(mutex);
      last_error = error;
      // Raised under the mutex, so that WaitCalls cannot miss the change between testing the count
      // and going to sleep.
      ++calls;
      told.notify_all();
    };
  }
  // Waits (10 s at most: the pool's threads answer) for |n| answers.
  bool WaitCalls(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return told.wait_for(lock, std::chrono::seconds(10),
                         [&] { return calls >= n; });
  }
};

TEST(HostResolverPoolTest, NamesBeyondTheBoundAreRefusedUntilOneFinishes) {
  testing::GatedResolver gate;
  Answers answers;
  {
    // The inner scope destroys the pool, and so joins its threads, before the final counts are
    // read. Two threads and three names leave one name queued while two lookups are held.
    HostResolverPool pool(2, 3);
    EXPECT_NE(0u, pool.Resolve("a.test", answers.Done()));
    EXPECT_NE(0u, pool.Resolve("b.test", answers.Done()));
    EXPECT_NE(0u, pool.Resolve("c.test", answers.Done()));
    // A name already asked for joins its lookup; a new one is refused.
    EXPECT_NE(0u, pool.Resolve("a.test", answers.Done()));
    EXPECT_EQ(0u, pool.Resolve("d.test", answers.Done()));
    ASSERT_TRUE(gate.WaitHeld(2));
    EXPECT_EQ(2, gate.running());
    gate.Open();
    // Four answers from three lookups: a.test has two askers, b.test and c.test one each.
    EXPECT_TRUE(answers.WaitCalls(4));
  }
  EXPECT_EQ(4, answers.calls);
  EXPECT_EQ(0, answers.last_error);
  EXPECT_EQ(1, gate.lookups("a.test"));
  EXPECT_EQ(0, gate.lookups("d.test"));
}

TEST(HostResolverPoolTest, ACancelledWaiterIsNotToldAndFreesItsPlace) {
  testing::GatedResolver gate;
  Answers held, dropped, later;
  {
    HostResolverPool pool(1, 2);
    pool.Resolve("held.test", held.Done());
    // Waits until the only thread is inside the first lookup, so that the next name is sure to
    // stay queued and not started.
    ASSERT_TRUE(gate.WaitHeld(1));
    const uint64_t waiting = pool.Resolve("queued.test", dropped.Done());
    ASSERT_NE(0u, waiting);
    // held.test and queued.test fill both places. This refused call never reports, which is why
    // later ends with one call and not two.
    EXPECT_EQ(0u, pool.Resolve("other.test", later.Done()));
    // Cancelling returns at once although a lookup is held.
    pool.Cancel(waiting);
    EXPECT_NE(0u, pool.Resolve("other.test", later.Done()));
    gate.Open();
    EXPECT_TRUE(later.WaitCalls(1));
    EXPECT_TRUE(held.WaitCalls(1));
  }
  EXPECT_EQ(1, held.calls);
  EXPECT_EQ(0, dropped.calls);
  EXPECT_EQ(1, later.calls);
  EXPECT_EQ(0, gate.lookups("queued.test"));
}

TEST(HostResolverPoolTest, AFinishedAnswerIsKeptForAMinute) {
  rtc::ScopedFakeClock clock(5000);
  testing::GatedResolver gate;
  gate.Open();
  HostResolverPool pool(1, 4);
  Answers first, again, stale;
  pool.Resolve("kept.test", first.Done());
  // The pool stores and stamps an answer before it tells anyone, so once this returns the entry is
  // kept with the time before the clock moves.
  ASSERT_TRUE(first.WaitCalls(1));
  clock.AdvanceMs(HostResolverPool::kKeepMs - 1);
  EXPECT_NE(0u, pool.Resolve("kept.test", again.Done()));
  EXPECT_EQ(1, again.calls);  // inside the call
  EXPECT_EQ(1, gate.lookups("kept.test"));
  // The age is now exactly kKeepMs, which no longer counts as fresh. Reusing the answer 1 ms
  // earlier did not renew its time.
  clock.AdvanceMs(1);
  pool.Resolve("kept.test", stale.Done());
  EXPECT_TRUE(stale.WaitCalls(1));
  EXPECT_EQ(2, gate.lookups("kept.test"));
}

}  // namespace
}  // namespace rtcimp
