/*
 * These tests check the fixed-point vector routines by computing the same result in wider
 * arithmetic, in double or int64_t, and comparing. Where the reference is a double, the tolerance
 * covers the rounding of the integer code; where it is int64_t, the match must be exact. Inputs
 * are fixed arrays or seeded noise, so a failure repeats on the next run. Tests of routines that
 * read before their data pointer pass a pointer into the middle of a longer buffer.
 */
#include "webrtc/common_audio/signal_processing/include/spl_vector_ops.h"

#include <math.h>

#include <algorithm>

#include <vector>

#include <gtest/gtest.h>

namespace {

// A linear congruential generator whose unsigned arithmetic wraps by definition. The upper 16 bits
// are reduced to 0..2 * amplitude and shifted down, so values lie in -amplitude..amplitude. An
// amplitude of 32767 therefore never yields -32768, and tests that need that value place it
// themselves.
std::vector<int16_t> Noise(size_t n, int amplitude, unsigned seed) {
  std::vector<int16_t> out(n);
  for (auto& s : out) {
    seed = seed * 1103515245u + 12345u;
    s = static_cast<int16_t>(static_cast<int>((seed >> 16) % (2 * amplitude + 1)) - amplitude);
  }
  return out;
}

TEST(SplVectorOpsTest, MaximumSearchTakesTheFirstOnTies) {
  const int16_t v[] = {3, -9, 9, 9, -2};
  EXPECT_EQ(2u, WebRtcSpl_MaxIndexW16(v, 5));
  // The -9 at index 1 and the 9 at index 2 tie in magnitude, so the earlier one wins.
  EXPECT_EQ(1u, WebRtcSpl_MaxAbsIndexW16(v, 5));
  const int32_t w[] = {-5, 7, 7, -2147483647 - 1};
  EXPECT_EQ(1u, WebRtcSpl_MaxIndexW32(w, 4));
  // The magnitude of -2^31 does not fit in int32_t, so the expected answer is the largest positive
  // value. The next check stops before that element and gets 7.
  EXPECT_EQ(2147483647, WebRtcSpl_MaxAbsValueW32(w, 4));
  EXPECT_EQ(7, WebRtcSpl_MaxAbsValueW32(w, 3));
  EXPECT_EQ(0u, WebRtcSpl_MaxIndexW16(v, 0));
}

TEST(SplVectorOpsTest, CorrelationsMatchTheDoubleSums) {
  // 10 guard samples before the data for the backward step.
  const std::vector<int16_t> x = Noise(200, 20000, 7);
  const std::vector<int16_t> y = Noise(200, 20000, 8);
  const int16_t* a = x.data() + 10;
  const int16_t* b = y.data() + 10;
  // At step -1 the largest lag, 7, reads back to b[-7], inside the guard; at step 1 it reads up to
  // b[106].
  for (int step : {1, -1}) {
    int32_t out[8];
    WebRtcSpl_CrossCorrelation(out, a, b, 100, 8, 6, step);
    for (int i = 0; i < 8; ++i) {
      double sum = 0;
      for (int j = 0; j < 100; ++j)
        sum += static_cast<double>(a[j]) * b[j + i * step] / 64.0;
      EXPECT_NEAR(sum, out[i], 100) << step << " " << i;  // one unit per term
    }
  }
  double dot = 0;
  for (int j = 0; j < 150; ++j)
    dot += static_cast<double>(a[j]) * b[j] / 4.0;
  EXPECT_NEAR(dot, WebRtcSpl_DotProductWithScale(a, b, 150, 2), 150);
  // Sums beyond 32 bits saturate instead of wrapping.
  const std::vector<int16_t> big(100, 32767);
  // 100 * 32767^2 is about 1.07e11, far above 2^31 - 1.
  EXPECT_EQ(2147483647, WebRtcSpl_DotProductWithScale(big.data(), big.data(), 100, 0));
}

// The vector path and its scalar tail give exactly the per-product
// definition, also at the extremes and at lengths that are no multiple of
// eight.
TEST(SplVectorOpsTest, CrossCorrelationIsExactAtTheExtremes) {
  std::vector<int16_t> x = Noise(300, 32767, 21);
  std::vector<int16_t> y = Noise(300, 32767, 22);
  // Puts a product of 2^30 first in the lag 0 sum, so even length 1 meets the extreme. The pair at
  // index 5 adds a product of nearly -2^30.
  x[0] = y[0] = -32768;
  x[5] = -32768;
  y[5] = 32767;
  for (size_t length : {1u, 7u, 8u, 9u, 63u, 250u}) {
    for (int shift : {0, 3, 15}) {
      int32_t out[3];
      WebRtcSpl_CrossCorrelation(out, x.data(), y.data(), length, 3, shift, 1);
      for (int i = 0; i < 3; ++i) {
        // Each product is shifted before it is added, which differs from shifting the total: two
        // products of 7 at shift 3 give 0 + 0, while 14 >> 3 is 1. The 64-bit sum cannot overflow
        // here, so clamping happens once, at the end.
        int64_t sum = 0;
        for (size_t j = 0; j < length; ++j)
          sum += (static_cast<int32_t>(x[j]) * y[j + i]) >> shift;
        const int64_t expected = sum > 2147483647 ? 2147483647 : sum < -2147483647 - 1 ? -2147483647 - 1 : sum;
        EXPECT_EQ(expected, out[i]) << length << " " << shift << " " << i;
      }
    }
  }
}

// Every shift, both directions, lengths around the vector widths and far
// beyond them, on inputs where a pairwise sum or a dropped low bit would
// show: the squares of -32768 side by side (a pair of them is 2^31), all
// maxima, alternating signs and noise.
TEST(SplVectorOpsTest, CrossCorrelationIsExactForEveryShiftAndInput) {
  // Also the largest lag tested. With this much room on both sides of 1100 samples, lag 8 reads
  // exactly from the first element of the buffer to the last, so raising the lag or length needs a
  // larger n.
  const size_t kGuard = 8;
  struct Input {
    const char* name;
    std::vector<int16_t> x, y;
  };
  const size_t n = 1100 + 2 * kGuard;
  std::vector<int16_t> alternating(n);
  for (size_t i = 0; i < n; ++i)
    alternating[i] = (i & 1) ? -32768 : 32767;
  const Input inputs[] = {
      {"most negative", std::vector<int16_t>(n, -32768),
       std::vector<int16_t>(n, -32768)},
      {"most positive", std::vector<int16_t>(n, 32767),
       std::vector<int16_t>(n, 32767)},
      {"alternating", alternating, std::vector<int16_t>(n, -32768)},
      {"noise", Noise(n, 32767, 41), Noise(n, 32767, 42)},
      {"quiet noise", Noise(n, 300, 43), Noise(n, 300, 44)},
  };
  for (const Input& in : inputs) {
    const int16_t* x = in.x.data() + kGuard;
    const int16_t* y = in.y.data() + kGuard;
    for (size_t length : {0u, 5u, 15u, 16u, 17u, 31u, 256u, 1100u}) {
      // For 1100 squares of -32768, shift 9 still saturates (2306867200) while shift 10 fits
      // (1153433600). At shift 20 the products of quiet noise, at most 90000 in size, become 0 or
      // -1, which shows whether negative values round down.
      for (int shift = 0; shift <= 20; ++shift) {
        for (int step : {1, -1}) {
          int32_t out[kGuard + 1];
          WebRtcSpl_CrossCorrelation(out, x, y, length, kGuard + 1, shift,
                                     step);
          for (size_t i = 0; i <= kGuard; ++i) {
            int64_t sum = 0;
            for (size_t j = 0; j < length; ++j) {
              // The offset is computed in signed arithmetic because step -1 makes it negative,
              // down to y[-8].
              sum += (static_cast<int32_t>(x[j]) *
                      y[static_cast<ptrdiff_t>(j) +
                        static_cast<ptrdiff_t>(i) * step]) >>
                     shift;
            }
            const int64_t expected =
                std::min<int64_t>(std::max<int64_t>(sum, -2147483647 - 1),
                                  2147483647);
            ASSERT_EQ(expected, out[i])
                << in.name << " length " << length << " shift " << shift
                << " step " << step << " lag " << i;
          }
        }
      }
    }
  }
}

TEST(SplVectorOpsTest, FiltersMatchDoublePrecision) {
  const std::vector<int16_t> x = Noise(160, 8000, 3);
  // Q12 coefficients, where 4096 is 1.0: these are 1, -0.5 and 0.25. The first output needs two
  // earlier samples, hence the input offset of 10.
  const int16_t b[] = {4096, -2048, 1024};
  std::vector<int16_t> fir(150);
  WebRtcSpl_FilterMAFastQ12(x.data() + 10, fir.data(), b, 3, 150);
  for (int i = 0; i < 150; ++i) {
    const double ref = x[10 + i] - 0.5 * x[9 + i] + 0.25 * x[8 + i];
    EXPECT_NEAR(ref, fir[i], 1.0) << i;
  }
  // y[n] = x[n] + 0.5 y[n-1] with a zero state of one sample.
  const int16_t a[] = {4096, -2048};
  // ar[0] is the zero state that the first output reads as its predecessor, so output starts at ar
  // + 1. Rounding errors feed back at half weight and can add up to twice a single error, hence
  // the wider tolerance of 2.
  std::vector<int16_t> ar(151, 0);
  WebRtcSpl_FilterARFastQ12(x.data(), ar.data() + 1, a, 2, 150);
  double y = 0;
  for (int i = 0; i < 150; ++i) {
    y = x[i] + 0.5 * y;
    EXPECT_NEAR(y, ar[i + 1], 2.0) << i;
  }
}

TEST(SplVectorOpsTest, DownsampleFastChecksItsInputLength) {
  const std::vector<int16_t> x = Noise(64, 10000, 11);
  // The coefficients add up to 4096, a gain of one in Q12.
  const int16_t c[] = {1229, 1638, 1229};
  int16_t out[20];
  // Outputs read positions delay + 2i: 2 + 2 * 19 = 40 < 62.
  ASSERT_EQ(0, WebRtcSpl_DownsampleFast(x.data() + 2, 62, out, 20, c, 3, 2, 2));
  for (int i = 0; i < 20; ++i) {
    // Index into x rather than the passed pointer: 2 for the pointer offset, 2 for the delay.
    const int k = 2 + 2 + 2 * i;
    const double ref = (1229.0 * x[k] + 1638.0 * x[k - 1] + 1229.0 * x[k - 2]) / 4096.0;
    EXPECT_NEAR(ref, out[i], 1.0) << i;
  }
  // The last output reads input position 40, so 40 samples are one too few and 41 are just enough.
  // An output length of zero is refused too.
  EXPECT_EQ(-1, WebRtcSpl_DownsampleFast(x.data() + 2, 40, out, 20, c, 3, 2, 2));
  EXPECT_EQ(0, WebRtcSpl_DownsampleFast(x.data() + 2, 41, out, 20, c, 3, 2, 2));
  EXPECT_EQ(-1, WebRtcSpl_DownsampleFast(x.data() + 2, 62, out, 0, c, 3, 2, 2));
}

TEST(SplVectorOpsTest, ScalingRoundsAndSaturates) {
  const int16_t in1[] = {1000, -1000, 32767, 3};
  const int16_t in2[] = {2000, 2000, 32767, 0};
  int16_t out[4];
  // A weight of 16384 with shift 14 is 1.0, so this is a plain saturating sum.
  ASSERT_EQ(0, WebRtcSpl_ScaleAndAddVectorsWithRound(in1, 16384, in2, 16384, 14, out, 4));
  EXPECT_EQ(3000, out[0]);
  EXPECT_EQ(1000, out[1]);
  EXPECT_EQ(32767, out[2]);  // 65534 saturates
  EXPECT_EQ(3, out[3]);
  EXPECT_EQ(-1, WebRtcSpl_ScaleAndAddVectorsWithRound(in1, 1, in2, 1, -1, out, 4));
  WebRtcSpl_AffineTransformVector(out, in1, 3, 2, 2, 4);
  EXPECT_EQ((1000 * 3 + 2) >> 2, out[0]);
  // -2998 >> 2 is -750, as the shift rounds towards minus infinity.
  EXPECT_EQ((-1000 * 3 + 2) >> 2, out[1]);
}

}  // namespace
