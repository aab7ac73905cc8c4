#include "webrtc/modules/remote_bitrate_estimator/inter_arrival_deltas.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

struct Deltas {
  bool ok;
  uint32_t ts;
  int64_t arrival;
  int size;
};

class InterArrivalDeltasTest : public ::testing::Test {
 protected:
  // 90 kHz RTP timestamps, 5 ms groups.
  InterArrivalDeltasTest() : rtp_(450, 1.0 / 90.0, true) {}

  Deltas Add(InterArrivalDeltas* grouping, uint32_t ts, int64_t arrival,
             size_t size) {
    Deltas d = {false, 0xdead, -7, -7};
    d.ok = grouping->ComputeDeltas(ts, arrival, size, &d.ts, &d.arrival, &d.size);
    return d;
  }

  InterArrivalDeltas rtp_;
};

TEST_F(InterArrivalDeltasTest, ThirdGroupYieldsTheDeltasOfTheFirstTwo) {
  EXPECT_FALSE(Add(&rtp_, 0, 0, 100).ok);
  EXPECT_FALSE(Add(&rtp_, 200, 5, 100).ok);
  EXPECT_FALSE(Add(&rtp_, 400, 10, 100).ok);
  EXPECT_FALSE(Add(&rtp_, 900, 30, 250).ok);  // second group: no deltas yet
  const Deltas d = Add(&rtp_, 1800, 60, 10);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(500u, d.ts);       // 900 - 400: last timestamps of the groups
  EXPECT_EQ(20, d.arrival);    // 30 - 10: arrival of their last packets
  EXPECT_EQ(250 - 300, d.size);
  // The fourth group compares the third with the second.
  const Deltas e = Add(&rtp_, 2700, 95, 0);
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(900u, e.ts);
  EXPECT_EQ(30, e.arrival);
  EXPECT_EQ(10 - 250, e.size);
}

TEST_F(InterArrivalDeltasTest, ReorderedPacketChangesNothing) {
  Add(&rtp_, 9000, 0, 100);
  Add(&rtp_, 18000, 100, 100);  // second group starts at 18000
  // Older than the current group's first timestamp: dropped, its size and
  // arrival time are not counted.
  EXPECT_FALSE(Add(&rtp_, 17000, 150, 5000).ok);
  const Deltas d = Add(&rtp_, 27000, 200, 100);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(9000u, d.ts);
  EXPECT_EQ(100, d.arrival);  // the reordered packet's 150 is not the completion
  EXPECT_EQ(0, d.size);
}

TEST_F(InterArrivalDeltasTest, BurstArrivingTogetherJoinsTheGroupBeyondItsLength) {
  Add(&rtp_, 0, 100, 100);
  // Sent 10 ms later but arriving 3 ms later: a burst out of a queue.
  EXPECT_FALSE(Add(&rtp_, 900, 103, 100).ok);
  EXPECT_FALSE(Add(&rtp_, 1800, 106, 100).ok);
  Add(&rtp_, 9000, 200, 50);   // not a burst: 94 ms later
  const Deltas d = Add(&rtp_, 18000, 300, 50);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(9000u - 1800u, d.ts);  // the burst's latest timestamp counts
  EXPECT_EQ(200 - 106, d.arrival);
  EXPECT_EQ(50 - 300, d.size);

  // Without burst grouping the same packets form groups of their own.
  InterArrivalDeltas no_burst(450, 1.0 / 90.0, false);
  Add(&no_burst, 0, 100, 100);
  EXPECT_FALSE(Add(&no_burst, 900, 103, 100).ok);
  EXPECT_TRUE(Add(&no_burst, 1800, 106, 100).ok);
}

TEST_F(InterArrivalDeltasTest, BurstNeedsArrivalWithinFiveMsAndAheadOfSendSpacing) {
  struct {
    uint32_t ts;
    int64_t arrival;
    bool joins;
  } cases[] = {
      {450, 200, true},   // within the group length, however late
      {900, 105, true},   // sent 10 ms after, arrives 5 ms after
      {630, 103, true},   // sent 7 ms after, arrives 3 ms after
      {900, 106, false},  // arrives more than 5 ms after
      {900, 110, false},  // arrives as spaced as sent
      {540, 106, false},  // 6 ms both ways
  };
  for (const auto& c : cases) {
    InterArrivalDeltas grouping(450, 1.0 / 90.0, true);
    Add(&grouping, 0, 100, 100);
    Add(&grouping, c.ts, c.arrival, 100);
    // A packet far later starts a new group; it yields deltas only when the
    // second packet had started a group of its own.
    const Deltas d = Add(&grouping, 90000, 2000, 100);
    EXPECT_EQ(!c.joins, d.ok) << c.ts << " at " << c.arrival;
    if (d.ok) {
      EXPECT_EQ(c.ts, d.ts);
      EXPECT_EQ(c.arrival - 100, d.arrival);
    }
  }
}

TEST_F(InterArrivalDeltasTest, TimestampsWrapAroundThe32BitRange) {
  // Absolute send time in 2^-26 s units, grouped by 5 ms.
  InterArrivalDeltas abs(335544, 1000.0 / (1 << 26), true);
  const uint32_t ten_ms = 671089;
  uint32_t ts = 0xFFFFFFFFu - ten_ms;
  int64_t arrival = 1000;
  Add(&abs, ts, arrival, 1000);
  Add(&abs, ts += ten_ms, arrival += 10, 1000);
  const Deltas d = Add(&abs, ts += ten_ms, arrival += 10, 1000);  // wrapped
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(ten_ms, d.ts);
  const Deltas e = Add(&abs, ts += ten_ms, arrival += 10, 1000);
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(ten_ms, e.ts);
  EXPECT_EQ(10, e.arrival);
}

}  // namespace
}  // namespace webrtc
