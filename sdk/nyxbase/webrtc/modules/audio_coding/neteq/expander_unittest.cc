/*
 * Plays synthetic tones, noise and silence into a playout buffer, conceals a loss after them, and
 * compares the chunks with the signal that would have followed or with a gain computed
 * independently. The fixture holds the buffer, noise model and random table that the expander
 * works on through pointers. SetUpRate has to come first, and the signal must be played before the
 * first expand, because that expand analyses the history. The Expand helper puts its chunk back
 * into the buffer, so the history moves on between expands. The last two tests check the voicing
 * curve and the random table without the fixture.
 */
#include "webrtc/modules/audio_coding/neteq/expander.h"

#include <math.h>

#include <memory>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/decoded_signal_vad.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/random_noise_table.h"
#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"

namespace webrtc {
namespace {

class ExpanderTest : public ::testing::Test {
 protected:
  void SetUpRate(int fs, size_t channels = 1) {
    fs_ = fs;
    buffer_.reset(new PlayoutBuffer(channels, PlayoutBuffer::LengthForRate(fs)));
    noise_.reset(new BackgroundNoiseModel(channels));
    // The table survives from one rate to the next while the other objects are rebuilt, so it is
    // rewound to give each case the same noise.
    random_.Reset();
    expander_.reset(new Expander(noise_.get(), buffer_.get(), &random_, fs, channels));
  }

  // Plays |signal| (mono, copied to every channel) into the buffer.
  void Play(const std::vector<int16_t>& signal) {
    ChannelVectors block(buffer_->Channels());
    for (size_t c = 0; c < block.Channels(); ++c)
      block[c].PushBack(signal.data(), signal.size());
    buffer_->PushBack(block);
    // With the next index at the end nothing is left unplayed, so the whole buffer counts as
    // history.
    buffer_->set_next_index(buffer_->Size());
  }

  // One expand, appended to the buffer as the playout cycle does; answers
  // channel 0 of the chunk.
  std::vector<int16_t> Expand() {
    ChannelVectors out(buffer_->Channels());
    EXPECT_EQ(0, expander_->Process(&out));
    buffer_->PushBack(out);
    return std::vector<int16_t>(out[0].data(), out[0].data() + out[0].Size());
  }

  int fs_ = 8000;
  std::unique_ptr<PlayoutBuffer> buffer_;
  std::unique_ptr<BackgroundNoiseModel> noise_;
  RandomNoiseTable random_;
  // Declared last and so destroyed first, while the buffer, noise model and table it points to
  // still exist.
  std::unique_ptr<Expander> expander_;
};

TEST_F(ExpanderTest, OverlapLengthByRate) {
  const struct {
    int fs;
    size_t overlap;
  } cases[] = {{8000, 5}, {16000, 10}, {32000, 20}, {44100, 27}, {48000, 30}};
  // The overlap follows the true rate: 5 * 44100 / 8000 truncates to 27, whereas the integer
  // multiplier 5 would give 25.
  for (const auto& c : cases) {
    SetUpRate(c.fs);
    EXPECT_EQ(c.overlap, expander_->OverlapLength()) << c.fs;
  }
}

TEST_F(ExpanderTest, SineContinuesWithPitchAndPhase) {
  // Period 40 samples at 8 kHz, and matching periods at the other rates
  // (44.1 kHz: a period of 220 samples).
  const struct {
    int fs;
    double frequency;
    size_t period;
  } cases[] = {{8000, 200, 40}, {16000, 200, 80}, {32000, 400, 80},
               {44100, 44100.0 / 220, 220}, {48000, 300, 160}};
  for (const auto& c : cases) {
    SetUpRate(c.fs);
    const size_t n = buffer_->Size();
    // The tone runs 4000 samples past the buffer; that tail is never played and serves as the
    // truth for the concealed part.
    const std::vector<int16_t> sine = test::Tone(c.fs, c.frequency, 10000, n + 4000);
    Play(std::vector<int16_t>(sine.begin(), sine.begin() + n));
    std::vector<int16_t> produced;
    for (int k = 0; k < 3; ++k) {
      const std::vector<int16_t> chunk = Expand();
      produced.insert(produced.end(), chunk.begin(), chunk.end());
    }
    // A pure tone repeats at every multiple of its period: any multiple is
    // a right pitch.
    for (int i = 0; i < 3; ++i) {
      const size_t lag = expander_->lag(i);
      // Distance to the nearest multiple of the period, from either side: at period 220 a lag of
      // 221 leaves 1 and a lag of 219 leaves 219, which also counts as 1.
      const size_t off = lag % c.period;
      EXPECT_LE(std::min(off, c.period - off), c.fs == 44100 ? 1u : 0u) << c.fs << " lag " << lag;
    }
    if (c.fs == 8000) {
      // The example of period 40 at 8 kHz: all three lags are 40.
      EXPECT_EQ(40u, expander_->lag(0));
      EXPECT_EQ(40u, expander_->lag(1));
      EXPECT_EQ(40u, expander_->lag(2));
    }
    EXPECT_GE(expander_->VoiceMixFactor(0), 16000) << c.fs;
    const std::vector<int16_t> truth(sine.begin() + n, sine.begin() + n + produced.size());
    // The correlation is normalised and so blind to level, which is why the RMS is compared
    // separately below.
    EXPECT_GT(test::NormalizedCorrelation(produced.data(), truth.data(), produced.size()), 0.98)
        << c.fs;
    // The level falls only by the small per-expand step of a zero slope.
    EXPECT_GT(test::Rms(produced), 0.95 * test::Rms(truth)) << c.fs;
  }
}

TEST_F(ExpanderTest, MuteFactorFollowsTheSlopeOverConsecutiveExpands) {
  SetUpRate(8000);
  Play(test::Tone(8000, 200, 10000, buffer_->Size()));
  // Independent model of the gain per expand: a drop of
  // (lag x slope + 8192) >> 6 in Q14, with the slope raised to 1049 at the
  // fourth expand and to 2097 at the eighth.
  int expected = 16384;
  int slope = 0;
  for (int k = 0; k < 12; ++k) {
    const std::vector<int16_t> chunk = Expand();
    if (k == 0) {
      EXPECT_EQ(0, expander_->MuteSlope(0));  // voiced, ratio 1: no slope
    }
    if (k == 3)
      slope = std::max(slope, 1049);
    if (k == 7)
      slope = std::max(slope, 2097);
    // The 40 is the lag of the 200 Hz tone at 8 kHz. With slope 0 the drop is 8192 >> 6 = 128, so
    // the first factor is 16256 and the second 16129; at slope 1049 the drop becomes 50152 >> 6 =
    // 783.
    const int gain = ((16384 - ((40 * slope + 8192) >> 6)) * expected + 8192) >> 14;
    // Rounding can stall the decay at tiny factors: at slope 2097 a 5 rounds back to 5. Such a
    // stall counts as fully muted.
    expected = (k > 3 && gain >= expected) ? 0 : gain;
    EXPECT_EQ(expected, expander_->MuteFactor(0)) << k;
  }
  EXPECT_LT(expander_->MuteFactor(0), 13000);
  EXPECT_EQ(12, expander_->consecutive_expands());
}

TEST_F(ExpanderTest, AnalysesOncePerLossPeriod) {
  SetUpRate(8000);
  const size_t n = buffer_->Size();
  const std::vector<int16_t> sine = test::Tone(8000, 200, 10000, n + 400);
  Play(std::vector<int16_t>(sine.begin(), sine.begin() + n));
  const std::vector<int16_t> first = Expand();
  // The history changes; later expands keep repeating the analysed period.
  Play(test::Silence(n));
  const std::vector<int16_t> second = Expand();
  EXPECT_GT(test::Rms(second), 5000);
  // The first chunk covered 40 samples of the tone, so the second is compared from n + 40 on.
  EXPECT_GT(test::NormalizedCorrelation(second.data(), sine.data() + n + 40, 40), 0.98);
  // After a reset the (now silent) history is analysed again: nothing but
  // the absent background noise.
  Play(test::Silence(n));
  // The silence is played again before this because Expand put a tone chunk into the buffer, which
  // the new analysis would otherwise see.
  expander_->Reset();
  const std::vector<int16_t> third = Expand();
  EXPECT_EQ(0, test::MaxStep(third));
  EXPECT_EQ(0, test::Rms(third));
}

TEST_F(ExpanderTest, SilenceGivesZerosWithoutANoiseModel) {
  // Nothing is played here: the test relies on a new buffer reading as silence. A chunk must still
  // come out, so that playout can advance.
  SetUpRate(16000);
  for (int k = 0; k < 5; ++k) {
    const std::vector<int16_t> chunk = Expand();
    ASSERT_FALSE(chunk.empty());
    EXPECT_EQ(0.0, test::Rms(chunk));
  }
  EXPECT_EQ(0, expander_->VoiceMixFactor(0));
}

TEST_F(ExpanderTest, NoiseLevelFollowsTheBackgroundNoiseModel) {
  SetUpRate(8000);
  noise_->set_mode(kBackgroundNoiseOn);
  DecodedSignalVad vad;
  const std::vector<int16_t> noise = test::WhiteNoise(buffer_->Size(), 1000, 17);
  Play(noise);
  noise_->Update(*buffer_, vad);
  ASSERT_TRUE(noise_->Initialized());
  std::vector<int16_t> late;
  for (int k = 0; k < 150; ++k) {
    const std::vector<int16_t> chunk = Expand();
    // By the 101st expand the repeated signal has been muted away, and 150 expands stay below the
    // limit of 200, so the noise is measured in its steady state.
    if (k >= 100)
      late.insert(late.end(), chunk.begin(), chunk.end());
  }
  EXPECT_EQ(0, expander_->VoiceMixFactor(0));
  EXPECT_EQ(0, expander_->MuteFactor(0));  // only background noise left
  const double ratio_db = 20 * log10(test::Rms(late) / test::Rms(noise));
  // 3 dB either way allows a level ratio between about 0.71 and 1.41.
  EXPECT_NEAR(0.0, ratio_db, 3.0);
}

TEST_F(ExpanderTest, BackgroundNoiseModesAfterTooManyExpands) {
  const struct {
    BackgroundNoiseMode mode;
    bool audible_at_end;
  } cases[] = {{kBackgroundNoiseOn, true}, {kBackgroundNoiseFade, false}, {kBackgroundNoiseOff, false}};
  for (const auto& c : cases) {
    SetUpRate(8000);
    noise_->set_mode(c.mode);
    DecodedSignalVad vad;
    Play(test::WhiteNoise(buffer_->Size(), 1000, 23));
    noise_->Update(*buffer_, vad);
    ASSERT_TRUE(noise_->Initialized());
    double peak_level = 0;
    std::vector<int16_t> end;
    // About 200 expands reach the limit; the fade then takes 4 s at 8 kHz.
    for (int k = 0; k < 1200; ++k) {
      const std::vector<int16_t> chunk = Expand();
      // These expands come after the voiced part has died away but no later than the 200th, so
      // they show the noise level before the mode's end behaviour sets in.
      if (k > 100 && k < 200)
        peak_level = std::max(peak_level, test::Rms(chunk));
      if (k >= 1150)
        end.insert(end.end(), chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(expander_->TooManyExpands());
    if (c.audible_at_end) {
      EXPECT_GT(test::Rms(end), 300) << c.mode;
    } else {
      EXPECT_EQ(0.0, test::Rms(end)) << c.mode;
    }
    if (c.mode == kBackgroundNoiseOff)
      EXPECT_EQ(0.0, peak_level);
    else
      EXPECT_GT(peak_level, 300) << c.mode;
  }
}

TEST_F(ExpanderTest, StereoChannelsAreConcealedAlike) {
  SetUpRate(16000, 2);
  Play(test::Tone(16000, 200, 8000, buffer_->Size()));
  ChannelVectors out(2);
  ASSERT_EQ(0, expander_->Process(&out));
  ASSERT_EQ(80u, out.Size());
  for (size_t i = 0; i < out.Size(); ++i)
    ASSERT_EQ(out[0][i], out[1][i]);
  ChannelVectors mono(1);
  // A channel count that differs from the expander's is refused with -1.
  EXPECT_EQ(-1, expander_->Process(&mono));
}

TEST(ExpanderVoiceMixTest, CubicOfTheCorrelationAgainstDoublePrecision) {
  EXPECT_EQ(0, Expander::VoiceMixFactorFor(0));
  EXPECT_EQ(0, Expander::VoiceMixFactorFor(7875));
  // The coefficients add up to 4106, and 4 * 4106 = 16424 is clamped to 16384, so full correlation
  // gives exactly 1.0 in Q14. The loop below ends at 16315 and does not reach this point.
  EXPECT_EQ(16384, Expander::VoiceMixFactorFor(16384));
  for (int x = 7876; x <= 16384; x += 97) {
    const double c = x / 16384.0;
    // The factor 4 takes the polynomial to Q14. Just above the threshold, at 7876, it already
    // gives about 5000, so the curve jumps there from zero.
    const double mix = (-5179 + 19931 * c - 16422 * c * c + 5776 * c * c * c) * 4.0;
    const double expected = std::max(0.0, std::min(mix, 16384.0));
    EXPECT_NEAR(expected, Expander::VoiceMixFactorFor(x), 6.0) << x;
  }
}

TEST(RandomNoiseTableTest, SeedWalk) {
  RandomNoiseTable table;
  int16_t out[3];
  // The seed advances before each read and its low 8 bits are the index: 778 - 3 * 256 = 10.
  table.Generate(3, out);  // seeds 778, 779, 780 -> indices 10, 11, 12
  EXPECT_EQ(-10380, out[0]);
  EXPECT_EQ(-4959, out[1]);
  EXPECT_EQ(-1280, out[2]);
  table.IncreaseSeedIncrement(255);  // (1 + 255) & 255 = 0
  EXPECT_EQ(0, table.seed_increment());
  table.set_seed_increment(250);
  table.Generate(1, out);  // 780 + 250 = 1030 -> index 6
  EXPECT_EQ(-1024, out[0]);
  EXPECT_EQ(-8579, RandomNoiseTable::kTable[255]);
  double sum = 0;
  int large = 0;
  for (int16_t v : RandomNoiseTable::kTable) {
    sum += v;
    large += abs(v) > 20000;
  }
  // A zero sum means the table adds no constant offset to the noise.
  EXPECT_EQ(0.0, sum);
  EXPECT_GE(large, 2);
}

}  // namespace
}  // namespace webrtc
