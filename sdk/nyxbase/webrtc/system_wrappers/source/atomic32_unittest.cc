/*
 * Checks the values Atomic32's operators return, that an exchange needs a matching old value, and
 * that changes from several threads add up.
 */
#include "webrtc/system_wrappers/include/atomic32.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(Atomic32Test, OperatorsReturnNewOrPreviousValues) {
  Atomic32 a(1);
  EXPECT_EQ(0, --a);     // The new value.
  EXPECT_EQ(0, a += 5);  // The previous value.
  EXPECT_EQ(5, a.Value());
  EXPECT_EQ(6, ++a);
  EXPECT_EQ(6, a -= 6);
  EXPECT_EQ(0, a.Value());
}

TEST(Atomic32Test, CompareExchangeReplacesOnlyTheExpectedValue) {
  Atomic32 a(5);
  // The new value comes first, the expected one second: 4 is not the 5 held.
  EXPECT_FALSE(a.CompareExchange(7, 4));
  EXPECT_EQ(5, a.Value());
  EXPECT_TRUE(a.CompareExchange(7, 5));
  EXPECT_EQ(7, a.Value());
}

TEST(Atomic32Test, ConcurrentChangesAreNotLost) {
  Atomic32 a;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&a] {
      for (int i = 0; i < 10000; ++i) {
        ++a;
        a += 2;
        --a;
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  // Each round nets 1 + 2 - 1 = 2, so the total is 80000.
  EXPECT_EQ(4 * 10000 * 2, a.Value());
}

}  // namespace
}  // namespace webrtc
