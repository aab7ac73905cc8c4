#include "webrtc/modules/audio_coding/codecs/isac/isac_tables.h"

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace isac {
namespace {

// Every distribution runs from 0 to 65535 with no empty symbol, starts its
// one-step search inside itself and bisects over a power of two that covers
// all its entries.
void ExpectCdfUsable(const Cdf& cdf, const std::string& name, int symbols) {
  SCOPED_TRACE(name);
  ASSERT_EQ(symbols + 1, cdf.size);
  EXPECT_EQ(0, cdf.values[0]);
  EXPECT_EQ(65535, cdf.values[cdf.size - 1]);
  for (int i = 1; i < cdf.size; ++i)
    EXPECT_GT(cdf.values[i], cdf.values[i - 1]) << i;
  EXPECT_GE(cdf.start, 0);
  EXPECT_LE(cdf.start, cdf.size - 2);
  EXPECT_EQ(0, cdf.bisection & (cdf.bisection - 1));
  EXPECT_GE(cdf.bisection, cdf.size);
}

TEST(IsacTablesTest, DistributionsAreMonotonicAndSizedForTheirIndices) {
  ExpectCdfUsable(kPitchGainCdf, "pitch gain", 144);
  for (int s = 0; s < 3; ++s) {
    const PitchLagSet& set = kPitchLagSets[s];
    for (int c = 0; c < 4; ++c)
      ExpectCdfUsable(set.cdfs[c], "lag set " + std::to_string(s) + "/" + std::to_string(c),
                      set.upper[c] - set.lower[c] + 1);
  }
  for (int i = 0; i < 108; ++i) {
    ExpectCdfUsable(kLpcShapeCdfs[i], "shape " + std::to_string(i), kLpcShapeMaxima[i] + 1);
    EXPECT_EQ(kLpcShapeOffsets[i], kLpcShapeCdfs[i].start);
    EXPECT_LE(kLpcShapeOffsets[i], kLpcShapeMaxima[i]);
  }
  const int gain_maxima[12] = {6, 12, 8, 14, 10, 19, 12, 31, 22, 56, 52, 138};
  for (int i = 0; i < 12; ++i)
    ExpectCdfUsable(kLpcGainCdfs[i], "lpc gain " + std::to_string(i), gain_maxima[i] + 1);
  for (int i = 0; i < 6; ++i)
    ExpectCdfUsable(kReflCdfs[i], "reflection " + std::to_string(i), 12);
  ExpectCdfUsable(kSpectrumGainCdf, "spectrum gain", 31);
  EXPECT_EQ(11, kSpectrumGainCdf.start);
}

TEST(IsacTablesTest, PitchTablesFollowTheirSets) {
  // All-zero gains sit at joint index 18 * 7 + 3 * 2 + 1.
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(0, kPitchGainCodebook[133][j]);
  for (int i = 0; i < 144; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_GE(kPitchGainCodebook[i][j], 0);
      EXPECT_LT(kPitchGainCodebook[i][j], 4096);
    }
  }
  const double steps[3] = {2.0, 1.0, 0.5};
  const int lower0[3] = {-140, -280, -552};
  for (int s = 0; s < 3; ++s) {
    const PitchLagSet& set = kPitchLagSets[s];
    EXPECT_EQ(steps[s], set.step);
    EXPECT_EQ(lower0[s], set.lower[0]);
    EXPECT_EQ(0, set.lower[2]);
    EXPECT_EQ(0, set.upper[2]);
    // Levels of coefficients 1 and 3 rise and pass through 0 at value 0.
    EXPECT_DOUBLE_EQ(0.0, set.levels1[-set.lower[1]]);
    EXPECT_DOUBLE_EQ(0.0, set.levels3[-set.lower[3]]);
    for (int i = 1; i <= set.upper[1] - set.lower[1]; ++i)
      EXPECT_GT(set.levels1[i], set.levels1[i - 1]);
  }
}

template <int N>
void ExpectOrthonormal(const double (&m)[N][N], const char* name) {
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      double dot = 0;
      for (int k = 0; k < N; ++k)
        dot += m[i][k] * m[j][k];
      EXPECT_NEAR(i == j ? 1.0 : 0.0, dot, 1e-8) << name << " " << i << "," << j;
    }
  }
}

TEST(IsacTablesTest, LpcTransformsAreOrthonormal) {
  ExpectOrthonormal(kLpcShapeIntra, "intra");
  ExpectOrthonormal(kLpcShapeInter, "inter");
  ExpectOrthonormal(kLpcGainInter, "gain");
  // The gain transform's last row is the subframe mean.
  for (int s = 0; s < 6; ++s)
    EXPECT_NEAR(1.0 / sqrt(6.0), kLpcGainInter[5][s], 1e-9);
}

TEST(IsacTablesTest, SpectrumCellsAreOrderedAroundTheirSearchStarts) {
  for (int i = 1; i < 13; ++i)
    EXPECT_GT(kReflThresholds[i], kReflThresholds[i - 1]);
  for (int i = 0; i < 12; ++i) {
    EXPECT_GE(kReflLevels[i], kReflThresholds[i]);
    EXPECT_LT(kReflLevels[i], kReflThresholds[i + 1]);
  }
  EXPECT_EQ(4506, kSpectrumGainThresholds[11]);
  EXPECT_EQ(8398, kSpectrumGainThresholds[12]);
  for (int i = 1; i < 32; ++i)
    EXPECT_GT(kSpectrumGainThresholds[i], kSpectrumGainThresholds[i - 1]);
  for (int i = 0; i < 31; ++i) {
    EXPECT_GT(kSpectrumGainLevels[i], 0);
    if (i > 0) {
      EXPECT_LE(kSpectrumGainLevels[i], kSpectrumGainLevels[i - 1]);
    }
  }
  // Cosines at the envelope's frequencies: the 120 power points mirror the
  // 60 envelope frequencies.
  for (int m = 0; m < 6; ++m) {
    for (int f = 0; f < 60; ++f) {
      const double w = M_PI * (f + 0.5) / 60.0;
      EXPECT_NEAR(512 * cos((m + 1) * w), kCosEnvelopeQ9[m][f], 0.51);
      EXPECT_NEAR(32767 * cos((m + 1) * w), kCosAutoQ15[m][f], 0.51);
      EXPECT_EQ(kCosAutoQ15[m][f], kCosAutoQ15[m][119 - f]);
    }
  }
}

}  // namespace
}  // namespace isac
}  // namespace webrtc

namespace webrtc {
namespace isac {
namespace {

// Every symbol of every table distribution codes and decodes back, with the
// one-step decoder from the table's start index and, for the distributions
// read by bisection, with the bisection decoder.
TEST(IsacTablesTest, EverySymbolOfEveryDistributionRoundTrips) {
  std::vector<std::pair<const Cdf*, bool>> all = {{&kPitchGainCdf, true},
                                                  {&kSpectrumGainCdf, false}};
  for (const PitchLagSet& set : kPitchLagSets)
    for (int c = 0; c < 4; ++c)
      all.push_back({&set.cdfs[c], c == 0});
  for (const Cdf& c : kLpcShapeCdfs)
    all.push_back({&c, false});
  for (const Cdf& c : kLpcGainCdfs)
    all.push_back({&c, false});
  for (const Cdf& c : kReflCdfs)
    all.push_back({&c, false});
  for (const Cdf& c : kUb12ShapeCdfs)
    all.push_back({&c, false});
  for (const Cdf& c : kUb16ShapeCdfs)
    all.push_back({&c, false});
  for (const Cdf& c : kUbGainCdfs)
    all.push_back({&c, false});
  for (size_t t = 0; t < all.size(); ++t) {
    const Cdf& cdf = *all[t].first;
    const int n = cdf.size - 1;
    // Each symbol, the rarest next to the most likely ones, in streams of
    // 64 symbols so that none outgrows its buffer.
    std::vector<int> all_symbols;
    for (int s = 0; s < n; ++s) {
      all_symbols.push_back(s);
      all_symbols.push_back(cdf.start);
    }
    for (size_t first = 0; first < all_symbols.size(); first += 64) {
      const std::vector<int> symbols(
          all_symbols.begin() + first,
          all_symbols.begin() + std::min(all_symbols.size(), first + 64));
      BitStream enc;
      ResetStream(&enc);
      for (int s : symbols)
        EncodeSymbols(&enc, &s, &cdf, 1);
      const int length = TerminateStream(&enc);
      ASSERT_LT(length, kStreamBufferBytes) << t;
      for (bool bisect : {false, true}) {
        if (bisect && !all[t].second)
          continue;
        BitStream dec;
        LoadStream(&dec, enc.buffer, length);
        std::vector<int> out(symbols.size());
        int r = 0;
        for (size_t i = 0; i < symbols.size() && r >= 0; ++i)
          r = bisect ? DecodeSymbolsBisect(&dec, &out[i], &cdf, 1)
                     : DecodeSymbolsStep(&dec, &out[i], &cdf, 1);
        EXPECT_EQ(length, r) << "table " << t << " bisect " << bisect;
        EXPECT_EQ(symbols, out) << "table " << t << " bisect " << bisect;
      }
    }
  }
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
