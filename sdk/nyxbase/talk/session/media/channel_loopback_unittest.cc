// A call between two sides, each a voice and a video channel over the real
// engines, on in-memory transports keyed by SDES or by DTLS export: the
// microphone's tone plays at the far speaker and numbered frames reach the
// far renderer, all through the channels' SRTP; one flipped byte of each
// kind is reported once by the receiving channel.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/webrtc/testing/framenumbercapturer.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/testing/real_engine_fixture.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

using testing::ChannelSession;
using testing::PairedTransportChannel;
using testing::RealEngineCall;
using testing::RealMediaEngine;

const uint32_t kAudioSsrc = 0x1111;
const uint32_t kVideoSsrc = 0x2222;
const int kWidth = 320;
const int kHeight = 240;
const int64_t kFrameNs = 33333333;  // 30 frames a second.
const char kSuite[] = "AES_CM_128_HMAC_SHA1_80";
// 30 bytes each, Base64.
const char kCallerKey[] = "inline:Y2FsbGVyIGtleSAzMCBieXRlcyBsb25nLi4uLi4u";
const char kCalleeKey[] = "inline:Y2FsbGVlIGtleSAzMCBieXRlcyBsb25nLi4uLi4u";

enum class Keying { kSdes, kDtls };

struct Side {
  Side(RealEngineCall* call, rtc::Thread* thread)
      : engine(call->CreateEngine()), session(thread, thread) {
    ok = engine->Init(thread);
    if (!ok)
      return;
    voice.reset(new VoiceChannel(thread, engine.get(),
                                 engine->CreateChannel(AudioOptions()),
                                 &session, "audio", false, true));
    video.reset(new VideoChannel(
        thread, engine.get(),
        engine->CreateVideoChannel(VideoOptions(), voice->media_channel()),
        &session, "video", false, true));
    ok = voice->Init() && video->Init();
  }

  std::unique_ptr<RealMediaEngine> engine;
  // Outlives the channels: they hand their transports back to it.
  ChannelSession session;
  std::unique_ptr<VoiceChannel> voice;
  std::unique_ptr<VideoChannel> video;
  bool ok = false;
};

// What a side says about one kind of media: its codec, its stream (none:
// 0) and, under SDES, its key.
template <class Content, class Codec>
std::unique_ptr<Content> Describe(const Codec& codec,
                                  uint32_t ssrc,
                                  const char* key) {
  std::unique_ptr<Content> content(new Content);
  content->AddCodec(codec);
  content->set_rtcp_mux(true);
  if (ssrc) {
    StreamParams stream = StreamParams::CreateLegacy(ssrc);
    stream.cname = "caller";
    content->AddStream(stream);
  }
  if (key)
    content->AddCrypto(CryptoParams(1, kSuite, key, ""));
  return content;
}

void Negotiate(BaseChannel* caller,
               BaseChannel* callee,
               const MediaContentDescription* offer,
               const MediaContentDescription* answer) {
  std::string error;
  ASSERT_TRUE(caller->SetLocalContent(offer, CA_OFFER, &error)) << error;
  ASSERT_TRUE(callee->SetRemoteContent(offer, CA_OFFER, &error)) << error;
  ASSERT_TRUE(callee->SetLocalContent(answer, CA_ANSWER, &error)) << error;
  ASSERT_TRUE(caller->SetRemoteContent(answer, CA_ANSWER, &error)) << error;
}

// Every error the receiving side's channels report.
class MediaErrors : public sigslot::has_slots<> {
 public:
  void OnVoice(VoiceChannel*, uint32_t ssrc, VoiceMediaChannel::Error error) {
    voice.push_back(std::make_pair(ssrc, static_cast<int>(error)));
  }
  void OnVideo(VideoChannel*, uint32_t ssrc, VideoMediaChannel::Error error) {
    video.push_back(std::make_pair(ssrc, static_cast<int>(error)));
  }
  std::vector<std::pair<uint32_t, int>> voice;
  std::vector<std::pair<uint32_t, int>> video;
};

class ChannelLoopbackTest : public ::testing::TestWithParam<Keying> {};

TEST_P(ChannelLoopbackTest, ToneAndNumberedFramesCrossTheSrtpChannels) {
  rtc::Thread thread;
  rtc::ScopedCurrentThread current(&thread);
  RealEngineCall call(&thread);
  // The engines' threads report into these until the channels are gone.
  testing::RenderedFrames<uint32_t> rendered(&FrameNumberCapturer::ReadNumber);
  testing::EncodedFrameCounter encoded;
  Side caller(&call, &thread);
  Side callee(&call, &thread);
  ASSERT_TRUE(caller.ok && callee.ok);

  const bool sdes = GetParam() == Keying::kSdes;
  const AudioCodec opus(111, "opus", 48000, 0, 2, 0);
  const VideoCodec vp8 = MakeVideoCodecWithDefaultFeedbackParams(100, "VP8");
  auto audio_offer = Describe<AudioContentDescription>(
      opus, kAudioSsrc, sdes ? kCallerKey : nullptr);
  auto audio_answer = Describe<AudioContentDescription>(
      opus, 0, sdes ? kCalleeKey : nullptr);
  auto video_offer = Describe<VideoContentDescription>(
      vp8, kVideoSsrc, sdes ? kCallerKey : nullptr);
  auto video_answer = Describe<VideoContentDescription>(
      vp8, 0, sdes ? kCalleeKey : nullptr);

  std::vector<PairedTransportChannel*> wires;
  for (const char* name : {"audio", "video"}) {
    PairedTransportChannel* a = caller.session.paired(name, 1);
    PairedTransportChannel* b = callee.session.paired(name, 1);
    ASSERT_TRUE(a && b);
    PairedTransportChannel::Connect(a, b);
    a->SetRecordSent(false);
    b->SetRecordSent(false);
    if (!sdes) {
      // Both ends of one handshake: the same exported material, opposite
      // roles.
      std::string material(60, '\0');
      for (size_t i = 0; i < material.size(); ++i)
        material[i] = static_cast<char>(i * 37 + name[0]);
      a->SetDtls(true, rtc::SSL_CLIENT, kSuite, material);
      b->SetDtls(true, rtc::SSL_SERVER, kSuite, material);
    }
    wires.push_back(a);
  }
  ASSERT_NO_FATAL_FAILURE(Negotiate(caller.voice.get(), callee.voice.get(),
                                    audio_offer.get(), audio_answer.get()));
  ASSERT_NO_FATAL_FAILURE(Negotiate(caller.video.get(), callee.video.get(),
                                    video_offer.get(), video_answer.get()));
  for (PairedTransportChannel* wire : wires) {
    wire->SetWritable(true);
    callee.session.paired(wire->content_name(), 1)->SetWritable(true);
  }
  for (Side* side : {&caller, &callee}) {
    for (BaseChannel* channel :
         {static_cast<BaseChannel*>(side->voice.get()),
          static_cast<BaseChannel*>(side->video.get())}) {
      channel->Enable(true);
      EXPECT_TRUE(channel->secure()) << channel->content_name();
      EXPECT_EQ(!sdes, channel->secure_dtls()) << channel->content_name();
    }
  }

  // One RTP packet of each kind goes out with a flipped byte, after the
  // streams have settled.
  int audio_rtp = 0;
  int video_rtp = 0;
  auto flip_one = [](int* count, int which) {
    return [count, which](std::string* packet, int) {
      const uint8_t pt = static_cast<uint8_t>((*packet)[1]) & 0x7f;
      const bool rtcp = pt >= 64 && pt < 96;
      if (!rtcp && ++*count == which)
        (*packet)[packet->size() / 2] ^= 0x01;
      return true;
    };
  };
  call.Defer(wires[0], callee.session.paired("audio", 1),
             flip_one(&audio_rtp, 60));
  call.Defer(wires[1], callee.session.paired("video", 1),
             flip_one(&video_rtp, 40));
  MediaErrors errors;
  callee.voice->SignalMediaError.connect(&errors, &MediaErrors::OnVoice);
  callee.video->SignalMediaError.connect(&errors, &MediaErrors::OnVideo);

  ASSERT_TRUE(callee.video->SetRenderer(kVideoSsrc, &rendered));
  ASSERT_TRUE(caller.video->media_channel()->SetEccodedFrameCallback(
      kVideoSsrc, &encoded, true));
  rtc::scoped_refptr<FrameNumberCapturer> capturer(
      new rtc::RefCountedObject<FrameNumberCapturer>());
  const VideoFormat format(kWidth, kHeight, kFrameNs, FOURCC_I420);
  capturer->ResetSupportedFormats({format});
  ASSERT_TRUE(capturer->StartCapturing(format));
  ASSERT_TRUE(caller.video->SetCapturer(kVideoSsrc, capturer.get()));

  ASSERT_TRUE(call.StartCapture());
  webrtc::testing::SineSource tone(1000, 8000);
  const int kFrames = 50;
  size_t shown = 0;
  int n = 0;
  for (int tick = 0; n < kFrames; ++tick) {
    // Frame n is stamped n * 33.3 ms and taken at the tick nearest that.
    if (tick * 10000000LL >= (n + 1) * kFrameNs - 5000000) {
      ++n;
      ASSERT_TRUE(capturer->CaptureNumberedFrame(
          static_cast<uint32_t>(n), kWidth, kHeight, n * kFrameNs));
      // The capture thread hands the frame to the encoder.
      ASSERT_TRUE(encoded.WaitFor(n)) << "frame " << n;
    }
    ASSERT_TRUE(call.Tick(tone.Next()));
    shown = rendered.WaitForMore(shown, 5);
  }
  // The last frames (and any repair) arrive and decode.
  for (int i = 0; i < 100 && shown < static_cast<size_t>(kFrames); ++i) {
    ASSERT_TRUE(call.Tick(tone.Next()));
    shown = rendered.WaitForMore(shown, 5);
  }

  EXPECT_GT(testing::ToneShare(call.played(1)), 0.8);
  // The tone's RMS is 8000 / sqrt(2) ~ 5657; the codec and one concealed
  // packet take a little.
  EXPECT_GT(testing::TailRms(call.played(1)), 2500);
  // The decoding and render threads run on real time beside the simulated
  // clock: a frame they reach after its render time is dropped as late.
  // What is shown is in order.
  const std::vector<uint32_t> numbers = rendered.values();
  ASSERT_GE(numbers.size(), static_cast<size_t>(kFrames / 2));
  for (size_t i = 1; i < numbers.size(); ++i)
    EXPECT_LT(numbers[i - 1], numbers[i]) << "at " << i;
  EXPECT_LE(numbers.back(), static_cast<uint32_t>(kFrames));

  // Each flipped packet failed authentication once, reported once.
  thread.ProcessMessages(0);
  EXPECT_GE(audio_rtp, 60);
  EXPECT_GE(video_rtp, 40);
  EXPECT_EQ((std::vector<std::pair<uint32_t, int>>{{kAudioSsrc, 205}}),
            errors.voice);
  EXPECT_EQ((std::vector<std::pair<uint32_t, int>>{{kVideoSsrc, 201}}),
            errors.video);

  EXPECT_TRUE(caller.video->SetCapturer(kVideoSsrc, nullptr));
  capturer->Stop();
}

INSTANTIATE_TEST_SUITE_P(Keys,
                         ChannelLoopbackTest,
                         ::testing::Values(Keying::kSdes, Keying::kDtls),
                         [](const ::testing::TestParamInfo<Keying>& info) {
                           return info.param == Keying::kSdes ? "Sdes"
                                                              : "Dtls";
                         });

}  // namespace
}  // namespace cricket
