#include "webrtc/modules/audio_coding/neteq/delay_manager.h"

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/buffer_level_smoother.h"
#include "webrtc/modules/audio_coding/neteq/peak_delay_tracker.h"

namespace webrtc {
namespace {

class DelayManagerTest : public ::testing::Test {
 protected:
  DelayManagerTest() : dm_(50, &peaks_) {}
  // A packet |ms| after the previous one, |seq_step| sequence numbers and
  // 160 timestamps per step later (20 ms at 8 kHz).
  void Arrive(int ms, int seq_step = 1) {
    dm_.UpdateCounters(ms);
    seq_ = static_cast<uint16_t>(seq_ + seq_step);
    ts_ += 160u * seq_step;
    ASSERT_EQ(0, dm_.Update(seq_, ts_, 8000));
  }
  int ArgMax() const {
    int best = 0;
    for (int i = 0; i < 65; ++i)
      if (dm_.Histogram()[i] > dm_.Histogram()[best]) best = i;
    return best;
  }
  PeakDelayTracker peaks_;
  DelayManager dm_;
  uint16_t seq_ = 100;
  uint32_t ts_ = 1000;
};

TEST_F(DelayManagerTest, StartsWithTheHalvingHistogram) {
  const DelayManager::IATVector& h = dm_.Histogram();
  ASSERT_EQ(65u, h.size());
  EXPECT_EQ(8193 << 16, h[0]);
  EXPECT_EQ(4096 << 16, h[1]);
  EXPECT_EQ(2048 << 16, h[2]);
  EXPECT_EQ(0, h[64]);
  EXPECT_EQ(1024, dm_.TargetLevel());
  EXPECT_EQ(4, dm_.BaseTargetLevel());
  EXPECT_EQ(-1, dm_.Update(1, 1, 0));
}

TEST_F(DelayManagerTest, BufferLimits) {
  int low = 0, high = 0;
  dm_.BufferLimits(&low, &high);
  EXPECT_EQ(768, low);
  EXPECT_EQ(768 + 0x7FFF, high);
  ASSERT_EQ(0, dm_.SetPacketAudioLength(20));
  dm_.BufferLimits(&low, &high);
  EXPECT_EQ(768, low);
  EXPECT_EQ(1024, high);
  dm_.BufferLimits(nullptr, &high);  // logged, no crash
  EXPECT_EQ(-1, dm_.SetPacketAudioLength(0));
}

TEST_F(DelayManagerTest, DelayLimits) {
  ASSERT_EQ(0, dm_.SetPacketAudioLength(20));
  EXPECT_FALSE(dm_.SetMaximumDelay(10));
  EXPECT_TRUE(dm_.SetMaximumDelay(0));
  // 3/4 of 50 packets of 20 ms is 750 ms.
  EXPECT_TRUE(dm_.SetMinimumDelay(750));
  EXPECT_FALSE(dm_.SetMinimumDelay(751));
  EXPECT_TRUE(dm_.SetMinimumDelay(100));
  EXPECT_FALSE(dm_.SetMaximumDelay(80));
  EXPECT_TRUE(dm_.SetMaximumDelay(400));
  EXPECT_FALSE(dm_.SetMinimumDelay(500));
}

TEST_F(DelayManagerTest, RegularArrivalsConvergeToOnePacket) {
  dm_.SetPacketAudioLength(20);
  ASSERT_EQ(0, dm_.Update(seq_, ts_, 8000));
  for (int i = 0; i < 300; ++i)
    Arrive(20);
  EXPECT_EQ(1, ArgMax());
  EXPECT_EQ(1, dm_.BaseTargetLevel());
  EXPECT_EQ(256, dm_.TargetLevel());
  EXPECT_EQ(20, dm_.LeastRequiredDelayMs());
  // The histogram stays a probability distribution.
  int64_t sum = 0;
  for (int v : dm_.Histogram()) sum += v;
  EXPECT_EQ(1 << 30, sum);
  // Deviation from one packet per packet is near zero.
  EXPECT_LT(std::abs(dm_.AverageIat()), 2000);
  // Minimum and maximum delays bound the target.
  EXPECT_TRUE(dm_.SetMinimumDelay(100));
  Arrive(20);
  EXPECT_EQ(5 * 256, dm_.TargetLevel());
  EXPECT_TRUE(dm_.SetMinimumDelay(0));
  EXPECT_TRUE(dm_.SetMaximumDelay(20));
  for (int i = 0; i < 30; ++i) Arrive(i % 2 ? 0 : 120);
  EXPECT_EQ(256, dm_.TargetLevel());
}

TEST_F(DelayManagerTest, InterArrivalBins) {
  struct Case { int ms; int seq_step; int bin; } cases[] = {
      {20, 1, 1}, {0, 1, 0}, {60, 1, 3},
      {100, 5, 1},   // a jump of 5 removes 4 packets
      {20, 5, 0},    // never below 0
      {2000, 1, 64},  // 100 packets: the last bin
  };
  for (const Case& c : cases) {
    PeakDelayTracker peaks;
    DelayManager dm(50, &peaks);
    dm.SetPacketAudioLength(20);
    ASSERT_EQ(0, dm.Update(10, 1600, 8000));
    dm.UpdateCounters(c.ms);
    ASSERT_EQ(0, dm.Update(static_cast<uint16_t>(10 + c.seq_step),
                           1600 + 160u * c.seq_step, 8000));
    // The first update has no memory: the whole mass moves to the bin.
    EXPECT_EQ(1 << 30, dm.Histogram()[c.bin]) << c.ms << "/" << c.seq_step;
  }
  // A late, reordered packet counts the packets it came after.
  PeakDelayTracker peaks;
  DelayManager dm(50, &peaks);
  dm.SetPacketAudioLength(20);
  dm.Update(10, 1600, 8000);
  dm.UpdateCounters(20);
  dm.Update(8, 1280, 8000);  // 3 behind: 1 + 3
  EXPECT_EQ(1 << 30, dm.Histogram()[4]);
}

TEST_F(DelayManagerTest, LastDecoderTypeTracksCngAndDtmf) {
  EXPECT_EQ(1, dm_.LastPacketCngOrDtmf());
  dm_.LastDecoderType(0);  // speech after noise
  EXPECT_EQ(-1, dm_.LastPacketCngOrDtmf());
  dm_.SetLastPacketCngOrDtmf(0);
  dm_.LastDecoderType(0);
  EXPECT_EQ(0, dm_.LastPacketCngOrDtmf());
  dm_.LastDecoderType(20);
  EXPECT_EQ(1, dm_.LastPacketCngOrDtmf());
  dm_.LastDecoderType(24);
  EXPECT_EQ(1, dm_.LastPacketCngOrDtmf());
}

TEST(PeakDelayTrackerTest, RecurringPeaksAndTheirExpiry) {
  PeakDelayTracker t;
  t.SetPacketAudioLength(20);  // threshold 3 packets
  EXPECT_EQ(-1, t.MaxPeakHeight());
  EXPECT_FALSE(t.Update(3, 2));  // 3 is not above 2 + 3 nor 4
  EXPECT_FALSE(t.Update(6, 2));  // first peak starts the counter
  t.IncrementCounter(5000);
  EXPECT_FALSE(t.Update(7, 2));  // one stored peak
  t.IncrementCounter(5000);
  EXPECT_TRUE(t.Update(9, 2));   // two peaks, 5 s apart
  EXPECT_EQ(9, t.MaxPeakHeight());
  EXPECT_EQ(5000, t.MaxPeakPeriod());
  t.IncrementCounter(9000);
  EXPECT_TRUE(t.Update(1, 2));   // within twice the period
  t.IncrementCounter(2000);
  EXPECT_FALSE(t.Update(1, 2));  // 11 s since the last peak
  t.IncrementCounter(10000);
  EXPECT_FALSE(t.Update(9, 2));  // 21 s: everything forgotten
  EXPECT_EQ(-1, t.MaxPeakHeight());
  EXPECT_FALSE(t.Update(9, 2));  // counted from the start again
  EXPECT_EQ(-1, t.MaxPeakHeight());
}

// Only the eight latest peaks count: the two oldest, tallest and longest
// ones are forgotten once ten were seen, while the oldest of the eight kept
// still sets the height and the period.
TEST(PeakDelayTrackerTest, KeepsEightPeaks) {
  PeakDelayTracker t;
  t.SetPacketAudioLength(20);
  t.Update(100, 1);
  for (int i = 0; i < 10; ++i) {
    t.IncrementCounter(100 * (i + 1));
    t.Update(10 + i, 1);
  }
  EXPECT_EQ(19, t.MaxPeakHeight());
  EXPECT_EQ(1000, t.MaxPeakPeriod());
  // Peaks with periods of 100 and 200 ms were dropped; the smallest left is 300.
  t.Reset();
  EXPECT_FALSE(t.PeakFound());
}

TEST(PeakDelayTrackerTest, ForgetsAllButTheEightLatestPeaks) {
  PeakDelayTracker t;
  t.SetPacketAudioLength(20);
  t.Update(100, 1);  // starts the counter
  const struct {
    int period_ms;
    int height;
  } peaks[] = {{5000, 60}, {4000, 50}, {3000, 30}, {100, 10}, {200, 11},
               {300, 12},  {400, 13},  {500, 14},  {600, 15}, {700, 16}};
  for (size_t i = 0; i < 10; ++i) {
    t.IncrementCounter(peaks[i].period_ms);
    t.Update(peaks[i].height, 1);
    if (i == 8) {
      EXPECT_EQ(50, t.MaxPeakHeight());
      EXPECT_EQ(4000, t.MaxPeakPeriod());
    }
  }
  EXPECT_EQ(30, t.MaxPeakHeight());
  EXPECT_EQ(3000, t.MaxPeakPeriod());
  EXPECT_TRUE(t.PeakFound());
  t.Reset();
  EXPECT_FALSE(t.PeakFound());
  EXPECT_EQ(-1, t.MaxPeakHeight());
}

// Streaming mode keeps the target at least at the largest cumulative
// lateness seen (Q8 packets; each packet is owed 256 + 2) for ten minutes,
// and then lets it shrink by 2 a packet. Twenty packets 30 ms apart fall
// into the one-packet bin of the histogram, so only that rule raises the
// target; the normal mode stays at one packet.
TEST_F(DelayManagerTest, StreamingModeHoldsTheLargestLatenessForTenMinutes) {
  for (int streaming = 0; streaming < 2; ++streaming) {
    PeakDelayTracker peaks;
    DelayManager dm(50, &peaks);
    dm.SetPacketAudioLength(20);
    dm.SetStreamingMode(streaming == 1);
    uint16_t seq = 0;
    uint32_t ts = 0;
    auto arrive = [&](int ms, int count) {
      for (int i = 0; i < count; ++i) {
        dm.UpdateCounters(ms);
        ++seq;
        ts += 160;
        ASSERT_EQ(0, dm.Update(seq, ts, 8000));
      }
    };
    ASSERT_EQ(0, dm.Update(seq, ts, 8000));
    arrive(20, 50);
    // Each 30 ms gap adds 384 - 258 = 126.
    arrive(30, 20);
    const int lateness = 20 * 126;
    arrive(20, 400);
    if (!streaming) {
      EXPECT_EQ(256, dm.TargetLevel());
      continue;
    }
    EXPECT_EQ(lateness, dm.TargetLevel());
    // Ten minutes after the last late packet, in all: still held.
    arrive(20, 30000 - 400);
    EXPECT_EQ(lateness, dm.TargetLevel());
    arrive(20, 100);
    EXPECT_EQ(lateness - 2 * 100, dm.TargetLevel());
  }
}

TEST(BufferLevelSmootherTest, FactorsAndFiltering) {
  const struct { int target; int factor; } factors[] = {
      {0, 251}, {1, 251}, {2, 252}, {3, 252}, {4, 253}, {7, 253}, {8, 254}, {40, 254}};
  BufferLevelSmoother s;
  for (const auto& f : factors) {
    s.SetTargetBufferLevel(f.target);
    EXPECT_EQ(f.factor, s.level_factor()) << f.target;
  }
  s.Reset();
  EXPECT_EQ(253, s.level_factor());
  s.Update(4, 0, 160);
  EXPECT_EQ(3 * 4, s.FilteredLevel());
  s.Update(4, 0, 160);
  EXPECT_EQ(((253 * 12) >> 8) + 12, s.FilteredLevel());
  // 80 stretched samples of 160-sample packets remove half a packet (128),
  // never below zero.
  s.Update(4, 80, 160);
  EXPECT_EQ(0, s.FilteredLevel());
  for (int i = 0; i < 2000; ++i) s.Update(4, 0, 160);
  // The truncating filter settles below 4 packets, where
  // floor(253 x L / 256) + 12 = L: L = 939.
  EXPECT_EQ(939, s.FilteredLevel());
  s.Update(4, -160, 160);  // a preemptive expand adds a whole packet
  EXPECT_EQ(939 + 256, s.FilteredLevel());
}

}  // namespace
}  // namespace webrtc
