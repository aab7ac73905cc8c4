/*
 * Peak searches, correlations, filters and mixing over 16-bit and 32-bit vectors, each
 * accumulating in 64 bits and saturating once at the end. Correlation has two implementations that
 * must give identical results: one shifts every product, the other sums whole products and
 * corrects for the lost low bits, and the public function picks by shift count. The filters index
 * backwards from the current sample, so their callers must provide valid history in front of the
 * buffers. No state is held between calls.
 */
#include "webrtc/common_audio/signal_processing/include/spl_vector_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int32_t SatW64ToW32(int64_t v) {
  if (v > 0x7FFFFFFF)
    return 0x7FFFFFFF;
  if (v < -0x7FFFFFFF - 1)
    return -0x7FFFFFFF - 1;
  return static_cast<int32_t>(v);
}

int16_t SatW64ToW16(int64_t v) {
  if (v > 32767)
    return 32767;
  if (v < -32768)
    return -32768;
  return static_cast<int16_t>(v);
}

}  // namespace

int32_t WebRtcSpl_MaxAbsValueW32(const int32_t* vector, size_t length) {
  int64_t max = 0;
  for (size_t i = 0; i < length; ++i) {
    // Negated in 64 bits, because the magnitude of the most negative value, 2^31, does not fit 32;
    // the return clips it.
    const int64_t a = vector[i] < 0 ? -static_cast<int64_t>(vector[i]) : vector[i];
    if (a > max)
      max = a;
  }
  return max > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(max);
}

size_t WebRtcSpl_MaxIndexW16(const int16_t* vector, size_t length) {
  size_t index = 0;
  for (size_t i = 1; i < length; ++i) {
    // The strict comparison keeps the earliest of equal maxima.
    if (vector[i] > vector[index])
      index = i;
  }
  return index;
}

size_t WebRtcSpl_MaxIndexW32(const int32_t* vector, size_t length) {
  size_t index = 0;
  for (size_t i = 1; i < length; ++i) {
    if (vector[i] > vector[index])
      index = i;
  }
  return index;
}

size_t WebRtcSpl_MaxAbsIndexW16(const int16_t* vector, size_t length) {
  size_t index = 0;
  // Starting below zero lets the first sample win even when it is 0.
  int max = -1;
  for (size_t i = 0; i < length; ++i) {
    // The negation happens in int, so -32768 counts as 32768 and beats 32767.
    const int a = vector[i] < 0 ? -vector[i] : vector[i];
    if (a > max) {
      max = a;
      index = i;
    }
  }
  return index;
}

namespace {

// Shifts each product before adding, as the definition states, and so works for shifts the split
// version cannot take. With SSE2 the vector loop handles groups of eight and the scalar loop the
// rest; without it the scalar loop does everything.
void CrossCorrelationPerProduct(int32_t* cross_correlation,
                                const int16_t* seq1,
                                const int16_t* seq2,
                                size_t dim_seq,
                                size_t dim_cross_correlation,
                                int right_shifts,
                                int step_seq2) {
  for (size_t i = 0; i < dim_cross_correlation; ++i) {
    // The signed cast lets a step of -1 move the pointer before seq2.
    const int16_t* s2 = seq2 + static_cast<ptrdiff_t>(i) * step_seq2;
    int64_t sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
    size_t j = 0;
#if defined(__SSE2__)
    // Eight products at a time: their low and high halves give the 32-bit
    // products, shifted each, then widened to 64-bit sums.
    const __m128i count = _mm_cvtsi32_si128(right_shifts);
    __m128i acc_lo = _mm_setzero_si128();
    __m128i acc_hi = _mm_setzero_si128();
    for (; j + 8 <= dim_seq; j += 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seq1 + j));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + j));
      const __m128i lo = _mm_mullo_epi16(x, y);
      const __m128i hi = _mm_mulhi_epi16(x, y);
      // Interleaving the low and high halves rebuilds four full 32-bit products; the arithmetic
      // shift rounds down just as the scalar shift does.
      const __m128i p0 = _mm_sra_epi32(_mm_unpacklo_epi16(lo, hi), count);
      const __m128i p1 = _mm_sra_epi32(_mm_unpackhi_epi16(lo, hi), count);
      // Shifting by 31 yields 0 or -1, the upper half needed to sign-extend each product to 64
      // bits.
      const __m128i s0 = _mm_srai_epi32(p0, 31);
      const __m128i s1 = _mm_srai_epi32(p1, 31);
      acc_lo = _mm_add_epi64(acc_lo, _mm_unpacklo_epi32(p0, s0));
      acc_hi = _mm_add_epi64(acc_hi, _mm_unpackhi_epi32(p0, s0));
      acc_lo = _mm_add_epi64(acc_lo, _mm_unpacklo_epi32(p1, s1));
      acc_hi = _mm_add_epi64(acc_hi, _mm_unpackhi_epi32(p1, s1));
    }
    int64_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), acc_lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 2), acc_hi);
    sum0 = lanes[0];
    sum1 = lanes[1];
    sum2 = lanes[2];
    sum3 = lanes[3];
#endif
    // Finishes the fewer than eight samples left, with the same shift per product.
    for (; j < dim_seq; ++j)
      sum0 += (static_cast<int32_t>(seq1[j]) * s2[j]) >> right_shifts;
    cross_correlation[i] = SatW64ToW32(sum0 + sum1 + sum2 + sum3);
  }
}

#if defined(__SSE2__)
// The sum of the shifted products from the sum of the products: each
// product p gives floor(p / 2^s) = (p - (p mod 2^s)) / 2^s, and p mod 2^s is
// the low s bits of the product's low half, so the shift is taken once on
// the whole sum and only the low bits take a second sum. The products go
// in pairs (one multiply-add) of seq1 with the low and the high byte of
// seq2 apart, y = 256 * (y >> 8) + (y & 255): each such pair stays below
// 2^24, so 32-bit lanes add up a block of steps without overflow and are
// carried into 64 bits once a block. Shifts up to 15 (the low bits are then
// within the low half); the low bits add less than 2^16 a lane and step.
constexpr int kMaxSplitShift = 15;
// 64 steps cover 512 samples. A low-byte pair is at most 2 * 32768 * 255 = 16711680 in magnitude,
// and 64 of them reach 1069547520, still below 2^31. Raising this to 256 would break that bound.
constexpr size_t kBlockSteps = 64;

// Widens before adding, since four full lanes together can exceed 32 bits.
int64_t LaneSum(__m128i lanes) {
  int32_t values[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(values), lanes);
  return static_cast<int64_t>(values[0]) + values[1] + values[2] + values[3];
}

// Computes the sum of floor(p / 2^s) with a single shift. For products 7 and -7 with s = 1, the
// sum is 0 and the low bits are 1 and 1, so (0 - 2) >> 1 = -1, the same as 3 + -4. With kShifted
// false, the low-bit work is left out and the plain sum is the result.
template <bool kShifted>
void CrossCorrelationBySplit(int32_t* cross_correlation, const int16_t* seq1,
                             const int16_t* seq2, size_t dim_seq,
                             size_t dim_cross_correlation, int right_shifts,
                             int step_seq2) {
  // Rounds down to a multiple of eight: 83 samples give 80 for the vector loop and 3 for the tail.
  const size_t vector_length = dim_seq & ~size_t{7};
  const __m128i byte_mask = _mm_set1_epi16(0xFF);
  const __m128i ones = _mm_set1_epi16(1);
  // For a shift of 15 the mask is 0x7FFF, still non-negative as a signed lane; the later
  // multiply-add with ones relies on that.
  const __m128i low_mask =
      _mm_set1_epi16(static_cast<int16_t>((1 << right_shifts) - 1));
  for (size_t i = 0; i < dim_cross_correlation; ++i) {
    const int16_t* s2 = seq2 + static_cast<ptrdiff_t>(i) * step_seq2;
    int64_t low_byte_sum = 0, high_byte_sum = 0, low_bits_sum = 0;
    size_t j = 0;
    while (j < vector_length) {
      // The last block is cut at the vector length, so the 32-bit lanes never take more than
      // kBlockSteps steps.
      const size_t block_end =
          vector_length - j > 8 * kBlockSteps ? j + 8 * kBlockSteps
                                              : vector_length;
      __m128i low_bytes = _mm_setzero_si128();
      __m128i high_bytes = _mm_setzero_si128();
      __m128i low_bits = _mm_setzero_si128();
      for (; j < block_end; j += 8) {
        const __m128i x =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(seq1 + j));
        const __m128i y =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + j));
        // The masked low byte is unsigned while the high byte keeps the sign: -300 splits into 212
        // and -2, and 256 * -2 + 212 = -300.
        low_bytes = _mm_add_epi32(
            low_bytes, _mm_madd_epi16(x, _mm_and_si128(y, byte_mask)));
        high_bytes =
            _mm_add_epi32(high_bytes, _mm_madd_epi16(x, _mm_srai_epi16(y, 8)));
        if (kShifted) {
          // The low half of the product suffices because the masked bits lie within its 16 bits,
          // whatever the sign.
          const __m128i bits = _mm_and_si128(_mm_mullo_epi16(x, y), low_mask);
          low_bits = _mm_add_epi32(low_bits, _mm_madd_epi16(bits, ones));
        }
      }
      // Empties the 32-bit lanes into 64-bit totals before the next block starts them from zero.
      low_byte_sum += LaneSum(low_bytes);
      high_byte_sum += LaneSum(high_bytes);
      if (kShifted)
        low_bits_sum += LaneSum(low_bits);
    }
    // Puts the two byte parts back together; the weight of 256 is applied only here, in 64 bits.
    int64_t sum = low_byte_sum + high_byte_sum * 256;
    // Taking off the low bits leaves an exact multiple of 2^s, so this shift loses nothing.
    if (kShifted)
      sum = (sum - low_bits_sum) >> right_shifts;
    // The tail is added after that shift because its products are already shifted one by one.
    for (; j < dim_seq; ++j)
      sum += (static_cast<int32_t>(seq1[j]) * s2[j]) >> right_shifts;
    cross_correlation[i] = SatW64ToW32(sum);
  }
}
#endif

}  // namespace

void WebRtcSpl_CrossCorrelation(int32_t* cross_correlation,
                                const int16_t* seq1,
                                const int16_t* seq2,
                                size_t dim_seq,
                                size_t dim_cross_correlation,
                                int right_shifts,
                                int step_seq2) {
#if defined(__SSE2__)
  // A zero shift has no low bits to correct, so the cheaper instantiation is used.
  if (right_shifts == 0) {
    CrossCorrelationBySplit<false>(cross_correlation, seq1, seq2, dim_seq,
                                   dim_cross_correlation, 0, step_seq2);
    return;
  }
  // Above 15 the lost bits would reach past the product's low half, so larger shifts fall through
  // to the per-product version.
  if (right_shifts > 0 && right_shifts <= kMaxSplitShift) {
    CrossCorrelationBySplit<true>(cross_correlation, seq1, seq2, dim_seq,
                                  dim_cross_correlation, right_shifts,
                                  step_seq2);
    return;
  }
#endif
  CrossCorrelationPerProduct(cross_correlation, seq1, seq2, dim_seq,
                             dim_cross_correlation, right_shifts, step_seq2);
}

int32_t WebRtcSpl_DotProductWithScale(const int16_t* v1,
                                      const int16_t* v2,
                                      size_t length,
                                      int scaling) {
  int64_t sum = 0;
  // Shifting before adding is not the same as shifting the total: products 3 and 3 with scaling 1
  // give 2, not 3.
  for (size_t i = 0; i < length; ++i)
    sum += (static_cast<int32_t>(v1[i]) * v2[i]) >> scaling;
  return SatW64ToW32(sum);
}

void WebRtcSpl_FilterMAFastQ12(const int16_t* in,
                               int16_t* out,
                               const int16_t* b,
                               size_t b_length,
                               size_t length) {
  for (size_t i = 0; i < length; ++i) {
    int64_t sum = 0;
    // The index goes negative for the first samples and reaches into the history before in. Since
    // earlier inputs are read again, out must not overwrite them when b_length is above 1.
    for (size_t j = 0; j < b_length; ++j)
      sum += static_cast<int32_t>(b[j]) * in[static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(j)];
    out[i] = SatW64ToW16((sum + 2048) >> 12);
  }
}

void WebRtcSpl_FilterARFastQ12(const int16_t* in,
                               int16_t* out,
                               const int16_t* a,
                               size_t a_length,
                               size_t length) {
  for (size_t i = 0; i < length; ++i) {
    int64_t sum = static_cast<int64_t>(a[0]) * in[i];
    // Feeds back the outputs already rounded and saturated, so samples must be computed in order
    // and each rounding error passes through the filter.
    for (size_t j = 1; j < a_length; ++j)
      sum -= static_cast<int32_t>(a[j]) * out[static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(j)];
    out[i] = SatW64ToW16((sum + 2048) >> 12);
  }
}

int WebRtcSpl_DownsampleFast(const int16_t* in,
                             size_t in_length,
                             int16_t* out,
                             size_t out_length,
                             const int16_t* coefficients,
                             size_t coefficients_length,
                             int factor,
                             size_t delay) {
  // An empty output has to be refused before out_length - 1 is formed, which would wrap.
  if (out_length == 0 || factor <= 0)
    return -1;
  // With delay 4, factor 2 and 10 outputs, the last centre is 4 + 9 * 2 = 22, so in_length must be
  // at least 23.
  const size_t last = delay + (out_length - 1) * static_cast<size_t>(factor);
  if (last >= in_length)
    return -1;
  for (size_t i = 0; i < out_length; ++i) {
    // The centre is the newest sample an output uses and the taps run back from it, so checking
    // the last centre covers the upper end of all reads.
    const ptrdiff_t center = static_cast<ptrdiff_t>(delay + i * factor);
    int64_t sum = 0;
    for (size_t j = 0; j < coefficients_length; ++j)
      sum += static_cast<int32_t>(coefficients[j]) * in[center - static_cast<ptrdiff_t>(j)];
    out[i] = SatW64ToW16((sum + 2048) >> 12);
  }
  return 0;
}

void WebRtcSpl_AffineTransformVector(int16_t* out,
                                     const int16_t* in,
                                     int16_t gain,
                                     int32_t add_constant,
                                     int right_shifts,
                                     size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // The product can reach 2^30 in magnitude and the constant spans 32 bits, so the sum is taken
    // in 64. A caller wanting rounding passes half a step as the constant.
    const int64_t v = static_cast<int64_t>(in[i]) * gain + add_constant;
    // A negative right_shifts scales up instead, by its magnitude.
    out[i] = SatW64ToW16(right_shifts >= 0 ? v >> right_shifts : v << -right_shifts);
  }
}

int WebRtcSpl_ScaleAndAddVectorsWithRound(const int16_t* in1,
                                          int16_t gain1,
                                          const int16_t* in2,
                                          int16_t gain2,
                                          int right_shifts,
                                          int16_t* out,
                                          size_t length) {
  if (!in1 || !in2 || !out || right_shifts < 0)
    return -1;
  // The case for 0 avoids a shift by -1. Averaging 100 and 200 with both gains 8192 and a shift of
  // 14 gives (2457600 + 8192) >> 14 = 150.
  const int64_t round = right_shifts > 0 ? (int64_t{1} << (right_shifts - 1)) : 0;
  for (size_t i = 0; i < length; ++i) {
    const int64_t v = static_cast<int64_t>(in1[i]) * gain1 +
                      static_cast<int64_t>(in2[i]) * gain2 + round;
    out[i] = SatW64ToW16(v >> right_shifts);
  }
  return 0;
}
