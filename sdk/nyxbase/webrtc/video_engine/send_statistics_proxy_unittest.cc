/*
 * Drives the statistics proxy through its callbacks and reads the result back with GetStats and
 * SentFrames. The fixture gives each test a new proxy with two media SSRCs and one RTX SSRC on
 * simulated clocks, so time moves only when a test advances it. Callbacks that carry an SSRC share
 * one table-driven test; stream-wide values, input rate, encoded images and the resolution timeout
 * have their own.
 */
#include "webrtc/video_engine/send_statistics_proxy.h"

#include <functional>
#include <memory>

#include "gtest/gtest.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_capture/testing/trace_capture.h"

namespace webrtc {
namespace {

// The two media SSRCs stand at simulcast indexes 0 and 1, in this order.
const uint32_t kSsrc1 = 1001;
const uint32_t kSsrc2 = 1002;
// Only one RTX SSRC is configured for two media SSRCs; the proxy looks an SSRC up in either list
// and does not pair them.
const uint32_t kRtxSsrc1 = 2001;
// Left out of both lists, so the proxy has to ignore it.
const uint32_t kUnknownSsrc = 3003;

class SendStatisticsProxyTest : public ::testing::Test {
 protected:
  SendStatisticsProxyTest() {
    SendStatisticsProxy::Config config;
    config.ssrcs = {kSsrc1, kSsrc2};
    config.rtx_ssrcs = {kRtxSsrc1};
    proxy_.reset(new SendStatisticsProxy(clocks_.clock(), config));
  }

  // Fills in only the three fields that the proxy reads from an image; there is no encoded data.
  static EncodedImage Image(uint32_t timestamp, uint32_t width, uint32_t height) {
    EncodedImage image;
    image._timeStamp = timestamp;
    image._encodedWidth = width;
    image._encodedHeight = height;
    return image;
  }
  // The proxy takes the header by pointer, so tests keep the result in a local variable and pass
  // its address.
  static RtpVideoHeader Layer(uint8_t index) {
    RtpVideoHeader header;
    header.simulcastIdx = index;
    return header;
  }

  // Declared before proxy_ and so destroyed after it, because the proxy holds a plain pointer to
  // the clock.
  testing::SimulatedClockPair clocks_;
  std::unique_ptr<SendStatisticsProxy> proxy_;
};

// Every per-SSRC callback, with a check that it reached the substream.
struct SsrcCallback {
  // Shown through SCOPED_TRACE, to tell which table row failed.
  const char* name;
  std::function<void(SendStatisticsProxy*, uint32_t)> call;
  // Looks for the exact values that call has sent. They are all nonzero, so a substream that was
  // created but left at zero does not pass.
  std::function<bool(const VideoSendStreamStats::Substream&)> applied;
};

// A new per-SSRC callback of the proxy needs a row here to be covered by the test below.
std::vector<SsrcCallback> SsrcCallbacks() {
  return {
      {"rtcp statistics",
       [](SendStatisticsProxy* p, uint32_t ssrc) {
         RtcpStreamStats s;
         s.cumulative_lost = 17;
         p->OnStatisticsUpdated(s, ssrc);
       },
       [](const VideoSendStreamStats::Substream& s) {
         return s.rtcp_stats.cumulative_lost == 17;
       }},
      {"rtcp packet types",
       [](SendStatisticsProxy* p, uint32_t ssrc) {
         RtcpPacketCounters c;
         c.pli_packets = 3;
         p->CountersUpdated(ssrc, c);
       },
       [](const VideoSendStreamStats::Substream& s) {
         return s.rtcp_packet_type_counts.pli_packets == 3u;
       }},
      {"data counters",
       [](SendStatisticsProxy* p, uint32_t ssrc) {
         StreamDataCounters c;
         c.first_packet_time_ms = 55;
         p->OnDataCountersUpdated(c, ssrc);
       },
       [](const VideoSendStreamStats::Substream& s) {
         return s.rtp_stats.first_packet_time_ms == 55;
       }},
      {"bitrates",
       [](SendStatisticsProxy* p, uint32_t ssrc) {
         BitrateStatistics total, retransmit;
         // Total and retransmit differ, so storing them the wrong way round would show. The frame
         // counts and the delays below use unequal pairs for the same reason.
         total.bitrate_bps = 300000;
         retransmit.bitrate_bps = 20000;
         p->Notify(total, retransmit, ssrc);
       },
       [](const VideoSendStreamStats::Substream& s) {
         return s.total_bitrate_bps == 300000 &&
                s.retransmit_bitrate_bps == 20000;
       }},
      {"frame counts",
       [](SendStatisticsProxy* p, uint32_t ssrc) {
         FrameCounts c;
         c.key_frames = 2;
         c.delta_frames = 40;
         p->FrameCountUpdated(c, ssrc);
       },
       [](const VideoSendStreamStats::Substream& s) {
         return s.frame_counts.key_frames == 2 &&
                s.frame_counts.delta_frames == 40;
       }},
      {"send delay",
       [](SendStatisticsProxy* p, uint32_t ssrc) {
         p->SendSideDelayUpdated(12, 40, ssrc);
       },
       [](const VideoSendStreamStats::Substream& s) {
         return s.avg_delay_ms == 12 && s.max_delay_ms == 40;
       }},
  };
}

// Runs each table row against the three configured SSRCs and then against the unknown one. All
// rows share one proxy, so the first row creates the entries and the later rows update them.
TEST_F(SendStatisticsProxyTest, PerSsrcCallbacksReachOnlyTheStreamsSsrcs) {
  for (const SsrcCallback& cb : SsrcCallbacks()) {
    SCOPED_TRACE(cb.name);
    for (uint32_t ssrc : {kSsrc1, kSsrc2, kRtxSsrc1}) {
      cb.call(proxy_.get(), ssrc);
      const VideoSendStreamStats stats = proxy_->GetStats();
      // An ASSERT, because at() on the next line would throw if the entry were missing.
      ASSERT_EQ(1u, stats.substreams.count(ssrc));
      EXPECT_TRUE(cb.applied(stats.substreams.at(ssrc))) << ssrc;
    }
    cb.call(proxy_.get(), kUnknownSsrc);
    EXPECT_EQ(0u, proxy_->GetStats().substreams.count(kUnknownSsrc));
  }
  // Six callbacks for three SSRCs still leave one entry per SSRC, and the unknown SSRC has added
  // none.
  EXPECT_EQ(3u, proxy_->GetStats().substreams.size());
  // A new entry starts at zero, with no RTCP packet seen yet.
  SendStatisticsProxy::Config config;
  config.ssrcs = {kSsrc1};
  // A second proxy is needed because the entries of proxy_ have been written by every row by now.
  SendStatisticsProxy fresh(clocks_.clock(), config);
  // Any per-SSRC callback would do to create the entry; this one leaves the RTCP and bitrate
  // fields checked below untouched.
  fresh.SendSideDelayUpdated(1, 2, kSsrc1);
  const auto s = fresh.GetStats().substreams.at(kSsrc1);
  EXPECT_EQ(-1, s.rtcp_packet_type_counts.first_packet_time_ms);
  EXPECT_EQ(0, s.total_bitrate_bps);
}

TEST_F(SendStatisticsProxyTest, StreamWideValues) {
  CpuOveruseMetrics metrics;
  metrics.avg_encode_time_ms = 9;
  metrics.encode_usage_percent = 81;
  proxy_->OnOveruseMetrics(metrics);
  // The media bitrate of 450000 differs from the target of 500000 set next, so a mix-up of the two
  // fields would fail.
  proxy_->OutgoingRate(0, 28, 450000);
  proxy_->OnRatesChanged(500000, 30);
  proxy_->SuspendChange(0, true);
  proxy_->OnCnameChanged("peer", kSsrc1);
  const VideoSendStreamStats stats = proxy_->GetStats();
  EXPECT_EQ(9, stats.avg_encode_time_ms);
  EXPECT_EQ(81, stats.encode_usage_percent);
  EXPECT_EQ(28, stats.encode_frame_rate);
  EXPECT_EQ(450000, stats.media_bitrate_bps);
  EXPECT_EQ(500000, stats.target_media_bitrate_bps);
  EXPECT_TRUE(stats.suspended);
  // None of these calls may create a substream, not even the CNAME change, which names a
  // configured SSRC.
  EXPECT_TRUE(stats.substreams.empty());
}

TEST_F(SendStatisticsProxyTest, InputFrameRateOverTheLastSecond) {
  EXPECT_EQ(0, proxy_->GetStats().input_frame_rate);
  // 25 frames spaced 40 ms apart fill exactly 1000 ms, which gives the expected rate of 25.
  for (int i = 0; i < 25; ++i) {
    proxy_->OnIncomingFrame();
    clocks_.AdvanceTimeMilliseconds(40);
  }
  EXPECT_EQ(25, proxy_->GetStats().input_frame_rate);
}

TEST_F(SendStatisticsProxyTest, EncodedImagesSetResolutionAndCountPictures) {
  const RtpVideoHeader layer0 = Layer(0);
  const RtpVideoHeader layer1 = Layer(1);
  // Timestamps 3000, 3000 and 6000 make two pictures: the second image is another layer of the
  // first picture.
  proxy_->OnSendEncodedImage(Image(3000, 320, 180), &layer0);
  proxy_->OnSendEncodedImage(Image(3000, 640, 360), &layer1);
  proxy_->OnSendEncodedImage(Image(6000, 320, 180), nullptr);  // layer 0
  EXPECT_EQ(2, proxy_->SentFrames());
  VideoSendStreamStats stats = proxy_->GetStats();
  // operator[] works on the local copy; a missing entry would appear as 0 and fail the check
  // without changing the proxy.
  EXPECT_EQ(320, stats.substreams[kSsrc1].width);
  EXPECT_EQ(180, stats.substreams[kSsrc1].height);
  EXPECT_EQ(640, stats.substreams[kSsrc2].width);
  EXPECT_EQ(360, stats.substreams[kSsrc2].height);

  // Clears the second layer only; the first keeps its width of 320.
  proxy_->OnInactiveSsrc(kSsrc2);
  stats = proxy_->GetStats();
  EXPECT_EQ(0, stats.substreams[kSsrc2].width);
  EXPECT_EQ(320, stats.substreams[kSsrc1].width);
}

TEST_F(SendStatisticsProxyTest, ImageOutsideTheSimulcastRangeIsRefused) {
  // Created before the call so that it is in place when the error is logged.
  test::TraceCapture trace;
  // Index 2 is the first one past the two configured SSRCs, which is the edge of the range check.
  const RtpVideoHeader layer2 = Layer(2);
  proxy_->OnSendEncodedImage(Image(3000, 320, 180), &layer2);
  EXPECT_TRUE(trace.Contains("Encoded image outside simulcast range (2 >= 2)."));
  EXPECT_TRUE(proxy_->GetStats().substreams.empty());
  EXPECT_EQ(0, proxy_->SentFrames());
}

TEST_F(SendStatisticsProxyTest, ResolutionClearedAfter5000MsWithoutImages) {
  const RtpVideoHeader layer0 = Layer(0);
  proxy_->OnSendEncodedImage(Image(3000, 320, 180), &layer0);
  // At exactly 5000 ms the age limit equals the time of the image, and the size is kept; one
  // millisecond more clears it.
  clocks_.AdvanceTimeMilliseconds(5000);
  EXPECT_EQ(320, proxy_->GetStats().substreams[kSsrc1].width);
  clocks_.AdvanceTimeMilliseconds(1);
  // A new snapshot is needed, since the purge runs inside GetStats and an earlier copy does not
  // change.
  VideoSendStreamStats stats = proxy_->GetStats();
  EXPECT_EQ(0, stats.substreams[kSsrc1].width);
  EXPECT_EQ(0, stats.substreams[kSsrc1].height);
  // A substream that never had an image reports 0 x 0 as well.
  proxy_->SendSideDelayUpdated(1, 2, kSsrc2);
  EXPECT_EQ(0, proxy_->GetStats().substreams[kSsrc2].width);
}

}  // namespace
}  // namespace webrtc
