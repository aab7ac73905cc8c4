/*
 * Checks the seconds-and-microseconds value in four groups: folding into normal form, conversions,
 * arithmetic with ordering, and the clocks. The folding cases are a table run through the
 * constructors and Set, and the later tests use the two-argument constructor to build the values
 * they expect. The runtime clock is replaced by a fake one, so its 32-bit wrap can be crossed at
 * will. The wall clock cannot be held still, so its readings are checked against others taken just
 * before and after.
 */
#include "src/nyxbase/rttimevalue.h"

#include <time.h>

#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"

namespace {

// One row of the folding table: a pair as given and the normal form it must take. The total stays
// the same: -2 s and 500000 us make -1.5 s, which is stored as -1 s and -500000 us.
struct NormalizeCase {
  long long sec;
  long long usec;
  long long want_sec;
  long long want_usec;
};

class RtTimeValueNormalizeTest
    : public ::testing::TestWithParam<NormalizeCase> {};

// Sends each row through the two-argument constructor, Set and a timeval, which must agree. Only
// the first is compared with the wanted parts; the other two are compared with it.
TEST_P(RtTimeValueNormalizeTest, ConstructorAndSetNormalise) {
  const NormalizeCase& c = GetParam();
  const CRtTimeValue built(c.sec, c.usec);
  EXPECT_EQ(c.want_sec, built.GetSec());
  EXPECT_EQ(c.want_usec, built.GetUsec());
  CRtTimeValue set;
  set.Set(c.sec, c.usec);
  EXPECT_EQ(built, set);
  timeval tv;
  tv.tv_sec = c.sec;
  tv.tv_usec = c.usec;
  EXPECT_EQ(built, CRtTimeValue(tv));
}

// The rows cover carry, borrow and mixed signs. For {1, -3500000} the total is -2.5 s, so both
// parts come out negative; for {-1, 2500000} it is 1.5 s and both are positive. An exact second
// such as {0, -1000000} must leave no microseconds behind.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RtTimeValueNormalizeTest,
    ::testing::Values(NormalizeCase{2, 1500000, 3, 500000},
                      NormalizeCase{2, -1, 1, 999999},
                      NormalizeCase{-2, 500000, -1, -500000},
                      NormalizeCase{0, -500000, 0, -500000},
                      NormalizeCase{0, 1000000, 1, 0},
                      NormalizeCase{0, -1000000, -1, 0},
                      NormalizeCase{1, -3500000, -2, -500000},
                      NormalizeCase{-1, 2500000, 1, 500000},
                      NormalizeCase{5, 999999, 5, 999999},
                      // A huge count is folded at once, not second by second.
                      NormalizeCase{0, 4000000000000000001LL, 4000000000000LL,
                                    1}));

TEST(RtTimeValueTest, ConversionsTable) {
  // 1.25 and -1.5 have exact binary forms, so truncating the fraction cannot lose a microsecond
  // here.
  const CRtTimeValue d(1.25);
  EXPECT_EQ(1, d.GetSec());
  EXPECT_EQ(250000, d.GetUsec());
  const CRtTimeValue negative(-1.5);
  EXPECT_EQ(-1, negative.GetSec());
  EXPECT_EQ(-500000, negative.GetUsec());

  struct {
    long long msec;
    long long sec;
    long long usec;
  } by_msec[] = {
      {-1500, -1, -500000}, {1999, 1, 999000}, {0, 0, 0}, {-999, 0, -999000}};
  for (const auto& c : by_msec) {
    // Starts from 7 s and 7 us to show that both parts are replaced, not added to.
    CRtTimeValue tv(7, 7);
    tv.SetByTotalMsec(c.msec);
    EXPECT_EQ(c.sec, tv.GetSec()) << c.msec;
    EXPECT_EQ(c.usec, tv.GetUsec()) << c.msec;
    // The round trip holds for -999 too, where the seconds are 0 and the sign lives in the
    // microseconds alone.
    EXPECT_EQ(c.msec, tv.GetTotalInMsec());
  }

  // 999999 us count as 999 ms, cut toward zero: 1000 + 999 = 1999, and the negative value mirrors
  // it.
  EXPECT_EQ(1999, CRtTimeValue(1, 999999).GetTotalInMsec());
  EXPECT_EQ(-1999, CRtTimeValue(-1, -999999).GetTotalInMsec());
  EXPECT_EQ(1999999, CRtTimeValue(1, 999999).GetTotalInUsec());
  // The LL suffix picks the whole-seconds constructor; a plain 5 would convert equally well to
  // long long and double and be ambiguous.
  EXPECT_EQ(5, CRtTimeValue(5LL).GetSec());
  EXPECT_EQ(0, CRtTimeValue(5LL).GetUsec());
}

TEST(RtTimeValueTest, ArithmeticAndOrder) {
  const CRtTimeValue one(1, 0);
  const CRtTimeValue one_and_a_bit(1, 1);
  EXPECT_TRUE(one < one_and_a_bit);
  EXPECT_TRUE(one <= one_and_a_bit);
  EXPECT_TRUE(one_and_a_bit > one);
  EXPECT_TRUE(one_and_a_bit >= one);
  EXPECT_TRUE(one != one_and_a_bit);
  EXPECT_FALSE(one < one);
  EXPECT_TRUE(one <= one);
  // -1.5 s lies before -0.000001 s: the seconds differ and decide alone.
  EXPECT_TRUE(CRtTimeValue(-1, -500000) < CRtTimeValue(0, -1));

  EXPECT_EQ(CRtTimeValue(2, 0),
            one + CRtTimeValue(0, 999999) + CRtTimeValue(0, 1));
  // 1 s less 1.000001 s is -1 us, a negative value whose seconds are 0.
  EXPECT_EQ(CRtTimeValue(0, -1), one - one_and_a_bit);
  // The parts subtract to 1 s and -1 us, so a second must be borrowed to give 999999 us.
  EXPECT_EQ(CRtTimeValue(0, 999999), CRtTimeValue(2, 0) - one_and_a_bit);

  CRtTimeValue tv(0, 600000);
  tv += CRtTimeValue(0, 600000);
  EXPECT_EQ(CRtTimeValue(1, 200000), tv);
  // 1.2 s less 3 s is -1.8 s; the raw parts, -2 s and 200000 us, have to be brought to one sign.
  tv -= CRtTimeValue(3, 0);
  EXPECT_EQ(-1, tv.GetSec());
  EXPECT_EQ(-800000, tv.GetUsec());

  EXPECT_EQ(CRtTimeValue(), CRtTimeValue::s_tvZero);
  EXPECT_EQ(0x7fffffffLL, CRtTimeValue::s_tvMax.GetSec());
  EXPECT_EQ(999999, CRtTimeValue::s_tvMax.GetUsec());
  EXPECT_TRUE(CRtTimeValue(0x7fffffffLL, 999998) < CRtTimeValue::s_tvMax);
}

// Seconds past 2^31 (from 2038-01-19 on) keep all their bits: through a
// timeval, in sums and in the millisecond and microsecond totals.
TEST(RtTimeValueTest, TimesAfter2038KeepTheirSeconds) {
  const long long year_2100 = 4102444800LL;  // 2100-01-01 00:00:00 UTC
  timeval tv;
  tv.tv_sec = static_cast<time_t>(year_2100);
  tv.tv_usec = 250000;
  const CRtTimeValue late(tv);
  EXPECT_EQ(year_2100, late.GetSec());
  EXPECT_EQ(250000, late.GetUsec());
  EXPECT_EQ(year_2100 * 1000 + 250, late.GetTotalInMsec());
  EXPECT_EQ(year_2100 * 1000000 + 250000, late.GetTotalInUsec());
  EXPECT_TRUE(late > CRtTimeValue::s_tvMax);

  // One microsecond more carries into the seconds and takes them just past the signed 32-bit
  // range.
  const CRtTimeValue crossed = CRtTimeValue::s_tvMax + CRtTimeValue(0, 1);
  EXPECT_EQ(0x80000000LL, crossed.GetSec());
  EXPECT_EQ(0, crossed.GetUsec());
  EXPECT_EQ(CRtTimeValue(year_2100 - 0x80000000LL, 250000),
            late - crossed);

  CRtTimeValue by_msec;
  by_msec.SetByTotalMsec(year_2100 * 1000 + 1);
  EXPECT_EQ(year_2100, by_msec.GetSec());
  EXPECT_EQ(1000, by_msec.GetUsec());
}

TEST(RtTimeValueTest, ClocksFollowTheRuntimeClock) {
  // The fake clock starts 0x100 ms before the 32-bit wrap. Advancing by 0x200 ms leaves Time() at
  // 0x100, while the 64-bit clocks run on by the full 0x200 ms.
  rtc::ScopedFakeClock clock(0xFFFFFF00u);
  EXPECT_EQ(0xFFFFFF00u, CRtTimeValue::Time());
  const uint64_t micros = CRtTimeValue::TimeMicros();
  const uint64_t nanos = CRtTimeValue::TimeNanos();
  clock.AdvanceMs(0x200);  // across the 32-bit wrap
  EXPECT_EQ(0x100u, CRtTimeValue::Time());
  EXPECT_EQ(micros + 0x200 * 1000, CRtTimeValue::TimeMicros());
  EXPECT_EQ(nanos + 0x200 * 1000000ULL, CRtTimeValue::TimeNanos());
}

// The wall clock's seconds read the fine way: time() reads the coarse
// clock, which can still show the previous second a few ms after
// gettimeofday has moved on.
time_t WallSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

TEST(RtTimeValueTest, TimeOfDayIsTheWallClock) {
  const time_t before = WallSeconds();
  const CRtTimeValue now = CRtTimeValue::GetTimeOfDay();
  const time_t after = WallSeconds();
  EXPECT_GE(now.GetSec(), before);
  EXPECT_LE(now.GetSec(), after);
  EXPECT_GE(now.GetUsec(), 0);
  EXPECT_LE(now.GetUsec(), 999999);

  // The local time as "%04d%02d%02d_%02d%02d%02d", taken within the two
  // readings around it.
  const time_t first = WallSeconds();
  const std::string text = CRtTimeValue::getTimeOfDayString();
  const time_t last = WallSeconds();
  bool matched = false;
  // The second may change between the two readings, so the text may match any second from the
  // first to the last.
  for (time_t t = first; t <= last; ++t) {
    struct tm local;
    localtime_r(&t, &local);
    char want[32];
    strftime(want, sizeof(want), "%Y%m%d_%H%M%S", &local);
    matched = matched || text == want;
  }
  EXPECT_TRUE(matched) << text;
  // Eight digits of date, the underscore and six digits of time.
  EXPECT_EQ(15u, text.size());
}

}  // namespace
