/*
 * Checks RttStatistics on a fake clock: what the observers are told, what the sink reads back,
 * when old reports expire and how often Process does its work. The tests report RTTs through the
 * sink, advance the clock and call Process themselves, so every report's age is known exactly.
 * RecordingObserver keeps the values in order, which also shows how many times it was called.
 */
#include "webrtc/video_engine/rtt_statistics.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"

namespace webrtc {
namespace {

class RecordingObserver : public CallStatsObserver {
 public:
  void OnRttUpdate(int64_t rtt_ms) override { rtts.push_back(rtt_ms); }
  std::vector<int64_t> rtts;
};

class RttStatisticsTest : public ::testing::Test {
 protected:
  void Advance(uint32_t ms) { clock_.AdvanceMs(ms); }
  RttObserver* sink() { return stats_.rtcp_rtt_stats(); }

  // Declared before stats_, because the constructor of RttStatistics already reads the time and
  // must see the fake clock.
  rtc::ScopedFakeClock clock_;
  RttStatistics stats_;
  RecordingObserver observer_;
};

TEST_F(RttStatisticsTest, ObserversGetLargestRecentRttAndSinkTheSmoothedMean) {
  stats_.RegisterStatsObserver(&observer_);
  sink()->OnRttUpdate(100);
  Advance(500);
  sink()->OnRttUpdate(300);
  Advance(500);
  // 500 + 500 ms since construction is exactly one interval.
  EXPECT_EQ(0, stats_.NextProcessDelayMs());
  stats_.Process();
  EXPECT_EQ(std::vector<int64_t>{300}, observer_.rtts);
  // The mean of 100 and 300. There is no earlier average, so it is taken unsmoothed.
  EXPECT_EQ(200, sink()->LastProcessedRtt());

  // The old reports age out; a new mean of 100 gives 0.7 x 200 + 0.3 x 100.
  Advance(2000);
  // By now the first two reports are 3000 and 2500 ms old, so this one alone makes up both the
  // mean and the maximum.
  sink()->OnRttUpdate(100);
  stats_.Process();
  EXPECT_EQ(170, sink()->LastProcessedRtt());
  EXPECT_EQ((std::vector<int64_t>{300, 100}), observer_.rtts);
}

TEST_F(RttStatisticsTest, NothingWithinTheAgeLimitSilencesObserversAndZeroesAverage) {
  stats_.RegisterStatsObserver(&observer_);
  Advance(500);
  sink()->OnRttUpdate(80);
  Advance(500);
  stats_.Process();
  EXPECT_EQ(80, sink()->LastProcessedRtt());

  // Exactly 1500 ms old: still counted.
  Advance(1000);
  stats_.Process();
  EXPECT_EQ((std::vector<int64_t>{80, 80}), observer_.rtts);

  // 2500 ms old: dropped.
  Advance(1000);
  stats_.Process();
  EXPECT_EQ((std::vector<int64_t>{80, 80}), observer_.rtts);
  // The average drops straight to 0. Smoothing against an empty second would have left 0.7 x 80 =
  // 56.
  EXPECT_EQ(0, sink()->LastProcessedRtt());
}

TEST_F(RttStatisticsTest, ProcessesOnlyOncePerSecond) {
  stats_.RegisterStatsObserver(&observer_);
  sink()->OnRttUpdate(50);
  Advance(999);
  EXPECT_EQ(1, stats_.NextProcessDelayMs());
  stats_.Process();
  EXPECT_TRUE(observer_.rtts.empty());
  Advance(1);
  // The refused call at 999 ms did not move the time of the last run, so one more millisecond is
  // enough.
  stats_.Process();
  EXPECT_EQ(std::vector<int64_t>{50}, observer_.rtts);
  EXPECT_EQ(1000, stats_.NextProcessDelayMs());
}

TEST_F(RttStatisticsTest, RegistersAnObserverOnceAndForgetsItOnDeregistration) {
  RecordingObserver other;
  stats_.RegisterStatsObserver(&observer_);
  // The repeated registration must be ignored, or observer_ would record 40 twice in a single run.
  stats_.RegisterStatsObserver(&observer_);
  stats_.RegisterStatsObserver(&other);
  sink()->OnRttUpdate(40);
  Advance(1000);
  stats_.Process();
  EXPECT_EQ(std::vector<int64_t>{40}, observer_.rtts);

  stats_.DeregisterStatsObserver(&observer_);
  sink()->OnRttUpdate(40);
  Advance(1000);
  stats_.Process();
  // Still the one value from the first run, while the observer that stayed registered hears the
  // second run too.
  EXPECT_EQ(std::vector<int64_t>{40}, observer_.rtts);
  EXPECT_EQ((std::vector<int64_t>{40, 40}), other.rtts);
}

}  // namespace
}  // namespace webrtc
