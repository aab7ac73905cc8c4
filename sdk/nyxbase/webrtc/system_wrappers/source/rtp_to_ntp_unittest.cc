/*
 * Checks the report list, the unwrapping of 32-bit timestamps and the conversion to milliseconds,
 * first apart and then together. The conversions that succeed use reports on a 90 kHz clock, so 90
 * ticks make a millisecond and the expected times can be worked out by hand. In the table tests,
 * results are preset to -1 so that a failed call can be seen to leave them alone.
 */
#include "webrtc/system_wrappers/include/rtp_to_ntp.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

const int64_t kWrap = int64_t{1} << 32;
// Half a second in NTP fraction units.
const uint32_t kHalfSecond = 0x80000000u;

TEST(UpdateRtcpListTest, KeepsTheTwoNewestReportsNewestFirst) {
  RtcpList list;
  bool new_sr = true;
  EXPECT_TRUE(UpdateRtcpList(1, 0, 90000, &list, &new_sr));
  EXPECT_TRUE(new_sr);
  EXPECT_TRUE(UpdateRtcpList(2, 0, 180000, &list, &new_sr));
  EXPECT_TRUE(new_sr);
  // 3.5 s * 90000 = 315000. The third report pushes out the oldest.
  EXPECT_TRUE(UpdateRtcpList(3, kHalfSecond, 315000, &list, &new_sr));
  EXPECT_TRUE(new_sr);
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(3u, list.front().ntp_secs);
  EXPECT_EQ(kHalfSecond, list.front().ntp_frac);
  EXPECT_EQ(315000u, list.front().rtp_timestamp);
  EXPECT_EQ(2u, list.back().ntp_secs);
  EXPECT_EQ(180000u, list.back().rtp_timestamp);
}

TEST(UpdateRtcpListTest, RepeatedReportChangesNothing) {
  RtcpList list;
  bool new_sr = false;
  EXPECT_TRUE(UpdateRtcpList(1, 5, 90000, &list, &new_sr));
  EXPECT_TRUE(UpdateRtcpList(2, 0, 180000, &list, &new_sr));
  // Same NTP time as the older report, even with another RTP timestamp.
  EXPECT_TRUE(UpdateRtcpList(1, 5, 12345, &list, &new_sr));
  EXPECT_FALSE(new_sr);
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(2u, list.front().ntp_secs);
  EXPECT_EQ(90000u, list.back().rtp_timestamp);
  // Same seconds, another fraction: a new report.
  EXPECT_TRUE(UpdateRtcpList(1, 6, 90001, &list, &new_sr));
  EXPECT_TRUE(new_sr);
  // In front because it came last, although its NTP time lies before that of the other report.
  EXPECT_EQ(6u, list.front().ntp_frac);
}

TEST(UpdateRtcpListTest, ZeroNtpTimeIsRejected) {
  RtcpList list;
  // Starts true to show that a rejected report clears it.
  bool new_sr = true;
  EXPECT_FALSE(UpdateRtcpList(0, 0, 90000, &list, &new_sr));
  EXPECT_FALSE(new_sr);
  EXPECT_TRUE(list.empty());
  // Only both zero is "no time".
  EXPECT_TRUE(UpdateRtcpList(0, 1, 90000, &list, &new_sr));
  EXPECT_TRUE(new_sr);
}

TEST(CompensateForWrapAroundTest, UnwrapsByWholeWraps) {
  // The edge is half the range: 0x7FFFFFFE - 0xFFFFFFFF is 0x7FFFFFFF modulo 2^32, positive as
  // int32_t, so a wrap is added; one tick more gives 0x80000000, negative, so none is.
  struct Case {
    uint32_t new_ts;
    uint32_t old_ts;
    bool ok;
    int64_t result;
  } cases[] = {
      {100, 50, true, 100},
      {100, 100, true, 100},
      {50, 100, true, 50},  // Older, but no wrap between them.
      {10, 0xFFFFFFF0u, true, kWrap + 10},
      {0x7FFFFFFEu, 0xFFFFFFFFu, true, kWrap + 0x7FFFFFFE},
      {0x7FFFFFFFu, 0xFFFFFFFFu, true, 0x7FFFFFFF},  // Exactly half: none.
      {0xFFFFFFF0u, 10, false, 0},         // Backward across the wrap.
      {0x80000000u, 0, true, 0x80000000},  // Half the range: no wrap.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.new_ts << " vs " << c.old_ts);
    int64_t result = -1;
    EXPECT_EQ(c.ok, CompensateForWrapAround(c.new_ts, c.old_ts, &result));
    if (c.ok)
      EXPECT_EQ(c.result, result);
    else
      EXPECT_EQ(-1, result);
  }
}

// Fills the list directly, which allows pairs that UpdateRtcpList() would not store, such as two
// reports with the same NTP time.
RtcpList Reports(const std::vector<RtcpMeasurement>& newest_first) {
  return RtcpList(newest_first.begin(), newest_first.end());
}

TEST(RtpToNtpMsTest, MapsThroughTheTwoReports) {
  // In "reports across the wrap" the reports stand at 2^32 - 45000 for 1 s and 2^32 + 45000 for 2
  // s, so timestamp 0, unwrapped to 2^32, is halfway: 1500 ms. In "before NTP zero" the line meets
  // 0 ms at tick 90000, so tick 1000 would come out negative and is refused.
  struct Case {
    const char* name;
    RtcpList reports;
    uint32_t rtp;
    bool ok;
    int64_t ms;
  } cases[] = {
      {"between", Reports({{2, 0, 180000}, {1, 0, 90000}}), 135000, true, 1500},
      {"before the old report", Reports({{2, 0, 180000}, {1, 0, 90000}}), 45000,
       true, 500},
      {"after the new report", Reports({{2, 0, 180000}, {1, 0, 90000}}), 270000,
       true, 3000},
      {"NTP fraction", Reports({{2, kHalfSecond, 225000}, {1, 0, 90000}}),
       180000, true, 2000},
      {"reports across the wrap",
       Reports({{2, 0, 45000}, {1, 0, static_cast<uint32_t>(kWrap - 45000)}}),
       0, true, 1500},
      {"timestamp across the wrap",
       Reports({{2, 0, 0xFFFFFFFFu - 44999}, {1, 0, 0xFFFFFFFFu - 134999}}),
       45000, true, 3000},
      {"before NTP zero", Reports({{2, 0, 270000}, {1, 0, 180000}}), 1000,
       false, 0},
      {"timestamp backward across the wrap",
       Reports({{2, 0, 180000}, {1, 0, 90000}}), 0xFFFFFF00u, false, 0},
      {"reports backward across the wrap",
       Reports({{2, 0, 0xFFFFFF00u}, {1, 0, 100}}), 100, false, 0},
      {"NTP not increasing", Reports({{1, 0, 180000}, {2, 0, 90000}}), 135000,
       false, 0},
      {"same NTP time", Reports({{1, 0, 180000}, {1, 0, 90000}}), 135000, false,
       0},
      // No clock rate: the conversion would divide by zero.
      {"same RTP timestamp", Reports({{2, 0, 90000}, {1, 0, 90000}}), 90000,
       false, 0},
      {"RTP running backwards", Reports({{2, 0, 90000}, {1, 0, 180000}}),
       135000, false, 0},
      {"one report", Reports({{2, 0, 180000}}), 135000, false, 0},
      {"no report", Reports({}), 135000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t ms = -1;
    EXPECT_EQ(c.ok, RtpToNtpMs(c.rtp, c.reports, &ms));
    EXPECT_EQ(c.ok ? c.ms : -1, ms);
  }
}

// Ties the two functions together: the list must be in the newest-first order that the conversion
// takes from front() and back().
TEST(RtpToNtpMsTest, WorksOnTheListUpdateRtcpListKeeps) {
  RtcpList list;
  bool new_sr = false;
  UpdateRtcpList(1, 0, 90000, &list, &new_sr);
  UpdateRtcpList(2, 0, 180000, &list, &new_sr);
  int64_t ms = 0;
  ASSERT_TRUE(RtpToNtpMs(135000, list, &ms));
  EXPECT_EQ(1500, ms);
}

}  // namespace
}  // namespace webrtc
