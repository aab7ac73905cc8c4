#include <math.h>
#include <stdio.h>

#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/voice/testing/engine_loopback.h"
#include "webrtc/voice/transmit_mixer.h"

namespace webrtc {
namespace {

using testing::EngineLoopback;
using testing::ModuleLoopback;
using testing::SineSource;

constexpr double kAmplitude = 16000;

double Rms(const std::vector<int16_t>& s, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count && i < s.size(); ++i)
    sum += static_cast<double>(s[i]) * s[i];
  return sqrt(sum / count);
}

double Db(double ratio) {
  return 20 * log10(ratio);
}

struct CallFigures {
  int mouth_to_ear_ms = -1;
  double level_db = -100;  // played 1 kHz level against the pushed one
  uint32_t level_meter = 0;
  int64_t rtt_ms = 0;
  int fraction_lost = -1;
  bool played_throughout = true;
};

// Half a second of silence, then the tone for |tone_ticks| blocks; where
// and how loud it comes out at B.
CallFigures RunCall(const CodecInst& codec, const ModuleLoopback::LinkConfig& link,
                    int tone_ticks, bool nack) {
  CallFigures figures;
  EngineLoopback loop(link, link);
  EXPECT_TRUE(loop.ok());
  EXPECT_EQ(0, loop.a().ch->SetSendCodec(codec));
  if (nack) {
    loop.a().ch->SetNACKStatus(true, 250);
    loop.b().ch->SetNACKStatus(true, 250);
  }
  EXPECT_TRUE(loop.StartCall(0));
  SineSource tone(1000, kAmplitude);
  const std::vector<int16_t> silence(160, 0);
  const int onset_tick = 50;
  for (int t = 0; t < onset_tick + tone_ticks; ++t)
    EXPECT_TRUE(loop.Tick(t < onset_tick ? silence : tone.Next()));

  const std::vector<int16_t>& played = loop.played(1);
  const double expected_rms = kAmplitude / sqrt(2.0);
  for (int t = onset_tick; t < loop.ticks(); ++t) {
    if (Rms(played, static_cast<size_t>(t) * 160, 160) > expected_rms / 2) {
      figures.mouth_to_ear_ms = (t - onset_tick) * 10;
      break;
    }
  }
  // The level over the last second, by the tone's own frequency.
  const size_t last = played.size() - 16000;
  const double power = test::GoertzelPower(played.data() + last, 16000, 16000, 1000);
  figures.level_db = Db(sqrt(power) * 2 / kAmplitude);
  // Blocks of the last second in which nothing played.
  for (size_t at = last; at < played.size(); at += 160) {
    if (Rms(played, at, 160) < expected_rms / 4)
      figures.played_throughout = false;
  }
  loop.b().ch->GetSpeechOutputLevel(figures.level_meter);
  CallStatistics a_stats;
  loop.a().ch->GetRTPStatistics(a_stats);
  figures.rtt_ms = a_stats.rttMs;
  std::vector<RtcpReportBlock> blocks;
  if (loop.a().ch->GetRemoteRTCPReportBlocks(&blocks) == 0 && !blocks.empty())
    figures.fraction_lost = blocks.back().fractionLost;
  return figures;
}

// A 1 kHz tone pushed into A's device comes out of B's speaker within
// 200 ms at its own level, first with PCMU, then with Opus.
TEST(VoiceLoopbackTest, ToneCrossesTheCallAtItsLevel) {
  const CodecInst kPcmu = {0, "PCMU", 8000, 160, 1, 64000};
  const CodecInst kOpus = {111, "opus", 48000, 960, 2, 64000};
  ModuleLoopback::LinkConfig link;
  link.delay_ms = 20;
  for (const CodecInst& codec : {kPcmu, kOpus}) {
    SCOPED_TRACE(codec.plname);
    const CallFigures f = RunCall(codec, link, 700, false);
    printf("%s: mouth-to-ear %d ms, level %+.2f dB, meter %u, rtt %lld ms\n", codec.plname,
           f.mouth_to_ear_ms, f.level_db, f.level_meter,
           static_cast<long long>(f.rtt_ms));
    EXPECT_GE(f.mouth_to_ear_ms, 0);
    EXPECT_LE(f.mouth_to_ear_ms, 200);
    EXPECT_NEAR(0.0, f.level_db, 1.0);
    EXPECT_GE(f.level_meter, 7u);
    EXPECT_GT(f.rtt_ms, 0);
    EXPECT_TRUE(f.played_throughout);
  }
}

// 5 % of A's packets lost on the way, NACK on both ends: the tone keeps
// playing and B reports a loss near 5 % (13 of 255).
TEST(VoiceLoopbackTest, LossWithNackKeepsPlayingAndIsReported) {
  const CodecInst kPcmu = {0, "PCMU", 8000, 160, 1, 64000};
  ModuleLoopback::LinkConfig link;
  link.delay_ms = 20;
  link.loss_percent = 5;
  const CallFigures f = RunCall(kPcmu, link, 1500, true);
  printf("5%% loss: fraction lost %d/255, level %+.2f dB, rtt %lld ms\n", f.fraction_lost,
         f.level_db, static_cast<long long>(f.rtt_ms));
  EXPECT_TRUE(f.played_throughout);
  EXPECT_NEAR(13, f.fraction_lost, 8);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Collects what the transmit mixer hands on: the processed capture, as sent.
class SentAudio : public AudioFrameOutStream {
 public:
  void Write(const AudioFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t n = frame.samples_per_channel_ * frame.num_channels_;
    samples_.insert(samples_.end(), frame.data_, frame.data_ + n);
  }
  // RMS of the last |fraction| of what was sent.
  double TailRms(double fraction) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t from = static_cast<size_t>(samples_.size() * (1 - fraction));
    return Rms(samples_, from, samples_.size() - from);
  }

 private:
  std::mutex mutex_;
  std::vector<int16_t> samples_;
};

// Level A sends while its speaker's sound (B's noise) comes back into its
// microphone 60 ms later at -6 dB.
double EchoLevel(bool echo_cancellation) {
  nyx_apm::Settings settings;
  settings.echo_cancellation = echo_cancellation;
  settings.experimental_agc = false;
  ModuleLoopback::LinkConfig link;
  link.delay_ms = 20;
  EngineLoopback loop(link, link, "", false, &settings);
  EXPECT_TRUE(loop.ok());
  const CodecInst kOpus = {111, "opus", 48000, 960, 2, 64000};
  EXPECT_EQ(0, loop.a().ch->SetSendCodec(kOpus));
  EXPECT_EQ(0, loop.b().ch->SetSendCodec(kOpus));
  SentAudio sent;
  loop.Impl(0)->transmit_mixer()->StartLocalAudioFrameCallback(&sent);
  // The echo comes back 60 ms after a block is pulled for playout; each
  // tick takes its capture block before its playout pull, so between the
  // canceller seeing a far-end block and the capture holding its echo lie
  // 50 ms, which is what the device reports.
  loop.SetDeviceDelay(0, 50);
  EXPECT_TRUE(loop.StartCall(1));
  EXPECT_TRUE(loop.StartCall(0));
  uint32_t seed = 7;
  const size_t kEchoDelay = 60 * 16;
  for (int t = 0; t < 600; ++t) {
    std::vector<int16_t> far(160);
    for (int16_t& v : far) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 12000 - 6000);
    }
    std::vector<int16_t> echo(160, 0);
    const std::vector<int16_t>& played = loop.played(0);
    const size_t now = static_cast<size_t>(t) * 160;
    if (now >= kEchoDelay) {
      for (size_t i = 0; i < 160 && now - kEchoDelay + i < played.size(); ++i)
        echo[i] = static_cast<int16_t>(played[now - kEchoDelay + i] / 2);
    }
    EXPECT_TRUE(loop.Tick(echo, far));
  }
  EXPECT_EQ(50u, loop.a().transport->last_delay_ms());
  loop.Impl(0)->transmit_mixer()->StopLocalAudioFrameCallback(&sent);
  return sent.TailRms(0.3);
}

TEST(VoiceLoopbackTest, EchoCancellationLowersTheSentEcho) {
  const double without = EchoLevel(false);
  const double with = EchoLevel(true);
  printf("sent echo: %.1f RMS without cancellation, %.1f with (%.1f dB)\n", without, with,
         Db(with / without));
  EXPECT_GT(without, 500);
  EXPECT_LE(Db(with / without), -10.0);
}

}  // namespace
}  // namespace webrtc
