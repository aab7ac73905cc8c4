#include "webrtc/modules/remote_bitrate_estimator/testing/bottleneck_link.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace testing {
namespace {

std::vector<uint8_t> Bytes(size_t n) { return std::vector<uint8_t>(n, 0); }

TEST(BottleneckLinkTest, ServesAtCapacityThenAddsThePropagationDelay) {
  BottleneckLink::Config config;
  config.propagation_delay_ms = 40;
  BottleneckLink link(1000000, config);  // 1250 bytes take 10 ms
  link.Send(Bytes(1250), 0);
  link.Send(Bytes(1250), 0);
  EXPECT_EQ(20, link.QueueDelayMs(0));
  EXPECT_TRUE(link.Deliver(49999).empty());
  auto first = link.Deliver(50000);
  ASSERT_EQ(1u, first.size());
  EXPECT_EQ(50, first[0].arrival_ms);
  EXPECT_EQ(0, first[0].queue_delay_ms);
  auto second = link.Deliver(60000);
  ASSERT_EQ(1u, second.size());
  EXPECT_EQ(60, second[0].arrival_ms);
  EXPECT_EQ(10, second[0].queue_delay_ms);
}

TEST(BottleneckLinkTest, CapacityChangesApplyToPacketsNotYetInService) {
  BottleneckLink link(1000000, BottleneckLink::Config());
  link.ScheduleCapacity(10, 500000);
  EXPECT_EQ(1000000u, link.CapacityAt(9));
  EXPECT_EQ(500000u, link.CapacityAt(10));
  link.Send(Bytes(1250), 0);      // 0..10 ms at 1 Mbit/s
  link.Send(Bytes(1250), 0);      // starts at 10 ms: 20 ms at 500 kbit/s
  std::vector<BottleneckLink::Delivery> all;
  for (int64_t t = 0; t <= 100000; t += 1000)
    for (auto& d : link.Deliver(t))
      all.push_back(d);
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ(10 + 40, all[0].arrival_ms);
  EXPECT_EQ(30 + 40, all[1].arrival_ms);
}

TEST(BottleneckLinkTest, DropsTailBeyondTheQueueLimitAndLosesAtRandom) {
  BottleneckLink::Config config;
  config.max_queue_delay_ms = 25;
  BottleneckLink link(1000000, config);
  for (int i = 0; i < 5; ++i)
    link.Send(Bytes(1250), 0);  // waits 0, 10, 20, 30 (dropped), 30 (dropped)
  EXPECT_EQ(2u, link.counters().packets_dropped);
  EXPECT_EQ(3u, link.Deliver(1000000).size());

  BottleneckLink::Config lossy;
  lossy.loss_rate = 0.1;
  lossy.seed = 7;
  BottleneckLink random(100000000, lossy);
  for (int i = 0; i < 10000; ++i)
    random.Send(Bytes(100), i * 1000);
  random.Deliver(100000000);
  EXPECT_NEAR(1000.0, static_cast<double>(random.counters().packets_lost), 100.0);
  EXPECT_EQ(10000u, random.counters().packets_lost + random.counters().packets_delivered);
  // The same seed loses the same packets.
  BottleneckLink again(100000000, lossy);
  for (int i = 0; i < 10000; ++i)
    again.Send(Bytes(100), i * 1000);
  again.Deliver(100000000);
  EXPECT_EQ(random.counters().packets_lost, again.counters().packets_lost);
}

}  // namespace
}  // namespace testing
}  // namespace webrtc
