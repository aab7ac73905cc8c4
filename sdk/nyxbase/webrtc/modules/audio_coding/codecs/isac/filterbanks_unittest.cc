#include "webrtc/modules/audio_coding/codecs/isac/filterbanks.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/isac/filter_functions.h"
#include "webrtc/modules/audio_coding/codecs/isac/lattice.h"
#include "webrtc/modules/audio_coding/codecs/isac/lpc_conversions.h"

namespace webrtc {
namespace isac {
namespace {

TEST(IsacFilterbanksTest, ZeroFrameGivesZeroHalvesAndLeavesTheLookAheadZero) {
  AnalysisSplitState state;
  InitAnalysisSplit(&state);
  float in[480] = {0}, low[240], high[240];
  double low_la[240], high_la[240];
  AnalysisSplit(in, low, high, low_la, high_la, &state);
  for (int k = 0; k < 240; ++k) {
    EXPECT_EQ(0.0f, low[k]);
    EXPECT_EQ(0.0f, high[k]);
    EXPECT_EQ(0.0, low_la[k]);
    EXPECT_EQ(0.0, high_la[k]);
  }
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 24; ++k)
      EXPECT_EQ(0.0f, state.look_ahead[c][k]);
}

// Tones well above the high-pass corners and away from 4 kHz.
std::vector<float> Tones(int samples) {
  std::vector<float> x(samples);
  for (int n = 0; n < samples; ++n)
    x[n] = static_cast<float>(3000 * sin(2 * M_PI * 700 * n / 16000.0) +
                              2000 * sin(2 * M_PI * 2300 * n / 16000.0 + 1.0) +
                              1500 * sin(2 * M_PI * 5500 * n / 16000.0 + 2.0) +
                              1000 * sin(2 * M_PI * 7100 * n / 16000.0 + 0.5));
  return x;
}

TEST(IsacFilterbanksTest, SplitThenMergeReproducesTheInputDelayed) {
  const int frames = 20;
  const std::vector<float> x = Tones(480 * frames);
  AnalysisSplitState split;
  SynthesisMergeState merge;
  InitAnalysisSplit(&split);
  InitSynthesisMerge(&merge);
  std::vector<float> y(480 * frames);
  for (int f = 0; f < frames; ++f) {
    float low[240], high[240];
    double low_la[240], high_la[240];
    AnalysisSplit(x.data() + 480 * f, low, high, low_la, high_la, &split);
    SynthesisMerge(low, high, y.data() + 480 * f, &merge);
  }
  // The coded halves lag by 24 samples per channel: 48 at 16 kHz. Find the
  // best delay near it and measure the SNR after the first frames.
  double best_snr = -100;
  int best_delay = -1;
  for (int delay = 40; delay <= 56; ++delay) {
    double s = 0, e = 0;
    for (int n = 480 * 4; n < 480 * frames; ++n) {
      s += x[n - delay] * x[n - delay];
      e += (y[n] - x[n - delay]) * (y[n] - x[n - delay]);
    }
    const double snr = 10 * log10(s / e);
    if (snr > best_snr)
      best_snr = snr, best_delay = delay;
  }
  EXPECT_GE(best_snr, 20.0) << "delay " << best_delay;
  EXPECT_NEAR(48, best_delay, 2);
}

TEST(IsacFilterbanksTest, HalvesCarryTheirBands) {
  std::vector<float> x(480 * 4);
  for (size_t n = 0; n < x.size(); ++n)
    x[n] = static_cast<float>(1000 * sin(2 * M_PI * 1000 * n / 16000.0));
  AnalysisSplitState state;
  InitAnalysisSplit(&state);
  double low_energy = 0, high_energy = 0;
  for (int f = 0; f < 4; ++f) {
    float low[240], high[240];
    double low_la[240], high_la[240];
    AnalysisSplit(x.data() + 480 * f, low, high, low_la, high_la, &state);
    if (f == 0)
      continue;
    for (int k = 0; k < 240; ++k) {
      low_energy += low[k] * low[k];
      high_energy += high[k] * high[k];
    }
  }
  EXPECT_GT(low_energy, 1000 * high_energy);
}

TEST(IsacLatticeTest, DirectToLatticeGivesTheReflectionCoefficients) {
  const double k[6] = {-0.8, 0.5, -0.3, 0.2, 0.1, -0.05};
  double a[7];
  ReflectionToPoly(k, 6, a);
  float sines[6], cosines[6];
  DirectToLattice(a, 6, sines, cosines);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(k[i], sines[i], 1e-5);
    EXPECT_NEAR(sqrt(1 - k[i] * k[i]), cosines[i], 1e-5);
  }
}

TEST(IsacLatticeTest, WhiteningIsTheGainTimesTheDirectFormFilter) {
  const double a[7] = {1.0, -0.9, 0.4, -0.2, 0.1, 0.05, -0.02};
  double models[6 * 7];
  for (int u = 0; u < 6; ++u) {
    models[u * 7] = 0.5;
    for (int i = 1; i <= 6; ++i)
      models[u * 7 + i] = a[i];
  }
  std::vector<float> x(240);
  for (int n = 0; n < 240; ++n)
    x[n] = static_cast<float>(1000 * sin(n * 0.37) + 300 * cos(n * 1.3));
  LatticeState state;
  InitLatticeState(&state);
  double out[240];
  LatticeWhiten(6, &state, x.data(), models, out);
  std::vector<double> padded(6, 0.0);
  padded.insert(padded.end(), x.begin(), x.end());
  double ref[240];
  AllZeroFilter(padded.data() + 6, a, 240, 6, ref);
  for (int n = 0; n < 240; ++n)
    EXPECT_NEAR(0.5 * ref[n], out[n], 1e-3 * (1 + fabs(ref[n]))) << n;
}

TEST(IsacLatticeTest, SynthesisUndoesWhiteningAcrossChangingModels) {
  for (int order : {4, 6, 12}) {
    LatticeState whiten, synth;
    InitLatticeState(&whiten);
    InitLatticeState(&synth);
    for (int frame = 0; frame < 3; ++frame) {
      double models[6 * 13];
      for (int u = 0; u < 6; ++u) {
        double k[12];
        for (int i = 0; i < order; ++i)
          k[i] = 0.8 * sin(1.0 + i + 0.3 * u + frame);
        double a[13];
        ReflectionToPoly(k, order, a);
        models[u * (order + 1)] = 0.1 + 0.05 * u;
        for (int i = 1; i <= order; ++i)
          models[u * (order + 1) + i] = a[i];
      }
      float x[240];
      for (int n = 0; n < 240; ++n)
        x[n] = static_cast<float>(500 * sin(0.11 * (n + 240 * frame)) + 50 * ((n * 7) % 13));
      double white[240];
      float back[240];
      LatticeWhiten(order, &whiten, x, models, white);
      LatticeSynthesis(order, &synth, white, models, back);
      for (int n = 0; n < 240; ++n)
        ASSERT_NEAR(x[n], back[n], 1e-2) << order << " " << frame << " " << n;
    }
  }
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
