/*
 * Checks the fixed-point routines against double-precision references, hand-worked values and
 * their own definitions. The input is pseudo-random but seeded, so each run sees the same samples.
 * Where a routine picks its own scale, the reference sum is taken unscaled and divided by 1 <<
 * scale, and the tolerance covers what truncating each term can lose. One test chains two
 * routines: the autocorrelation of a synthetic process feeds the Levinson-Durbin recursion.
 */
#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include <vector>

#include <gtest/gtest.h>

namespace {

// The upper half of a linear congruential state, reduced modulo 2 * amplitude + 1 and shifted
// down, gives samples from -amplitude to amplitude. An amplitude of 32767 gives the modulus 65535,
// so the samples still fit 16 bits.
std::vector<int16_t> Noise(size_t n, int amplitude, unsigned seed) {
  std::vector<int16_t> out(n);
  for (auto& s : out) {
    seed = seed * 1103515245u + 12345u;
    s = static_cast<int16_t>(static_cast<int>((seed >> 16) % (2 * amplitude + 1)) - amplitude);
  }
  return out;
}

// The magnitude of -32768 is clipped to 32767; the vector part and the
// tail both count, wherever the extreme sits.
TEST(SplTest, MaxAbsValueW16FindsTheLargestMagnitudeAnywhere) {
  struct Case {
    size_t length;
    size_t at;
    int16_t value;
    int16_t expected;
  };
  // Lengths sit on and around multiples of eight: with 23 samples, index 17 lies past the last
  // full group of eight, while index 3 of 16 lies inside one.
  const Case cases[] = {
      {0, 0, 0, 0},           {1, 0, -5, 5},         {7, 6, 123, 123},
      {8, 0, -32768, 32767},  {8, 7, -32767, 32767}, {9, 8, -900, 900},
      {16, 3, 32767, 32767},  {23, 17, -2, 2},       {256, 255, -1000, 1000},
      {256, 0, 1000, 1000},   {257, 256, -3000, 3000},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> v(c.length + 1, 0);
    // The filler runs -1, 0, 1, so even a planted -2 is the largest magnitude in its vector.
    for (size_t i = 0; i < c.length; ++i)
      v[i] = static_cast<int16_t>((i % 3) - 1);
    if (c.length > 0)
      v[c.at] = c.value;
    // Past the end: must not count.
    v[c.length] = -32768;
    EXPECT_EQ(c.expected, WebRtcSpl_MaxAbsValueW16(v.data(), c.length))
        << c.length << " " << c.at;
  }
  const std::vector<int16_t> noise = Noise(333, 20000, 5);
  int expected = 0;
  for (int16_t s : noise)
    expected = std::max(expected, abs(static_cast<int>(s)));
  EXPECT_EQ(expected, WebRtcSpl_MaxAbsValueW16(noise.data(), noise.size()));
}

TEST(SplTest, BasicsAgainstDefinitions) {
  EXPECT_EQ(0, WebRtcSpl_NormW32(0));
  EXPECT_EQ(0, WebRtcSpl_NormW32(0x40000000));
  EXPECT_EQ(30, WebRtcSpl_NormW32(1));
  // The complement of -0x40000001 is 0x40000000, which already has bit 30 set, so no shift
  // remains.
  EXPECT_EQ(0, WebRtcSpl_NormW32(-0x40000000 - 1));
  EXPECT_EQ(32767, WebRtcSpl_SatW32ToW16(40000));
  EXPECT_EQ(-32768, WebRtcSpl_SatW32ToW16(-40000));
  EXPECT_EQ(-3, WebRtcSpl_DivW32W16(-7, 2));
  EXPECT_EQ(1000000, WebRtcSpl_DivW32W16(2000000000, 2000));
  for (int32_t v : {0, 1, 2, 3, 4, 15, 16, 17, 99, 100, 65535, 65536,
                    1073741824, 2147483647}) {
    // Held in 64 bits because the root of 2147483647 is 46340, and 46341 squared no longer fits 32
    // bits.
    const int64_t r = WebRtcSpl_Sqrt(v);
    EXPECT_LE(r * r, v) << v;
    EXPECT_GT((r + 1) * (r + 1), v) << v;
  }
  EXPECT_EQ(0, WebRtcSpl_Sqrt(-5));
}

TEST(SplTest, EnergyMatchesTheDoubleSumAfterItsScaling) {
  // The smallest amplitude needs no scaling: 100 takes 7 bits and the count 640 takes 10, together
  // below 31. The largest forces a shift, so both paths are covered.
  for (int amplitude : {10, 1000, 32767}) {
    const std::vector<int16_t> x = Noise(640, amplitude, amplitude);
    int scale = -1;
    const int32_t e = WebRtcSpl_Energy(x.data(), x.size(), &scale);
    double sum = 0;
    for (int16_t s : x)
      sum += static_cast<double>(s) * s;
    EXPECT_GE(scale, 0);
    EXPECT_GT(e, 0);
    // Truncating each term costs at most one unit per sample.
    EXPECT_NEAR(sum / (1 << scale), e, x.size()) << amplitude;
    EXPECT_LE(static_cast<double>(e), 2147483647.0);
  }
}

TEST(SplTest, AutoCorrelationMatchesTheDoubleSum) {
  const std::vector<int16_t> x = Noise(320, 20000, 9);
  int32_t r[13];
  int scale = -1;
  ASSERT_EQ(13u, WebRtcSpl_AutoCorrelation(x.data(), x.size(), 12, r, &scale));
  for (int lag = 0; lag <= 12; ++lag) {
    double sum = 0;
    // A lag leaves length - lag products, so the sum shortens as the lag grows.
    for (size_t i = 0; i + lag < x.size(); ++i)
      sum += static_cast<double>(x[i]) * x[i + lag];
    EXPECT_NEAR(sum / (1 << scale), r[lag], x.size()) << lag;
  }
  // Five samples have no lag 5, so an order equal to the length is refused.
  EXPECT_EQ(0u, WebRtcSpl_AutoCorrelation(x.data(), 5, 5, r, &scale));
}

// Levinson-Durbin against a double-precision recursion on the same input.
TEST(SplTest, LevinsonDurbinMatchesDoublePrecision) {
  // An AR(2) process: x[n] = 1.3 x[n-1] - 0.6 x[n-2] + e[n].
  std::vector<int16_t> noise = Noise(4000, 1000, 3);
  std::vector<int16_t> x(noise.size());
  double y1 = 0, y2 = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    // The recursion runs on the unrounded doubles; only the stored sample is truncated, so
    // rounding does not feed back into the process.
    const double y = 1.3 * y1 - 0.6 * y2 + noise[n];
    x[n] = static_cast<int16_t>(y);
    y2 = y1;
    y1 = y;
  }
  const size_t order = 8;
  int32_t r[order + 1];
  int scale;
  WebRtcSpl_AutoCorrelation(x.data(), x.size(), order, r, &scale);
  int16_t a[order + 1], k[order];
  ASSERT_EQ(1, WebRtcSpl_LevinsonDurbin(r, a, k, order));

  double ad[order + 1] = {1}, kd[order];
  double err = r[0];
  for (size_t m = 1; m <= order; ++m) {
    // Correlates the current polynomial with the reversed r; dividing by the remaining error and
    // negating gives the next reflection coefficient, in the same sign convention as the routine
    // under test.
    double acc = 0;
    for (size_t i = 0; i < m; ++i)
      acc += ad[i] * r[m - i];
    kd[m - 1] = -acc / err;
    double next[order + 1];
    for (size_t i = 1; i < m; ++i)
      next[i] = ad[i] + kd[m - 1] * ad[m - i];
    for (size_t i = 1; i < m; ++i)
      ad[i] = next[i];
    ad[m] = kd[m - 1];
    // Each stage removes the share k^2 of the prediction error, so |k| = 0.5 leaves three quarters
    // of it.
    err *= 1 - kd[m - 1] * kd[m - 1];
  }
  EXPECT_EQ(4096, a[0]);
  for (size_t i = 0; i < order; ++i) {
    EXPECT_NEAR(kd[i] * 32768, k[i], 2) << i;
    EXPECT_NEAR(ad[i + 1] * 4096, a[i + 1], 2) << i;
  }
  // The process's own coefficients come out: a1 = -1.3, a2 = 0.6.
  EXPECT_NEAR(-1.3 * 4096, a[1], 150);
  EXPECT_NEAR(0.6 * 4096, a[2], 150);
}

TEST(SplTest, LevinsonDurbinReportsUnstableInput) {
  // r[1] > r[0] cannot come from a signal: |k1| would exceed 1.
  const int32_t r[3] = {1000, 2000, 0};
  int16_t a[3], k[2];
  // The first stage computes -2000 / 1000 = -2, so the recursion stops before anything is stored
  // in k.
  EXPECT_EQ(0, WebRtcSpl_LevinsonDurbin(r, a, k, 2));
  EXPECT_EQ(0, k[0]);
  const int32_t zero[3] = {0, 0, 0};
  // With r[0] = 0 there is no energy to divide by, and the routine returns before its first stage.
  EXPECT_EQ(0, WebRtcSpl_LevinsonDurbin(zero, a, k, 2));
}

TEST(SplTest, RandNIsGaussianOfDeviation8192) {
  uint32_t seed = 7777;
  const int n = 100000;
  double sum = 0, sum2 = 0;
  int beyond_two_sigma = 0;
  for (int i = 0; i < n; ++i) {
    const double v = WebRtcSpl_RandN(&seed);
    sum += v;
    sum2 += v * v;
    beyond_two_sigma += fabs(v) > 2 * 8192;
  }
  const double mean = sum / n;
  // The mean of 100000 draws has a standard error of about 8192 / 316 = 26, so 100 leaves nearly
  // four of them.
  EXPECT_NEAR(0, mean, 100);
  EXPECT_NEAR(8192, sqrt(sum2 / n - mean * mean), 150);
  // A Gaussian has 4.6 % beyond two deviations.
  EXPECT_NEAR(0.046, static_cast<double>(beyond_two_sigma) / n, 0.006);
  // The same seed gives the same numbers.
  uint32_t a = 1, b = 1;
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(WebRtcSpl_RandN(&a), WebRtcSpl_RandN(&b));
}

TEST(SplTest, HanningWindowAndVectorOperations) {
  int16_t w[80];
  WebRtcSpl_GetHanningWindow(w, 80);
  for (int i = 0; i < 80; ++i) {
    const double s = sin(M_PI * (i + 0.5) / 160);
    // Half a unit is the largest error that rounding to the nearest integer can cause.
    EXPECT_NEAR(16384 * s * s, w[i], 0.5) << i;
  }
  EXPECT_LT(w[0], w[79]);
  const int16_t in[3] = {1000, -1000, 32767};
  const int16_t win[3] = {16384, 8192, 16384};
  int16_t out[3];
  WebRtcSpl_ElementwiseVectorMult(out, in, win, 3, 14);
  EXPECT_EQ(1000, out[0]);
  // -1000 * 8192 >> 14 is -500: 8192 stands for one half in Q14.
  EXPECT_EQ(-500, out[1]);
  EXPECT_EQ(32767, out[2]);
  WebRtcSpl_ScaleVector(in, out, 16384, 3, 13);  // times 2, saturating
  EXPECT_EQ(2000, out[0]);
  EXPECT_EQ(-2000, out[1]);
  // 32767 * 16384 >> 13 is 65534, which is clipped to 32767.
  EXPECT_EQ(32767, out[2]);
}

// The all-pole filter against a double-precision one, across two calls so
// that the kept state is exercised.
TEST(SplTest, FilterArMatchesDoublePrecision) {
  const int16_t a[3] = {4096, -5325, 2458};  // 1 - 1.3 z^-1 + 0.6 z^-2 in Q12
  const std::vector<int16_t> x = Noise(400, 1000, 21);
  int16_t high[2] = {0, 0}, low[2] = {0, 0};
  std::vector<int16_t> y(400);
  WebRtcSpl_FilterAR(a, 3, x.data(), 200, high, low, y.data());
  // Continues with the state arrays the first call left; with cleared ones the outputs after
  // sample 200 would depart from the reference.
  WebRtcSpl_FilterAR(a, 3, x.data() + 200, 200, high, low, y.data() + 200);
  double y1 = 0, y2 = 0;
  for (size_t n = 0; n < x.size(); ++n) {
    const double v = x[n] - (a[1] / 4096.0) * y1 - (a[2] / 4096.0) * y2;
    EXPECT_NEAR(v, y[n], 2.0) << n;
    y2 = y1;
    y1 = v;
  }
}

}  // namespace
