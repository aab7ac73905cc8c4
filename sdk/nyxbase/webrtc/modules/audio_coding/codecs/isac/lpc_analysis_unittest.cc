/*
 * Checks the filter primitives, the LPC form conversions and the band analyses against models
 * whose answers are known beforehand. ArProcess drives a chosen polynomial with seeded noise, and
 * the recursion or the analysis has to find that polynomial again within a statistical tolerance.
 * Other cases use silence, pure tones or hand-made correlations, where the result follows from a
 * short calculation. Tests that call an analysis keep their own MaskingState, because its history
 * affects later results.
 */
#include "webrtc/modules/audio_coding/codecs/isac/lpc_analysis.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/isac/filter_functions.h"
#include "webrtc/modules/audio_coding/codecs/isac/lpc_conversions.h"

namespace webrtc {
namespace isac {
namespace {

// x[n] = e[n] - sum a[k] x[n - k]: an AR process of the polynomial a.
std::vector<double> ArProcess(const std::vector<double>& a, size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> e(0.0, 100.0);
  // The first 1000 samples are a run-in from zero history and are dropped, so the returned part is
  // close to stationary.
  std::vector<double> x(n + 1000, 0.0);
  const int order = static_cast<int>(a.size()) - 1;
  // Starting at order keeps x[i - k] inside the vector.
  for (size_t i = order; i < x.size(); ++i) {
    double v = e(rng);
    for (int k = 1; k <= order; ++k)
      v -= a[k] * x[i - k];
    x[i] = v;
  }
  return std::vector<double>(x.begin() + 1000, x.end());
}

TEST(IsacFilterFunctionsTest, LevinsonDurbinRecoversArProcesses) {
  const std::vector<std::vector<double>> models = {
      {1.0, -0.9},
      {1.0, -1.6, 0.81},
      {1.0, -0.5, 0.3, -0.2, 0.1},
      {1.0, -2.2, 2.1, -0.9, 0.15}};
  for (const auto& a : models) {
    const int order = static_cast<int>(a.size()) - 1;
    // The long run keeps estimation noise small: the relative spread of the variance is about
    // sqrt(2 / 200000), or 0.3%, against the 3% allowed below.
    const std::vector<double> x = ArProcess(a, 200000, 3);
    std::vector<double> r(order + 1), got(order + 1), k(order);
    AutoCorrelation(x.data(), x.size(), order, r.data());
    const double err = LevinsonDurbin(r.data(), order, got.data(), k.data());
    EXPECT_GT(err, 0);
    for (int i = 0; i <= order; ++i)
      EXPECT_NEAR(a[i], got[i], 0.02) << "order " << order << " coefficient " << i;
    // The residual energy per sample is the driving noise's variance.
    EXPECT_NEAR(10000.0, err / x.size(), 300.0);
  }
}

TEST(IsacFilterFunctionsTest, LevinsonDurbinOfNoEnergyIsAllZero) {
  const double r[5] = {0, 0, 0, 0, 0};
  // The nines reveal an output that the function leaves unwritten. On zero energy the polynomial
  // must still be {1, 0, 0, 0, 0}, which filters as an identity.
  double a[5] = {9, 9, 9, 9, 9}, k[4] = {9, 9, 9, 9};
  EXPECT_EQ(0.0, LevinsonDurbin(r, 4, a, k));
  EXPECT_EQ(1.0, a[0]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(0.0, a[i + 1]);
    EXPECT_EQ(0.0, k[i]);
  }
}

TEST(IsacFilterFunctionsTest, AllPoleUndoesAllZeroAndNormalisesByTheLeadingCoefficient) {
  const double a[4] = {1.0, -0.7, 0.2, 0.1};
  std::mt19937 rng(4);
  // Both filters read order samples before the pointer they are given, so three zeros of history
  // precede the data.
  std::vector<double> x(3 + 100, 0.0), y(3 + 100, 0.0);
  for (size_t i = 3; i < x.size(); ++i)
    x[i] = static_cast<double>(rng() % 2001) - 1000;
  AllZeroFilter(x.data() + 3, a, 100, 3, y.data() + 3);
  // The all-pole filter works in place, with the earlier outputs in y serving as its feedback
  // history.
  AllPoleFilter(y.data() + 3, a, 100, 3);
  for (size_t i = 3; i < x.size(); ++i)
    EXPECT_NEAR(x[i], y[i], 1e-9);

  const double doubled[2] = {2.0, 0.0};
  // Without feedback only the division by a[0] = 2 acts, turning 2, 4, 6, 8 into 1, 2, 3, 4.
  double z[1 + 4] = {0, 2, 4, 6, 8};
  AllPoleFilter(z + 1, doubled, 4, 1);
  EXPECT_DOUBLE_EQ(1.0, z[1]);
  EXPECT_DOUBLE_EQ(4.0, z[4]);
  // a[0] = 2 halves the feedback coefficients as well.
  const double fb[2] = {2.0, -1.0};
  // The first output is 2 / 2 = 1, and the second is 0 / 2 + 0.5 * 1 = 0.5.
  double w[1 + 2] = {0, 2, 0};
  AllPoleFilter(w + 1, fb, 2, 1);
  EXPECT_DOUBLE_EQ(1.0, w[1]);
  EXPECT_DOUBLE_EQ(0.5, w[2]);
}

TEST(IsacLpcConversionsTest, PolynomialReflectionAndLarFormsRoundTrip) {
  std::mt19937 rng(8);
  // Staying below 1 in magnitude avoids the division by zero in the step-down and the poles of the
  // logarithm.
  std::uniform_real_distribution<double> u(-0.95, 0.95);
  for (int order : {4, 6, 12}) {
    for (int trial = 0; trial < 20; ++trial) {
      double k[12], a[13], k2[12], lar[12], k3[12];
      for (int i = 0; i < order; ++i)
        k[i] = u(rng);
      ReflectionToPoly(k, order, a);
      PolyToReflection(a, order, k2);
      ReflectionToLar(k2, order, lar);
      LarToReflection(lar, order, k3);
      for (int i = 0; i < order; ++i) {
        EXPECT_NEAR(k[i], k2[i], 1e-9);
        EXPECT_NEAR(k[i], k3[i], 1e-9);
        EXPECT_NEAR(log((1 + k[i]) / (1 - k[i])), lar[i], 1e-9);
      }
    }
  }
  // Levinson's reflection coefficients are the step-down's.
  const double r[5] = {10, 7, 3, 1, 0.5};
  double a[5], k[4], k2[4];
  LevinsonDurbin(r, 4, a, k);
  PolyToReflection(a, 4, k2);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(k[i], k2[i], 1e-12);
}

TEST(IsacLpcConversionsTest, UpperBandInterpolationRunsFromOneVectorToTheOther) {
  const double va[4] = {-0.9, 0.4, -0.1, 0.05};
  const double vb[4] = {-0.3, 0.1, 0.0, 0.02};
  double la[4], lb[4];
  UpperBandVectorToLar(va, la);
  UpperBandVectorToLar(vb, lb);
  // Six points make five steps, so row 0 must reproduce va and row 5 must reproduce vb.
  double polys[6][5];
  InterpolateLar(la, lb, 6, polys);
  for (int n = 0; n < 4; ++n) {
    EXPECT_NEAR(va[n], polys[0][n + 1], 1e-9);
    EXPECT_NEAR(vb[n], polys[5][n + 1], 1e-9);
  }
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(1.0, polys[i][0]);
}

TEST(IsacLpcAnalysisTest, WindowHasUnitSumAndItsShape) {
  const double* w = LpcWindow();
  double sum = 0;
  int peak = 0;
  for (int n = 0; n < kLpcWindowLength; ++n) {
    sum += w[n];
    if (w[n] > w[peak])
      peak = n;
  }
  EXPECT_NEAR(1.0, sum, 1e-12);
  EXPECT_EQ(0.0, w[0]);
  EXPECT_EQ(201, peak);
  // The unnormalised window sums to about 115, which puts the peak near 0.0087.
  EXPECT_NEAR(0.0095, w[201], 0.002);
  EXPECT_LT(w[255], 0.0005);
}

TEST(IsacLpcAnalysisTest, VarianceScaleFollowsVoicingAndLevelChanges) {
  // A period of 20 samples fits three times into each 60-sample segment, so all four segments have
  // equal energy and the level change is zero.
  std::vector<double> steady(264, 0.0);
  for (size_t n = 0; n < steady.size(); ++n)
    steady[n] = 1000 * sin(2 * M_PI * n / 20.0);  // whole periods per segment
  const int16_t unvoiced[4] = {0, 0, 0, 0};
  const int16_t voiced[4] = {1843, 1843, 1843, 1843};  // 0.45
  // Zero makes the first level step infinite, which is why the first call's answer is ignored; it
  // only stores the tone's segment energy for the next call.
  double old_energy = 0;
  // Settle the previous-segment energy on the same level.
  LowerBandVarianceScale(steady.data(), unvoiced, &old_energy);
  const double flat = LowerBandVarianceScale(steady.data(), unvoiced, &old_energy);
  EXPECT_NEAR(exp(-1.4), flat, 0.01);
  EXPECT_NEAR(1.0, LowerBandVarianceScale(steady.data(), voiced, &old_energy), 1e-6);
  std::vector<double> rising(steady);
  // The ramp takes the factor from 2.2 at the first measured sample to about 26 at the last. The
  // level steps average nearly 7 dB, which lifts the scale to about 0.69.
  for (size_t n = 0; n < rising.size(); ++n)
    rising[n] *= 1 + n / 10.0;
  EXPECT_GT(LowerBandVarianceScale(rising.data(), unvoiced, &old_energy), flat + 0.1);
}

TEST(IsacLpcAnalysisTest, LowerBandModelOfSilenceIsFlatWithFiniteGains) {
  MaskingState state;
  InitMaskingState(&state);
  std::vector<double> low(264, 0.0), high(240, 0.0);
  const int16_t gains[4] = {0, 0, 0, 0};
  double low_model[6][13], high_model[6][7];
  // Only the 1e-6 floor on the zero lag remains, so the polynomials are flat. The energies fall
  // from the initial 10 to 0.0001, a 50 dB step that averages to 12.5 and gives a scale near 0.79,
  // so the gains come out near 22 through the hearing threshold.
  LowerBandLpcAnalysis(low.data(), high.data(), &state, 10.0, gains, low_model, high_model);
  for (int k = 0; k < 6; ++k) {
    EXPECT_TRUE(std::isfinite(low_model[k][0]));
    EXPECT_GT(low_model[k][0], 0.0);
    EXPECT_TRUE(std::isfinite(high_model[k][0]));
    for (int n = 1; n <= 12; ++n)
      EXPECT_NEAR(0.0, low_model[k][n], 1e-9);
    for (int n = 1; n <= 6; ++n)
      EXPECT_NEAR(0.0, high_model[k][n], 1e-9);
  }
}

TEST(IsacLpcAnalysisTest, LouderInputLowersTheLowerBandGains) {
  MaskingState quiet_state, loud_state;
  InitMaskingState(&quiet_state);
  InitMaskingState(&loud_state);
  // One process supplies both signals: the first 264 samples serve as the low half and the next
  // 240 as the high half.
  const std::vector<double> x = ArProcess({1.0, -1.6, 0.81}, 264 + 240, 5);
  std::vector<double> quiet(x.begin(), x.begin() + 264), loud(quiet);
  std::vector<double> high_quiet(x.begin() + 264, x.end()), high_loud(high_quiet);
  for (auto& v : quiet)
    v *= 0.01;
  for (auto& v : high_quiet)
    v *= 0.01;
  const int16_t gains[4] = {0, 0, 0, 0};
  double lq[6][13], hq[6][7], ll[6][13], hl[6][7];
  LowerBandLpcAnalysis(quiet.data(), high_quiet.data(), &quiet_state, 0.0, gains, lq, hq);
  LowerBandLpcAnalysis(loud.data(), high_loud.data(), &loud_state, 0.0, gains, ll, hl);
  // The last subframes see the signal fully; the model is the same shape.
  EXPECT_LT(ll[5][0], lq[5][0]);
  EXPECT_LT(hl[5][0], hq[5][0]);
  // The shapes agree only roughly, because both states start from the same old energy. The two
  // levels then see different steps, and so different variance scales and tilts.
  for (int n = 1; n <= 12; ++n)
    EXPECT_NEAR(ll[5][n], lq[5][n], 0.05);
  // A strong resonance shows in the first coefficient.
  EXPECT_LT(ll[5][1], -0.5);
}

TEST(IsacLpcAnalysisTest, UpperBandAnalysisRecoversAnArModelOverFrames) {
  // Order 4 with bandwidth expansion 0.9^n; averaged over frames so that the
  // short window's estimation noise washes out.
  const std::vector<double> a = {1.0, 0.6, 0.5, 0.2, 0.1};
  for (int bandwidth : {12, 16}) {
    const int frame = bandwidth == 12 ? 240 : 480;
    const std::vector<double> x = ArProcess(a, frame * 60, 6);
    // One state runs through all 60 frames in order, since each analysis window reaches back into
    // earlier frames.
    MaskingState state;
    InitMaskingState(&state);
    double mean[4] = {0, 0, 0, 0};
    int count = 0;
    for (int f = 0; f < 60; ++f) {
      double vectors[3][4], corr[12][5], scale[2];
      const int n = UpperBandLpcAnalysis(x.data() + f * frame, &state, bandwidth, vectors, corr, scale);
      ASSERT_EQ(bandwidth == 12 ? 2 : 3, n);
      // The first two frames still follow the zeroed buffer and are left out of the mean.
      if (f < 2)
        continue;
      for (int v = 0; v < n; ++v, ++count)
        for (int i = 0; i < 4; ++i)
          mean[i] += vectors[v][i];
      // With no pitch term the scale cannot fall below exp(-1.4), about 0.247, nor rise above 1.
      EXPECT_GT(scale[0], 0.2);
      EXPECT_LE(scale[1], 1.0);
    }
    // The expected values are the expanded coefficients: 0.6 * 0.9 = 0.54, 0.5 * 0.81 = 0.405, and
    // so on.
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(a[i + 1] * pow(0.9, i + 1), mean[i] / count, 0.08) << bandwidth << " " << i;
  }
  MaskingState state;
  InitMaskingState(&state);
  double vectors[3][4], corr[12][5], scale[2];
  std::vector<double> x(480, 0.0);
  EXPECT_EQ(-1, UpperBandLpcAnalysis(x.data(), &state, 8, vectors, corr, scale));
}

TEST(IsacLpcAnalysisTest, UpperBandGainsUseTheScaleOfTheirHalf) {
  double polys[12][5];
  double corr[12][5];
  for (int c = 0; c < 12; ++c) {
    // With the polynomial {1, 0, 0, 0, 0} the residual energy is just corr[c][0] = 4, whose root
    // is the 2.0 in the expected values.
    polys[c][0] = 1;
    for (int n = 1; n < 5; ++n)
      polys[c][n] = 0;
    corr[c][0] = 4.0;
    for (int n = 1; n < 5; ++n)
      corr[c][n] = 0;
  }
  const double scales[2] = {1.0, 0.5};
  double gains[12];
  UpperBandGains(0.0, polys, 12, corr, scales, gains);
  const double h = pow(10.0, -1.4), s = 1.0 / 3.46;
  EXPECT_NEAR(s / (2.0 / 1.0 + h), gains[0], 1e-12);
  EXPECT_NEAR(s / (2.0 / 0.5 + h), gains[11], 1e-12);
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
