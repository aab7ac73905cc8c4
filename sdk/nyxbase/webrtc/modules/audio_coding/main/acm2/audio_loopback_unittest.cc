// Calls looped back on the simulated clock through both modules, the RTP
// audio sender and a loopback link: tone in, tone out.

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/main/acm2/testing/audio_loopback.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace test {
namespace {

constexpr double kToneHz = 1000;
constexpr double kAmplitude = 8000;
constexpr int kPlayoutRate = 48000;

struct ToneCase {
  const char* name;
  CodecInst codec;
  bool red;
  bool dtx;
  double min_snr_db;
};

class AudioLoopbackToneTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(AudioLoopbackToneTest, ToneComesOutAboveTheSnrThreshold) {
  const ToneCase& c = GetParam();
  SimulatedClock clock(1000000);
  AudioLoopbackConfig config;
  config.send_codec = c.codec;
  config.red = c.red;
  config.dtx = c.dtx;
  config.playout_rate_hz = kPlayoutRate;
  AudioLoopback loopback(config, &clock);
  ASSERT_TRUE(loopback.ok());
  loopback.RunTone(kToneHz, kAmplitude, 3000);
  const double snr = ToneSnrDb(loopback.output(), kPlayoutRate, 3 * kPlayoutRate,
                               kPlayoutRate, kToneHz);
  const AudioNetworkStatistics& s = loopback.stats().back();
  printf("[%s] SNR %.1f dB, %d packets (%d comfort noise), expand rate %.4f, "
         "buffer %d ms\n",
         c.name, snr, loopback.packets_sent(),
         loopback.frames_of_type(kAudioFrameCN), s.expand_rate / 16384.0,
         
         s.current_buffer_size_ms);
  EXPECT_LT(s.expand_rate / 16384.0, 0.05);
  RecordProperty("snr_db", std::to_string(snr));
  EXPECT_GT(snr, c.min_snr_db);
  // Nine in ten of the packets that 3 s of the codec's packet size make.
  const int packets = 3000 * c.codec.plfreq / (1000 * c.codec.pacsize);
  EXPECT_GE(loopback.frames_of_type(kAudioFrameSpeech), packets * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs,
    AudioLoopbackToneTest,
    ::testing::Values(
        ToneCase{"pcmu", {0, "PCMU", 8000, 160, 1, 64000}, false, false, 30},
        ToneCase{"pcma_red", {8, "PCMA", 8000, 160, 1, 64000}, true, false, 30},
        ToneCase{"g722", {9, "G722", 16000, 320, 1, 64000}, false, false, 30},
        ToneCase{"opus", {111, "opus", 48000, 960, 1, 64000}, false, false, 30},
        ToneCase{"opus_stereo", {111, "opus", 48000, 960, 2, 64000}, false,
                 false, 30},
        ToneCase{"isac", {103, "ISAC", 16000, 480, 1, 32000}, false, false, 12},
        ToneCase{"isac_adaptive_60ms", {103, "ISAC", 16000, 960, 1, -1}, false,
                 false, 12},
        ToneCase{"isac_swb", {104, "ISAC", 32000, 960, 1, 56000}, false, false,
                 12},
        ToneCase{"isac_fb", {105, "ISAC", 48000, 1440, 1, 56000}, false, false,
                 12}),
    [](const ::testing::TestParamInfo<ToneCase>& info) {
      return std::string(info.param.name);
    });

// Without jitter the tone is heard less than 100 ms after it starts.
TEST(AudioLoopbackTest, LatencyWithoutJitterIsUnder100Ms) {
  for (const CodecInst& codec :
       {CodecInst{0, "PCMU", 8000, 160, 1, 64000},
        CodecInst{111, "opus", 48000, 960, 1, 64000},
        CodecInst{9, "G722", 16000, 320, 1, 64000}}) {
    SimulatedClock clock(1000000);
    AudioLoopbackConfig config;
    config.send_codec = codec;
    AudioLoopback loopback(config, &clock);
    ASSERT_TRUE(loopback.ok());
    loopback.RunTone(kToneHz, 0, 1000);
    loopback.RunTone(kToneHz, kAmplitude, 500);
    const long onset = FirstSampleAbove(loopback.output(), kPlayoutRate,
                                        static_cast<int>(kAmplitude / 2));
    ASSERT_GE(onset, 0) << codec.plname;
    const double latency_ms = (onset - kPlayoutRate) * 1000.0 / kPlayoutRate;
    printf("[%s] latency %.1f ms\n", codec.plname, latency_ms);
    EXPECT_LT(latency_ms, 100) << codec.plname;
    EXPECT_GT(latency_ms, config.network_delay_ms) << codec.plname;
  }
}

// RED carries each packet twice: a lost packet is played from the next
// one's redundant copy instead of being concealed.
TEST(AudioLoopbackTest, RedCoversSingleLosses) {
  double expand[2];
  double snr[2];
  for (int red = 0; red < 2; ++red) {
    SimulatedClock clock(1000000);
    AudioLoopbackConfig config;
    config.send_codec = {0, "PCMU", 8000, 160, 1, 64000};
    config.red = red == 1;
    config.loss_every = 5;
    AudioLoopback loopback(config, &clock);
    ASSERT_TRUE(loopback.ok());
    loopback.RunTone(kToneHz, kAmplitude, 4000);
    EXPECT_GT(loopback.packets_lost(), 30);
    // After the first second, which holds the start.
    expand[red] = 0;
    const std::vector<AudioNetworkStatistics>& stats = loopback.stats();
    for (size_t i = 1; i < stats.size(); ++i)
      expand[red] += stats[i].expand_rate / 16384.0 / (stats.size() - 1);
    snr[red] = ToneSnrDb(loopback.output(), kPlayoutRate, 4 * kPlayoutRate,
                         kPlayoutRate, kToneHz);
  }
  printf("[loss 1/5] without RED: expand %.4f, SNR %.1f dB; with RED: expand "
         "%.4f, SNR %.1f dB\n", expand[0], snr[0], expand[1], snr[1]);
  EXPECT_GT(expand[0], 0.1);
  EXPECT_LT(expand[1], 0.02);
  EXPECT_GT(snr[1], 30);
  EXPECT_GT(snr[1], snr[0] + 10);
}

// Silence is sent as comfort noise (or Opus's short DTX frames) and played
// quietly; the tone comes back after it. (A detector takes a tone held for
// seconds for background noise, so the tone parts stay short.)
TEST(AudioLoopbackTest, DtxSendsLittleDuringSilence) {
  struct {
    CodecInst codec;
    bool red;
  } cases[] = {{{0, "PCMU", 8000, 160, 1, 64000}, false},
               {{0, "PCMU", 8000, 160, 1, 64000}, true},
               {{9, "G722", 16000, 320, 1, 64000}, false},
               {{111, "opus", 48000, 960, 1, 64000}, false}};
  for (const auto& c : cases) {
    const CodecInst& codec = c.codec;
    SimulatedClock clock(1000000);
    AudioLoopbackConfig config;
    config.send_codec = codec;
    config.dtx = true;
    config.red = c.red;
    AudioLoopback loopback(config, &clock);
    ASSERT_TRUE(loopback.ok());
    loopback.RunTone(kToneHz, kAmplitude, 1000);
    const int sent_in_tone = loopback.packets_sent();
    loopback.RunTone(kToneHz, 0, 2000);
    const int sent_in_silence = loopback.packets_sent() - sent_in_tone;
    loopback.RunTone(kToneHz, kAmplitude, 1500);
    const std::vector<int16_t>& out = loopback.output();
    double quiet = 0;
    for (size_t i = kPlayoutRate * 3 / 2; i < static_cast<size_t>(kPlayoutRate * 3); ++i)
      quiet = std::max(quiet, static_cast<double>(abs(out[i])));
    const double snr = ToneSnrDb(out, kPlayoutRate * 7 / 2, kPlayoutRate * 9 / 2,
                                 kPlayoutRate, kToneHz);
    printf("[%s%s dtx] %d packets in 1 s of tone, %d in 2 s of silence (%d "
           "comfort noise), peak %.0f in silence, SNR after %.1f dB\n",
           codec.plname, c.red ? " red" : "", sent_in_tone, sent_in_silence,
           loopback.frames_of_type(kAudioFrameCN), quiet, snr);
    EXPECT_LT(sent_in_silence, sent_in_tone / 2) << codec.plname;
    EXPECT_LT(quiet, 300) << codec.plname;
    EXPECT_GT(snr, 20) << codec.plname;
  }
}

// 60 ms of jitter: the buffer grows to follow it and the tone stays.
TEST(AudioLoopbackTest, BufferFollowsA60MsJitterTrace) {
  std::vector<int> trace;
  uint32_t seed = 7;
  for (int i = 0; i < 997; ++i) {
    seed = seed * 1103515245u + 12345u;
    trace.push_back(static_cast<int>((seed >> 16) % 61));
  }
  for (const CodecInst& codec : {CodecInst{0, "PCMU", 8000, 160, 1, 64000},
                                 CodecInst{111, "opus", 48000, 960, 1, 64000}}) {
    SimulatedClock clock(1000000);
    AudioLoopbackConfig config;
    config.send_codec = codec;
    config.jitter_trace_ms = trace;
    AudioLoopback loopback(config, &clock);
    ASSERT_TRUE(loopback.ok());
    loopback.RunTone(kToneHz, kAmplitude, 10000);
    const std::vector<AudioNetworkStatistics>& stats = loopback.stats();
    ASSERT_EQ(10u, stats.size());
    double late_expand = 0, buffer = 0;
    for (size_t i = 5; i < stats.size(); ++i) {
      late_expand += stats[i].expand_rate / 16384.0 / 5;
      buffer += stats[i].current_buffer_size_ms / 5.0;
    }
    const double snr = ToneSnrDb(loopback.output(), 8 * kPlayoutRate,
                                 10 * kPlayoutRate, kPlayoutRate, kToneHz);
    printf("[%s jitter 60 ms] expand rate per second:", codec.plname);
    for (const AudioNetworkStatistics& s : stats)
      printf(" %.3f", s.expand_rate / 16384.0);
    printf("; preferred %d ms, mean buffer %.0f ms, SNR %.1f dB\n",
           stats.back().preferred_buffer_size_ms, buffer, snr);
    RecordProperty(std::string("late_expand_") + codec.plname,
                   std::to_string(late_expand));
    EXPECT_GE(stats.back().preferred_buffer_size_ms, 40) << codec.plname;
    EXPECT_GE(buffer, 30) << codec.plname;
    EXPECT_LT(late_expand, 0.05) << codec.plname;
    EXPECT_GT(snr, 15) << codec.plname;
  }
}

// A talker over background noise: syllables of a 440 Hz tone (400 ms, with
// 5 ms raised-cosine edges) and pauses, about 11 dB above a floor of white
// noise, as a microphone's signal reaches the encoder after the capture
// side's processing. Comfort noise belongs in the pauses only, at the
// floor's level: a detector that takes the end of a syllable for noise
// makes the sender describe the syllable in its SIDs, and the far end plays
// noise at the syllable's level in its place and through the pause.
TEST(AudioLoopbackTest, SyllablesOverANoiseFloorKeepTheirTone) {
  constexpr int kRate = 16000;
  constexpr double kToneAmplitude = 900;  // RMS 636, -34 dB
  constexpr double kFloorRms = 170;       // -46 dB
  // 100 ms pauses are shorter than the detector's hangover and a packet:
  // no comfort noise at all. 300 ms ones get it.
  for (const int pause_ms : {100, 300}) {
    SCOPED_TRACE(pause_ms);
    SimulatedClock clock(1000000);
    AudioLoopbackConfig config;
    config.send_codec = {103, "ISAC", 16000, 480, 1, 32000};
    config.dtx = true;
    config.input_rate_hz = kRate;
    config.playout_rate_hz = kPlayoutRate;
    AudioLoopback loopback(config, &clock);
    ASSERT_TRUE(loopback.ok());
    const int64_t syllable = kRate * 400 / 1000,
                  period = kRate * (400 + pause_ms) / 1000,
                  ramp = kRate * 5 / 1000;
    std::vector<int16_t> block(kRate / 100);
    int64_t n = 0;
    uint32_t seed = 1;
    for (int ms = 0; ms < 10000; ms += 10) {
      for (int16_t& v : block) {
        const int64_t at = n % period;
        double gain = 0;
        if (at < syllable) {
          const int64_t edge = std::min(at, syllable - 1 - at);
          gain = edge >= ramp ? 1.0 : 0.5 - 0.5 * cos(M_PI * edge / ramp);
        }
        seed = seed * 1103515245u + 12345u;
        const double noise =
            (((seed >> 8) & 0xFFFF) / 65535.0 * 2 - 1) * kFloorRms * sqrt(3.0);
        v = static_cast<int16_t>(lround(
            gain * kToneAmplitude * sin(2 * M_PI * 440 * n / kRate) + noise));
        ++n;
      }
      loopback.Step(block.data());
    }

    // The SIDs: the floor (28900 in mean square) is level 46; one more than
    // 3 dB above it describes the syllable, not the noise.
    int sids = 0, loud_sids = 0;
    for (const AudioLoopback::SentFrame& f : loopback.sent_frames()) {
      if (f.type != kAudioFrameCN || f.payload.empty())
        continue;
      ++sids;
      if (f.payload[0] < 43) {
        ++loud_sids;
        printf("SID %.0f ms into its period: level %d\n",
               fmod(f.timestamp / 16.0, 400.0 + pause_ms), f.payload[0]);
      }
    }

    // The far end: each 20 ms window after the first second, fitted with
    // the tone. Those without it (the pauses) are no louder than the floor.
    const std::vector<int16_t>& out = loopback.output();
    const size_t window = kPlayoutRate / 50;
    int toneless = 0;
    double loudest_toneless = 0;
    for (size_t start = kPlayoutRate; start + window <= out.size();
         start += window) {
      if (FittedToneAmplitude(out, start, window, kPlayoutRate, 440) >=
          kToneAmplitude / 10)
        continue;
      double energy = 0;
      for (size_t i = start; i < start + window; ++i)
        energy += static_cast<double>(out[i]) * out[i];
      ++toneless;
      loudest_toneless = std::max(loudest_toneless, sqrt(energy / window));
    }
    printf("[%d ms pauses] %d SIDs (%d above the floor), %d windows without "
           "the tone, the loudest RMS %.0f (floor %.0f)\n",
           pause_ms, sids, loud_sids, toneless, loudest_toneless, kFloorRms);
    EXPECT_EQ(0, loud_sids);
    if (pause_ms > 100) {
      EXPECT_GT(sids, 0);
    }
    // Measured: 179 and 180 RMS (100 and 300 ms pauses) over the floor's
    // 170; noise at the syllables' level played 597 and 668.
    EXPECT_LT(loudest_toneless, 1.5 * kFloorRms);
  }
}

}  // namespace
}  // namespace test
}  // namespace webrtc
