#include <math.h>

#include <memory>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/accelerator.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/decoded_signal_vad.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/preemptive_expander.h"
#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"

namespace webrtc {
namespace {

std::vector<int16_t> Contents(const ChannelVectors& v, size_t channel = 0) {
  return std::vector<int16_t>(v[channel].data(), v[channel].data() + v[channel].Size());
}

// A pure tone repeats at every multiple of its period, and the correlation
// over the fixed 50-sample window may favour a multiple: what is removed or
// inserted must be whole periods (within 2 % for the bias of that window
// and the 4 kHz grid).
void ExpectWholePeriods(size_t period, size_t change, const char* what, int fs) {
  ASSERT_GE(change + period / 50 + 1, period) << what << " " << fs;
  const double periods = static_cast<double>(change) / period;
  const double whole = floor(periods + 0.5);
  EXPECT_NEAR(whole * period, static_cast<double>(change), 0.02 * whole * period + 1.0)
      << what << " " << fs << " period " << period;
}

size_t ThirtyMs(int fs) {
  return static_cast<size_t>(static_cast<float>(fs) / 8000.0f * 240);
}

TEST(AcceleratorTest, NeedsAlmost30Ms) {
  BackgroundNoiseModel noise(1);
  Accelerator accelerator(8000, 1, noise);
  const std::vector<int16_t> tone = test::Tone(8000, 160, 10000, 239);
  size_t removed = 7;
  ChannelVectors out(1);
  EXPECT_EQ(TimeStretcher::kError, accelerator.Process(tone.data(), 238, false, &out, &removed));
  EXPECT_EQ(0u, removed);
  EXPECT_EQ(std::vector<int16_t>(tone.begin(), tone.begin() + 238), Contents(out));
  ChannelVectors out2(1);
  EXPECT_EQ(TimeStretcher::kSuccess, accelerator.Process(tone.data(), 239, false, &out2, &removed));
  EXPECT_EQ(50u, removed);
  EXPECT_EQ(239u - 50u, out2.Size());
}

// On tones of several pitches at every rate, exactly one period goes; the
// output is continuous and keeps the tone.
TEST(AcceleratorTest, RemovesOnePitchPeriodOfTones) {
  const struct {
    int fs;
    size_t period;
  } cases[] = {{8000, 40}, {8000, 50}, {8000, 64}, {8000, 100}, {16000, 90}, {16000, 200},
               {32000, 128}, {32000, 300}, {44100, 147}, {44100, 441},
               {48000, 160}, {48000, 480}};
  for (const auto& c : cases) {
    BackgroundNoiseModel noise(1);
    Accelerator accelerator(c.fs, 1, noise);
    const size_t n = ThirtyMs(c.fs);
    const std::vector<int16_t> tone =
        test::Tone(c.fs, static_cast<double>(c.fs) / c.period, 12000, n);
    ChannelVectors out(1);
    size_t removed = 0;
    EXPECT_EQ(TimeStretcher::kSuccess, accelerator.Process(tone.data(), n, false, &out, &removed))
        << c.fs << " " << c.period;
    ExpectWholePeriods(c.period, removed, "accelerate", c.fs);
    EXPECT_EQ(n - removed, out.Size());
    EXPECT_LE(test::MaxStep(Contents(out)), test::MaxStep(tone) + 40) << c.fs << " " << c.period;
  }
}

TEST(AcceleratorTest, FastModeRemovesAllWholePeriodsIn15Ms) {
  BackgroundNoiseModel noise(1);
  Accelerator accelerator(8000, 1, noise);
  const std::vector<int16_t> tone = test::Tone(8000, 160, 10000, 240);
  ChannelVectors out(1);
  size_t removed = 0;
  EXPECT_EQ(TimeStretcher::kSuccess, accelerator.Process(tone.data(), 240, true, &out, &removed));
  EXPECT_EQ(100u, removed);  // two periods of 50 fit in 120 samples
  EXPECT_EQ(140u, out.Size());
}

TEST(AcceleratorTest, EnergyTestAndCorrelationThreshold) {
  BackgroundNoiseModel noise(1);
  Accelerator accelerator(8000, 1, noise);
  size_t removed = 0;
  {
    // Loud noise: active, periods do not match: untouched.
    const std::vector<int16_t> loud = test::WhiteNoise(240, 12000, 5);
    ChannelVectors out(1);
    EXPECT_EQ(TimeStretcher::kNoStretch, accelerator.Process(loud.data(), 240, false, &out, &removed));
    EXPECT_EQ(0u, removed);
    EXPECT_EQ(loud, Contents(out));
    // Fast mode needs only 0.5, which noise still does not reach.
    ChannelVectors fast(1);
    EXPECT_EQ(TimeStretcher::kNoStretch, accelerator.Process(loud.data(), 240, true, &fast, &removed));
  }
  {
    // Quiet noise under the fixed noise energy of 75000: passive, stretched.
    const std::vector<int16_t> quiet = test::WhiteNoise(240, 100, 6);
    ChannelVectors out(1);
    EXPECT_EQ(TimeStretcher::kSuccessLowEnergy,
              accelerator.Process(quiet.data(), 240, false, &out, &removed));
    EXPECT_GT(removed, 0u);
    EXPECT_EQ(240u - removed, out.Size());
  }
  {
    // Silence: passive with correlation 0, stretched at low energy.
    const std::vector<int16_t> silence = test::Silence(240);
    ChannelVectors out(1);
    EXPECT_EQ(TimeStretcher::kSuccessLowEnergy,
              accelerator.Process(silence.data(), 240, false, &out, &removed));
    EXPECT_EQ(240u - removed, out.Size());
  }
  {
    // A learnt noise model replaces the fixed energy: a tone at the noise
    // level counts as passive.
    BackgroundNoiseModel learnt(1);
    DecodedSignalVad vad;
    PlayoutBuffer buffer(1, 5760);
    ChannelVectors block(1);
    const std::vector<int16_t> bg = test::WhiteNoise(256, 1100, 9);
    block.PushBackInterleaved(bg.data(), bg.size());
    buffer.PushBack(block);
    learnt.Update(buffer, vad);
    ASSERT_TRUE(learnt.Initialized());
    Accelerator with_model(8000, 1, learnt);
    const std::vector<int16_t> tone = test::Tone(8000, 160, 1500, 240);
    ChannelVectors out(1);
    EXPECT_EQ(TimeStretcher::kSuccessLowEnergy,
              with_model.Process(tone.data(), 240, false, &out, &removed));
    // With the fixed energy the same tone is active speech.
    ChannelVectors out2(1);
    EXPECT_EQ(TimeStretcher::kSuccess, accelerator.Process(tone.data(), 240, false, &out2, &removed));
  }
}

TEST(AcceleratorTest, StereoFollowsTheMasterChannel) {
  BackgroundNoiseModel noise(2);
  Accelerator accelerator(16000, 2, noise);
  const std::vector<int16_t> left = test::Tone(16000, 200, 10000, 480);
  const std::vector<int16_t> right = test::Tone(16000, 200, 5000, 480, 1.0);
  const std::vector<int16_t> in = test::Interleave({left, right});
  ChannelVectors out(2);
  size_t removed = 0;
  EXPECT_EQ(TimeStretcher::kSuccess, accelerator.Process(in.data(), 960, false, &out, &removed));
  EXPECT_EQ(80u, removed);
  EXPECT_EQ(400u, out.Size());
  EXPECT_EQ(400u, out[1].Size());
  // The right channel lost the same span: it continues its own tone.
  EXPECT_EQ(right[479], out[1][399]);
}

TEST(PreemptiveExpanderTest, InsertsOnePeriodAndRespectsPlayedAudio) {
  const struct {
    int fs;
    size_t period;
  } cases[] = {{8000, 50}, {16000, 80}, {32000, 200}, {44100, 220}, {48000, 240}};
  for (const auto& c : cases) {
    BackgroundNoiseModel noise(1);
    const size_t overlap = static_cast<size_t>(5 * c.fs / 8000);
    PreemptiveExpander expander(c.fs, 1, noise, overlap);
    const size_t n = ThirtyMs(c.fs);
    const std::vector<int16_t> tone =
        test::Tone(c.fs, static_cast<double>(c.fs) / c.period, 12000, n);
    ChannelVectors out(1);
    size_t added = 0;
    EXPECT_EQ(TimeStretcher::kSuccess, expander.Process(tone.data(), n, 0, &out, &added)) << c.fs;
    ExpectWholePeriods(c.period, added, "preemptive", c.fs);
    EXPECT_EQ(n + added, out.Size());
    const std::vector<int16_t> o = Contents(out);
    EXPECT_LE(test::MaxStep(o), test::MaxStep(tone) + 40) << c.fs;
    // Played audio (the first 15 ms at least) is untouched.
    const size_t fifteen = n / 2;
    EXPECT_EQ(std::vector<int16_t>(tone.begin(), tone.begin() + fifteen),
              std::vector<int16_t>(o.begin(), o.begin() + fifteen));
  }
}

TEST(PreemptiveExpanderTest, EntryChecksAndOldData) {
  BackgroundNoiseModel noise(1);
  PreemptiveExpander expander(8000, 1, noise, 5);
  const std::vector<int16_t> tone = test::Tone(8000, 160, 12000, 240);
  size_t added = 0;
  {
    ChannelVectors out(1);
    // Old data reaching into the overlap: refused.
    EXPECT_EQ(TimeStretcher::kError, expander.Process(tone.data(), 240, 235, &out, &added));
    EXPECT_EQ(tone, Contents(out));
    ChannelVectors short_out(1);
    EXPECT_EQ(TimeStretcher::kError, expander.Process(tone.data(), 238, 0, &short_out, &added));
  }
  {
    // More than 15 ms already played: active speech is not stretched.
    ChannelVectors out(1);
    EXPECT_EQ(TimeStretcher::kNoStretch, expander.Process(tone.data(), 240, 130, &out, &added));
    EXPECT_EQ(0u, added);
    EXPECT_EQ(tone, Contents(out));
  }
  {
    // Exactly 15 ms played still stretches, keeping those samples.
    ChannelVectors out(1);
    EXPECT_EQ(TimeStretcher::kSuccess, expander.Process(tone.data(), 240, 120, &out, &added));
    EXPECT_EQ(50u, added);
  }
  {
    // Passive audio stretches after the played part.
    const std::vector<int16_t> quiet = test::WhiteNoise(240, 100, 3);
    ChannelVectors out(1);
    EXPECT_EQ(TimeStretcher::kSuccessLowEnergy,
              expander.Process(quiet.data(), 240, 130, &out, &added));
    EXPECT_GT(added, 0u);
    EXPECT_LE(added, 110u);
    EXPECT_EQ(240u + added, out.Size());
    const std::vector<int16_t> o = Contents(out);
    EXPECT_EQ(std::vector<int16_t>(quiet.begin(), quiet.begin() + 130),
              std::vector<int16_t>(o.begin(), o.begin() + 130));
  }
}

}  // namespace
}  // namespace webrtc
