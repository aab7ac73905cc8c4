#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/modules/audio_coding/neteq/decoded_signal_vad.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"

namespace webrtc {
namespace {

// A playout buffer whose last samples are |signal| (mono).
void Play(PlayoutBuffer* buffer, const std::vector<int16_t>& signal) {
  ChannelVectors block(buffer->Channels());
  block.PushBackInterleaved(signal.data(), signal.size());
  buffer->PushBack(block);
}

TEST(BackgroundNoiseModelTest, StartsWithTheInitialParameters) {
  BackgroundNoiseModel model(2);
  EXPECT_FALSE(model.Initialized());
  EXPECT_EQ(2500, model.Energy(1));
  EXPECT_EQ(500000, model.EnergyUpdateThreshold(1));
  EXPECT_EQ(4096, model.Filter(0)[0]);
  EXPECT_EQ(0, model.Filter(0)[8]);
  EXPECT_EQ(20000, model.Scale(0));
  EXPECT_EQ(24, model.ScaleShift(0));
  EXPECT_EQ(0, model.MuteFactor(0));
  const int16_t state[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  model.SetFilterState(0, state, 10);  // at most 8 copied
  EXPECT_EQ(8, model.FilterState(0)[7]);
}

TEST(BackgroundNoiseModelTest, LearnsQuietWhiteNoise) {
  BackgroundNoiseModel model(1);
  DecodedSignalVad vad;  // not running: the energy threshold decides
  PlayoutBuffer buffer(1, 5760);
  const std::vector<int16_t> noise = test::WhiteNoise(256, 600, 3);  // power 120000
  Play(&buffer, noise);
  model.Update(buffer, vad);
  ASSERT_TRUE(model.Initialized());
  const double power = test::Rms(noise) * test::Rms(noise);
  EXPECT_NEAR(power, model.Energy(0), power * 0.02);
  EXPECT_EQ(model.Energy(0), model.EnergyUpdateThreshold(0));
  // A flat spectrum: small prediction coefficients.
  for (int i = 1; i <= 8; ++i)
    EXPECT_LT(abs(model.Filter(0)[i]), 1000) << i;
  // scale / 2^(shift - 13) is the residual's RMS, here about the noise RMS.
  const double residual_rms = model.Scale(0) / pow(2.0, model.ScaleShift(0) - 13);
  EXPECT_NEAR(test::Rms(noise), residual_rms, test::Rms(noise) * 0.2);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(noise[248 + i], model.FilterState(0)[i]);
  model.Reset();
  EXPECT_FALSE(model.Initialized());
  EXPECT_EQ(2500, model.Energy(0));
}

// The fitted filter is the Levinson-Durbin solution of the last 256
// samples' autocorrelation, every lag taken with zeros before the block
// and each product shifted as the block's peak asks: exactly, for quiet
// coloured noise alone (no shift) and with a spike that asks for a shift,
// also one at the block's start; loud audio before the block changes
// nothing.
TEST(BackgroundNoiseModelTest, FitsTheFilterOfTheLastBlockExactly) {
  struct Case {
    const char* name;
    int spike_at;  // -1: none
    int16_t spike;
    bool loud_before;
  };
  const Case cases[] = {
      {"coloured noise", -1, 0, false},
      {"with a spike", 100, 5000, false},
      {"with a spike at the start", 2, -7000, false},
      {"after loud audio", -1, 0, true},
      {"with a spike at the start after loud audio", 2, -7000, true},
  };
  for (const Case& c : cases) {
    // Smoothed noise: neighbouring samples correlate, so every lag counts.
    const std::vector<int16_t> white = test::WhiteNoise(256 + 3, 400, 11);
    std::vector<int16_t> block(256);
    for (size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<int16_t>((white[i] + 2 * white[i + 1] + white[i + 2] +
                                       white[i + 3]) / 3);
    if (c.spike_at >= 0)
      block[c.spike_at] = c.spike;

    int peak = 0;
    for (int16_t v : block)
      peak = std::max(peak, abs(static_cast<int>(v)));
    const int shift = std::max(0, 8 - WebRtcSpl_NormW32(peak * peak));
    int32_t auto_corr[9];
    for (int lag = 0; lag <= 8; ++lag) {
      int64_t sum = 0;
      for (int j = lag; j < 256; ++j)
        sum += (static_cast<int32_t>(block[j]) * block[j - lag]) >> shift;
      auto_corr[lag] = static_cast<int32_t>(sum);
    }
    int16_t lpc[9], reflection[8];
    ASSERT_EQ(1, WebRtcSpl_LevinsonDurbin(auto_corr, lpc, reflection, 8))
        << c.name;

    BackgroundNoiseModel model(1);
    DecodedSignalVad vad;
    PlayoutBuffer buffer(1, 5760);
    if (c.loud_before)
      Play(&buffer, test::WhiteNoise(512, 12000, 5));
    Play(&buffer, block);
    model.Update(buffer, vad);
    ASSERT_TRUE(model.Initialized()) << c.name;
    EXPECT_EQ(std::max(auto_corr[0] >> (8 - shift), 1), model.Energy(0))
        << c.name;
    for (int i = 0; i <= 8; ++i)
      EXPECT_EQ(lpc[i], model.Filter(0)[i]) << c.name << " " << i;
  }
}

TEST(BackgroundNoiseModelTest, ATonalSignalIsNotSaved) {
  BackgroundNoiseModel model(1);
  DecodedSignalVad vad;
  PlayoutBuffer buffer(1, 5760);
  Play(&buffer, test::Tone(8000, 440, 300, 256));
  model.Update(buffer, vad);
  EXPECT_FALSE(model.Initialized());
  // The threshold still moves down to the measured energy.
  EXPECT_LT(model.EnergyUpdateThreshold(0), 500000);
}

TEST(BackgroundNoiseModelTest, DigitalSilenceStopsTheUpdate) {
  BackgroundNoiseModel model(1);
  DecodedSignalVad vad;
  PlayoutBuffer buffer(1, 5760);
  model.Update(buffer, vad);
  EXPECT_FALSE(model.Initialized());
  EXPECT_EQ(500000, model.EnergyUpdateThreshold(0));
}

TEST(BackgroundNoiseModelTest, LoudSignalRaisesTheThresholdSlowly) {
  BackgroundNoiseModel model(1);
  DecodedSignalVad vad;
  PlayoutBuffer buffer(1, 5760);
  const std::vector<int16_t> loud = test::WhiteNoise(256, 16000, 9);  // power 8.5e7
  Play(&buffer, loud);
  double expected = 500000;
  for (int i = 0; i < 400; ++i) {
    model.Update(buffer, vad);
    expected *= 1.0 + 229.0 / 65536;
  }
  EXPECT_FALSE(model.Initialized());
  // About 0.35 % per update: a factor of about 4 in 400 updates.
  EXPECT_NEAR(expected, model.EnergyUpdateThreshold(0), expected * 0.01);
  EXPECT_NEAR(4.0, expected / 500000, 0.1);
}

TEST(BackgroundNoiseModelTest, ThresholdStaysWithin60DbOfTheMaximum) {
  BackgroundNoiseModel model(1);
  DecodedSignalVad vad;
  PlayoutBuffer buffer(1, 5760);
  // Very quiet noise brings the threshold down to its energy (about 33).
  Play(&buffer, test::WhiteNoise(256, 10, 3));
  model.Update(buffer, vad);
  ASSERT_TRUE(model.Initialized());
  ASSERT_LT(model.EnergyUpdateThreshold(0), 60);
  // One loud update: the slow raise would give about 33, the floor of
  // energy / 2^20 wins.
  const std::vector<int16_t> loud = test::WhiteNoise(256, 32000, 4);
  Play(&buffer, loud);
  model.Update(buffer, vad);
  const double energy = test::Rms(loud) * test::Rms(loud);
  EXPECT_NEAR(energy / (1 << 20), model.EnergyUpdateThreshold(0), energy / (1 << 20) * 0.02 + 1);
}

TEST(BackgroundNoiseModelTest, RunningDetectorDecidesInsteadOfTheThreshold) {
  DecodedSignalVad vad;
  vad.Enable();
  ASSERT_TRUE(vad.Running());
  PlayoutBuffer buffer(1, 5760);
  const std::vector<int16_t> bursts = test::SpeechLikeBursts(8000, 240, 12000, 4);
  vad.Update(bursts.data(), bursts.size(), AudioDecoder::kSpeech, false, 8000);
  ASSERT_TRUE(vad.ActiveSpeech());
  Play(&buffer, test::WhiteNoise(256, 600, 3));
  BackgroundNoiseModel model(1);
  model.Update(buffer, vad);  // active speech: nothing learnt
  EXPECT_FALSE(model.Initialized());
  EXPECT_EQ(500000, model.EnergyUpdateThreshold(0));

  // A passive judgement lets even a loud noise through.
  for (int i = 0; i < 50; ++i) {
    const std::vector<int16_t> quiet = test::Silence(80);
    vad.Update(quiet.data(), quiet.size(), AudioDecoder::kSpeech, false, 8000);
  }
  ASSERT_FALSE(vad.ActiveSpeech());
  Play(&buffer, test::WhiteNoise(256, 16000, 5));
  model.Update(buffer, vad);
  EXPECT_TRUE(model.Initialized());
}

TEST(DecodedSignalVadTest, RunsOnlyAt8And16kHzAndRestartsAfter30Seconds) {
  DecodedSignalVad vad;
  const std::vector<int16_t> block = test::Silence(160);
  // Disabled: nothing happens.
  vad.Update(block.data(), 160, AudioDecoder::kComfortNoise, false, 16000);
  EXPECT_FALSE(vad.Running());
  EXPECT_TRUE(vad.ActiveSpeech());

  vad.Enable();
  EXPECT_TRUE(vad.Running());
  vad.Update(block.data(), 160, AudioDecoder::kSpeech, false, 16000);
  EXPECT_TRUE(vad.Running());
  EXPECT_FALSE(vad.ActiveSpeech());

  const struct {
    AudioDecoder::SpeechType type;
    bool sid;
    int rate;
  } stops[] = {{AudioDecoder::kComfortNoise, false, 16000},
               {AudioDecoder::kSpeech, true, 8000},
               {AudioDecoder::kSpeech, false, 32000},
               {AudioDecoder::kSpeech, false, 48000}};
  for (const auto& s : stops) {
    vad.Init();
    ASSERT_TRUE(vad.Running());
    vad.Update(block.data(), 160, s.type, s.sid, s.rate);
    EXPECT_FALSE(vad.Running()) << s.rate;
    EXPECT_TRUE(vad.ActiveSpeech()) << s.rate;
  }
  // After comfort noise: 2999 passive-counting updates keep it off, the
  // 3000th starts it again.
  vad.Update(block.data(), 160, AudioDecoder::kComfortNoise, false, 16000);
  for (int i = 0; i < 2999; ++i)
    vad.Update(block.data(), 160, AudioDecoder::kSpeech, false, 16000);
  EXPECT_FALSE(vad.Running());
  vad.Update(block.data(), 160, AudioDecoder::kSpeech, false, 16000);
  EXPECT_TRUE(vad.Running());
  EXPECT_FALSE(vad.ActiveSpeech());
  // At 48 kHz it never starts.
  for (int i = 0; i < 3100; ++i)
    vad.Update(block.data(), 480, AudioDecoder::kSpeech, false, 48000);
  EXPECT_FALSE(vad.Running());
  vad.Disable();
  EXPECT_FALSE(vad.Running());
}

}  // namespace
}  // namespace webrtc
