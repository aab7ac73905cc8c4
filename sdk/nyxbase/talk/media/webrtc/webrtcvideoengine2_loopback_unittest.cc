// Two video media channels joined in memory over their real calls, on
// simulated time: numbered frames go from one channel's capturer through
// the encoder, the pacer and the link to the other channel's renderer.

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/webrtc/testing/videomedialoopback.h"
#include "talk/media/webrtc/webrtcvideoreceivestream.h"
#include "talk/media/webrtc/webrtcvideosendstream.h"

namespace cricket {
namespace {

using testing::VideoMediaLoopback;

TEST(WebRtcVideoEngine2LoopbackTest, NumberedFramesArriveInOrderAndClean) {
  const struct {
    VideoCodec codec;
    int drop_every;
  } cases[] = {
      {MakeVideoCodecWithDefaultFeedbackParams(100, "VP8"), 0},
      {MakeVideoCodecWithDefaultFeedbackParams(120, "H264"), 0},
      {MakeVideoCodecWithDefaultFeedbackParams(119, "H265"), 0},
      // One packet in twenty lost: NACK and RTX repair it.
      {MakeVideoCodecWithDefaultFeedbackParams(100, "VP8"), 20},
  };
  const int kFrames = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.codec.name << " drop every " << c.drop_every);
    VideoMediaLoopback::Options options;
    options.drop_every = c.drop_every;
    VideoMediaLoopback loop(c.codec, options);
    ASSERT_TRUE(loop.ok());
    for (int n = 1; n <= kFrames; ++n) {
      ASSERT_TRUE(loop.CaptureAndWaitForEncoding(static_cast<uint32_t>(n)))
          << "frame " << n << " was not encoded";
      loop.Step(33);
    }
    // Let the last frames (and repairs) arrive, decode and come due.
    loop.Step(500);

    // Every frame, once, in order, and clean.
    std::vector<uint32_t> expected;
    for (int n = 1; n <= kFrames; ++n)
      expected.push_back(static_cast<uint32_t>(n));
    EXPECT_EQ(expected, loop.reader()->numbers());
    const std::vector<double> psnrs = loop.reader()->psnrs();
    ASSERT_FALSE(psnrs.empty());
    EXPECT_GE(*std::min_element(psnrs.begin(), psnrs.end()), 30.0);

    VideoMediaInfo sender_stats, receiver_stats;
    loop.sender()->GetStats(&sender_stats);
    loop.receiver()->GetStats(&receiver_stats);
    ASSERT_EQ(1u, sender_stats.senders.size());
    ASSERT_EQ(1u, receiver_stats.receivers.size());
    EXPECT_EQ(c.codec.name, sender_stats.senders[0].codec_name);
    EXPECT_GT(receiver_stats.receivers[0].packets_received, 0);
    if (c.drop_every > 0) {
      EXPECT_GT(loop.forward()->dropped(), 0);
      EXPECT_GT(receiver_stats.receivers[0].nack_packets_sent, 0);
      EXPECT_GT(sender_stats.senders[0].nack_packets_received, 0);
    }
  }
}

// The encoded-frame observers of a send and a receive stream belong to the
// media streams: when header extensions recreate both call streams, frames
// keep reaching them.
TEST(WebRtcVideoEngine2LoopbackTest, EncodedFrameObserversOutliveRecreation) {
  VideoMediaLoopback loop(MakeVideoCodecWithDefaultFeedbackParams(100, "VP8"),
                          VideoMediaLoopback::Options());
  ASSERT_TRUE(loop.ok());
  testing::EncodedFrameLog received;
  ASSERT_TRUE(loop.receiver()->SetEccodedFrameCallback(
      VideoMediaLoopback::kSsrc, &received, true));
  auto send = [&](uint32_t from, uint32_t to) {
    for (uint32_t n = from; n <= to; ++n) {
      ASSERT_TRUE(loop.CaptureAndWaitForEncoding(n));
      loop.Step(33);
    }
    loop.Step(200);
  };
  send(1, 10);
  const size_t received_before = received.key_frames().size();
  EXPECT_EQ(10u, received_before);

  const WebRtcVideoSendStream* send_stream =
      loop.sender()->send_stream(VideoMediaLoopback::kSsrc);
  const WebRtcVideoReceiveStream* receive_stream =
      loop.receiver()->receive_stream(VideoMediaLoopback::kSsrc);
  const int send_recreations = send_stream->recreations();
  const int receive_recreations = receive_stream->recreations();
  const std::vector<RtpHeaderExtension> extensions = {
      RtpHeaderExtension(kRtpAbsoluteSenderTimeHeaderExtension, 3)};
  ASSERT_TRUE(loop.sender()->SetSendRtpHeaderExtensions(extensions));
  ASSERT_TRUE(loop.receiver()->SetRecvRtpHeaderExtensions(extensions));
  EXPECT_GT(send_stream->recreations(), send_recreations);
  EXPECT_GT(receive_stream->recreations(), receive_recreations);

  // The sending observer sees every new frame (the capture wait counts
  // them); the receiving one sees them arrive.
  send(11, 20);
  EXPECT_EQ(20u, loop.encoded()->key_frames().size());
  EXPECT_EQ(20u, received.key_frames().size());
  const std::vector<uint32_t> numbers = loop.reader()->numbers();
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(20u, numbers.back());
}

}  // namespace
}  // namespace cricket
