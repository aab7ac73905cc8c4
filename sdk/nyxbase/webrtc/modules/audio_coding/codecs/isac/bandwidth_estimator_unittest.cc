#include "webrtc/modules/audio_coding/codecs/isac/bandwidth_estimator.h"

#include <math.h>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"
#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"

namespace webrtc {
namespace isac {
namespace {

TEST(IsacBandwidthEstimatorTest, StartsFromTheRatesOfBothSides) {
  BandwidthEstimator bwe;
  InitBandwidthEstimator(&bwe, 16, 16);
  EXPECT_EQ(60, bwe.last_frame_ms);
  EXPECT_EQ(20000, bwe.down_bw);
  EXPECT_NEAR(4666.6665, bwe.header_rate, 0.01);
  EXPECT_NEAR(24666.666, bwe.down_bw_smooth, 0.01);
  EXPECT_NEAR(1 / 24666.666, bwe.down_bw_inverse, 1e-9);
  EXPECT_EQ(-9, bwe.estimate_updates);
  EXPECT_EQ(20000, UplinkBandwidth(&bwe));
  EXPECT_EQ(10, UplinkMaxDelay(&bwe));
  InitBandwidthEstimator(&bwe, 32, 32);
  EXPECT_EQ(30, bwe.last_frame_ms);
  EXPECT_EQ(56000, bwe.down_bw);
  EXPECT_NEAR(9333.333, bwe.header_rate, 0.01);
  EXPECT_NEAR(65333.336, bwe.down_bw_smooth, 0.01);
  EXPECT_EQ(56000, UplinkBandwidth(&bwe));
  // An unknown encoder rate leaves the uplink side alone.
  bwe.up_bw = 30000;
  InitBandwidthEstimator(&bwe, 8, 16);
  EXPECT_EQ(30000, UplinkBandwidth(&bwe));
  EXPECT_EQ(20000, bwe.down_bw);
}

TEST(IsacBandwidthEstimatorTest, UplinkFollowsTheReceivedIndex) {
  BandwidthEstimator bwe;
  InitBandwidthEstimator(&bwe, 16, 16);
  // At 16 kHz, 13 is bottleneck 1 with the jitter flag.
  EXPECT_EQ(0, UpdateUplinkFromIndex(&bwe, 13, 16));
  EXPECT_NEAR(0.9 * 20000 + 0.1 * 11115.3, bwe.up_bw, 0.01);
  EXPECT_NEAR(0.9 * 10 + 2.5, bwe.up_max_delay, 1e-5);
  EXPECT_EQ(0, UpdateUplinkFromIndex(&bwe, 11, 16));
  EXPECT_NEAR(0.9 * 11.5 + 0.5, bwe.up_max_delay, 1e-5);
  InitBandwidthEstimator(&bwe, 32, 32);
  EXPECT_EQ(0, UpdateUplinkFromIndex(&bwe, 0, 32));
  EXPECT_NEAR(0.9 * 56000 + 0.1 * 10000, bwe.up_bw, 0.1);
  EXPECT_NEAR(10, bwe.up_max_delay, 1e-5);  // no jitter flag in the index
  EXPECT_EQ(-6240, UpdateUplinkFromIndex(&bwe, 24, 32));
  EXPECT_EQ(-6240, UpdateUplinkFromIndex(&bwe, -1, 16));
  EXPECT_EQ(-6240, UpdateUplinkJitter(&bwe, 24));
  EXPECT_EQ(0, UpdateUplinkJitter(&bwe, 1));
  EXPECT_NEAR(11.5, bwe.up_max_delay, 1e-5);
  // The uplink answers stay in their ranges.
  bwe.up_bw = 70000;
  bwe.up_max_delay = 1;
  EXPECT_EQ(56000, UplinkBandwidth(&bwe));
  EXPECT_EQ(5, UplinkMaxDelay(&bwe));
}

// A packet's first bytes carry its frame length and the peer's index.
TEST(IsacBandwidthEstimatorTest, PacketsFeedBothDirections) {
  BitStream stream;
  ResetStream(&stream);
  ASSERT_EQ(0, EncodeFrameLength(&stream, 960));
  ASSERT_EQ(0, EncodeBandwidthIndex(&stream, 23));
  const int bytes = TerminateStream(&stream);
  uint8_t packet[40] = {0};
  memcpy(packet, stream.buffer, bytes);
  BandwidthEstimator bwe;
  InitBandwidthEstimator(&bwe, 16, 16);
  ASSERT_EQ(0, UpdateFromPacket(&bwe, packet, 40, 1, 960, 960, 16, 16));
  EXPECT_NEAR(0.9 * 20000 + 0.1 * 32000, bwe.up_bw, 0.1);  // 23 = 11 + jitter
  EXPECT_EQ(60, bwe.last_frame_ms);
  EXPECT_EQ(1, bwe.last_seq);
  EXPECT_EQ(-8, bwe.estimate_updates);
  // A frame-length symbol that does not decode is refused.
  uint8_t bad[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_LT(UpdateFromPacket(&bwe, bad, 10, 2, 1920, 1920, 16, 16), 0);
}

// 30 ms packets of |bytes| every 30 ms on a 16 kHz decoder.
class DownlinkTest : public ::testing::Test {
 protected:
  void SetUp() override { InitBandwidthEstimator(&bwe_, 16, 16); }
  void Send(int bytes, uint32_t extra_delay = 0, int seq_step = 1) {
    seq_ += seq_step;
    send_ += 480 * seq_step;
    arrival_ += 480 * seq_step;
    UpdateDownlink(&bwe_, static_cast<uint16_t>(seq_), 30, send_, arrival_ + extra_delay, bytes);
    arrival_ += extra_delay;
  }
  BandwidthEstimator bwe_;
  int seq_ = 0;
  uint32_t send_ = 0, arrival_ = 0;
};

TEST_F(DownlinkTest, FirstNinePacketsOnlyMoveTheWindow) {
  const float inverse = bwe_.down_bw_inverse;
  for (int i = 0; i < 9; ++i) {
    Send(400);
    EXPECT_EQ(-8 + i, bwe_.estimate_updates);
    EXPECT_EQ(0, bwe_.window_packets);
    EXPECT_EQ(arrival_, bwe_.window_start_ts);
  }
  EXPECT_EQ(0, bwe_.estimate_updates);
  // The inverse rate stands; only the header rate of 30 ms frames moved
  // the bottleneck read from it.
  EXPECT_EQ(inverse, bwe_.down_bw_inverse);
  EXPECT_NEAR(24666.666 - 9333.333, bwe_.down_bw, 1);
  // The tenth changes the frame length: the header rate and the estimate
  // restart from 30 ms; from then on fast packets pull the estimate up.
  Send(400);
  EXPECT_NEAR(9333.333, bwe_.header_rate, 0.01);
  const int before = bwe_.down_bw;
  for (int i = 0; i < 20; ++i)
    Send(400);
  EXPECT_GT(bwe_.down_bw, before + 5000);
}

TEST_F(DownlinkTest, SequenceGapUpdatesTimingButNotTheRate) {
  for (int i = 0; i < 12; ++i)
    Send(400);
  const float inverse = bwe_.down_bw_inverse;
  Send(400, 0, 2);
  EXPECT_EQ(inverse, bwe_.down_bw_inverse);
  EXPECT_EQ(seq_, bwe_.last_seq);
  EXPECT_EQ(arrival_, bwe_.last_arrival_ts16);
  Send(400);
  EXPECT_NE(inverse, bwe_.down_bw_inverse);
}

TEST_F(DownlinkTest, DelaySpikesResetTheEstimateOnlyAboveTheirBar) {
  for (int i = 0; i < 12; ++i)
    Send(100);
  Send(100, 3200);  // 200 ms late: a slower estimate, no reset
  EXPECT_EQ(0, bwe_.hold_packets);
  EXPECT_GT(bwe_.estimate_updates, 1);
  for (int i = 0; i < 3; ++i)
    Send(100);
  const int before = bwe_.down_bw;
  Send(100, 5600);  // 350 ms late
  EXPECT_EQ(44, bwe_.hold_packets);
  EXPECT_NEAR(std::max(static_cast<int>(0.8f * before), 10000), bwe_.down_bw, 1);
  EXPECT_EQ(1, bwe_.estimate_updates);
  // Within the hold period another spike changes nothing.
  const int held = bwe_.down_bw;
  Send(100, 9000);
  EXPECT_EQ(43, bwe_.hold_packets);
  EXPECT_NEAR(held, bwe_.down_bw, 1);
}

TEST_F(DownlinkTest, TimerWrapRestartsFromThePacket) {
  for (int i = 0; i < 12; ++i)
    Send(100);
  UpdateDownlink(&bwe_, static_cast<uint16_t>(++seq_), 30, send_ + 480, 5, 100);
  EXPECT_EQ(5u, bwe_.last_arrival_ts16);
  EXPECT_EQ(5u, bwe_.window_start_ts);
  EXPECT_EQ(5u + 48000, bwe_.decay_ref_ts);
  EXPECT_EQ(seq_, bwe_.last_seq);
}

// Expected indices worked out by hand from the bisection and the
// averaging rule.
TEST(IsacBandwidthEstimatorTest, IndexForThePeer) {
  BandwidthEstimator bwe;
  InitBandwidthEstimator(&bwe, 16, 16);
  int index = -1, jitter = -1;
  // 32000 equals the top entry: interval [10, 11]; with the average at
  // 20000, |3200 - 14000| < |2878.9 - 14000| picks 11. Delay 10 against
  // 0.9 * 10 gives flag 0.
  bwe.down_bw = 32000;
  IndexForPeer(&bwe, 16, &index, &jitter);
  EXPECT_EQ(0, jitter);
  EXPECT_EQ(11, index);
  EXPECT_NEAR(0.9 * 20000 + 3200, bwe.down_bw_sent_avg, 0.01);
  EXPECT_NEAR(9.5, bwe.down_delay_sent_avg, 1e-5);
  EXPECT_NEAR(0.9 * 24666.666 + 0.1 * (32000 + 4666.6665), bwe.down_bw_smooth, 0.05);
  // 10000 equals the bottom entry: interval [0, 1]; the average rule with
  // u = 0.9 * 21200 - 10000 picks 0.
  bwe.down_bw = 10000;
  IndexForPeer(&bwe, 16, &index, &jitter);
  EXPECT_EQ(0, index);
  // A long delay sets the jitter flag, which a 16 kHz decoder adds as 12.
  bwe.down_max_delay = 25;
  bwe.down_delay_sent_avg = 10;
  IndexForPeer(&bwe, 16, &index, &jitter);
  EXPECT_EQ(1, jitter);
  EXPECT_EQ(12, index);
  // At 32 kHz the full table: 56000 is the top.
  InitBandwidthEstimator(&bwe, 32, 32);
  IndexForPeer(&bwe, 32, &index, &jitter);
  EXPECT_EQ(23, index);
}

TEST(IsacRateModelTest, StartupBurstThenFollowsTheBottleneck) {
  RateModel model;
  InitRateModel(&model);
  EXPECT_EQ(15, model.startup_left);
  // Ten packets with no minimum, then five at 20000 bit/s (480 * 20000 /
  // 128000 = 75 bytes) for bandwidth 8, 56000 (210 bytes) otherwise.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(0, RateModelMinimumBytes(&model, 60, 480, 32000, 10, 8));
  EXPECT_EQ(75, RateModelMinimumBytes(&model, 60, 480, 32000, 10, 8));
  EXPECT_EQ(210, RateModelMinimumBytes(&model, 60, 480, 32000, 10, 16));
  for (int i = 0; i < 3; ++i)
    RateModelMinimumBytes(&model, 60, 480, 32000, 10, 8);
  EXPECT_EQ(0, model.startup_left);
  // Small packets: no minimum until 500 ms pass without overshoot, then a
  // burst of three.
  int bursts = 0;
  for (int i = 0; i < 30; ++i) {
    if (RateModelMinimumBytes(&model, 60, 480, 32000, 10, 8) > 0)
      ++bursts;
  }
  EXPECT_GE(bursts, 3);
  EXPECT_GE(model.queued_ms, 0);

  RateModel fixed;
  InitRateModel(&fixed);
  RateModelUpdate(&fixed, 120, 480, 32000);  // 30 ms of sending in 30 ms
  EXPECT_EQ(0, fixed.startup_left);
  EXPECT_NEAR(1.0, fixed.queued_ms, 1e-9);
  RateModelUpdate(&fixed, 240, 480, 32000);
  EXPECT_NEAR(31.0, fixed.queued_ms, 1e-9);
  RateModelUpdate(&fixed, 0, 960, 32000);
  EXPECT_EQ(0, fixed.queued_ms);
}

TEST(IsacRateModelTest, FrameLengthAndTargetSnr) {
  struct Case {
    double rate;
    int samples, next;
  };
  const Case cases[] = {{19999, 320, 480}, {20000, 320, 320}, {17999, 480, 960},
                        {18000, 480, 480}, {1000001, 480, 320}, {27000, 960, 480},
                        {26999, 960, 960}, {30000, 640, 640}};
  for (const Case& c : cases)
    EXPECT_EQ(c.next, NextFrameLength(c.rate, c.samples)) << c.rate << " " << c.samples;
  EXPECT_NEAR(-30 + 0.8 * 20, TargetSnrDb(20000, 320), 1e-9);
  EXPECT_NEAR(-23 + 0.48 * 32, TargetSnrDb(32000, 480), 1e-9);
  EXPECT_NEAR(-23 + 0.53 * 16, TargetSnrDb(16000, 960), 1e-9);
  EXPECT_EQ(0, TargetSnrDb(16000, 640));
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
