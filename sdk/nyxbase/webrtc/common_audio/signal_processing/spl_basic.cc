/*
 * Scalar and vector helpers in fixed point: saturation, bit counting, peak search, energy with a
 * self-chosen scale, integer square root, noise and window scaling. The peak search feeds the
 * scale choice, and the scale choice feeds the energy sum, so a change in the peak's clipping
 * reaches both. Nothing is kept between calls; the noise generator's state belongs to the caller.
 */
#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"

#include <math.h>

#include <algorithm>
#include <stdlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void WebRtcSpl_Init() {}

int16_t WebRtcSpl_SatW32ToW16(int32_t value) {
  if (value > 32767)
    return 32767;
  if (value < -32768)
    return -32768;
  return static_cast<int16_t>(value);
}

int16_t WebRtcSpl_NormW32(int32_t value) {
  if (value == 0)
    return 0;
  // The complement maps a negative value to a non-negative one with the same number of redundant
  // sign bits, without negating the most negative value.
  uint32_t v = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  int16_t n = 0;
  // The limit ends the loop for -1, whose complement is 0 and never gains bit 30; the answer is
  // then 31.
  while (!(v & 0x40000000u) && n < 31) {
    v <<= 1;
    ++n;
  }
  return n;
}

int16_t WebRtcSpl_GetSizeInBits(uint32_t value) {
  int16_t bits = 0;
  while (value) {
    ++bits;
    value >>= 1;
  }
  return bits;
}

int16_t WebRtcSpl_MaxAbsValueW16(const int16_t* vector, size_t length) {
  int max = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // The largest and the smallest value, eight lanes at a time; the larger
  // magnitude of the two is the answer.
  if (length >= 8) {
    __m128i highest = _mm_setzero_si128();
    __m128i lowest = _mm_setzero_si128();
    for (; i + 8 <= length; i += 8) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(vector + i));
      highest = _mm_max_epi16(highest, v);
      lowest = _mm_min_epi16(lowest, v);
    }
    int16_t high_lanes[8], low_lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high_lanes), highest);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low_lanes), lowest);
    // Lanes are widened to int before the negation, so -32768 becomes 32768 and is clipped only at
    // the return.
    for (int lane = 0; lane < 8; ++lane) {
      max = std::max(max, static_cast<int>(high_lanes[lane]));
      max = std::max(max, -static_cast<int>(low_lanes[lane]));
    }
  }
#endif
  for (; i < length; ++i) {
    const int a = abs(static_cast<int>(vector[i]));
    if (a > max)
      max = a;
  }
  return static_cast<int16_t>(max > 32767 ? 32767 : max);
}

int16_t WebRtcSpl_GetScalingSquare(const int16_t* vector,
                                   size_t length,
                                   size_t times) {
  const int32_t max = WebRtcSpl_MaxAbsValueW16(vector, length);
  if (max == 0)
    return 0;
  // Bits of one square plus bits of the count must stay within 31.
  const int16_t square_bits = WebRtcSpl_GetSizeInBits(static_cast<uint32_t>(max * max));
  const int16_t count_bits = WebRtcSpl_GetSizeInBits(static_cast<uint32_t>(times));
  // A peak of 32767 has a 30-bit square and 640 terms take 10 bits, so 40 - 31 = 9 shifts keep the
  // sum below 2^31.
  const int16_t total = square_bits + count_bits;
  return total > 31 ? static_cast<int16_t>(total - 31) : 0;
}

int32_t WebRtcSpl_Energy(const int16_t* vector, size_t length, int* scale_factor) {
  const int scaling = WebRtcSpl_GetScalingSquare(vector, length, length);
  int64_t energy = 0;
  for (size_t i = 0; i < length; ++i)
    energy += (vector[i] * vector[i]) >> scaling;
  *scale_factor = scaling;
  return static_cast<int32_t>(energy > 0x7FFFFFFF ? 0x7FFFFFFF : energy);
}

int32_t WebRtcSpl_DivW32W16(int32_t num, int16_t den) {
  if (den == 0)
    return 0x7FFFFFFF;
  return static_cast<int32_t>(static_cast<int64_t>(num) / den);
}

int32_t WebRtcSpl_Sqrt(int32_t value) {
  if (value <= 0)
    return 0;
  // Bit-by-bit integer square root.
  uint32_t v = static_cast<uint32_t>(value);
  uint32_t root = 0;
  uint32_t bit = 1u << 30;
  while (bit > v)
    bit >>= 2;
  // Tries powers of four from the top; root holds the partial root scaled to the current position.
  // For 17: 16 is taken and leaves 1 with root 16, then 4 and 1 fail and halve root to 8 and 4,
  // the answer.
  while (bit) {
    if (v >= root + bit) {
      v -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<int32_t>(root);
}

int16_t WebRtcSpl_RandN(uint32_t* seed) {
  // Sum of twelve uniform numbers (mean 6, variance 1) from a linear
  // congruential generator: Gaussian enough for comfort noise, and the same
  // sequence on every platform.
  int32_t sum = 0;
  for (int i = 0; i < 12; ++i) {
    *seed = *seed * 69069u + 1u;
    // The upper bits are used because the low bits of a generator modulo 2^32 repeat after short
    // periods.
    sum += static_cast<int32_t>(*seed >> 20);  // 12 bits: 0 .. 4095
  }
  // Each uniform of 0 .. 4095 has variance 4096^2 / 12, so the centred sum
  // of twelve has standard deviation 4096; doubled, 8192.
  return WebRtcSpl_SatW32ToW16(2 * (sum - 12 * 2048));
}

void WebRtcSpl_GetHanningWindow(int16_t* window, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    // The half-sample offset makes points i and size - 1 - i add up to 16384. For size 2 they are
    // 2399 and 13985.
    const double s = sin(M_PI * (i + 0.5) / (2.0 * size));
    window[i] = static_cast<int16_t>(lround(16384.0 * s * s));
  }
}

void WebRtcSpl_ElementwiseVectorMult(int16_t* out,
                                     const int16_t* in,
                                     const int16_t* window,
                                     size_t length,
                                     int right_shifts) {
  // Nothing saturates here: the cast keeps the low 16 bits. A Q14 window from 0 to 16384 with a
  // shift of 14 cannot exceed the input's magnitude.
  for (size_t i = 0; i < length; ++i)
    out[i] = static_cast<int16_t>((in[i] * window[i]) >> right_shifts);
}

void WebRtcSpl_ScaleVector(const int16_t* in,
                           int16_t* out,
                           int16_t gain,
                           size_t length,
                           int right_shifts) {
  // The product of two 16-bit values fits 32 bits, so clipping is needed only after the shift,
  // which rounds towards minus infinity.
  for (size_t i = 0; i < length; ++i)
    out[i] = WebRtcSpl_SatW32ToW16((in[i] * gain) >> right_shifts);
}
