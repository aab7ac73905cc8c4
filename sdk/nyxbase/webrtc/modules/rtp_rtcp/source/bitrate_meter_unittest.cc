#include "webrtc/modules/rtp_rtcp/source/bitrate_meter.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

class RecordingObserver : public BitrateMeterObserver {
 public:
  struct Call {
    uint32_t bitrate;
    uint32_t packet_rate;
    int64_t now_ms;
  };
  void OnBitrateUpdated(uint32_t bitrate_bps, uint32_t packet_rate,
                        int64_t now_ms) override {
    calls.push_back(Call{bitrate_bps, packet_rate, now_ms});
  }
  std::vector<Call> calls;
};

class BitrateMeterTest : public ::testing::Test {
 protected:
  BitrateMeterTest() : clock_(50000 * 1000), meter_(&clock_, &observer_) {
    // The first Process after construction is more than 10 s after time 0:
    // it only starts the counting.
    meter_.Process();
  }

  SimulatedClock clock_;
  RecordingObserver observer_;
  BitrateMeter meter_;
};

TEST_F(BitrateMeterTest, RateOverOneInterval) {
  EXPECT_TRUE(observer_.calls.empty());
  EXPECT_EQ(50000, meter_.TimeLastRateUpdate());
  // 10 packets of 125 bytes in 1000 ms: 10000 bit/s, 10 packets/s. The ring
  // holds one slot; the empty nine weigh nothing.
  for (int i = 0; i < 10; ++i)
    meter_.Update(125);
  clock_.AdvanceTimeMilliseconds(1000);
  meter_.Process();
  EXPECT_EQ(10000u, meter_.BitrateLast());
  EXPECT_EQ(10u, meter_.PacketRate());
  ASSERT_EQ(1u, observer_.calls.size());
  EXPECT_EQ(10000u, observer_.calls[0].bitrate);
  EXPECT_EQ(10u, observer_.calls[0].packet_rate);
  EXPECT_EQ(51000, observer_.calls[0].now_ms);
}

TEST_F(BitrateMeterTest, LargeCountsKeepBytesAndPacketsApart) {
  // 5000 packets of 1 MB in 1000 ms: the bytes pass 32 bits and must not
  // spill into the packet count, nor the packets into the bytes.
  for (int i = 0; i < 5000; ++i)
    meter_.Update(1000000);
  clock_.AdvanceTimeMilliseconds(1000);
  meter_.Process();
  EXPECT_EQ(5000u, meter_.PacketRate());
  // 40 Gbit/s is past uint32_t; the rate wraps as the word it is kept in.
  EXPECT_EQ(static_cast<uint32_t>(40000000000ull), meter_.BitrateLast());
  // The counts start again after a rate: one more interval without
  // packets gives half the packets over twice the time.
  clock_.AdvanceTimeMilliseconds(1000);
  meter_.Process();
  EXPECT_EQ(2500u, meter_.PacketRate());
}

TEST_F(BitrateMeterTest, AverageWeightedByInterval) {
  // 1000 ms at 8000 bit/s, then 500 ms at 32000 bit/s:
  // (8000 * 1000 + 32000 * 500) / 1500 = 16000.
  meter_.Update(1000);
  clock_.AdvanceTimeMilliseconds(1000);
  meter_.Process();
  meter_.Update(2000);
  clock_.AdvanceTimeMilliseconds(500);
  meter_.Process();
  EXPECT_EQ(16000u, meter_.BitrateLast());
  // Packet rates 1/s and 2/s: (1 * 1000 + 2 * 500) / 1500 = 1.
  EXPECT_EQ(1u, meter_.PacketRate());

  // Ten more updates push the first two out of the ring.
  for (int i = 0; i < 10; ++i) {
    meter_.Update(500);
    clock_.AdvanceTimeMilliseconds(100);
    meter_.Process();
  }
  EXPECT_EQ(40000u, meter_.BitrateLast());
}

TEST_F(BitrateMeterTest, TooSoonOrTooLate) {
  meter_.Update(1000);
  clock_.AdvanceTimeMilliseconds(1000);
  meter_.Process();
  ASSERT_EQ(8000u, meter_.BitrateLast());
  // Processed again within 99 ms: the rate stays, the counts go on.
  meter_.Update(5000);
  clock_.AdvanceTimeMilliseconds(99);
  meter_.Process();
  EXPECT_EQ(8000u, meter_.BitrateLast());
  EXPECT_EQ(1u, observer_.calls.size());
  // After more than 10 s the counts are cleared and the old rate stays.
  clock_.AdvanceTimeMilliseconds(10000);
  meter_.Process();
  EXPECT_EQ(8000u, meter_.BitrateLast());
  EXPECT_EQ(1u, observer_.calls.size());
  EXPECT_EQ(clock_.TimeInMilliseconds(), meter_.TimeLastRateUpdate());
  clock_.AdvanceTimeMilliseconds(1000);
  meter_.Process();
  // Nothing counted since the reset: (8000 * 1000 + 0 * 1000) / 2000.
  EXPECT_EQ(4000u, meter_.BitrateLast());
}

// Both ways of counting give the same rates, over intervals whose counts
// together pass what the counts' word holds for bytes (2^40), through a
// restart of the counting and a read of the rate between two intervals.
TEST_F(BitrateMeterTest, UpdateAndUpdateFromOneThreadAgree) {
  struct Case {
    const char* name;
    void (BitrateMeter::*update)(size_t);
  } cases[] = {{"Update", &BitrateMeter::Update},
               {"UpdateFromOneThread", &BitrateMeter::UpdateFromOneThread}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedClock clock(50000 * 1000);
    RecordingObserver observer;
    BitrateMeter meter(&clock, &observer);
    meter.Process();
    // Four intervals of 1000 ms with 300000 packets of 1 MB each: 1.2e12
    // bytes in all, 3e11 in each.
    for (int interval = 0; interval < 4; ++interval) {
      for (int i = 0; i < 300000; ++i)
        (meter.*c.update)(1000000);
      clock.AdvanceTimeMilliseconds(1000);
      meter.Process();
      EXPECT_EQ(300000u, meter.PacketRate());
      EXPECT_EQ(static_cast<uint32_t>(2400000000000ull), meter.BitrateLast());
    }
    // Counted, then the counting restarts: those bytes count nowhere.
    (meter.*c.update)(1000000);
    clock.AdvanceTimeMilliseconds(10001);
    meter.Process();
    EXPECT_EQ(4u, observer.calls.size());
    (meter.*c.update)(500);
    clock.AdvanceTimeMilliseconds(500);
    // Only the 500 bytes since the restart: the rate's second blended in.
    EXPECT_EQ(
        static_cast<uint32_t>(
            (static_cast<int64_t>(static_cast<uint32_t>(2400000000000ull)) *
                 1000 +
             8000 * 500) /
            1500),
        meter.BitrateNow());
    clock.AdvanceTimeMilliseconds(500);
    meter.Process();
    ASSERT_EQ(5u, observer.calls.size());
    // Four slots of 1000 ms at 300000 packets/s and one with one packet.
    EXPECT_EQ((4u * 300000 * 1000 + 1 * 1000) / 5000,
              observer.calls.back().packet_rate);
  }
}

TEST_F(BitrateMeterTest, BitrateNow) {
  meter_.Update(1000);
  clock_.AdvanceTimeMilliseconds(1000);
  meter_.Process();
  // Right after an update with no new bytes: bitrate * 1000 / (0 + 1000).
  EXPECT_EQ(8000u, meter_.BitrateNow());
  clock_.AdvanceTimeMilliseconds(600);
  EXPECT_EQ(8000u * 1000 / 1600, meter_.BitrateNow());
  meter_.Update(400);
  EXPECT_EQ((8000u * 1000 + 8000u * 400) / 1600, meter_.BitrateNow());
  clock_.AdvanceTimeMilliseconds(10000);
  EXPECT_EQ(8000u, meter_.BitrateNow());
}

// One thread counts without a locked instruction while another takes the
// rates: a rate taken between two of its packets loses none and counts none
// twice. Ten rates of 1000 ms each fill the ring, so the last packet rate
// is the packets of all ten intervals over ten seconds.
TEST(BitrateMeterThreadsTest, RatesTakenWhileCountingLoseNothing) {
  // Bounds the waits below; nothing waits this long when it works.
  constexpr int kTimeoutMs = 5000;
  SimulatedClock clock(50000 * 1000);
  BitrateMeter meter(&clock, nullptr);
  meter.Process();
  const int kPackets = 200000;
  const int kTenth = kPackets / 10;
  // Nine rates spread over the counting, the tenth after it: once a tenth
  // is counted the counter says so and goes on, and it counts no further
  // than the next tenth before that rate was taken. Each rate is taken
  // while the counter is at most a tenth ahead, most often still counting.
  rtc::Event tenth_counted(false, false);
  rtc::Event rate_taken(false, false);
  std::thread counter([&] {
    for (int i = 0; i < kPackets; ++i) {
      if (i > 0 && i % kTenth == 0) {
        if (i > kTenth) {
          EXPECT_TRUE(rate_taken.Wait(kTimeoutMs));
        }
        tenth_counted.Set();
      }
      meter.UpdateFromOneThread(100);
    }
  });
  for (int rate = 1; rate < 10; ++rate) {
    EXPECT_TRUE(tenth_counted.Wait(kTimeoutMs));
    clock.AdvanceTimeMilliseconds(1000);
    meter.Process();
    rate_taken.Set();
  }
  counter.join();
  clock.AdvanceTimeMilliseconds(1000);
  meter.Process();
  EXPECT_EQ(static_cast<uint32_t>(kPackets / 10), meter.PacketRate());
  EXPECT_EQ(static_cast<uint32_t>(8 * 100 * kPackets / 10),
            meter.BitrateLast());
}

}  // namespace
}  // namespace webrtc
