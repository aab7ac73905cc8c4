/*
 * Linear prediction in fixed point: autocorrelation, the recursion that turns it into predictor
 * coefficients, and the all-pole filter that runs such coefficients. The common scale of the
 * autocorrelation cancels in the recursion, which uses only ratios of r, so callers need not undo
 * it. The filter's memory lives in the caller's two state arrays and must be passed on unchanged
 * from one block to the next.
 */
#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"

#include <string.h>

size_t WebRtcSpl_AutoCorrelation(const int16_t* in,
                                 size_t length,
                                 size_t order,
                                 int32_t* result,
                                 int* scale) {
  if (order >= length) {
    *scale = 0;
    return 0;
  }
  // One scale serves every lag: no product exceeds the squared peak in magnitude and no lag has
  // more terms than lag 0.
  const int scaling = WebRtcSpl_GetScalingSquare(in, length, length);
  for (size_t lag = 0; lag <= order; ++lag) {
    int64_t sum = 0;
    for (size_t i = 0; i + lag < length; ++i)
      sum += (in[i] * in[i + lag]) >> scaling;
    result[lag] = static_cast<int32_t>(sum);
  }
  *scale = scaling;
  return order + 1;
}

int16_t WebRtcSpl_LevinsonDurbin(const int32_t* r,
                                 int16_t* a,
                                 int16_t* k,
                                 size_t order) {
  // Cleared first so that an early return leaves k and a[1 .. order] zero, with a[0] at 4096.
  memset(a, 0, (order + 1) * sizeof(a[0]));
  memset(k, 0, order * sizeof(k[0]));
  a[0] = 4096;
  if (r[0] <= 0)
    return 0;
  // Normalise so that r[0] fills 31 bits; work in Q28 coefficients over
  // 128-bit sums.
  const int shift = WebRtcSpl_NormW32(r[0]);
  // The work arrays hold 14 entries, so order must be 13 or less.
  int64_t rn[13 + 1];
  for (size_t i = 0; i <= order && i < 14; ++i)
    rn[i] = static_cast<int64_t>(r[i]) * (int64_t{1} << shift);  // r may be negative
  const int64_t kOne = int64_t{1} << 28;
  int64_t poly[14] = {kOne};
  int64_t err = rn[0];
  // With r = {1000, 500} and order 1, refl is -0.5, k[0] is -16384, a[1] is -2048 and err falls to
  // 0.75 of r[0].
  for (size_t m = 1; m <= order; ++m) {
    __int128 acc = 0;
    for (size_t i = 0; i < m; ++i)
      acc += static_cast<__int128>(poly[i]) * rn[m - i];
    // Reflection coefficient in Q28: -acc / err (acc is Q28 times r).
    const int64_t refl = static_cast<int64_t>(-acc / err);
    if (refl >= kOne || refl <= -kOne) {
      // Earlier stages have already written to k, so it is cleared again.
      memset(k, 0, order * sizeof(k[0]));
      memset(a + 1, 0, order * sizeof(a[0]));
      return 0;
    }
    // The update reads poly from both ends; done in place it would mix new values with old ones.
    int64_t next[14];
    for (size_t i = 1; i < m; ++i)
      next[i] = poly[i] + static_cast<int64_t>((static_cast<__int128>(refl) * poly[m - i]) >> 28);
    for (size_t i = 1; i < m; ++i)
      poly[i] = next[i];
    poly[m] = refl;
    err = static_cast<int64_t>(
        (static_cast<__int128>(err) * (kOne - static_cast<int64_t>((static_cast<__int128>(refl) * refl) >> 28))) >> 28);
    // err divides the next stage's sum, so it must not truncate to 0.
    if (err <= 0)
      err = 1;
    // Q28 to Q15, rounded; magnitude 1 cannot be held in 16 bits.
    int64_t q15 = (refl + (1 << 12)) >> 13;
    // A refl just below 1 rounds up to 32768 and is clipped here.
    if (q15 > 32767)
      q15 = 32767;
    if (q15 < -32768)
      q15 = -32768;
    k[m - 1] = static_cast<int16_t>(q15);
  }
  for (size_t i = 1; i <= order; ++i) {
    // Q12 in 16 bits reaches just under 8, and larger coefficients are clipped.
    int64_t q12 = (poly[i] + (1 << 15)) >> 16;
    if (q12 > 32767)
      q12 = 32767;
    if (q12 < -32768)
      q12 = -32768;
    a[i] = static_cast<int16_t>(q12);
  }
  return 1;
}

size_t WebRtcSpl_FilterAR(const int16_t* a,
                          size_t a_length,
                          const int16_t* x,
                          size_t length,
                          int16_t* state_high,
                          int16_t* state_low,
                          int16_t* out) {
  const size_t order = a_length - 1;
  for (size_t n = 0; n < length; ++n) {
    // Q12 accumulator: x * 4096 - sum a[i] * y[n-i], with y in Q12 from its
    // integer and fraction parts.
    int64_t acc = static_cast<int64_t>(x[n]) * 4096;
    for (size_t i = 1; i <= order; ++i) {
      // The state is ordered oldest first, so order - i is the output i samples back.
      const int64_t past = static_cast<int64_t>(state_high[order - i]) * 4096 +
                           state_low[order - i];
      acc -= (a[i] * past) >> 12;
    }
    // The shift rounds down, so the fraction is non-negative even for negative values: -1 splits
    // into -1 and 4095.
    int64_t high = acc >> 12;
    int16_t low = static_cast<int16_t>(acc & 0xFFF);
    // The clipped value is also what feeds back, and its fraction is dropped with it.
    if (high > 32767) {
      high = 32767;
      low = 0;
    } else if (high < -32768) {
      high = -32768;
      low = 0;
    }
    out[n] = static_cast<int16_t>(high);
    // Without this test, order - 1 would wrap for a filter with no feedback terms.
    if (order > 0) {
      memmove(state_high, state_high + 1, (order - 1) * sizeof(state_high[0]));
      memmove(state_low, state_low + 1, (order - 1) * sizeof(state_low[0]));
      state_high[order - 1] = static_cast<int16_t>(high);
      state_low[order - 1] = low;
    }
  }
  return length;
}
