#include "webrtc/modules/utility/include/memory_pool.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

struct Counted {
  Counted() { ++alive; }
  ~Counted() { --alive; }
  static int alive;
};
int Counted::alive = 0;

TEST(MemoryPoolTest, CreatesOnDemandAndReusesWhatItKeeps) {
  MemoryPoolImpl<Counted>* pool = nullptr;
  ASSERT_EQ(0, MemoryPoolImpl<Counted>::CreateMemoryPool(pool, 10));
  // The initial size creates nothing.
  EXPECT_EQ(0, Counted::alive);
  Counted* m[4];
  for (Counted*& c : m)
    ASSERT_EQ(0, pool->PopMemory(c));
  EXPECT_EQ(4, Counted::alive);
  // Of 4 created, the first one back is kept (1 idle < 2); the second one
  // would make half idle and is deleted, and so on down.
  EXPECT_EQ(0, pool->PushMemory(m[0]));
  EXPECT_EQ(nullptr, m[0]);
  EXPECT_EQ(4, Counted::alive);
  pool->PushMemory(m[1]);
  EXPECT_EQ(3, Counted::alive);
  pool->PushMemory(m[2]);
  EXPECT_EQ(2, Counted::alive);
  pool->PushMemory(m[3]);
  EXPECT_EQ(1, Counted::alive);
  // The kept one comes back out.
  Counted* again = nullptr;
  ASSERT_EQ(0, pool->PopMemory(again));
  EXPECT_EQ(1, Counted::alive);
  EXPECT_EQ(4, pool->CreatedForTesting());
  EXPECT_EQ(1, pool->OutstandingForTesting());
  pool->PushMemory(again);
  EXPECT_EQ(0, pool->OutstandingForTesting());
  MemoryPoolImpl<Counted>::DeleteMemoryPool(pool);
  EXPECT_EQ(nullptr, pool);
  EXPECT_EQ(0, Counted::alive);
}

TEST(MemoryPoolTest, KeepsIdleObjectsUntilPoolIsDeleted) {
  MemoryPoolImpl<Counted>* pool = nullptr;
  ASSERT_EQ(0, MemoryPoolImpl<Counted>::CreateMemoryPool(pool, 0));
  Counted* m[5];
  for (Counted*& c : m)
    pool->PopMemory(c);
  pool->PushMemory(m[0]);
  pool->PushMemory(m[1]);
  // Two idle of five: the pool still holds them with three out.
  EXPECT_EQ(5, Counted::alive);
  MemoryPoolImpl<Counted>::DeleteMemoryPool(pool);
  EXPECT_EQ(3, Counted::alive);
  for (int i = 2; i < 5; ++i)
    delete m[i];
}

// A user taking the same number every cycle (the mixer, a frame per
// participant and one for the mix) stops causing creations after a few
// cycles; a burst afterwards is mostly given back.
TEST(MemoryPoolTest, SettlesWithoutCreationsForASteadyUser) {
  MemoryPoolImpl<Counted>* pool = nullptr;
  ASSERT_EQ(0, MemoryPoolImpl<Counted>::CreateMemoryPool(pool, 0));
  auto cycle = [pool](int n) {
    std::vector<Counted*> taken(n);
    for (Counted*& c : taken)
      EXPECT_EQ(0, pool->PopMemory(c));
    for (Counted*& c : taken)
      pool->PushMemory(c);
  };
  for (int i = 0; i < 20; ++i)
    cycle(7);
  const int64_t settled = pool->CreatedForTesting();
  for (int i = 0; i < 1000; ++i)
    cycle(7);
  EXPECT_EQ(settled, pool->CreatedForTesting());
  EXPECT_LE(Counted::alive, 8);

  cycle(100);
  for (int i = 0; i < 20; ++i)
    cycle(7);
  // Of the hundred, about half of everything ever created stays idle.
  EXPECT_LT(Counted::alive, pool->CreatedForTesting() / 2 + 1);
  EXPECT_EQ(0, pool->OutstandingForTesting());
  MemoryPoolImpl<Counted>::DeleteMemoryPool(pool);
  EXPECT_EQ(0, Counted::alive);
}

TEST(MemoryPoolTest, PopFailsCleanlyWhenNothingCanBeCreated) {
  MemoryPoolImpl<Counted>* pool = nullptr;
  ASSERT_EQ(0, MemoryPoolImpl<Counted>::CreateMemoryPool(pool, 0));
  pool->SetCreationLimitForTesting(1);
  Counted* a = nullptr;
  Counted* b = reinterpret_cast<Counted*>(1);
  EXPECT_EQ(0, pool->PopMemory(a));
  EXPECT_EQ(-1, pool->PopMemory(b));
  EXPECT_EQ(nullptr, b);
  Counted* none = nullptr;
  EXPECT_EQ(0, pool->PushMemory(none));
  pool->PushMemory(a);
  MemoryPoolImpl<Counted>::DeleteMemoryPool(pool);
  EXPECT_EQ(0, Counted::alive);
}

}  // namespace
}  // namespace webrtc
