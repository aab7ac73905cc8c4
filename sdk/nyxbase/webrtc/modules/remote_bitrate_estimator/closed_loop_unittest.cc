// Congestion control end to end: three video streams through a bottleneck,
// the send controller and the remote estimator closing the loop over REMB
// and receiver reports. Each test prints its figures on one line.

#include <math.h>
#include <stdio.h>

#include <algorithm>

#include "gtest/gtest.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/congestion_loop.h"

namespace webrtc {
namespace {

using testing::CongestionLoop;

struct WindowFigures {
  double mean_rate = 0;
  uint32_t min_rate = 0;
  uint32_t max_rate = 0;
  double mean_queue_ms = 0;
  int64_t max_queue_ms = 0;
};

// The samples with |from_ms| <= time < |to_ms|.
WindowFigures Window(const CongestionLoop& loop, int64_t from_ms, int64_t to_ms) {
  WindowFigures f;
  f.min_rate = 0xFFFFFFFFu;
  int n = 0;
  for (const auto& s : loop.samples()) {
    if (s.time_ms < from_ms || s.time_ms >= to_ms)
      continue;
    ++n;
    f.mean_rate += s.send_rate_bps;
    f.min_rate = std::min(f.min_rate, s.send_rate_bps);
    f.max_rate = std::max(f.max_rate, s.send_rate_bps);
    f.mean_queue_ms += s.queue_delay_ms;
    f.max_queue_ms = std::max(f.max_queue_ms, s.queue_delay_ms);
  }
  if (n > 0) {
    f.mean_rate /= n;
    f.mean_queue_ms /= n;
  }
  return f;
}

// The first sample time at or after |from_ms| that |pred| holds for; -1
// for none.
template <typename Pred>
int64_t FirstTime(const CongestionLoop& loop, int64_t from_ms, Pred pred) {
  for (const auto& s : loop.samples()) {
    if (s.time_ms >= from_ms && pred(s))
      return s.time_ms;
  }
  return -1;
}

TEST(ClosedLoopTest, ThreeStreamsSettleBetweenEightyAndHundredPercentOfOneMbit) {
  CongestionLoop loop{CongestionLoop::Config()};
  loop.RunFor(40000);
  const double capacity = 1000000;
  const int64_t converged = FirstTime(
      loop, 0, [&](const CongestionLoop::Sample& s) { return s.send_rate_bps >= 0.8 * capacity; });
  ASSERT_GE(converged, 0);
  EXPECT_LT(converged, 3000);
  const WindowFigures steady = Window(loop, 10000, 40000);
  EXPECT_GE(steady.mean_rate, 0.8 * capacity);
  EXPECT_LE(steady.mean_rate, 1.0 * capacity);
  EXPECT_GE(steady.min_rate, 0.8 * capacity);
  // The sawtooth's peaks pass the capacity briefly, then over-use cuts.
  EXPECT_LE(steady.max_rate, 1.1 * capacity);
  EXPECT_LT(steady.mean_queue_ms, 50);
  EXPECT_LT(steady.max_queue_ms, 150);
  EXPECT_EQ(0u, loop.link()->counters().packets_dropped);
  printf("1 Mbit/s: 0.8 C reached at %lld ms; 10-40 s send rate mean %.0f min %u "
         "max %u bps; queue mean %.1f max %lld ms; %llu packets, %llu dropped\n",
         (long long)converged, steady.mean_rate, steady.min_rate, steady.max_rate,
         steady.mean_queue_ms, (long long)steady.max_queue_ms,
         (unsigned long long)loop.link()->counters().packets_sent,
         (unsigned long long)loop.link()->counters().packets_dropped);
}

TEST(ClosedLoopTest, ProbeTrainGivesAnEstimateNearCapacityAtOnce) {
  CongestionLoop loop{CongestionLoop::Config()};
  loop.RunFor(2000);
  ASSERT_FALSE(loop.rembs().empty());
  const CongestionLoop::Remb first = loop.rembs().front();
  // Without the probe the first estimate would wait for 5 s of data.
  EXPECT_LT(first.time_ms, 1000);
  EXPECT_NEAR(1000000, first.bitrate_bps, 0.2 * 1000000);
  // The probe trains run at three and six times the 300 kbit/s start, so a
  // wider link is measured only up to about that.
  CongestionLoop::Config wide;
  wide.capacity_bps = 2000000;
  CongestionLoop wide_loop(wide);
  wide_loop.RunFor(2000);
  ASSERT_FALSE(wide_loop.rembs().empty());
  const CongestionLoop::Remb wide_first = wide_loop.rembs().front();
  EXPECT_LT(wide_first.time_ms, 1000);
  EXPECT_GT(wide_first.bitrate_bps, 3 * 300000u);
  EXPECT_LT(wide_first.bitrate_bps, 2000000u);
  printf("probe: first REMB %u bps at %lld ms on 1 Mbit/s (%.1f %%); %u bps at %lld ms "
         "on 2 Mbit/s (%.1f %%)\n",
         first.bitrate_bps, (long long)first.time_ms, first.bitrate_bps / 1e4,
         wide_first.bitrate_bps, (long long)wide_first.time_ms,
         wide_first.bitrate_bps / 2e4);
}

TEST(ClosedLoopTest, FollowsACapacityDropAndARise) {
  const int64_t kDropAt = 30000;
  const int64_t kRiseAt = 50000;
  CongestionLoop loop{CongestionLoop::Config()};
  loop.link()->ScheduleCapacity(loop.StartMs() + kDropAt, 500000);
  loop.link()->ScheduleCapacity(loop.StartMs() + kRiseAt, 2000000);
  loop.RunFor(80000);

  // Down to 500 kbit/s: below 550 kbit/s within 5 s.
  const int64_t below = FirstTime(loop, kDropAt, [](const CongestionLoop::Sample& s) {
    return s.send_rate_bps < 550000;
  });
  ASSERT_GE(below, 0);
  EXPECT_LE(below - kDropAt, 5000);
  const WindowFigures after_drop = Window(loop, kDropAt, kDropAt + 5000);
  const WindowFigures low = Window(loop, kDropAt + 5000, kRiseAt);
  EXPECT_GE(low.mean_rate, 0.8 * 500000);
  EXPECT_LE(low.mean_rate, 1.0 * 500000);
  const uint64_t dropped = loop.link()->counters().packets_dropped;

  // Up to 2 Mbit/s: the estimate grows at most 8 % a second (multiplicative
  // increase while the maximum is unknown, and the sender's loss-free
  // increase), so reaching 0.8 C from the rate at the rise takes at least
  // ln(0.8 C / rate) / ln(1.08) seconds. Before that, additive steps of
  // about one packet per response time must first lift the incoming rate
  // beyond the old maximum plus three deviations; allow 5 s for them and
  // the feedback delay.
  ASSERT_GT(loop.samples().size(), static_cast<size_t>(kRiseAt / 100));
  const uint32_t at_rise = loop.samples()[kRiseAt / 100].send_rate_bps;
  ASSERT_GT(at_rise, 0u);
  const double multiplicative_ms = 1000 * log(0.8 * 2000000 / at_rise) / log(1.08);
  const double allowed_ms = multiplicative_ms + 5000;
  const int64_t followed = FirstTime(loop, kRiseAt, [](const CongestionLoop::Sample& s) {
    return s.send_rate_bps >= 0.8 * 2000000;
  });
  ASSERT_GE(followed, 0);
  EXPECT_LE(followed - kRiseAt, allowed_ms);
  // And no faster than 8 % a second allows (a sample's window lags by up
  // to a second).
  EXPECT_GE(followed - kRiseAt, multiplicative_ms - 1000);

  printf("drop to 500 kbit/s: below 550 kbit/s after %lld ms; queue max %lld ms in "
         "the 5 s after; 500 kbit/s steady mean %.0f bps, queue mean %.1f ms; %llu of "
         "%llu packets dropped\n",
         (long long)(below - kDropAt), (long long)after_drop.max_queue_ms, low.mean_rate,
         low.mean_queue_ms, (unsigned long long)dropped,
         (unsigned long long)loop.link()->counters().packets_sent);
  printf("rise to 2 Mbit/s from %u bps: 1.6 Mbit/s after %lld ms (8 %%/s alone: %.0f "
         "ms, allowed %.0f ms)\n",
         at_rise, (long long)(followed - kRiseAt), multiplicative_ms, allowed_ms);
}

TEST(ClosedLoopTest, RandomLossHoldsTheRateWithoutCollapse) {
  // 5 % random loss (about 13/256): the loss rules hold the rate instead of
  // raising it; the REMB still caps it near capacity.
  CongestionLoop::Config config;
  config.link.loss_rate = 0.05;
  config.link.seed = 3;
  CongestionLoop loop(config);
  loop.RunFor(30000);
  const WindowFigures f = Window(loop, 10000, 30000);
  EXPECT_GT(f.mean_rate, 0.5 * 1000000);
  EXPECT_LE(f.mean_rate, 1.0 * 1000000);
  EXPECT_GT(loop.link()->counters().packets_lost, 0u);
  printf("5 %% loss: 10-30 s send rate mean %.0f bps, min %u; %llu lost\n", f.mean_rate,
         f.min_rate, (unsigned long long)loop.link()->counters().packets_lost);
}

}  // namespace
}  // namespace webrtc
