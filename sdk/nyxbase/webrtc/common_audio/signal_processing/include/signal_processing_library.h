#pragma once

#include <stddef.h>
#include <stdint.h>

// Fixed-point signal-processing routines of the audio codecs and the jitter
// buffer: energy, autocorrelation, the Levinson-Durbin recursion, division,
// square root, Gaussian noise, the all-pole filter, windows and vector
// scaling. Q formats are stated per routine.

// One-time set-up of the routines; nothing to do in this implementation,
// kept so that callers written against it need not change.
void WebRtcSpl_Init();

int16_t WebRtcSpl_SatW32ToW16(int32_t value);
// Left shifts that normalise |value| to 31 significant bits (0 for 0).
int16_t WebRtcSpl_NormW32(int32_t value);
// Bits needed to hold |value|.
int16_t WebRtcSpl_GetSizeInBits(uint32_t value);
int16_t WebRtcSpl_MaxAbsValueW16(const int16_t* vector, size_t length);
// Right shifts that keep a sum of |times| squares of |vector| within 31
// bits.
int16_t WebRtcSpl_GetScalingSquare(const int16_t* vector,
                                   size_t length,
                                   size_t times);

// Sum of squares, each shifted right by *scale_factor (set here so that the
// sum fits 31 bits).
int32_t WebRtcSpl_Energy(const int16_t* vector, size_t length, int* scale_factor);

// num / den, truncating towards zero; 0x7FFFFFFF when den is 0.
int32_t WebRtcSpl_DivW32W16(int32_t num, int16_t den);

// Integer square root: the largest r with r * r <= value (0 for value <= 0).
int32_t WebRtcSpl_Sqrt(int32_t value);

// Autocorrelation r[0 .. order] of |in|, each product sum shifted right by
// *scale (set here so that r[0] fits 31 bits). Answers order + 1, or 0 when
// order >= length.
size_t WebRtcSpl_AutoCorrelation(const int16_t* in,
                                 size_t length,
                                 size_t order,
                                 int32_t* result,
                                 int* scale);

// Levinson-Durbin recursion on the autocorrelation r[0 .. order]: the LPC
// polynomial a[0 .. order] in Q12 (a[0] = 4096) and the reflection
// coefficients k[0 .. order-1] in Q15, with the sign convention
// x[n] + sum a[i] x[n-i] = e[n]. Answers 1, or 0 when the filter is unstable
// (a coefficient reaches magnitude 1, or r[0] <= 0); then a and k are zero.
int16_t WebRtcSpl_LevinsonDurbin(const int32_t* r,
                                 int16_t* a,
                                 int16_t* k,
                                 size_t order);

// A Gaussian number of standard deviation 8192 (N(0, 1) in Q13) from the
// generator state |seed|, which it advances.
int16_t WebRtcSpl_RandN(uint32_t* seed);

// The rising half of a Hanning window of 2 * size points, Q14: point i is
// 16384 * sin^2(pi * (i + 0.5) / (2 * size)).
void WebRtcSpl_GetHanningWindow(int16_t* window, size_t size);

// out[i] = (in[i] * window[i]) >> right_shifts.
void WebRtcSpl_ElementwiseVectorMult(int16_t* out,
                                     const int16_t* in,
                                     const int16_t* window,
                                     size_t length,
                                     int right_shifts);

// out[i] = saturate((in[i] * gain) >> right_shifts).
void WebRtcSpl_ScaleVector(const int16_t* in,
                           int16_t* out,
                           int16_t gain,
                           size_t length,
                           int right_shifts);

// All-pole filter 1 / A(z), A in Q12 with a[0] = 4096:
//   y[n] = x[n] - sum_{i=1}^{order} a[i] y[n-i] / 4096.
// The past outputs are kept in two parts for precision: state_high holds the
// integer part and state_low the Q12 fraction, most recent last, each of
// |order| entries. Outputs saturate to 16 bits. Answers |length|.
size_t WebRtcSpl_FilterAR(const int16_t* a,
                          size_t a_length,
                          const int16_t* x,
                          size_t length,
                          int16_t* state_high,
                          int16_t* state_low,
                          int16_t* out);
