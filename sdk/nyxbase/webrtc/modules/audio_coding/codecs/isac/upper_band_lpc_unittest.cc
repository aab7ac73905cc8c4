/*
 * Tests the upper-band model quantiser alone and through a real bit stream. Fixed inputs check the
 * grid: means must land on the index nearest zero and huge gains on the last level. Random models
 * are then encoded and decoded, comparing the decoder's result with the encoder's quantised values
 * and those with the originals. The last test covers an undecodable stream and an unsupported
 * bandwidth.
 */
#include "webrtc/modules/audio_coding/codecs/isac/upper_band_lpc.h"

#include <math.h>

#include <random>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/isac/isac_tables.h"
#include "webrtc/modules/audio_coding/codecs/isac/lpc_conversions.h"

namespace webrtc {
namespace isac {
namespace {

// These constants repeat the tables in upper_band_lpc.cc, which are local to that file, so both
// places must change together.
const double kMeans12[4] = {0.0374892831, 0.0945344119, -0.0111252234, 0.0380023752};
const double kMeans16[4] = {0.454978, 0.364747, 0.102999, 0.104523};
const double kEdges12[8] = {-0.9, -1.05, -1.35, -1.8, -1.35, -1.65, -2.25, -3.45};
const int kLevels12[8] = {13, 15, 19, 27, 19, 24, 32, 48};
const int kLevels16[16] = {13, 15, 17, 29, 15, 16, 20, 35, 20, 20, 27, 54, 25, 27, 33, 70};

// A distribution for n symbols has n + 1 boundaries. With fewer, the quantiser could produce an
// index that has no interval to code it.
TEST(IsacUpperBandLpcTest, DistributionsCoverEveryLevel) {
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(kLevels12[i] + 1, kUb12ShapeCdfs[i].size) << i;
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(kLevels16[i] + 1, kUb16ShapeCdfs[i].size) << i;
  const int gain_levels[6] = {17, 20, 25, 45, 77, 170};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(gain_levels[i] + 1, kUbGainCdfs[i].size) << i;
}

TEST(IsacUpperBandLpcTest, MeanVectorsQuantiseNearestToZero) {
  double lars[8];
  // Subtracting the means leaves zero vectors, and both transforms keep them zero. Each index is
  // then the grid point nearest zero, for example 0.9 / 0.15 = 6 for the first.
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 4; ++c)
      lars[4 * i + c] = kMeans12[c];
  int indices[8];
  double quantised[8];
  ASSERT_EQ(8, QuantiseUpperBandShape(12, lars, indices, quantised));
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(static_cast<int>(floor(-kEdges12[k] / 0.15 + 0.5)), indices[k]) << k;
  EXPECT_EQ(-1, QuantiseUpperBandShape(8, lars, indices, quantised));
}

TEST(IsacUpperBandLpcTest, GainOfTheMeanQuantisesToZeroAndExtremesClip) {
  double gains[6];
  // The log of this gain cancels the added mean, so all six transformed values are zero up to
  // rounding.
  for (double& g : gains)
    g = exp(-3.3822);
  int indices[6];
  double quantised[6];
  QuantiseUpperBandGains(gains, indices, quantised);
  const double edges[6] = {-0.8, -1.0, -1.2, -2.2, -3.0, -12.7};
  for (int r = 0; r < 6; ++r)
    EXPECT_EQ(static_cast<int>(floor(-edges[r] / 0.1 + 0.5)), indices[r]) << r;
  // The log of 1e30 plus the mean is about 72.5, which the last column turns into about 177. That
  // is far above its top of 4.2, so the index clips to 169, the last of 170 levels.
  for (double& g : gains)
    g = 1e30;
  QuantiseUpperBandGains(gains, indices, quantised);
  // The last transform column is the mean: a huge gain sits past the top.
  EXPECT_EQ(169, indices[5]);
}

// Draws around the means in the LAR domain and converts to [a1..a4], the form EncodeUpperBandShape
// takes.
void RandomVectors(std::mt19937* rng, int count, const double* means, double (*vectors)[4]) {
  std::normal_distribution<double> n(0.0, 0.15);
  for (int i = 0; i < count; ++i) {
    double lar[4], poly[5];
    for (int c = 0; c < 4; ++c)
      lar[c] = means[c] + n(*rng);
    UpperBandLarToPoly(lar, poly);
    for (int c = 0; c < 4; ++c)
      vectors[i][c] = poly[c + 1];
  }
}

TEST(IsacUpperBandLpcTest, ModelsRoundTripInBothBandwidths) {
  std::mt19937 rng(29);
  for (int bandwidth : {12, 16}) {
    const int count = bandwidth == 12 ? 2 : 4;
    const int subframes = bandwidth == 12 ? 6 : 12;
    for (int trial = 0; trial < 20; ++trial) {
      double vectors[4][4];
      RandomVectors(&rng, count, bandwidth == 12 ? kMeans12 : kMeans16, vectors);
      // The original LARs are saved now because encoding replaces the vectors by their quantised
      // versions.
      double lars_before[16];
      for (int i = 0; i < count; ++i)
        UpperBandVectorToLar(vectors[i], lars_before + 4 * i);
      double gains[12];
      // A level that moves little across the subframes, as speech does; the
      // quantiser's narrow ranges for the fluctuating components expect it.
      // Levels inside the range of the mean component, sqrt(6) times the
      // mean deviation within [-12.7, 4.2].
      std::normal_distribution<double> g(0.0, 1.0);
      std::uniform_real_distribution<double> u(-4.5, 1.4);
      // Times sqrt(6), the offset's bounds of -4.5 and 1.4 become about -11.0 and 3.4, which
      // leaves room for the random part before the range clips.
      const double level = -3.3822 + u(rng);
      for (int k = 0; k < subframes; ++k)
        gains[k] = exp(level + 0.1 * g(rng));
      double gains_before[12];
      memcpy(gains_before, gains, sizeof(gains));

      BitStream enc;
      ResetStream(&enc);
      double polys[13][5];
      ASSERT_EQ(0, EncodeUpperBandShape(&enc, bandwidth, vectors, polys));
      // The order is fixed by the decoder: shape first, then one gain set per six subframes.
      EncodeUpperBandGains(&enc, gains);
      if (bandwidth == 16)
        EncodeUpperBandGains(&enc, gains + 6);
      const int length = TerminateStream(&enc);

      BitStream dec;
      LoadStream(&dec, enc.buffer, length);
      double models[12][5];
      // The decoder must report exactly the length that TerminateStream gave.
      ASSERT_EQ(length, DecodeUpperBandModel(&dec, bandwidth, models));
      const int first = bandwidth == 12 ? 0 : 1;
      for (int k = 0; k < subframes; ++k) {
        // Both sides rebuild the gain from the same indices, so only floating-point noise is
        // allowed.
        EXPECT_NEAR(gains[k], models[k][0], 1e-9 * gains[k]);
        for (int c = 1; c < 5; ++c)
          EXPECT_NEAR(polys[first + k][c], models[k][c], 1e-9);
        // Six transformed values with half a step of 0.1 each.
        EXPECT_NEAR(log(gains_before[k]), log(gains[k]), 0.5 * 0.1 * sqrt(6.0) + 1e-9);
      }
      // The vectors sit on the interpolation's nodes.
      const int step = bandwidth == 12 ? 5 : 4;
      for (int i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(vectors[i][c], polys[i * step][c + 1], 1e-9);
      // Orthonormal transforms: the LAR error of a frame is at most half a
      // step per value.
      double err = 0;
      for (int i = 0; i < count; ++i) {
        double lar[4];
        UpperBandVectorToLar(vectors[i], lar);
        for (int c = 0; c < 4; ++c)
          err += pow(lar[c] - lars_before[4 * i + c], 2);
      }
      // The bound is about 0.21 for the 8 values at 12 kHz and 0.3 for the 16 at 16 kHz, plus a
      // small slack.
      EXPECT_LE(sqrt(err), 0.5 * 0.15 * sqrt(4.0 * count) + 1e-3);
    }
  }
}

TEST(IsacUpperBandLpcTest, BadStreamsAndBandwidthsAreRefused) {
  double models[12][5];
  BitStream s;
  const uint8_t zeros[8] = {0};
  LoadStream(&s, zeros, sizeof(zeros));
  EXPECT_EQ(-6680, DecodeUpperBandModel(&s, 12, models));
  // The stream is loaded again because the first call has already consumed part of it.
  LoadStream(&s, zeros, sizeof(zeros));
  EXPECT_EQ(-1, DecodeUpperBandModel(&s, 8, models));
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
