// Two video channels connected through an in-process network on simulated
// time: a sending channel fed by a real encoder through its payload router,
// and a receiving channel whose coding module decodes what arrives. Packets
// are lost on the way; NACK over RTCP brings them back through the sending
// module's history.

#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"
#include "webrtc/video_engine/receive_statistics_collector.h"
#include "webrtc/video_engine/rtt_statistics.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/vie_channel.h"

namespace webrtc {
namespace {

const int kWidth = 320;
const int kHeight = 240;
const uint8_t kPayloadType = 100;

// One direction of the network: datagrams wait until the test delivers
// them, RTP ones lost with a given probability; and, when |lost_for_good|
// is above 0, that RTP packet (by the order sent) is lost with every
// resend of it.
class Link : public Transport {
 public:
  Link(double loss, uint32_t seed, int lost_for_good = 0)
      : loss_(loss), lost_for_good_(lost_for_good), rng_(seed) {}
  int SendPacket(int, const void* data, size_t len) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    ++rtp_sent;
    const int seq = len >= 4 ? (bytes[2] << 8) | bytes[3] : -1;
    if (rtp_sent == lost_for_good_)
      seq_lost_for_good_ = seq;
    const bool lost = seq == seq_lost_for_good_ || uniform_(rng_) < loss_;
    if (!lost)
      rtp_.emplace_back(bytes, bytes + len);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void* data, size_t len) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    rtcp_.emplace_back(bytes, bytes + len);
    return static_cast<int>(len);
  }
  void DeliverTo(ViEChannel* channel) {
    while (!rtp_.empty()) {
      std::vector<uint8_t> p = std::move(rtp_.front());
      rtp_.pop_front();
      channel->ReceivedRTPPacket(p.data(), p.size(), -1);
    }
    while (!rtcp_.empty()) {
      std::vector<uint8_t> p = std::move(rtcp_.front());
      rtcp_.pop_front();
      channel->ReceivedRTCPPacket(p.data(), p.size());
    }
  }
  int rtp_sent = 0;

 private:
  const double loss_;
  const int lost_for_good_;
  int seq_lost_for_good_ = -1;
  std::mt19937 rng_;
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
  std::deque<std::vector<uint8_t>> rtp_;
  std::deque<std::vector<uint8_t>> rtcp_;
};

// The encoder's output into the sending channel's payload router.
class RouterSink : public VCMEncodedPayloadSink {
 public:
  explicit RouterSink(SimulcastPayloadRouter* router) : router_(router) {}
  int32_t SendData(uint8_t payload_type, const EncodedImage& image,
                   const RTPFragmentationHeader& fragmentation,
                   const RtpVideoHeader* header) override {
    return router_->RoutePayload(
               ToPacketFrameType(image._frameType), payload_type,
               image._timeStamp, image.capture_time_ms_, image._buffer,
               image._length,
               fragmentation.fragmentationVectorSize ? &fragmentation : nullptr,
               header)
               ? 0
               : -1;
  }

 private:
  SimulcastPayloadRouter* const router_;
};

// The sending side's answer to a key frame request, as its encoder gives
// it: the next frame is a key frame.
class KeyFrameOnRequest : public RtcpKeyFrameListener {
 public:
  void OnKeyFrameRequest(uint32_t) override {
    if (encoder)
      encoder->RequestIntraFrame(0);
  }
  void OnSliceLoss(uint32_t, uint8_t) override {}
  void OnReferencePictureSelection(uint32_t, uint64_t) override {}
  void OnLocalSsrcChanged(uint32_t, uint32_t) override {}
  VideoCodingModule* encoder = nullptr;
};

class RenderedFrames : public I420FrameCallback {
 public:
  explicit RenderedFrames(Clock* clock) : clock_(clock) {}
  void FrameCallback(VideoFrame* frame) override {
    has_capture_time.push_back(frame->ntp_time_ms() > 0);
    numbers.push_back(test::FrameGenerator::ReadFrameNumber(*frame));
    times_ms.push_back(clock_->TimeInMilliseconds());
  }
  std::vector<int> numbers;
  std::vector<int64_t> times_ms;
  std::vector<bool> has_capture_time;

 private:
  Clock* const clock_;
};

struct Result {
  int rendered = 0;
  int64_t longest_freeze_ms = 0;
  bool in_order = true;
  uint32_t retransmitted = 0;
  uint32_t nacks_received = 0;
  uint32_t key_requests_received = 0;  // PLI
  int with_capture_time = 0;
  int send_stats_result = -1;
  int64_t send_rtt_ms = -1;
  VideoReceiveStats receive_stats;
};

Result RunLoopback(VideoCodecType codec_type, double loss, int frames,
                   int lost_for_good = 0) {
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper process(&clocks);
  PacedPacketRouter packet_router;
  Link forward(loss, 7, lost_for_good);
  Link backward(0.0, 8);

  // The call's RTT statistics, as the channel group wires them.
  RttStatistics rtt_stats;
  process.RegisterModule(&rtt_stats);
  KeyFrameOnRequest key_frames;
  ViEChannel sender(1, 0, 1, &forward, &process, &key_frames, nullptr, nullptr,
                    rtt_stats.rtcp_rtt_stats(), nullptr, &packet_router, true,
                    true, clocks.clock());
  ViEChannel receiver(2, 0, 1, &backward, &process, nullptr, nullptr, nullptr,
                      rtt_stats.rtcp_rtt_stats(), nullptr, &packet_router,
                      false, true, clocks.clock());
  rtt_stats.RegisterStatsObserver(receiver.GetStatsObserver());
  // The receive stream's statistics, wired as the receive stream does.
  ReceiveStatisticsCollector collector(0x1000, clocks.clock());
  receiver.RegisterCodecObserver(&collector);
  receiver.RegisterReceiveStatisticsProxy(&collector);
  receiver.RegisterReceiveChannelRtcpStatisticsCallback(&collector);
  receiver.RegisterReceiveChannelRtpStatisticsCallback(&collector);
  receiver.RegisterRtcpPacketTypeCounterObserver(&collector);
  EXPECT_EQ(0, sender.Init());
  EXPECT_EQ(0, receiver.Init());

  VideoCodecSettings codec;
  EXPECT_EQ(0, VideoCodingModule::DefaultCodecSettings(codec_type, &codec));
  codec.plType = kPayloadType;
  codec.width = kWidth;
  codec.height = kHeight;
  codec.startBitrate = codec.maxBitrate = 400;
  codec.minBitrate = 100;
  codec.numberOfSimulcastStreams = 0;

  EXPECT_EQ(0, sender.SetSendCodec(codec));
  EXPECT_EQ(0, sender.SetSSRC(0x1000, kViEStreamTypeNormal, 0));
  EXPECT_EQ(0, sender.SetNACKStatus(true));
  EXPECT_EQ(0, sender.StartSend());
  EXPECT_EQ(0, receiver.SetSSRC(0x2000, kViEStreamTypeNormal, 0));
  EXPECT_EQ(0, receiver.SetReceiveCodec(codec));
  EXPECT_EQ(0, receiver.SetNACKStatus(true));
  receiver.SetKeyFrameRequestMethod(kKeyFrameRequestPliRtcp);
  // The receiver learns its RTT from the sender's answers to its reference
  // times, and with it the sender's capture time of each frame.
  receiver.SetRtcpXrRrtrStatus(true);
  RenderedFrames rendered(clocks.clock());
  receiver.RegisterPreRenderCallback(&rendered);
  // Decoding is driven from the test on simulated time rather than by the
  // decoding thread; the receiver accepts packets as after StartReceive.
  receiver.vie_receiver()->StartReceive();
  sender.vie_receiver()->StartReceive();

  VideoCodingModule* encoder =
      VideoCodingModule::Create(clocks.clock(), nullptr, nullptr);
  RouterSink sink(sender.send_payload_router().get());
  EXPECT_EQ(0, encoder->SetSendCodec(&codec, 1,
                                     sender.send_payload_router()->MaxPayloadLength()));
  encoder->SetPayloadSink(&sink);
  key_frames.encoder = encoder;
  encoder->EnableFrameDropper(false);
  encoder->SetSendConditions(400000, 0, 20);

  test::FrameGenerator generator(kWidth, kHeight);
  for (int i = 0; i < frames; ++i) {
    VideoFrame frame = generator.NextFrame();
    frame.set_render_time_ms(clocks.TimeInMilliseconds());
    EXPECT_EQ(0, encoder->AddFrame(frame));
    for (int ms = 0; ms < 33; ++ms) {
      forward.DeliverTo(&receiver);
      backward.DeliverTo(&sender);
      process.AdvanceTimeMilliseconds(1);
      while (receiver.vcm()->Decode(0) == VCM_OK) {
      }
    }
  }
  for (int ms = 0; ms < 300; ++ms) {
    forward.DeliverTo(&receiver);
    backward.DeliverTo(&sender);
    process.AdvanceTimeMilliseconds(1);
    while (receiver.vcm()->Decode(0) == VCM_OK) {
    }
  }
  key_frames.encoder = nullptr;
  VideoCodingModule::Destroy(encoder);
  rtt_stats.DeregisterStatsObserver(receiver.GetStatsObserver());
  process.DeRegisterModule(&rtt_stats);

  Result result;
  result.receive_stats = collector.GetStats();
  receiver.RegisterCodecObserver(nullptr);
  receiver.RegisterReceiveStatisticsProxy(nullptr);
  receiver.RegisterReceiveChannelRtcpStatisticsCallback(nullptr);
  receiver.RegisterReceiveChannelRtpStatisticsCallback(nullptr);
  receiver.RegisterRtcpPacketTypeCounterObserver(nullptr);
  result.rendered = static_cast<int>(rendered.numbers.size());
  // A picture that stopped for good is frozen until the end of the run.
  if (!rendered.times_ms.empty())
    result.longest_freeze_ms =
        clocks.TimeInMilliseconds() - rendered.times_ms.back();
  for (size_t k = 1; k < rendered.times_ms.size(); ++k) {
    result.longest_freeze_ms =
        std::max(result.longest_freeze_ms,
                 rendered.times_ms[k] - rendered.times_ms[k - 1]);
    result.in_order &= rendered.numbers[k] > rendered.numbers[k - 1];
  }
  StreamDataCounters rtp, rtx;
  sender.GetSendStreamDataCounters(&rtp, &rtx);
  result.retransmitted = rtp.retransmitted.packets;
  RtcpPacketCounters rtcp;
  sender.GetSendRtcpPacketTypeCounter(&rtcp);
  result.nacks_received = rtcp.nack_packets;
  result.key_requests_received = rtcp.pli_packets;
  // Frames of the last second.
  for (size_t k = rendered.has_capture_time.size() > 30
                      ? rendered.has_capture_time.size() - 30
                      : 0;
       k < rendered.has_capture_time.size(); ++k) {
    result.with_capture_time += rendered.has_capture_time[k];
  }
  uint16_t fraction_lost = 0;
  uint32_t cumulative_lost = 0, extended_max = 0, jitter = 0;
  result.send_stats_result = sender.GetSendRtcpStatistics(
      &fraction_lost, &cumulative_lost, &extended_max, &jitter,
      &result.send_rtt_ms);
  return result;
}

TEST(ViEChannelLoopbackTest, LossRepairedByNackKeepsVideoFlowing) {
  struct Case {
    VideoCodecType codec;
    double loss;
  } cases[] = {{kVideoCodecVP8, 0.0}, {kVideoCodecVP8, 0.03},
               {kVideoCodecH264, 0.03}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.codec << " loss " << c.loss);
    const int kFrames = 180;
    const Result r = RunLoopback(c.codec, c.loss, kFrames);
    EXPECT_GE(r.rendered, kFrames - 3);
    EXPECT_TRUE(r.in_order);
    EXPECT_LE(r.longest_freeze_ms, 500);
    // Once two sender reports and an RTT are known, every frame carries
    // the sender's capture time.
    EXPECT_EQ(30, r.with_capture_time);
    EXPECT_EQ(0, r.send_stats_result);
    EXPECT_GE(r.send_rtt_ms, 0);
    // The receive statistics saw the stream through the channel.
    const VideoReceiveStats& stats = r.receive_stats;
    EXPECT_GE(stats.frame_counts.key_frames, 1);
    EXPECT_GE(stats.frame_counts.key_frames + stats.frame_counts.delta_frames,
              kFrames - 3);
    EXPECT_GT(stats.rtp_stats.transmitted.packets, 0u);
    EXPECT_GT(stats.network_frame_rate, 0);
    EXPECT_GT(stats.total_bitrate_bps, 0);
    EXPECT_GT(stats.target_delay_ms, 0);
    if (c.loss > 0) {
      EXPECT_GT(stats.rtcp_packet_type_counts.nack_packets, 0u);
    }
    if (c.loss > 0) {
      EXPECT_GT(r.retransmitted, 0u);
      EXPECT_GT(r.nacks_received, 0u);
    } else {
      EXPECT_EQ(0u, r.retransmitted);
    }
  }
}

// A packet that no resend brings: the picture stops at its frame until it
// has been stuck for the channel's longest incomplete time, then a key
// frame is asked for once and the picture goes on from it.
TEST(ViEChannelLoopbackTest, PacketLostForGoodEndsInAKeyFrame) {
  const int kFrames = 240;  // 8 s
  const Result r = RunLoopback(kVideoCodecVP8, 0.0, kFrames, 100);
  EXPECT_GT(r.retransmitted, 0u);  // the packet was asked for again
  EXPECT_EQ(1u, r.key_requests_received);
  EXPECT_GE(r.longest_freeze_ms, ViEChannel::kMaxIncompleteTimeMs - 100);
  EXPECT_LE(r.longest_freeze_ms, ViEChannel::kMaxIncompleteTimeMs + 200);
  EXPECT_TRUE(r.in_order);
  // What the freeze held back is never shown.
  EXPECT_GE(r.rendered,
            kFrames - 5 - ViEChannel::kMaxIncompleteTimeMs * 30 / 1000);
}

}  // namespace
}  // namespace webrtc
