// A guarded callee: taking it away waits for its calls on other threads,
// but not for the one the taking thread is inside, and nothing calls it
// afterwards.

#include "src/nyxcommon/guarded_callee.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

struct Callee {
  std::atomic<int> calls{0};
};

TEST(GuardedCalleeTest, TakingAwayWaitsForACallUnderWayOnAnotherThread) {
  GuardedCallee<Callee> guard;
  Callee callee;
  guard.set(&callee);
  // The call ends only once the taking away blocks for it: a taking away
  // that does not wait never gets there, and would have returned while
  // the call was still under way.
  std::promise<void> entered, clearerWaits;
  std::once_flag told;
  guard.setWaitingHookForTesting(
      [&] { std::call_once(told, [&] { clearerWaits.set_value(); }); });
  std::future<void> waiting = clearerWaits.get_future();
  bool clearerWaited = false;
  std::atomic<bool> callEnded{false};
  std::thread caller([&] {
    guard.call([&](Callee* c) {
      entered.set_value();
      // Only ends a hang when the taking away does not wait.
      clearerWaited = waiting.wait_for(std::chrono::seconds(10)) ==
                      std::future_status::ready;
      ++c->calls;
      callEnded = true;
    });
  });
  entered.get_future().wait();
  bool endedFirst = false;
  std::thread clearer([&] {
    guard.set(nullptr);
    endedFirst = callEnded.load();
  });
  clearer.join();
  caller.join();
  EXPECT_TRUE(clearerWaited);
  EXPECT_TRUE(endedFirst);
  EXPECT_FALSE(guard.call([](Callee* c) { ++c->calls; }));
  EXPECT_EQ(1, callee.calls.load());
}

TEST(GuardedCalleeTest, ACalleeMayLeaveFromInsideItsOwnCall) {
  const struct {
    const char* name;
    bool replaced;
  } cases[] = {{"cleared", false}, {"replaced", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuardedCallee<Callee> guard;
    Callee first, second;
    guard.set(&first);
    // Would never return if it waited for the call it is made from.
    EXPECT_TRUE(guard.call([&](Callee* callee) {
      guard.set(c.replaced ? &second : nullptr);
      ++callee->calls;
    }));
    EXPECT_EQ(c.replaced, guard.call([](Callee* callee) { ++callee->calls; }));
    EXPECT_EQ(1, first.calls.load());
    EXPECT_EQ(c.replaced ? 1 : 0, second.calls.load());
    EXPECT_EQ(c.replaced ? &second : nullptr, guard.get());
  }
}

}  // namespace
}  // namespace rtcimp
