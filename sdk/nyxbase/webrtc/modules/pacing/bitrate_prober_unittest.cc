#include "webrtc/modules/pacing/bitrate_prober.h"

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

// Sends |count| probe packets of |bytes| each exactly when they are due.
int64_t SendProbes(BitrateProber* prober, int64_t now_ms, int count, size_t bytes) {
  for (int i = 0; i < count; ++i) {
    now_ms += prober->TimeUntilNextProbe(now_ms);
    prober->PacketSent(now_ms, bytes);
  }
  return now_ms;
}

TEST(BitrateProberTest, TwoTrainsAtThreeAndSixTimesTheRateWithOneLeadingPacket) {
  rtc::LogCapture log(rtc::LS_INFO);
  BitrateProber prober;
  EXPECT_EQ(BitrateProber::kDisabled, prober.state());
  prober.MaybeInitializeProbe(300000);  // disabled: ignored
  EXPECT_FALSE(prober.IsProbing());

  prober.SetEnabled(true);
  EXPECT_EQ(BitrateProber::kAllowed, prober.state());
  EXPECT_TRUE(log.Contains("Initial bandwidth probing enabled"));
  prober.MaybeInitializeProbe(300000);
  EXPECT_TRUE(prober.IsProbing());
  EXPECT_EQ(11u, prober.probes_left());
  EXPECT_TRUE(log.Contains(
      "Start probing for bandwidth, bitrates: 900000 1800000, num packets: 11"));
  // Only the first call after enabling acts.
  prober.MaybeInitializeProbe(100000);
  EXPECT_EQ(11u, prober.probes_left());

  // 1200 bytes take 10.67 ms at 900 kbit/s and 5.33 ms at 1800 kbit/s: six
  // gaps of 10 ms (the first packet goes at once), then five of 5 ms.
  int64_t now_ms = 1000;
  EXPECT_EQ(0, prober.TimeUntilNextProbe(now_ms));
  std::vector<int> gaps;
  for (int i = 0; i < 11; ++i) {
    const int wait = prober.TimeUntilNextProbe(now_ms);
    gaps.push_back(wait);
    now_ms += wait;
    prober.PacketSent(now_ms, 1200);
  }
  EXPECT_EQ((std::vector<int>{0, 10, 10, 10, 10, 10, 5, 5, 5, 5, 5}), gaps);
  EXPECT_TRUE(log.Contains(
      "webrtc::`anonymous-namespace'::ComputeDeltaFromBitrate: "
      "bitrate_bps = 900000,packet_size = 1200"));
  EXPECT_EQ(-1, prober.TimeUntilNextProbe(now_ms));
  EXPECT_EQ(BitrateProber::kWait, prober.state());
  // Waiting is final until probing is disabled and enabled again.
  prober.SetEnabled(true);
  prober.MaybeInitializeProbe(300000);
  EXPECT_FALSE(prober.IsProbing());
  prober.SetEnabled(false);
  EXPECT_TRUE(log.Contains("Initial bandwidth probing disabled"));
  prober.SetEnabled(true);
  prober.MaybeInitializeProbe(300000);
  EXPECT_TRUE(prober.IsProbing());
}

TEST(BitrateProberTest, WaitAfterAPacketAndLateOrTooSmallGapsEndProbing) {
  struct Case {
    const char* name;
    int skip_entries;  // probe packets sent before the measured one
    size_t bytes;
    int64_t elapsed_ms;
    int expected_wait;
    bool still_probing;
  } cases[] = {
      {"on time at 900k", 0, 1200, 4, 6, true},
      {"exactly due", 0, 1200, 10, 0, true},
      {"3 ms late is tolerated", 0, 1200, 13, 0, true},
      {"4 ms late stops", 0, 1200, 14, 0, false},
      {"100 bytes at 1800k is a 0 ms gap", 6, 100, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log(rtc::LS_INFO);
    BitrateProber prober;
    prober.SetEnabled(true);
    prober.MaybeInitializeProbe(300000);
    int64_t now_ms = SendProbes(&prober, 5000, c.skip_entries, 1200);
    prober.PacketSent(now_ms, c.bytes);
    const size_t left = prober.probes_left();
    EXPECT_EQ(c.expected_wait, prober.TimeUntilNextProbe(now_ms + c.elapsed_ms));
    EXPECT_EQ(c.still_probing, prober.IsProbing());
    EXPECT_EQ(c.still_probing ? 0u : 1u,
              log.Count("Next delta too small, stop probing."));
    // Entries are not consumed once waiting: the list stays as it was.
    prober.PacketSent(now_ms + 20, 500);
    EXPECT_EQ(c.still_probing ? left - 1 : left, prober.probes_left());
    EXPECT_EQ(500u, prober.RecommendedPacketSize());
  }
}

TEST(BitrateProberTest, ZeroRateProbesNothingAndAllowedEmptyListWaits) {
  rtc::LogCapture log(rtc::LS_INFO);
  BitrateProber prober;
  prober.SetEnabled(true);
  // Allowed with nothing to probe: straight to waiting.
  EXPECT_EQ(-1, prober.TimeUntilNextProbe(0));
  EXPECT_EQ(BitrateProber::kWait, prober.state());

  BitrateProber zero;
  zero.SetEnabled(true);
  zero.MaybeInitializeProbe(0);
  EXPECT_TRUE(zero.IsProbing());
  EXPECT_EQ(0u, zero.probes_left());
  EXPECT_TRUE(log.Contains(
      "webrtc::BitrateProber::MaybeInitializeProbe: bitrates_bps [0] = 0"));
  EXPECT_TRUE(log.Contains(
      "webrtc::BitrateProber::MaybeInitializeProbe: bitrates_bps [1] = 0"));
  EXPECT_TRUE(log.Contains(
      "Start probing for bandwidth, bitrates: 0 0, num packets: 0"));
  EXPECT_EQ(-1, zero.TimeUntilNextProbe(0));
  EXPECT_EQ(BitrateProber::kWait, zero.state());
  // Waiting only records size and time.
  zero.PacketSent(10, 321);
  EXPECT_EQ(321u, zero.RecommendedPacketSize());
}

}  // namespace
}  // namespace webrtc
