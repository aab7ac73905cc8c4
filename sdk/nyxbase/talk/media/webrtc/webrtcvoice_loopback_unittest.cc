// Two voice media channels over real voice engines and virtual devices.

#include <math.h>

#include "gtest/gtest.h"
#include "talk/media/webrtc/testing/voice_media_loopback.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/video/call.h"

namespace cricket {
namespace {

using testing::VoiceMediaLoopback;

const AudioCodec kOpus(111, "opus", 48000, 0, 2, 0);

// The 1 kHz share of the last half second B played, against the tone's.
double ToneRatio(const std::vector<int16_t>& played) {
  const size_t n = 8000;
  if (played.size() < n)
    return 0;
  const int16_t* tail = played.data() + played.size() - n;
  double mean_square = 0;
  for (size_t i = 0; i < n; ++i)
    mean_square += static_cast<double>(tail[i]) * tail[i];
  mean_square /= n;
  if (mean_square <= 0)
    return 0;
  // A pure sine gives a Goertzel power of A^2/4 against A^2/2.
  return 2 * webrtc::test::GoertzelPower(tail, n, 16000, 1000) / mean_square;
}

double Rms(const std::vector<int16_t>& played) {
  const size_t n = std::min<size_t>(8000, played.size());
  double sum = 0;
  for (size_t i = played.size() - n; i < played.size(); ++i)
    sum += static_cast<double>(played[i]) * played[i];
  return n ? sqrt(sum / n) : 0;
}

class VoiceLoopbackTest : public ::testing::TestWithParam<double> {};

TEST_P(VoiceLoopbackTest, ToneCrossesTwoMediaChannelsWithOpus) {
  VoiceMediaLoopback loop;
  ASSERT_TRUE(loop.ok());
  loop.a().link.set_loss(GetParam());
  ASSERT_TRUE(loop.StartCall({kOpus}, 0x1111));
  webrtc::testing::SineSource tone(1000, 8000);
  for (int i = 0; i < 150; ++i)
    ASSERT_TRUE(loop.Tick(tone.Next()));
  EXPECT_GT(ToneRatio(loop.played(1)), 0.8) << "loss " << GetParam();
  // Level: the tone's RMS is 8000 / sqrt(2) ~ 5657; allow the codec's and
  // concealment's losses.
  EXPECT_GT(Rms(loop.played(1)), 2500) << "loss " << GetParam();
  if (GetParam() > 0) {
    EXPECT_GT(loop.a().link.rtp_dropped(), 0);
  }
  // Statistics see the stream on both sides.
  VoiceMediaInfo info;
  ASSERT_TRUE(loop.b().channel->GetStats(&info));
  ASSERT_EQ(1u, info.receivers.size());
  EXPECT_EQ(0x1111u, info.receivers[0].local_ssrcs[0].ssrc);
  EXPECT_GT(info.receivers[0].packets_received, 60);
  EXPECT_EQ("opus", info.receivers[0].codec_name);
  ASSERT_TRUE(loop.a().channel->GetStats(&info));
  ASSERT_EQ(1u, info.senders.size());
  EXPECT_GT(info.senders[0].packets_sent, 60);
}

TEST(VoiceLoopbackCallTest, ReceiveStreamsFollowTheCallAndTheOptions) {
  VoiceMediaLoopback loop;
  ASSERT_TRUE(loop.ok());
  std::unique_ptr<webrtc::Call> call(webrtc::Call::Create(
      webrtc::Call::Config(), loop.clocks().clock(), &loop.stepper(),
      &loop.stepper()));
  WebRtcVoiceMediaChannel* b = loop.b().channel.get();
  rtc::LogCapture log(rtc::LS_INFO);
  b->SetCall(call.get());
  ASSERT_TRUE(loop.StartCall({kOpus}, 0x1111));
  const std::string channel = std::to_string(b->voe_channel());
  EXPECT_TRUE(log.Contains("CreateAudioReceiveStream: {rtp: {remote_ssrc: 4369, "
                           "extensions: []}, voe_channel_id: " + channel + "}"))
      << log.Text();
  // Extensions reach the call only with combined estimation on.
  log.Clear();
  ASSERT_TRUE(b->SetRecvRtpHeaderExtensions(
      {RtpHeaderExtension("urn:ietf:params:rtp-hdrext:ssrc-audio-level", 1),
       RtpHeaderExtension(
           "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", 3)}));
  EXPECT_TRUE(log.Contains("extensions: []"));
  log.Clear();
  AudioOptions combined;
  combined.combined_audio_video_bwe.Set(true);
  ASSERT_TRUE(b->SetOptions(combined));
  EXPECT_TRUE(log.Contains("{remote_ssrc: 4369, extensions: [{name: "
                           "urn:ietf:params:rtp-hdrext:ssrc-audio-level, id: 1}"))
      << log.Text();
  // Media still plays while the call sees the packets.
  webrtc::testing::SineSource tone(1000, 8000);
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(loop.Tick(tone.Next()));
  EXPECT_GT(ToneRatio(loop.played(1)), 0.8);
  b->SetCall(nullptr);
  EXPECT_EQ(nullptr, b->call());
}

INSTANTIATE_TEST_SUITE_P(Loss, VoiceLoopbackTest, ::testing::Values(0.0, 0.05));

}  // namespace
}  // namespace cricket
