#include "webrtc/modules/audio_coding/codecs/isac/pitch_estimator.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace isac {
namespace {

TEST(IsacPitchEstimatorTest, LdlSolvesASymmetricPositiveDefiniteSystem) {
  const double h[4][4] = {{4, 1, 0.5, 0.2}, {1, 3, 0.3, 0.1}, {0.5, 0.3, 2, 0.4}, {0.2, 0.1, 0.4, 1}};
  const double expect[4] = {0.5, -1.0, 2.0, 0.25};
  double b[4];
  for (int i = 0; i < 4; ++i) {
    b[i] = 0;
    for (int j = 0; j < 4; ++j)
      b[i] += h[i][j] * expect[j];
  }
  double x[4];
  ASSERT_TRUE(SolveLdl4(h, b, x));
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(expect[i], x[i], 1e-12);
  const double singular[4][4] = {{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  EXPECT_FALSE(SolveLdl4(singular, b, x));
  for (double v : x)
    EXPECT_EQ(0.0, v);
}

TEST(IsacPitchEstimatorTest, NormalisedCorrelationPeaksAtThePeriod) {
  // Period 30 decimated samples: lag 30 is index 22 (and 60 is index 52).
  std::vector<double> x(192);
  for (int n = 0; n < 192; ++n)
    x[n] = sin(2 * M_PI * n / 30.0) + 0.5 * sin(4 * M_PI * n / 30.0 + 1);
  double out[65];
  NormalisedCorrelation(x.data(), out);
  int best = 0;
  for (int k = 0; k < 65; ++k)
    if (out[k] > out[best])
      best = k;
  EXPECT_TRUE(best == 22 || best == 52) << best;
  EXPECT_NEAR(out[22], out[52], 0.05 * out[22]);
}

// Runs |frames| frames of |signal| through the analysis; answers the lags
// and gains of the last.
void Analyse(const std::vector<double>& signal, int frames, double* lags, double* gains,
             std::vector<double>* prefiltered = nullptr) {
  PitchAnalysisState state;
  InitPitchAnalysis(&state);
  for (int f = 0; f < frames; ++f) {
    double out[264];
    PitchAnalysis(signal.data() + 240 * f, out, &state, lags, gains);
    if (prefiltered)
      prefiltered->assign(out, out + 264);
  }
}

std::vector<double> PulseTrain(int period, int samples) {
  std::vector<double> x(samples, 0.0);
  for (int n = 0; n < samples; n += period) {
    x[n] = 4000;
    if (n + 1 < samples)
      x[n + 1] = 2000;
  }
  return x;
}

TEST(IsacPitchEstimatorTest, PulseTrainsGiveTheirPeriodAsLag) {
  for (int period : {35, 50, 60, 80, 110}) {
    const std::vector<double> x = PulseTrain(period, 240 * 8);
    double lags[4], gains[4];
    Analyse(x, 8, lags, gains);
    for (int k = 0; k < 4; ++k) {
      // Within the filter's fractional resolution, not a multiple.
      EXPECT_NEAR(period, lags[k], 0.25) << "period " << period;
      EXPECT_GE(gains[k], 0.0);
      EXPECT_LE(gains[k], 0.45);
    }
    EXPECT_GT(gains[0] + gains[1] + gains[2] + gains[3], 0.4) << period;
  }
}

TEST(IsacPitchEstimatorTest, ToneOfPeriod60GivesLagsNear60) {
  std::vector<double> x(240 * 8);
  for (size_t n = 0; n < x.size(); ++n)
    x[n] = 3000 * sin(2 * M_PI * n / 60.0) + 1000 * sin(4 * M_PI * n / 60.0 + 0.3) +
           500 * sin(6 * M_PI * n / 60.0 + 1.1);
  double lags[4], gains[4];
  Analyse(x, 8, lags, gains);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(60.0, lags[k], 0.25);
  }
}

TEST(IsacPitchEstimatorTest, SilenceKeepsGainsAtZeroAndLagsInRange) {
  std::vector<double> x(240 * 3, 0.0);
  double lags[4], gains[4];
  std::vector<double> out;
  Analyse(x, 3, lags, gains, &out);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(0.0, gains[k]);
    EXPECT_GE(lags[k], 20);
    EXPECT_LE(lags[k], 140);
  }
  for (double v : out)
    EXPECT_EQ(0.0, v);
}

TEST(IsacPitchEstimatorTest, NoiseGetsSmallGains) {
  std::mt19937 rng(3);
  std::normal_distribution<double> n(0, 1000);
  std::vector<double> x(240 * 6);
  for (auto& v : x)
    v = n(rng);
  double lags[4], gains[4];
  Analyse(x, 6, lags, gains);
  EXPECT_LT(gains[0] + gains[1] + gains[2] + gains[3], 0.6);
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
