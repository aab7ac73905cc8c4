/*
 * Checks the 240-point DFT and the time/spectrum pair that goes with it. The DFT is compared with
 * a direct sum in both directions and then with its own round trip; the pair is run forward to Q7
 * integers and back, and also at silence and overload. The fixture fills the tables before each
 * test, because the transforms read them. Random inputs come from fixed seeds, so a failure
 * repeats.
 */
#include "webrtc/modules/audio_coding/codecs/isac/transform.h"

#include <math.h>

#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace isac {
namespace {

// The plain O(n^2) DFT as the reference.
void PlainDft(const double* re, const double* im, double* out_re, double* out_im, double sign) {
  // Each output bin reads every input sample, so the outputs must not share storage with the
  // inputs.
  for (int k = 0; k < 240; ++k) {
    double sr = 0, si = 0;
    for (int n = 0; n < 240; ++n) {
      const double a = sign * 2.0 * M_PI * k * n / 240.0;
      sr += re[n] * cos(a) - im[n] * sin(a);
      si += re[n] * sin(a) + im[n] * cos(a);
    }
    out_re[k] = sr;
    out_im[k] = si;
  }
}

class IsacTransformTest : public ::testing::Test {
 protected:
  void SetUp() override { InitTransformTables(&tables_); }
  TransformTables tables_;
};

TEST_F(IsacTransformTest, Dft240MatchesThePlainDftBothWays) {
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(-1000, 1000);
  for (bool inverse : {false, true}) {
    double re[240], im[240], ref_re[240], ref_im[240];
    for (int n = 0; n < 240; ++n) {
      re[n] = u(rng);
      im[n] = u(rng);
    }
    // The reference has to be computed first, since ComplexDft240 overwrites re and im with its
    // result.
    PlainDft(re, im, ref_re, ref_im, inverse ? 1.0 : -1.0);
    ComplexDft240(tables_, re, im, inverse);
    for (int k = 0; k < 240; ++k) {
      // The tolerance is 0.024, a ten-millionth of 240 * 1000, the size a bin reaches when 240
      // samples of 1000 add up in phase.
      EXPECT_NEAR(ref_re[k], re[k], 1e-7 * 240 * 1000) << k;
      EXPECT_NEAR(ref_im[k], im[k], 1e-7 * 240 * 1000) << k;
    }
  }
}

TEST_F(IsacTransformTest, InverseDftUndoesTheForwardOne) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<double> u(-1, 1);
  double re[240], im[240], re0[240], im0[240];
  for (int n = 0; n < 240; ++n)
    re0[n] = re[n] = u(rng), im0[n] = im[n] = u(rng);
  ComplexDft240(tables_, re, im, false);
  ComplexDft240(tables_, re, im, true);
  for (int n = 0; n < 240; ++n) {
    // Neither direction scales, so a forward and an inverse pass together multiply each sample by
    // 240.
    EXPECT_NEAR(re0[n], re[n] / 240, 1e-12);
    EXPECT_NEAR(im0[n], im[n] / 240, 1e-12);
  }
}

TEST_F(IsacTransformTest, SpectrumToTimeReproducesTheSignalsWithinTheQ7Step) {
  std::mt19937 rng(14);
  std::normal_distribution<double> n(0, 40);  // inside the 16-bit Q7 range
  double in1[240], in2[240];
  for (int k = 0; k < 240; ++k)
    in1[k] = n(rng), in2[k] = n(rng);
  int16_t re[240], im[240];
  TimeToSpectrum(tables_, in1, in2, re, im);
  double dre[240], dim[240], out1[240], out2[240];
  // Q7 stores 1.0 as 128, so dividing by 128 gives SpectrumToTime its real-valued input.
  for (int k = 0; k < 240; ++k)
    dre[k] = re[k] / 128.0, dim[k] = im[k] / 128.0;
  SpectrumToTime(tables_, dre, dim, out1, out2);
  // Rounding to 1/128 in an orthogonal transform moves each sample by at
  // most a few hundredths.
  double worst = 0;
  for (int k = 0; k < 240; ++k) {
    worst = fmax(worst, fabs(out1[k] - in1[k]));
    worst = fmax(worst, fabs(out2[k] - in2[k]));
  }
  EXPECT_LT(worst, 0.05);
}

TEST_F(IsacTransformTest, ZeroSignalsGiveAZeroSpectrumAndLargeOnesSaturate) {
  double zeros[240] = {0};
  int16_t re[240], im[240];
  TimeToSpectrum(tables_, zeros, zeros, re, im);
  for (int k = 0; k < 240; ++k) {
    EXPECT_EQ(0, re[k]);
    EXPECT_EQ(0, im[k]);
  }
  // A 16-bit Q7 value ends at 32767 / 128, just under 256, which a constant input of 1e6 far
  // exceeds. One bin at either limit is enough to pass.
  double big[240];
  for (int k = 0; k < 240; ++k)
    big[k] = 1e6;
  TimeToSpectrum(tables_, big, big, re, im);
  bool saturated = false;
  for (int k = 0; k < 240; ++k)
    saturated |= re[k] == 32767 || re[k] == -32768 || im[k] == 32767 || im[k] == -32768;
  EXPECT_TRUE(saturated);
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
