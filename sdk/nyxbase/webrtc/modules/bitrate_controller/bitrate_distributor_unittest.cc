#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"

#include <map>

#include "gtest/gtest.h"
#include "webrtc/modules/bitrate_controller/testing/recording_bitrate_observer.h"

namespace webrtc {
namespace {

using testing::RecordingBitrateObserver;

TEST(BitrateDistributorTest, SharesAboveTheMinimumsEquallyWithinTwiceTheMaximum) {
  struct {
    uint32_t min_a, max_a, min_b, max_b;
    uint32_t total;
    bool enforce;
    uint32_t share_a, share_b;
  } cases[] = {
      {100000, 500000, 100000, 500000, 300000, true, 150000, 150000},
      // At or below the sum of minimums: minimums, enforced or in order.
      {100000, 500000, 100000, 500000, 150000, true, 100000, 100000},
      {100000, 500000, 100000, 500000, 150000, false, 100000, 50000},
      {100000, 500000, 100000, 500000, 200000, false, 100000, 100000},
      // A's doubled maximum of 400000 caps it; the rest goes to B.
      {0, 200000, 0, 2000000, 1000000, true, 400000, 600000},
      // Both capped: the excess is not handed out.
      {0, 100000, 0, 100000, 1000000, true, 200000, 200000},
      // Registration order does not matter for the caps.
      {0, 2000000, 0, 200000, 1000000, true, 600000, 400000},
      // A maximum above 2^31 saturates instead of wrapping when doubled.
      {0, 3000000000u, 0, 200000, 1000000, true, 600000, 400000},
  };
  for (const auto& c : cases) {
    BitrateDistributor distributor;
    distributor.EnforceMinBitrate(c.enforce);
    RecordingBitrateObserver a, b;
    int start = 0;
    distributor.AddObserver(&a, 1, 0, c.min_a, c.max_a, &start);
    distributor.AddObserver(&b, 2, 0, c.min_b, c.max_b, &start);
    distributor.OnNetworkChanged(c.total, 12, 34);
    ASSERT_EQ(1u, a.notes().size());
    ASSERT_EQ(1u, b.notes().size());
    EXPECT_EQ(c.share_a, a.LastBitrate()) << c.total;
    EXPECT_EQ(c.share_b, b.LastBitrate()) << c.total;
    EXPECT_EQ(12, a.notes()[0].loss);
    EXPECT_EQ(34, b.notes()[0].rtt);
    EXPECT_FALSE(a.notes()[0].per_ssrc);
  }
}

TEST(BitrateDistributorTest, RegistrationReportsTheStartBitrates) {
  BitrateDistributor distributor;
  RecordingBitrateObserver a, b;
  int start = 0;
  // The initial 300000 is larger than A's start.
  EXPECT_EQ(300000, distributor.AddObserver(&a, 1, 200000, 0, 1000000, &start));
  EXPECT_EQ(200000, start);
  EXPECT_EQ(300000, distributor.AddObserver(&b, 2, 0, 0, 1000000, &start));
  EXPECT_EQ(300000, start);  // start 0 means the default
  // Registering again replaces the record and returns at least the sum of
  // all starts.
  EXPECT_EQ(700000, distributor.AddObserver(&a, 1, 700000, 50000, 400000, &start));
  int min_sum = 0, max_sum = 0;
  distributor.GetMinMaxBitrateSumBps(&min_sum, &max_sum);
  EXPECT_EQ(50000, min_sum);
  EXPECT_EQ(800000 + 2000000, max_sum);
  // A later network change sets the value registration compares with.
  distributor.OnNetworkChanged(1000000, 0, 0);
  EXPECT_EQ(1000000, distributor.AddObserver(&a, 1, 0, 50000, 400000, &start));
  // Nobody was told anything by registering.
  EXPECT_EQ(1u, a.notes().size());
  EXPECT_EQ(1u, b.notes().size());
}

TEST(BitrateDistributorTest, PerSsrcValueGoesToTheFirstRegistrationOfThatSsrc) {
  BitrateDistributor distributor;
  RecordingBitrateObserver a, b, c;
  int start = 0;
  distributor.AddObserver(&a, 7, 0, 0, 1000000, &start);
  distributor.AddObserver(&b, 8, 0, 0, 1000000, &start);
  distributor.AddObserver(&c, 8, 0, 0, 1000000, &start);
  distributor.OnSsrcNetworkChanged(8, 123456, 3, 45);
  EXPECT_TRUE(a.notes().empty());
  ASSERT_EQ(1u, b.notes().size());
  EXPECT_TRUE(c.notes().empty());
  EXPECT_EQ(123456u, b.notes()[0].bitrate);
  EXPECT_EQ(3, b.notes()[0].loss);
  EXPECT_EQ(45, b.notes()[0].rtt);
  distributor.OnSsrcNetworkChanged(99, 1, 0, 0);  // nobody
  EXPECT_EQ(1u, b.notes().size());
  distributor.RemoveObserver(&b);
  distributor.RemoveObserver(&b);  // not registered: nothing
  distributor.OnSsrcNetworkChanged(8, 2000, 0, 0);
  ASSERT_EQ(1u, c.notes().size());
  // No registrations at all: nobody to tell.
  BitrateDistributor empty;
  empty.OnNetworkChanged(1000000, 0, 0);
}

}  // namespace
}  // namespace webrtc
