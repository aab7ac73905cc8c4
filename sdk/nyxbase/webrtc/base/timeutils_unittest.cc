#include "webrtc/base/timeutils.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtc {
namespace {

const uint64_t kWrap = uint64_t{1} << 32;

// One step of the tick and how many wraps the runtime clock must see in it.
struct TickStep {
  uint32_t from;
  uint32_t to;
  uint64_t wraps;
};

class TimeWrapTest : public ::testing::TestWithParam<TickStep> {};

TEST_P(TimeWrapTest, CountsOnlyStepsFromTheTopToTheBottom) {
  const TickStep& step = GetParam();
  ScopedFakeClock clock(step.from);
  EXPECT_EQ(uint64_t{step.from} * 1000000, TimeNanos());
  clock.SetTickMs(step.to);
  uint64_t expected_ms = step.wraps * kWrap + step.to;
  EXPECT_EQ(expected_ms * 1000000, TimeNanos());
  EXPECT_EQ(expected_ms * 1000, TimeMicros());
  EXPECT_EQ(step.to, Time());
  // Reading again does not count the same wrap twice.
  EXPECT_EQ(expected_ms * 1000000, TimeNanos());
}

INSTANTIATE_TEST_SUITE_P(
    Steps,
    TimeWrapTest,
    ::testing::Values(TickStep{0xFFFFFF00u, 16, 1},  // Just below the wrap.
                      TickStep{0x80000000u, 16, 0},  // Half way: a jump back.
                      TickStep{0xF0000001u, 0x0FFFFFFEu, 1},
                      TickStep{0xF0000000u, 16, 0},  // Not above the top.
                      TickStep{0xFFFFFFFFu, 0x0FFFFFFFu, 0},  // Not below.
                      TickStep{100, 200, 0}));

TEST(TimeTest, CountsEveryWrap) {
  ScopedFakeClock clock(0xFFFFFFF0u);
  TimeNanos();
  clock.AdvanceMs(32);  // 16
  TimeNanos();
  clock.SetTickMs(0xFFFFFFF0u);
  TimeNanos();
  clock.AdvanceMs(32);
  EXPECT_EQ((2 * kWrap + 16) * 1000000, TimeNanos());
}

TEST(TimeTest, InstallingAClockStartsTheWrapCountAfresh) {
  ScopedFakeClock high(0xFFFFFFF0u);
  TimeNanos();
  {
    // A lower first reading of another clock is not a wrap.
    ScopedFakeClock low(16);
    EXPECT_EQ(uint64_t{16} * 1000000, TimeNanos());
  }
  EXPECT_EQ(uint64_t{0xFFFFFFF0u} * 1000000, TimeNanos());
}

// Readers racing across the wrap must count it exactly once and never see
// time go backwards.
TEST(TimeTest, ConcurrentReadersAcrossTheWrapCountItOnce) {
  ScopedFakeClock clock(0xFFFFFF80u);
  TimeNanos();
  std::atomic<bool> stop(false);
  std::atomic<bool> went_back(false);
  std::atomic<int> started(0);
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      ++started;
      uint64_t last = 0;
      while (!stop.load()) {
        uint64_t now = TimeNanos();
        if (now < last)
          went_back = true;
        last = now;
      }
    });
  }
  while (started.load() < 4)
    std::this_thread::yield();
  for (int i = 0; i < 256; ++i) {
    clock.AdvanceMs(1);
    std::this_thread::yield();
  }
  stop = true;
  for (std::thread& reader : readers)
    reader.join();
  EXPECT_FALSE(went_back.load());
  EXPECT_EQ((kWrap + 0x80) * 1000000, TimeNanos());
}

struct Comparison {
  uint32_t earlier;
  uint32_t later;
  int32_t diff;  // TimeDiff(later, earlier)
  bool is_later;
  bool is_later_or_equal;
};

TEST(TimeTest, ComparisonsAreWrapAware) {
  const Comparison cases[] = {
      {0xFFFFFFF0u, 16, 32, true, true},
      {16, 0xFFFFFFF0u, -32, false, false},
      {100, 100, 0, false, true},
      {0, 0x7FFFFFFFu, 0x7FFFFFFF, true, true},
      // Half the range apart: the later one is taken as the earlier.
      {0, 0x80000000u, INT32_MIN, false, false},
  };
  for (const Comparison& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.earlier << " -> " << c.later);
    EXPECT_EQ(c.diff, TimeDiff(c.later, c.earlier));
    EXPECT_EQ(c.is_later, TimeIsLater(c.earlier, c.later));
    EXPECT_EQ(c.is_later_or_equal, TimeIsLaterOrEqual(c.earlier, c.later));
  }
}

TEST(TimeTest, DeadlineAcrossTheWrap) {
  ScopedFakeClock clock(0xFFFFFFF6u);  // 10 ms before the wrap.
  uint32_t deadline = TimeAfter(20);
  EXPECT_EQ(10u, deadline);
  EXPECT_TRUE(TimeIsLater(Time(), deadline));
  EXPECT_EQ(20, TimeUntil(deadline));
  clock.AdvanceMs(19);
  EXPECT_FALSE(TimeIsLaterOrEqual(deadline, Time()));
  clock.AdvanceMs(1);
  EXPECT_TRUE(TimeIsLaterOrEqual(deadline, Time()));
  EXPECT_EQ(0, TimeUntil(deadline));
  EXPECT_EQ(20, TimeSince(0xFFFFFFF6u));
}

struct UnwrapCase {
  std::vector<uint32_t> in;
  std::vector<int64_t> out;
};

TEST(TimestampWrapAroundHandlerTest, Unwrap) {
  const int64_t w = int64_t{1} << 32;
  const UnwrapCase cases[] = {
      {{0xFFFFFFFEu, 2}, {w - 2, w + 2}},
      {{0x80000000u, 16}, {0x80000000, 16}},  // A jump back, not a wrap.
      {{100, 50, 60}, {100, 50, 60}},
      {{0xFFFFFFFFu, 0, 0x7FFFFFFFu, 0xFFFFFFFFu, 1},
       {w - 1, w, w + 0x7FFFFFFF, 2 * w - 1, 2 * w + 1}},
      {{0xF0000000u, 1}, {0xF0000000, 1}},
  };
  for (const UnwrapCase& c : cases) {
    TimestampWrapAroundHandler handler;
    for (size_t i = 0; i < c.in.size(); ++i) {
      SCOPED_TRACE(::testing::Message()
                   << "case starting " << c.in[0] << ", step " << i);
      EXPECT_EQ(c.out[i], handler.Unwrap(c.in[i]));
    }
  }
}

}  // namespace
}  // namespace rtc
