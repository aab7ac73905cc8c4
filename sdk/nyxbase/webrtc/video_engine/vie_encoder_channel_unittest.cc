// The encoder pipeline attached to a sending video channel the way the
// channel group attaches them: the channel's payload router and protection
// callback, the intra-frame feedback router as the channel's key-frame
// listener, and the send statistics in the channel's observer slots. A
// receiving channel decodes what arrives and asks for a key frame by RTCP.

#include <deque>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/video_engine/intra_frame_feedback_router.h"
#include "webrtc/video_engine/send_statistics_proxy.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_encoder.h"

namespace webrtc {
namespace {

// The one sending SSRC must be named alike to the channel, the encoder, the feedback router and
// the statistics. A key-frame request or a counter filed under another value would miss the
// encoder or the substream checked below.
const uint32_t kSendSsrc = 0x1000;
const uint32_t kReceiveSsrc = 0x2000;

// Datagrams wait until the test delivers them.
class Wire : public Transport {
 public:
  // The bytes are copied because they stay queued after this call returns, while the caller's
  // buffer is only lent for the call. Returning the full length reports the packet as sent.
  int SendPacket(int, const void* data, size_t len) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    rtp_.emplace_back(bytes, bytes + len);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void* data, size_t len) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    rtcp_.emplace_back(bytes, bytes + len);
    return static_cast<int>(len);
  }
  // Hands over what is queued, RTP before RTCP, then empties both queues. Give it the channel at
  // the far end, not the one that sends on this wire: a packet queued here during the loop would
  // change the deque being walked.
  void DeliverTo(ViEChannel* channel) {
    for (auto& p : rtp_)
      channel->ReceivedRTPPacket(p.data(), p.size(), -1);
    for (auto& p : rtcp_)
      channel->ReceivedRTCPPacket(p.data(), p.size());
    rtp_.clear();
    rtcp_.clear();
  }

 private:
  std::deque<std::vector<uint8_t>> rtp_;
  std::deque<std::vector<uint8_t>> rtcp_;
};

// Keeps the number read back from each picture it is called with, so the test can count pictures
// that survived encoding, transport and decoding rather than packets.
class FrameNumbers : public I420FrameCallback {
 public:
  void FrameCallback(VideoFrame* frame) override {
    numbers.push_back(test::FrameGenerator::ReadFrameNumber(*frame));
  }
  std::vector<int> numbers;
};

TEST(ViEEncoderChannelTest, EncodesIntoTheChannelAndAnswersKeyFrameRequests) {
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper process(&clocks);
  PacedPacketRouter packet_router;
  BitrateDistributor allocator;
  IntraFrameFeedbackRouter feedback;
  Wire forward, backward;

  // Only this channel gets the feedback router as its key-frame listener; the receiver below
  // passes null there. Each channel sends on its own wire, forward for media and backward for the
  // receiver's RTCP, while both share the process stepper, the clock and the packet router.
  ViEChannel sender(1, 0, 1, &forward, &process,
                    feedback.GetRtcpIntraFrameObserver(), nullptr, nullptr,
                    nullptr, nullptr, &packet_router, true, true,
                    clocks.clock());
  ViEChannel receiver(2, 0, 1, &backward, &process, nullptr, nullptr, nullptr,
                      nullptr, nullptr, &packet_router, false, true,
                      clocks.clock());
  ASSERT_EQ(0, sender.Init());
  ASSERT_EQ(0, receiver.Init());

  ViEEncoder encoder(1, 1, &process, nullptr, &allocator, nullptr, false);
  ASSERT_TRUE(encoder.Init());
  encoder.AttachSendPath(sender.send_payload_router(),
                         sender.vcm_protection_callback());

  VideoCodecSettings codec;
  ASSERT_EQ(0, VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec));
  // The size matches the 320x240 generator further down, and the width is checked again in the
  // statistics at the end. Bitrates are in kbps, whereas OnNetworkChanged takes bits per second:
  // 500 here is the 500000 there.
  codec.width = 320;
  codec.height = 240;
  codec.startBitrate = 500;
  codec.minBitrate = 100;
  codec.maxBitrate = 800;
  codec.maxFramerate = 30;
  ASSERT_EQ(0, sender.SetSendCodec(codec));
  ASSERT_EQ(0, sender.SetSSRC(kSendSsrc, kViEStreamTypeNormal, 0));
  ASSERT_EQ(0, encoder.SetEncoder(codec));
  ASSERT_TRUE(encoder.SetSsrcs({kSendSsrc}));
  ASSERT_TRUE(feedback.AddEncoder(kSendSsrc, &encoder));

  SendStatisticsProxy::Config config;
  config.ssrcs = {kSendSsrc};
  // One proxy fills all the observer slots, so encoder figures and channel figures for kSendSsrc
  // meet in the same substream and can be compared.
  SendStatisticsProxy stats(clocks.clock(), config);
  encoder.RegisterSendStatisticsProxy(&stats);
  sender.RegisterSendFrameCountObserver(&stats);
  sender.RegisterRtcpPacketTypeCounterObserver(&stats);
  sender.RegisterSendChannelRtpStatisticsCallback(&stats);

  ASSERT_EQ(0, sender.StartSend());
  ASSERT_EQ(0, receiver.SetSSRC(kReceiveSsrc, kViEStreamTypeNormal, 0));
  ASSERT_EQ(0, receiver.SetReceiveCodec(codec));
  receiver.SetKeyFrameRequestMethod(kKeyFrameRequestPliRtcp);
  FrameNumbers rendered;
  receiver.RegisterPreRenderCallback(&rendered);
  receiver.vie_receiver()->StartReceive();
  sender.vie_receiver()->StartReceive();
  allocator.OnNetworkChanged(500000, 0, 20);

  test::FrameGenerator generator(320, 240);
  // Each frame is followed by 33 steps of 1 ms, about 30 frames a second, so 60 frames cover 1980
  // ms. Packets are delivered before the clock moves, so what a step sends arrives in the next
  // step.
  auto run_frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      VideoFrame frame = generator.NextFrame();
      // Stamped as the capture input stamps: never 0.
      frame.set_render_time_ms(clocks.TimeInMilliseconds());
      // Video RTP timestamps run at 90 kHz, hence 90 ticks for each millisecond: frames 33 ms
      // apart differ by 2970.
      frame.set_timestamp(static_cast<uint32_t>(90 * frame.render_time_ms()));
      encoder.DeliverFrame(frame);
      for (int ms = 0; ms < 33; ++ms) {
        forward.DeliverTo(&receiver);
        backward.DeliverTo(&sender);
        process.AdvanceTimeMilliseconds(1);
        // Drains each frame that can be decoded now, so that none waits for a later step; the
        // first result other than VCM_OK ends the loop.
        while (receiver.vcm()->Decode(0) == VCM_OK) {
        }
      }
    }
  };
  run_frames(60);
  // Only the opening picture may be a key frame. The delta and rendered counts leave some slack
  // below 60, for frames dropped by rate control or still on their way.
  const FrameCounts before = stats.GetStats().substreams[kSendSsrc].frame_counts;
  EXPECT_EQ(1, before.key_frames);
  EXPECT_GE(before.delta_frames, 50);
  EXPECT_GE(rendered.numbers.size(), 55u);

  // The receiver asks for a key frame by PLI; it reaches the encoder
  // through the sending channel's RTP module and the feedback router.
  ASSERT_EQ(0, receiver.RequestKeyFrame());
  // Thirty more frames give the request 990 ms to cross the backward wire and take effect. Frame
  // counts are cumulative, so 2 below means exactly one further key frame.
  run_frames(30);
  const VideoSendStreamStats after = stats.GetStats();
  EXPECT_EQ(2, after.substreams.at(kSendSsrc).frame_counts.key_frames);
  EXPECT_GE(after.substreams.at(kSendSsrc).rtcp_packet_type_counts.pli_packets,
            1u);
  EXPECT_GT(after.substreams.at(kSendSsrc).rtp_stats.transmitted.packets, 0u);
  EXPECT_EQ(320, after.substreams.at(kSendSsrc).width);
  // Every encoded picture went out through the channel's RTP module.
  const FrameCounts& sent = after.substreams.at(kSendSsrc).frame_counts;
  EXPECT_EQ(stats.SentFrames(), sent.key_frames + sent.delta_frames);

  // The router holds a plain pointer to the encoder, which is destroyed before the router at the
  // end of the scope, so the mapping is removed while both still exist.
  encoder.DetachSendPath();
  feedback.RemoveEncoder(&encoder);
}

}  // namespace
}  // namespace webrtc
