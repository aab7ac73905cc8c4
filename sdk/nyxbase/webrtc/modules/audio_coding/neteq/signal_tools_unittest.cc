#include "webrtc/modules/audio_coding/neteq/signal_tools.h"

#include <math.h>
#include <stdlib.h>

#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

std::vector<int16_t> Noise(size_t n, int amplitude, unsigned seed) {
  std::vector<int16_t> out(n);
  for (auto& s : out) {
    seed = seed * 1103515245u + 12345u;
    s = static_cast<int16_t>(static_cast<int>((seed >> 16) % (2 * amplitude + 1)) - amplitude);
  }
  return out;
}

TEST(SignalToolsTest, DownsampleTablesAgainstDoubleFiltering) {
  const struct {
    int rate;
    std::vector<double> taps;
    int factor;
    int delay;
  } cases[] = {
      {8000, {1229, 1638, 1229}, 2, 2},
      {16000, {614, 819, 1229, 819, 614}, 4, 3},
      {32000, {584, 512, 625, 667, 625, 512, 584}, 8, 4},
      {44100, {1019, 390, 427, 440, 427, 390, 1019}, 12, 4},
      {48000, {1019, 390, 427, 440, 427, 390, 1019}, 12, 4},
  };
  for (const auto& c : cases) {
    const size_t out_length = 110;
    const size_t n = c.rate * 30 / 1000;
    const std::vector<int16_t> x = Noise(n, 3000, c.rate);
    for (bool compensate : {false, true}) {
      std::vector<int16_t> out(out_length);
      ASSERT_EQ(0, SignalTools::DownsampleTo4kHz(x.data(), n, out_length, c.rate,
                                                 compensate, out.data()))
          << c.rate;
      const int taps = static_cast<int>(c.taps.size());
      for (size_t i = 0; i < out_length; ++i) {
        const int center = taps - 1 + (compensate ? c.delay : 0) + static_cast<int>(i) * c.factor;
        double sum = 0;
        for (int j = 0; j < taps; ++j)
          sum += c.taps[j] * x[center - j];
        EXPECT_NEAR(sum / 4096.0, out[i], 1.0) << c.rate << " " << i;
      }
    }
  }
  int16_t out[110];
  const std::vector<int16_t> x(1000, 1);
  EXPECT_EQ(-1, SignalTools::DownsampleTo4kHz(x.data(), 1000, 50, 22050, false, out));
  // Too short for the requested output.
  EXPECT_EQ(-1, SignalTools::DownsampleTo4kHz(x.data(), 200, 110, 8000, true, out));
  // 80 samples at 8 kHz give 39 outputs, not 40.
  EXPECT_EQ(0, SignalTools::DownsampleTo4kHz(x.data(), 80, 39, 8000, false, out));
  EXPECT_EQ(-1, SignalTools::DownsampleTo4kHz(x.data(), 80, 40, 8000, false, out));
}

// The parabola through (0, s0), (1, s1), (2, s2) evaluated at x.
double Parabola(double s0, double s1, double s2, double x) {
  const double a = (s0 - 2 * s1 + s2) / 2;
  const double b = s1 - s0 - a;
  return a * x * x + b * x + s0;
}

TEST(SignalToolsTest, ParabolicFitPicksTheNearestGridPointOfTheVertex) {
  unsigned seed = 5;
  for (int f : {1, 2, 4, 6}) {
    for (int trial = 0; trial < 2000; ++trial) {
      seed = seed * 1103515245u + 12345u;
      const int s1 = 1000 + static_cast<int>((seed >> 8) % 20000);
      seed = seed * 1103515245u + 12345u;
      const int s0 = s1 - 1 - static_cast<int>((seed >> 8) % 3000);
      seed = seed * 1103515245u + 12345u;
      const int s2 = s1 - 1 - static_cast<int>((seed >> 8) % 3000);
      const int16_t points[3] = {static_cast<int16_t>(s0), static_cast<int16_t>(s1),
                                 static_cast<int16_t>(s2)};
      size_t index = 10;
      int16_t value = 0;
      SignalTools::ParabolicFit(points, f, &index, &value);
      // Vertex offset from s1 in 4 kHz samples; the grid has 2f points per
      // sample, limited to half a sample either side.
      const double a = (s0 - 2.0 * s1 + s2) / 2;
      const double b = s1 - s0 - a;
      const double vertex = -b / (2 * a) - 1.0;
      const int k = static_cast<int>(index) - 20 * f;
      ASSERT_LE(abs(k), f);
      const double grid = static_cast<double>(k) / (2 * f);
      // Chosen point within half a grid step of the vertex (or at the edge).
      if (fabs(vertex) <= 0.5)
        EXPECT_LE(fabs(grid - vertex), 0.5 / (2 * f) + 1e-3) << f << " " << s0 << " " << s1 << " " << s2;
      else
        EXPECT_EQ(vertex > 0 ? f : -f, k);
      // The table's weights are rounded to integers: half a unit of each,
      // times |den| and |num|, over 256.
      const double bound = (fabs(2 * a) + fabs(2 * b)) * 0.5 / 256 + 1.5;
      EXPECT_NEAR(Parabola(s0, s1, s2, 1.0 + grid), value, bound) << f << " k=" << k;
    }
  }
  // A symmetric peak stays on the centre with its value.
  const int16_t symmetric[3] = {900, 1000, 900};
  for (int f : {1, 2, 4, 6}) {
    size_t index = 7;
    int16_t value = 0;
    SignalTools::ParabolicFit(symmetric, f, &index, &value);
    EXPECT_EQ(static_cast<size_t>(14 * f), index);
    EXPECT_EQ(1000, value);
  }
}

TEST(SignalToolsTest, PeakDetectionEdgesAndSeveralPeaks) {
  {
    int16_t data[] = {500, 100, 50, 20, 10};
    size_t index;
    int16_t value;
    SignalTools::PeakDetection(data, 5, 1, 2, &index, &value);
    EXPECT_EQ(0u, index);
    EXPECT_EQ(500, value);
  }
  {
    // Several peaks search length - 1 values; a maximum at the last searched
    // position below its follower averages the two.
    int16_t data[] = {0, 10, 20, 30, 100, 120};
    size_t index[2];
    int16_t value[2];
    SignalTools::PeakDetection(data, 6, 2, 1, index, value);
    EXPECT_EQ(9u, index[0]);  // (2 * 4 + 1) * 1
    EXPECT_EQ(110, value[0]);
  }
  {
    // A single-peak search may end at the very last value: no fit.
    int16_t data[] = {0, 10, 20, 30, 100, 120};
    size_t index;
    int16_t value;
    SignalTools::PeakDetection(data, 6, 1, 2, &index, &value);
    EXPECT_EQ(20u, index);
    EXPECT_EQ(120, value);
  }
  {
    // Three well separated symmetric peaks, found highest first.
    int16_t data[30] = {};
    data[5] = 300; data[4] = data[6] = 200;
    data[15] = 500; data[14] = data[16] = 400;
    data[24] = 400; data[23] = data[25] = 300;
    size_t index[3];
    int16_t value[3];
    SignalTools::PeakDetection(data, 30, 3, 1, index, value);
    EXPECT_EQ(30u, index[0]);
    EXPECT_EQ(500, value[0]);
    EXPECT_EQ(48u, index[1]);
    EXPECT_EQ(400, value[1]);
    EXPECT_EQ(10u, index[2]);
    EXPECT_EQ(300, value[2]);
  }
}

TEST(SignalToolsTest, MinDistortionFindsThePeriod) {
  std::vector<int16_t> x(400);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * i / 37.0) + 2000 * sin(2 * M_PI * i / 18.5));
  int32_t distortion = 0;
  const int16_t* signal = x.data() + 300;
  EXPECT_EQ(37, SignalTools::MinDistortion(signal, 20, 60, 80, &distortion));
  // Against a direct double sum.
  double ref = 0;
  for (int j = 0; j < 80; ++j)
    ref += fabs(static_cast<double>(signal[j]) - signal[j - 37]);
  EXPECT_EQ(static_cast<int32_t>(ref), distortion);
  EXPECT_EQ(-1, SignalTools::MinDistortion(signal, 30, 29, 80, &distortion));
  EXPECT_EQ(2147483647, distortion);
}

TEST(SignalToolsTest, MinDistortionIsExactAtTheExtremes) {
  // Alternating full-scale values: every difference is 65535 or 0.
  std::vector<int16_t> x(200);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = (i % 3 == 0) ? -32768 : 32767;
  for (size_t length : {1u, 9u, 17u, 100u}) {
    int32_t distortion = 0;
    const int16_t* signal = x.data() + 100;
    const int lag = SignalTools::MinDistortion(signal, 1, 2, length, &distortion);
    int64_t best = -1;
    int best_lag = 0;
    for (int l = 1; l <= 2; ++l) {
      int64_t sum = 0;
      for (size_t j = 0; j < length; ++j)
        sum += abs(signal[j] - signal[static_cast<int>(j) - l]);
      if (best < 0 || sum < best) {
        best = sum;
        best_lag = l;
      }
    }
    EXPECT_EQ(best_lag, lag) << length;
    EXPECT_EQ(best, distortion) << length;
  }
}

TEST(SignalToolsTest, FadesAndRamps) {
  const int16_t a[4] = {1000, 1000, 1000, 1000};
  const int16_t b[4] = {0, 0, 0, 0};
  int16_t out[4];
  int16_t m = 16384;
  SignalTools::CrossFade(a, b, 4, &m, 4096, out);
  EXPECT_EQ((std::vector<int16_t>{1000, 750, 500, 250}), std::vector<int16_t>(out, out + 4));
  EXPECT_EQ(0, m);

  // Ramp against a double reference of the Q20 gain.
  std::vector<int16_t> in(100, 10000), ramp(100);
  const int last = SignalTools::RampSignal(in.data(), 100, 8192, 4194, ramp.data());
  double g = 8192 * 64 + 32;
  for (int i = 0; i < 100; ++i) {
    const int gain = i == 0 ? 8192 : std::min(static_cast<int>(g) >> 6, 16384);
    EXPECT_NEAR(10000.0 * gain / 16384, ramp[i], 1.0) << i;
    g += 4194;
  }
  EXPECT_EQ(std::min((8192 * 64 + 32 + 100 * 4194) >> 6, 16384), last);
  // A falling ramp stops at 0.
  EXPECT_EQ(0, SignalTools::RampSignal(in.data(), 100, 100, -100000, ramp.data()));
  EXPECT_EQ(0, ramp[99]);
  int16_t factor = 16000;
  SignalTools::UnmuteSignal(in.data(), 100, &factor, 100000, ramp.data());
  EXPECT_EQ(16384, factor);
  EXPECT_EQ(10000, ramp[99]);

  std::vector<int16_t> mute(50, 16384);
  SignalTools::MuteSignal(mute.data(), 1 << 16, 50);  // 1/16 per sample
  EXPECT_EQ(16384, mute[0]);
  EXPECT_NEAR(16384 - 16384 / 16.0, mute[1], 1.0);
  EXPECT_EQ(0, mute[16]);
  EXPECT_EQ(0, mute[49]);  // held at 0, never inverted
}

}  // namespace
}  // namespace webrtc
