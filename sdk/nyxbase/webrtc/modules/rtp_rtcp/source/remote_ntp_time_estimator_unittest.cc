#include "webrtc/modules/rtp_rtcp/include/remote_ntp_time_estimator.h"

#include <stdlib.h>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// A clock whose NTP reading runs a fixed amount ahead of its milliseconds.
class OffsetNtpClock : public Clock {
 public:
  OffsetNtpClock(const SimulatedClock* base, int64_t ntp_ahead_ms)
      : base_(base), ahead_ms_(ntp_ahead_ms) {}
  int64_t TimeInMilliseconds() const override {
    return base_->TimeInMilliseconds();
  }
  int64_t TimeInMicroseconds() const override {
    return base_->TimeInMicroseconds();
  }
  void CurrentNtp(uint32_t& seconds, uint32_t& fractions) const override {
    base_->CurrentNtp(seconds, fractions);
  }
  int64_t CurrentNtpInMilliseconds() const override {
    return base_->CurrentNtpInMilliseconds() + ahead_ms_;
  }

 private:
  const SimulatedClock* base_;
  const int64_t ahead_ms_;
};

// The remote sender shares our NTP clock; its reports take |kOneWayMs| to
// arrive and its RTP clock runs at 90 kHz from 0 at |kStartMs|.
class RemoteNtpTimeEstimatorTest : public ::testing::Test {
 protected:
  static constexpr int64_t kStartMs = 100000;
  static constexpr int64_t kOneWayMs = 50;

  RemoteNtpTimeEstimatorTest()
      : clock_(kStartMs * 1000), estimator_(&clock_) {}

  uint32_t RtpAt(int64_t ms) const {
    return static_cast<uint32_t>((ms - kStartMs) * 90);
  }

  // Sends an SR now; it arrives kOneWayMs later.
  bool SendSr(RemoteNtpTimeEstimator* estimator) {
    uint32_t secs, frac;
    clock_.CurrentNtp(secs, frac);
    const uint32_t rtp = RtpAt(clock_.TimeInMilliseconds());
    clock_.AdvanceTimeMilliseconds(kOneWayMs);
    return estimator->UpdateRtcpTimestamp(2 * kOneWayMs, secs, frac, rtp);
  }

  SimulatedClock clock_;
  RemoteNtpTimeEstimator estimator_;
};

TEST_F(RemoteNtpTimeEstimatorTest, NoEstimateBeforeTwoReports) {
  EXPECT_FALSE(estimator_.CanEstimate());
  EXPECT_EQ(-1, estimator_.Estimate(0));
  ASSERT_TRUE(SendSr(&estimator_));
  EXPECT_FALSE(estimator_.CanEstimate());
  EXPECT_EQ(-1, estimator_.Estimate(RtpAt(kStartMs)));
  clock_.AdvanceTimeMilliseconds(950);
  ASSERT_TRUE(SendSr(&estimator_));
  EXPECT_TRUE(estimator_.CanEstimate());
  // A frame captured now (by both clocks: they share NTP) is estimated at
  // our current NTP time.
  const int64_t now_ms = clock_.TimeInMilliseconds();
  const int64_t estimate = estimator_.Estimate(RtpAt(now_ms));
  EXPECT_NEAR(clock_.CurrentNtpInMilliseconds(), estimate, 2);
}

TEST_F(RemoteNtpTimeEstimatorTest, RepeatedReportIsTakenOnce) {
  uint32_t secs, frac;
  clock_.CurrentNtp(secs, frac);
  EXPECT_TRUE(estimator_.UpdateRtcpTimestamp(0, secs, frac, 0));
  EXPECT_TRUE(estimator_.UpdateRtcpTimestamp(0, secs, frac, 0));
  // Still one report: a repeat does not count as the second.
  EXPECT_FALSE(estimator_.CanEstimate());
  EXPECT_EQ(-1, estimator_.Estimate(0));
  EXPECT_FALSE(estimator_.UpdateRtcpTimestamp(0, 0, 0, 0));
}

TEST_F(RemoteNtpTimeEstimatorTest, ClockNtpOffsetIsAddedExactly) {
  OffsetNtpClock ahead(&clock_, 1000);
  RemoteNtpTimeEstimator shifted(&ahead);
  for (int i = 0; i < 3; ++i) {
    uint32_t secs, frac;
    clock_.CurrentNtp(secs, frac);
    const uint32_t rtp = RtpAt(clock_.TimeInMilliseconds());
    clock_.AdvanceTimeMilliseconds(kOneWayMs);
    ASSERT_TRUE(estimator_.UpdateRtcpTimestamp(100, secs, frac, rtp));
    ASSERT_TRUE(shifted.UpdateRtcpTimestamp(100, secs, frac, rtp));
    clock_.AdvanceTimeMilliseconds(1000);
  }
  const uint32_t rtp = RtpAt(clock_.TimeInMilliseconds());
  EXPECT_EQ(estimator_.Estimate(rtp) + 1000, shifted.Estimate(rtp));
}

}  // namespace
}  // namespace webrtc
