#include "webrtc/modules/audio_coding/codecs/isac/pitch_filter.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace isac {
namespace {

std::vector<double> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> d(0.0, 1000.0);
  std::vector<double> x(n);
  for (auto& v : x)
    v = d(rng);
  return x;
}

struct FrameParams {
  double lags[4];
  double gains[4];
};

const FrameParams kFrames[] = {
    {{50, 52, 55, 57}, {0.2, 0.3, 0.4, 0.45}},
    {{58, 60, 61, 61.5}, {0.45, 0.4, 0.35, 0.3}},
    {{120, 125, 130, 140}, {0.1, 0.2, 0.2, 0.1}},  // a jump: no interpolation
    {{40, 40.125, 40.25, 40.375}, {0.0, 0.05, 0.3, 0.45}},
    {{20, 21, 22, 23}, {0.3, 0.3, 0.3, 0.3}},
};

TEST(IsacPitchFilterTest, PostFilterUndoesThePreFilterWithoutEnhancement) {
  PitchFilterState pre, post;
  InitPitchFilter(&pre);
  InitPitchFilter(&post);
  const std::vector<double> x = Noise(240 * 5, 1);
  for (int f = 0; f < 5; ++f) {
    double y[240], z[240], unenhanced[4];
    PitchPreFilter(x.data() + 240 * f, y, &pre, kFrames[f].lags, kFrames[f].gains);
    for (int m = 0; m < 4; ++m)
      unenhanced[m] = kFrames[f].gains[m] / 1.3;
    PitchPostFilter(y, z, &post, kFrames[f].lags, unenhanced);
    for (int n = 0; n < 240; ++n)
      ASSERT_NEAR(x[240 * f + n], z[n], 1e-6) << f << " " << n;
  }
}

TEST(IsacPitchFilterTest, PreFilterRemovesAPeriodicSignal) {
  // A periodic pulse train through the pre-filter at its own period loses
  // most of its energy once the history holds a period.
  std::vector<double> x(240 * 4, 0.0);
  for (size_t n = 0; n < x.size(); n += 48)
    x[n] = 1000;
  PitchFilterState state;
  InitPitchFilter(&state);
  // The interpolator and the damping filter together delay by the lag.
  const double lags[4] = {48, 48, 48, 48};
  const double gains[4] = {0.45, 0.45, 0.45, 0.45};
  double in_energy = 0, out_energy = 0;
  for (int f = 0; f < 4; ++f) {
    double y[240];
    PitchPreFilter(x.data() + 240 * f, y, &state, lags, gains);
    if (f < 1)
      continue;
    for (int n = 0; n < 240; ++n) {
      in_energy += x[240 * f + n] * x[240 * f + n];
      out_energy += y[n] * y[n];
    }
  }
  EXPECT_LT(out_energy, 0.6 * in_energy);
}

TEST(IsacPitchFilterTest, PostFilterStaysBoundedAtTheLargestGain) {
  PitchFilterState state;
  InitPitchFilter(&state);
  const double gains[4] = {0.45, 0.45, 0.45, 0.45};
  double peak_late = 0;
  for (int f = 0; f < 40; ++f) {
    std::vector<double> in(240, 0.0);
    if (f == 0)
      in[0] = 1000;
    const double lags[4] = {30.0 + f, 30.0 + f, 30.0 + f, 30.0 + f};
    double out[240];
    PitchPostFilter(in.data(), out, &state, lags, gains);
    for (double v : out) {
      ASSERT_TRUE(std::isfinite(v));
      if (f >= 30)
        peak_late = fmax(peak_late, fabs(v));
    }
  }
  EXPECT_LT(peak_late, 100.0);
}

TEST(IsacPitchFilterTest, LookAheadModeMatchesThePlainFilterAndAdvancesTheSameWay) {
  PitchFilterState a, b;
  InitPitchFilter(&a);
  InitPitchFilter(&b);
  const std::vector<double> x = Noise(264, 2);
  double plain[240], ahead[264];
  PitchPreFilter(x.data(), plain, &a, kFrames[0].lags, kFrames[0].gains);
  PitchPreFilterWithLookAhead(x.data(), ahead, &b, kFrames[0].lags, kFrames[0].gains);
  for (int n = 0; n < 240; ++n)
    EXPECT_DOUBLE_EQ(plain[n], ahead[n]);
  EXPECT_EQ(0, memcmp(&a, &b, sizeof(a)));
}

TEST(IsacPitchFilterTest, GainDerivativesMatchFiniteDifferences) {
  PitchFilterState state;
  InitPitchFilter(&state);
  const std::vector<double> warm = Noise(240, 3);
  double scratch[240];
  PitchPreFilter(warm.data(), scratch, &state, kFrames[0].lags, kFrames[0].gains);
  const std::vector<double> x = Noise(264, 4);
  for (const FrameParams& p : {kFrames[1], kFrames[2]}) {
    double out[264], d[4][264];
    const PitchFilterState before = state;
    PitchPreFilterGainDerivatives(x.data(), out, d, &state, p.lags, p.gains);
    EXPECT_EQ(0, memcmp(&before, &state, sizeof(state)));
    for (int k = 0; k < 4; ++k) {
      double g[4] = {p.gains[0], p.gains[1], p.gains[2], p.gains[3]};
      g[k] += 1e-3;
      double out2[264], d2[4][264];
      PitchPreFilterGainDerivatives(x.data(), out2, d2, &state, p.lags, g);
      for (int n = 0; n < 264; ++n)
        ASSERT_NEAR((out2[n] - out[n]) / 1e-3, d[k][n], 1e-3 * (1 + fabs(d[k][n]))) << k << " " << n;
    }
  }
}

TEST(IsacPitchFilterTest, LagJumpStartsFromTheFirstSubframe) {
  // From a last lag of 40, a first lag of 100 is a jump: the filter behaves
  // as if the previous frame had ended at lag 100 with the first gain.
  PitchFilterState jump, steady;
  InitPitchFilter(&jump);
  const std::vector<double> warm = Noise(240, 5);
  double scratch[240];
  const double warm_lags[4] = {40, 40, 40, 40};
  const double warm_gains[4] = {0.2, 0.2, 0.2, 0.2};
  PitchPreFilter(warm.data(), scratch, &jump, warm_lags, warm_gains);
  steady = jump;
  steady.last_lag = 100;
  steady.last_gain = 0.3;
  const double lags[4] = {100, 101, 102, 103};
  const double gains[4] = {0.3, 0.3, 0.3, 0.3};
  const std::vector<double> x = Noise(240, 6);
  double a[240], b[240];
  PitchPreFilter(x.data(), a, &jump, lags, gains);
  PitchPreFilter(x.data(), b, &steady, lags, gains);
  for (int n = 0; n < 240; ++n)
    EXPECT_DOUBLE_EQ(a[n], b[n]);
}

TEST(IsacPitchFilterTest, OutOfRangeLagsFromBadPacketsStayInsideTheHistory) {
  PitchFilterState state;
  InitPitchFilter(&state);
  const std::vector<double> x = Noise(240, 7);
  const double lags[4] = {-500, 0, 1e9, 3};
  const double gains[4] = {0.45, 0.45, 0.45, 0.45};
  double out[240];
  PitchPostFilter(x.data(), out, &state, lags, gains);
  for (double v : out)
    EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
