/*
 * Checks the spectrum coder's shared integer pieces on their own, then whole spectra through
 * encode, terminate, load and decode. The decoder must be given the same pitch gain and band as
 * the encoder, as DecodeSpectrum takes both from its caller and not from the stream. The random
 * generators have fixed seeds, so a failure repeats.
 */
#include "webrtc/modules/audio_coding/codecs/isac/coefficient_coding.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace isac {
namespace {

TEST(IsacSpectrumCodingTest, NewtonSquareRootIsWithinOneOfTheFloor) {
  std::mt19937 rng(2);
  std::vector<uint32_t> values = {0, 1, 2, 3, 4, 15, 16, 17, 65535, 65536, 0xFFFFFFFF};
  for (int i = 0; i < 2000; ++i)
    values.push_back(rng() >> (rng() % 32));
  // One either way is allowed because the iteration may end on the neighbour above the floor, as
  // for 3, where it answers 2.
  for (uint32_t v : values) {
    const double exact = floor(sqrt(static_cast<double>(v)));
    EXPECT_NEAR(exact, NewtonSqrt(v), 1.0) << v;
  }
}

TEST(IsacSpectrumCodingTest, DitherFollowsTheBandAndThePitchGain) {
  int16_t dither[480];
  // 613: groups of three with one zero each; 614: pairs with one zero each.
  GenerateDither(12345, 613, SpectrumBand::kLower, dither);
  for (int i = 0; i < 480; i += 3) {
    // At least one rather than exactly one, since a drawn sample can itself be zero.
    int zeros = (dither[i] == 0) + (dither[i + 1] == 0) + (dither[i + 2] == 0);
    EXPECT_GE(zeros, 1) << i;
  }
  GenerateDither(12345, 614, SpectrumBand::kLower, dither);
  for (int i = 0; i < 480; i += 2)
    EXPECT_TRUE(dither[i] == 0 || dither[i + 1] == 0) << i;
  // The voiced dither shrinks with the gain: (d * (22528 - 10 g) + 8192) >> 14.
  for (int i = 0; i < 480; ++i)
    EXPECT_LE(std::abs(dither[i]), (64 * (22528 - 6140) + 8192) >> 14);
  GenerateDither(777, 0, SpectrumBand::kUpper16, dither);
  int min = 0, max = 0;
  for (int i = 0; i < 480; ++i) {
    min = std::min<int>(min, dither[i]);
    max = std::max<int>(max, dither[i]);
  }
  // An upper-band sample is -64..63 shifted right by two, hence -16..15.
  EXPECT_GE(min, -16);
  EXPECT_LE(max, 15);
  // The generator itself: seed * 196314165 + 907633515, top bits.
  GenerateDither(0, 0, SpectrumBand::kUpper12, dither);
  // From seed 0 the first state is the increment alone; adding 2^24 and shifting by 25 gives 27,
  // and 27 >> 2 is 6.
  const uint32_t first = 907633515u;
  EXPECT_EQ((static_cast<int32_t>(first + 16777216u) >> 25) >> 2, dither[0]);
}

// A spectrum with a falling envelope and some noise, Q7.
void MakeSpectrum(std::mt19937* rng, double level, int16_t* re, int16_t* im) {
  std::normal_distribution<double> n(0.0, 1.0);
  for (int k = 0; k < 240; ++k) {
    // The factor 128 puts the level in Q7. At level 10 the spread peaks at k = 0 with 10 * 128 *
    // 2.5 = 3200, so only a draw beyond ten deviations would leave 16 bits.
    const double a = level * 128 * (1.5 + cos(k * 0.05)) * exp(-k / 200.0);
    re[k] = static_cast<int16_t>(lround(a * n(*rng)));
    im[k] = static_cast<int16_t>(lround(a * n(*rng)));
  }
}

TEST(IsacSpectrumCodingTest, UpperBandSpectraRoundTripWithinTheDitheredStep) {
  std::mt19937 rng(31);
  for (SpectrumBand band : {SpectrumBand::kUpper12, SpectrumBand::kUpper16}) {
    // Level 0 covers silence, where the quantised values are just the negated dither, at most 16
    // in size.
    for (double level : {0.0, 0.5, 3.0, 10.0}) {
      int16_t re[240], im[240];
      MakeSpectrum(&rng, level, re, im);
      BitStream enc;
      ResetStream(&enc);
      ASSERT_EQ(0, EncodeSpectrum(&enc, re, im, 0, band));
      const int length = TerminateStream(&enc);
      BitStream dec;
      LoadStream(&dec, enc.buffer, length);
      double out_re[240], out_im[240];
      ASSERT_EQ(length, DecodeSpectrum(&dec, 0, band, out_re, out_im)) << level;
      const int n = band == SpectrumBand::kUpper12 ? 120 : 240;
      int close = 0;
      for (int k = 0; k < 240; ++k) {
        if (k >= n) {
          EXPECT_EQ(0.0, out_re[k]);
          EXPECT_EQ(0.0, out_im[k]);
          continue;
        }
        close += fabs(out_re[k] * 128 - re[k]) <= 64;
        close += fabs(out_im[k] * 128 - im[k]) <= 64;
      }
      // Only values the coder had to move towards zero may miss the step.
      EXPECT_GE(close, 2 * n * 95 / 100) << level;
    }
  }
}

TEST(IsacSpectrumCodingTest, LowerBandSpectrumDecodesShrunkTowardsZero) {
  std::mt19937 rng(37);
  for (int gain : {0, 613, 614, 1500}) {
    int16_t re[240], im[240];
    MakeSpectrum(&rng, 4.0, re, im);
    BitStream enc;
    ResetStream(&enc);
    ASSERT_EQ(0, EncodeSpectrum(&enc, re, im, gain, SpectrumBand::kLower));
    const int length = TerminateStream(&enc);
    BitStream dec;
    LoadStream(&dec, enc.buffer, length);
    double out_re[240], out_im[240];
    ASSERT_EQ(length, DecodeSpectrum(&dec, gain, SpectrumBand::kLower, out_re, out_im));
    // The ratio num / den is the least-squares gain of the output against the input, and err / den
    // the relative error energy. The decoder's shrink factor is at most 930 / 1024, so a gain
    // below one is expected.
    double num = 0, den = 0, err = 0;
    for (int k = 0; k < 240; ++k) {
      num += out_re[k] * re[k] / 128 + out_im[k] * im[k] / 128;
      den += (re[k] * re[k] + im[k] * im[k]) / 16384.0;
      err += pow(out_re[k] - re[k] / 128.0, 2) + pow(out_im[k] - im[k] / 128.0, 2);
    }
    // Decoded values follow the input with a gain a little below one.
    const double g = num / den;
    EXPECT_GT(g, 0.6) << gain;
    EXPECT_LT(g, 1.0) << gain;
    EXPECT_LT(err / den, 0.2) << gain;
  }
}

TEST(IsacSpectrumCodingTest, FullStreamFailsAndRandomStreamsAreRefusedCleanly) {
  std::mt19937 rng(41);
  int16_t re[240], im[240];
  // Values spread evenly over about 500 steps of 128 need about nine bits each: 480 * 9 = 4320
  // bits, or 540 bytes, more than the 400 the stream takes.
  for (int k = 0; k < 240; ++k) {
    re[k] = static_cast<int16_t>(static_cast<int>(rng() % 64001) - 32000);
    im[k] = static_cast<int16_t>(static_cast<int>(rng() % 64001) - 32000);
  }
  BitStream enc;
  ResetStream(&enc);
  EXPECT_EQ(-6440, EncodeSpectrum(&enc, re, im, 0, SpectrumBand::kLower));
  for (int trial = 0; trial < 100; ++trial) {
    std::vector<uint8_t> bytes(rng() % 500);
    for (auto& b : bytes)
      b = rng();
    BitStream dec;
    LoadStream(&dec, bytes.data(), bytes.size());
    double out_re[240], out_im[240];
    // Trials cycle through the three bands with gains 0..1980, so the lower band is met on both
    // sides of 614. Every failure path of DecodeSpectrum answers the same code, here -6690.
    const int r = DecodeSpectrum(&dec, trial * 20, static_cast<SpectrumBand>(trial % 3), out_re, out_im);
    EXPECT_TRUE(r == -6690 || (r > 0 && r <= static_cast<int>(bytes.size()) + 3)) << r;
  }
}

TEST(IsacSpectrumCodingTest, EnvelopeIsTheRootOfTheInverseSpectrum) {
  int refl[6] = {6, 6, 6, 6, 6, 6};
  uint16_t envelope[120];
  int32_t inverse[120];
  for (int gain = 0; gain < 31; ++gain) {
    ComputeEnvelope(refl, gain, envelope, inverse);
    for (int j = 0; j < 120; ++j) {
      EXPECT_EQ(inverse[j], inverse[119 - j]);
      // The integer root may be the floor or one above it, so it can miss the real root by up to
      // one; the tiny extra absorbs floating-point rounding.
      EXPECT_NEAR(sqrt(static_cast<double>(inverse[j])), envelope[j], 1.0 + 1e-9);
    }
  }
  // A larger mean power (higher gain index) lowers the envelope.
  ComputeEnvelope(refl, 5, envelope, inverse);
  // Saved first because the next call overwrites the array.
  const uint16_t low = envelope[10];
  ComputeEnvelope(refl, 20, envelope, inverse);
  EXPECT_LT(envelope[10], low);
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
