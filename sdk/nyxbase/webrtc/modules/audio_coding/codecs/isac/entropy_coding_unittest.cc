/*
 * Checks the parameter coders by round trip and by refusal. Most tests encode into a stream, hand
 * the terminated bytes to a decoder, and compare its output with the encoder's arguments, which
 * the quantising encoders have overwritten with what the decoder should produce. Copies of the
 * original input, taken beforehand, bound the quantisation error separately. Streams that the
 * encoders would not write are made with a local table or random bytes, to check which error code
 * comes back.
 */
#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/isac/isac_tables.h"
#include "webrtc/modules/audio_coding/codecs/isac/coefficient_coding.h"

namespace webrtc {
namespace isac {
namespace {

// Encodes with |encode|, terminates, and loads the bytes into a decoder.
template <typename F>
BitStream Coded(F encode) {
  BitStream enc;
  ResetStream(&enc);
  encode(&enc);
  // The byte count is known only after termination, so all symbols have to be written before this
  // point.
  const int length = TerminateStream(&enc);
  BitStream dec;
  LoadStream(&dec, enc.buffer, length);
  return dec;
}

TEST(IsacEntropyCodingTest, SmallParametersRoundTripAndRefuseBadValues) {
  for (int samples : {480, 960}) {
    // A fatal assertion returns only from the lambda, which therefore must return void; the
    // decoding checks below still run.
    BitStream dec = Coded([&](BitStream* s) { ASSERT_EQ(0, EncodeFrameLength(s, samples)); });
    int out = 0;
    EXPECT_GT(DecodeFrameLength(&dec, &out), 0);
    EXPECT_EQ(samples, out);
  }
  // Bits 0 and 1 of the index drive the flag and the bandwidth, so 24 passes cover each bandwidth
  // index and both values of the other two. The three symbols share one stream and are read back
  // in the order written.
  for (int index = 0; index < 24; ++index) {
    BitStream dec = Coded([&](BitStream* s) {
      EXPECT_EQ(0, EncodeJitterFlag(s, index & 1));
      EXPECT_EQ(0, EncodeBandwidthIndex(s, index));
      EXPECT_EQ(0, EncodeCodedBandwidth(s, index & 2 ? 16 : 12));
    });
    int flag, got, khz;
    EXPECT_GE(DecodeJitterFlag(&dec, &flag), 0);
    EXPECT_GE(DecodeBandwidthIndex(&dec, &got), 0);
    EXPECT_GE(DecodeCodedBandwidth(&dec, &khz), 0);
    EXPECT_EQ(index & 1, flag);
    EXPECT_EQ(index, got);
    EXPECT_EQ(index & 2 ? 16 : 12, khz);
  }
  BitStream s;
  ResetStream(&s);
  // Each value lies just outside what its encoder accepts; the frame length and coded bandwidth
  // answer a negated error code, the other two a plain -1.
  EXPECT_EQ(-6430, EncodeFrameLength(&s, 320));
  EXPECT_EQ(-1, EncodeJitterFlag(&s, 2));
  EXPECT_EQ(-6460, EncodeCodedBandwidth(&s, 8));
  EXPECT_EQ(-1, EncodeBandwidthIndex(&s, 24));
}

TEST(IsacEntropyCodingTest, FrameLengthSymbolZeroIsRefused) {
  // Repeats the coder's own table, which is local to its source file, to write the symbol 0 that
  // EncodeFrameLength does not emit.
  static const uint16_t kValues[] = {0, 21845, 43690, 65535};
  const Cdf cdf{kValues, 4, 1, 4};
  BitStream dec = Coded([&](BitStream* s) {
    const int zero = 0;
    EncodeSymbols(s, &zero, &cdf, 1);
  });
  int samples = 0;
  EXPECT_EQ(-6630, DecodeFrameLength(&dec, &samples));
  // Here the arithmetic decoder itself fails, which gives 6640; the case above decoded properly to
  // an invalid symbol and gives 6630.
  const uint8_t empty_width[4] = {0, 0, 0, 0};
  LoadStream(&dec, empty_width, 4);
  EXPECT_EQ(-6640, DecodeFrameLength(&dec, &samples));
}

TEST(IsacEntropyCodingTest, PitchGainsQuantiseToTheirCodebookRow) {
  struct Case {
    int16_t gains[4];
    int16_t expect[4];  // -1: any, checked by round trip only
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      // Gains near 0.9 push the first projection past -7: clipped to the
      // first group of rows (f = -7, others centred).
      {{3686, 3686, 3686, 3686}, {kPitchGainCodebook[7][0], kPitchGainCodebook[7][1],
                                  kPitchGainCodebook[7][2], kPitchGainCodebook[7][3]}},
  };
  for (const Case& c : cases) {
    int16_t gains[4];
    memcpy(gains, c.gains, sizeof(gains));
    BitStream dec = Coded([&](BitStream* s) { EncodePitchGains(s, gains); });
    for (int j = 0; j < 4; ++j)
      EXPECT_EQ(c.expect[j], gains[j]) << j;
    int16_t out[4];
    EXPECT_GT(DecodePitchGains(&dec, out), 0);
    EXPECT_EQ(0, memcmp(gains, out, sizeof(out)));
  }
  std::mt19937 rng(5);
  for (int trial = 0; trial < 200; ++trial) {
    // Gains along a line: nothing on the basis row the coder drops.
    const int start = 300 + rng() % 1200;
    // The cast comes before the subtraction because the generator is unsigned. Slopes run from -80
    // to 80, so gains stay within 300 - 240 = 60 and 1499 + 240 = 1739, well clear of the asin
    // clamp.
    const int slope = static_cast<int>(rng() % 161) - 80;
    int16_t gains[4];
    for (int j = 0; j < 4; ++j)
      gains[j] = static_cast<int16_t>(start + slope * j);
    // Kept because EncodePitchGains overwrites its argument; the error is measured against these.
    const int16_t before[4] = {gains[0], gains[1], gains[2], gains[3]};
    BitStream dec = Coded([&](BitStream* s) { EncodePitchGains(s, gains); });
    int16_t out[4];
    ASSERT_GT(DecodePitchGains(&dec, out), 0);
    EXPECT_EQ(0, memcmp(gains, out, sizeof(out)));
    // Half a step of 1/8 on each of three basis rows in the arcsine domain.
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(before[j], gains[j], 0.12 * 4096) << trial;
  }
}

// The cases straddle the thresholds closely. In Q12, a mean of 0.2 is a sum of 3276.8, lying
// between 3276 and 3277, and a mean of 0.4 is a sum of 6553.6, lying between 6552 and 6554.
TEST(IsacEntropyCodingTest, LagSetFollowsTheMeanGain) {
  struct Case {
    int16_t gains[4];
    int set;
  } cases[] = {{{0, 0, 0, 0}, 0},
               {{819, 819, 819, 819}, 0},      // 0.19995
               {{819, 819, 819, 820}, 1},      // 0.20001
               {{1638, 1638, 1638, 1638}, 1},  // 0.39990
               {{1639, 1639, 1638, 1638}, 2},  // 0.40002
               {{1843, 1843, 1843, 1843}, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(c.set, PitchLagSetIndex(c.gains)) << c.gains[0];
}

TEST(IsacEntropyCodingTest, PitchLagsRoundTripWithinTheSetStep) {
  std::mt19937 rng(9);
  // Means of about 0.05, 0.29 and 0.44 select sets 0, 1 and 2 in turn.
  const int16_t gains_by_set[3][4] = {{200, 200, 200, 200}, {1200, 1200, 1200, 1200},
                                      {1800, 1800, 1800, 1800}};
  for (int set = 0; set < 3; ++set) {
    const double step = kPitchLagSets[set].step;
    for (int trial = 0; trial < 100; ++trial) {
      // A lag track that moves linearly has no component on the third basis
      // row, which the coder drops.
      const double start = 25 + rng() % 100;
      // Slopes of -2 to 2 samples per subframe in half-sample steps.
      const double slope = (static_cast<int>(rng() % 9) - 4) * 0.5;
      double lags[4];
      for (int j = 0; j < 4; ++j)
        lags[j] = start + slope * j;
      const double before[4] = {lags[0], lags[1], lags[2], lags[3]};
      BitStream dec = Coded([&](BitStream* s) { EncodePitchLags(s, lags, gains_by_set[set]); });
      double out[4];
      ASSERT_GT(DecodePitchLags(&dec, gains_by_set[set], out), 0);
      for (int j = 0; j < 4; ++j) {
        // Both sides rebuild the lags from the same indices through the same helper, so they agree
        // to rounding; the next check is the one that measures quantisation.
        EXPECT_DOUBLE_EQ(lags[j], out[j]);
        EXPECT_NEAR(before[j], lags[j], 1.2 * step) << set << " " << trial;
      }
    }
  }
}

TEST(IsacEntropyCodingTest, LpcModelRoundTripsWithinTheQuantiserSteps) {
  // The standard fixes this engine's sequence for a seed but not how normal_distribution maps it,
  // so the drawn values can differ between standard libraries.
  std::mt19937 rng(17);
  std::normal_distribution<double> noise(0.0, 0.25);
  std::normal_distribution<double> level(0.0, 1.0);
  for (int trial = 0; trial < 30; ++trial) {
    double lars[kSubframes][kLarsPerSubframe];
    double gains[kSubframes][2];
    // One level shared by all twelve gains moves them together, with a smaller spread of 0.2 on
    // each.
    const double base = level(rng);
    for (int s = 0; s < kSubframes; ++s) {
      for (int c = 0; c < kLarsPerSubframe; ++c)
        lars[s][c] = kLpcShapeMeans[s * kLarsPerSubframe + c] + noise(rng);
      gains[s][0] = exp(kLpcGainMeans[2 * s] + base + 0.2 * level(rng));
      gains[s][1] = exp(kLpcGainMeans[2 * s + 1] + base + 0.2 * level(rng));
    }
    double lars_before[kSubframes][kLarsPerSubframe];
    double gains_before[kSubframes][2];
    memcpy(lars_before, lars, sizeof(lars));
    memcpy(gains_before, gains, sizeof(gains));
    // The shape goes first because it also writes the model index, which DecodeLpcModel expects at
    // the start.
    BitStream dec = Coded([&](BitStream* s) {
      EncodeLpcShape(s, lars);
      EncodeLpcGains(s, gains);
    });
    double lars_out[kSubframes][kLarsPerSubframe];
    double gains_out[kSubframes][2];
    ASSERT_GT(DecodeLpcModel(&dec, lars_out, gains_out), 0);
    // The transforms are orthonormal: the error energy in the scaled domain
    // is at most a quarter step squared per coefficient.
    double err = 0;
    for (int s = 0; s < kSubframes; ++s) {
      for (int c = 0; c < kLarsPerSubframe; ++c) {
        EXPECT_NEAR(lars[s][c], lars_out[s][c], 1e-9);
        // The same weights as the coder's ShapeScale, so the error is summed in the domain where
        // the rounding took place.
        const double scale = c < kLowOrder ? 2.1 : 0.45;
        err += pow((lars[s][c] - lars_before[s][c]) * scale, 2);
      }
      for (int h = 0; h < 2; ++h) {
        EXPECT_NEAR(gains[s][h], gains_out[s][h], 1e-9 * gains[s][h]);
        // Rounding moves each of the twelve coefficients by at most 0.5, so without clipping no
        // log gain moves by more than 0.5 * sqrt(12) / 4, about 0.43.
        EXPECT_NEAR(log(gains_before[s][h]), log(gains[s][h]), 0.45);
      }
    }
    // With 108 coefficients the limit is 27.
    EXPECT_LE(err, 0.25 * kSubframes * kLarsPerSubframe + 1e-9);
  }
}

TEST(IsacEntropyCodingTest, LpcModelIndexOtherThanZeroIsRefused) {
  static const uint16_t kModel[] = {0, 65500, 65535};
  const Cdf model{kModel, 3, 0, 4};
  // The model index alone is enough, since the decoder refuses it before reading any shape symbol.
  BitStream dec = Coded([&](BitStream* s) {
    const int one = 1;
    EncodeSymbols(s, &one, &model, 1);
  });
  double lars[kSubframes][kLarsPerSubframe];
  double gains[kSubframes][2];
  EXPECT_EQ(-6760, DecodeLpcModel(&dec, lars, gains));
}

TEST(IsacEntropyCodingTest, RandomStreamsDecodeToAValueOrTheirErrorCode) {
  std::mt19937 rng(23);
  for (int trial = 0; trial < 200; ++trial) {
    // Lengths run from 0 to 63, so an empty stream can occur too.
    std::vector<uint8_t> bytes(rng() % 64);
    for (auto& b : bytes)
      b = rng();
    BitStream s;
    LoadStream(&s, bytes.data(), bytes.size());
    int16_t gains[4];
    double lags[4];
    double lars[kSubframes][kLarsPerSubframe];
    double lpc_gains[kSubframes][2];
    int r = DecodePitchGains(&s, gains);
    // A refusal must carry this decoder's own code, and the stream is then abandoned because later
    // parameters have no known position.
    if (r < 0) {
      EXPECT_EQ(-6660, r);
      continue;
    }
    r = DecodePitchLags(&s, gains, lags);
    if (r < 0) {
      EXPECT_EQ(-6670, r);
      continue;
    }
    // Whatever indices pass the decoder's range check must still rebuild plausible lags.
    for (double lag : lags) {
      EXPECT_GT(lag, 0);
      EXPECT_LT(lag, 200);
    }
    r = DecodeLpcModel(&s, lars, lpc_gains);
    // Two codes are valid here: -6680 for a coder failure or an index out of range, -6760 for a
    // model index that decoded but is not 0.
    EXPECT_TRUE(r > 0 || r == -6680 || r == -6760) << r;
  }
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
