#include "webrtc/base/criticalsection.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// Whether another thread could enter |cs| right now.
bool FreeForOtherThreads(CriticalSection* cs) {
  bool entered = false;
  std::thread([cs, &entered] {
    entered = cs->TryEnter();
    if (entered)
      cs->Leave();
  }).join();
  return entered;
}

TEST(CriticalSectionTest, OwnerMayEnterAgainAndHoldsUntilLastLeave) {
  CriticalSection cs;
  cs.Enter();
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();
  cs.Leave();
  EXPECT_FALSE(FreeForOtherThreads(&cs));
  cs.Leave();
  EXPECT_TRUE(FreeForOtherThreads(&cs));
}

TEST(CriticalSectionTest, CritScopeHoldsForItsLifetime) {
  CriticalSection cs;
  {
    CritScope outer(&cs);
    {
      CritScope inner(&cs);
      EXPECT_FALSE(FreeForOtherThreads(&cs));
    }
    EXPECT_FALSE(FreeForOtherThreads(&cs));
  }
  EXPECT_TRUE(FreeForOtherThreads(&cs));
}

// Threads count through an unguarded read-modify-write; any overlap inside a
// lock shows as a second holder or as lost increments.
template <class Scope>
void ExpectMutualExclusion(CriticalSection* cs) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        Scope scope(cs);
        if (holders.fetch_add(1) != 0)
          ++overlaps;
        int value = counter;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        counter = value + 1;
        holders.fetch_sub(1);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(0, overlaps.load());
  EXPECT_EQ(kThreads * kRounds, counter);
}

struct GlobalScope {
  explicit GlobalScope(CriticalSection*) {}
  GlobalLockScope lock;
};

TEST(CriticalSectionTest, CritScopeExcludesOtherThreads) {
  CriticalSection cs;
  ExpectMutualExclusion<CritScope>(&cs);
}

TEST(GlobalLockScopeTest, ExcludesOtherThreads) {
  ExpectMutualExclusion<GlobalScope>(nullptr);
}

TEST(GlobalLockScopeTest, IsFreeAgainAfterTheScope) {
  { GlobalLockScope first; }
  bool entered = false;
  std::thread([&entered] {
    GlobalLockScope second;
    entered = true;
  }).join();
  EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace rtc
