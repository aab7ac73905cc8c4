/*
 * Tests the real-time and simulated clocks together with the tick they build on. Most real-time
 * cases run over a fake tick and a scripted wall time, so that expected values are exact; one test
 * uses the system's own time and therefore compares with tolerances. The cases concentrate on the
 * 32-bit tick wrap and on rounding between microseconds, NTP fractions and milliseconds.
 */
#include "webrtc/system_wrappers/include/clock.h"

#include <time.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace {

// 100-ns units from 1601 to 1970.
const uint64_t kFileTime1970 = 116444736000000000ull;
// 2023-11-14 22:13:20 UTC.
const int64_t kSeconds = 1700000000;

// A millisecond is 4294967.296 fraction units, so rounding turns at 2147483.648: 2147483 gives 0
// and 2147484 gives 1.
TEST(ClockTest, NtpToMsRoundsTheFraction) {
  struct Case {
    uint32_t seconds;
    uint32_t fractions;
    int64_t ms;
  } cases[] = {
      {1, 2147483648u, 1500},
      {0, 0, 0},
      {0, 2147483, 0},                  // Just below half a millisecond.
      {0, 2147484, 1},                  // Just above.
      {2, 0xFFFFFFFFu, 3000},           // Rounds up into the next second.
      {0xFFFFFFFFu, 0, 4294967295000},  // No 32-bit overflow.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.seconds << ", " << c.fractions);
    EXPECT_EQ(c.ms, Clock::NtpToMs(c.seconds, c.fractions));
  }
}

// A real-time clock over the fake tick whose wall time at construction is
// exactly known.
class RealTimeClockTest : public ::testing::Test {
 protected:
  std::unique_ptr<RealTimeClock> MakeClock(int64_t seconds, int64_t micros) {
    // In 100-ns units: a second is 10000000 of them and a microsecond 10.
    uint64_t wall = kFileTime1970 + seconds * 10000000 + micros * 10;
    // Shared, so that copies of the reader go on with one count. The first read returns wall - 1
    // and later ones wall, which ends the constructor's wait on its first pass.
    auto reads = std::make_shared<int>(0);
    // The clock waits for the wall time to move before taking the tick.
    return std::make_unique<RealTimeClock>(
        [wall, reads] { return (*reads)++ == 0 ? wall - 1 : wall; });
  }

  // Set up before a test body builds its clock, so the reference tick is 5000 unless the test sets
  // another.
  rtc::ScopedFakeClock tick_{5000};
};

TEST_F(RealTimeClockTest, WallTimeFollowsTheTick) {
  std::unique_ptr<RealTimeClock> clock = MakeClock(kSeconds, 250000);
  timeval tv = clock->CurrentTimeVal();
  EXPECT_EQ(kSeconds, tv.tv_sec);
  EXPECT_EQ(250000, tv.tv_usec);
  // 250 ms + 1750 ms makes exactly two seconds, so the microseconds must return to zero.
  tick_.AdvanceMs(1750);
  tv = clock->CurrentTimeVal();
  EXPECT_EQ(kSeconds + 2, tv.tv_sec);
  EXPECT_EQ(0, tv.tv_usec);
}

TEST_F(RealTimeClockTest, WallTimeCountsTickWraps) {
  // 16 ms before the wrap: advancing by 32 leaves the tick at 0x10, below the reference reading
  // the constructor stored, and this counts as one wrap.
  tick_.SetTickMs(0xFFFFFFF0u);
  std::unique_ptr<RealTimeClock> clock = MakeClock(kSeconds, 0);
  // A wrap before the first reading counts as well.
  tick_.AdvanceMs(32);
  timeval tv = clock->CurrentTimeVal();
  EXPECT_EQ(kSeconds, tv.tv_sec);
  EXPECT_EQ(32000, tv.tv_usec);
  // Once more round the 32-bit tick: 2^32 + 32 ms after the start.
  tick_.SetTickMs(0xFFFFFFF0u);
  // The result is unused but the call matters: a wrap is noticed only when a reading is lower than
  // the one before. Without this reading the tick would seem to stay at 0x10 and the second wrap
  // would be missed.
  clock->CurrentTimeVal();
  tick_.AdvanceMs(32);
  tv = clock->CurrentTimeVal();
  // 2^32 + 32 = 4294967328 ms, which is 4294967 s and 328 ms.
  EXPECT_EQ(kSeconds + 4294967, tv.tv_sec);
  EXPECT_EQ(328000, tv.tv_usec);
}

TEST_F(RealTimeClockTest, NtpRoundsTheFraction) {
  struct Case {
    int64_t micros;
    uint32_t fractions;
    int64_t ms;  // Beyond the whole seconds.
  } cases[] = {
      {0, 0, 0},
      {1, 4295, 0},
      {499, 2143189, 0},
      {500, 2147484, 1},
      {500000, 2147483648u, 500},
      {999600, 4293249309u, 1000},  // Rounds up into the next second.
      {999999, 4294963001u, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.micros);
    std::unique_ptr<RealTimeClock> clock = MakeClock(kSeconds, c.micros);
    uint32_t seconds = 0;
    uint32_t fractions = 0;
    clock->CurrentNtp(seconds, fractions);
    EXPECT_EQ(kSeconds + kNtpJan1970, seconds);
    EXPECT_EQ(c.fractions, fractions);
    int64_t ms = clock->CurrentNtpInMilliseconds();
    // For 999600 microseconds, 999.6 + 0.5 truncates to 1000, so the milliseconds reach the next
    // second although the seconds field above does not.
    EXPECT_EQ((kSeconds + kNtpJan1970) * 1000 + c.ms, ms);
    // Both routes to milliseconds, from the time value and from the rounded NTP fraction, must
    // agree.
    EXPECT_EQ(ms, Clock::NtpToMs(seconds, fractions));
  }
}

TEST_F(RealTimeClockTest, MonotonicTimeIsTheExtendedTick) {
  tick_.SetTickMs(0xFFFFFFF0u);
  std::unique_ptr<RealTimeClock> clock = MakeClock(kSeconds, 0);
  EXPECT_EQ(0xFFFFFFF0, clock->TimeInMilliseconds());
  tick_.AdvanceMs(32);
  // 0xFFFFFFF0 + 32 carries into bit 32 instead of falling back to 0x10.
  EXPECT_EQ(0x100000010, clock->TimeInMilliseconds());
  EXPECT_EQ(0x100000010 * 1000, clock->TimeInMicroseconds());
}

TEST(ClockTest, RealTimeClockIsOneAndShowsTheSystemTime) {
  // Sized up front, so each thread writes its own element through a reference that stays valid.
  std::vector<Clock*> seen(4);
  std::vector<std::thread> threads;
  for (Clock*& clock : seen)
    threads.emplace_back([&clock] { clock = Clock::GetRealTimeClock(); });
  for (std::thread& thread : threads)
    thread.join();
  // Threads may race to create the clock; a loser deletes its own and returns the installed one,
  // leaving a single address.
  EXPECT_EQ(1u, std::set<Clock*>(seen.begin(), seen.end()).size());
  EXPECT_EQ(seen[0], Clock::GetRealTimeClock());

  uint32_t seconds = 0;
  uint32_t fractions = 0;
  seen[0]->CurrentNtp(seconds, fractions);
  int64_t now = time(nullptr) + kNtpJan1970;
  // The two sources are read at different moments and in whole seconds, hence the slack.
  EXPECT_NEAR(now, seconds, 2);
  EXPECT_NEAR(Clock::NtpToMs(seconds, fractions),
              seen[0]->CurrentNtpInMilliseconds(), 1000);
}

TEST(TickTimeTest, ExtendsTheTickAcrossTheWrap) {
  rtc::ScopedFakeClock tick(0xFFFFFFF0u);
  TickTime before = TickTime::Now();
  EXPECT_EQ(0xFFFFFFF0, before.Ticks());
  tick.AdvanceMs(32);
  EXPECT_EQ(0x100000010, TickTime::MillisecondTimestamp());
  EXPECT_EQ(0x100000010 * 1000, TickTime::MicrosecondTimestamp());
  TickInterval elapsed = TickTime::Now() - before;
  EXPECT_EQ(32, elapsed.Milliseconds());
  EXPECT_EQ(32000, elapsed.Microseconds());
  EXPECT_EQ(before.Ticks() + 32, (before + elapsed).Ticks());
  {
    // Another clock's lower reading is not a wrap.
    rtc::ScopedFakeClock other(100);
    EXPECT_EQ(100, TickTime::QueryOsForTicks());
  }
}

TEST(SimulatedClockTest, MovesOnlyWhenTold) {
  // Starts half a second in, which gives the NTP fraction 2^31 = 2147483648 below.
  SimulatedClock clock(kSeconds * 1000000 + 500000);
  EXPECT_EQ(kSeconds * 1000000 + 500000, clock.TimeInMicroseconds());
  EXPECT_EQ(kSeconds * 1000 + 500, clock.TimeInMilliseconds());
  uint32_t seconds = 0;
  uint32_t fractions = 0;
  clock.CurrentNtp(seconds, fractions);
  EXPECT_EQ(kSeconds + kNtpJan1970, seconds);
  EXPECT_EQ(2147483648u, fractions);
  EXPECT_EQ((kSeconds + kNtpJan1970) * 1000 + 500,
            clock.CurrentNtpInMilliseconds());

  clock.AdvanceTimeMilliseconds(500);
  clock.AdvanceTimeMicroseconds(1);
  // The extra microsecond is cut off in milliseconds but shows in the NTP fraction: 2^32 / 1000000
  // rounds to 4295.
  EXPECT_EQ(kSeconds * 1000 + 1000, clock.TimeInMilliseconds());
  clock.CurrentNtp(seconds, fractions);
  EXPECT_EQ(kSeconds + 1 + kNtpJan1970, seconds);
  EXPECT_EQ(4295u, fractions);

  clock.SetTimeMicroseconds(0);
  EXPECT_EQ(0, clock.TimeInMilliseconds());
  // Time zero is the start of 1970, so only the NTP offset remains; it is widened first because
  // the product does not fit 32 bits.
  EXPECT_EQ(int64_t{kNtpJan1970} * 1000, clock.CurrentNtpInMilliseconds());
}

}  // namespace
}  // namespace webrtc
