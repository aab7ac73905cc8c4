#pragma once

#include <stddef.h>
#include <stdint.h>

// Vector routines of the jitter buffer's signal operations: maximum search,
// correlation, FIR and all-pole filtering in Q12, down-sampling and scaled
// mixing. Sums are taken in 64 bits and saturated to 32 bits, so a shift
// chosen slightly too small gives a clipped value instead of a wrapped one.

// Largest absolute value (0x7FFFFFFF for the most negative value).
int32_t WebRtcSpl_MaxAbsValueW32(const int32_t* vector, size_t length);
// Index of the first largest value; 0 for an empty vector.
size_t WebRtcSpl_MaxIndexW16(const int16_t* vector, size_t length);
size_t WebRtcSpl_MaxIndexW32(const int32_t* vector, size_t length);
// Index of the first largest absolute value.
size_t WebRtcSpl_MaxAbsIndexW16(const int16_t* vector, size_t length);

// out[i] = sum_{j < dim_seq} (seq1[j] * seq2[j + i * step_seq2]) >> right_shifts
// for i < dim_cross_correlation. step_seq2 is +1 or -1; with -1, seq2 is
// read backwards from its start, so the caller owns the samples before it.
void WebRtcSpl_CrossCorrelation(int32_t* cross_correlation,
                                const int16_t* seq1,
                                const int16_t* seq2,
                                size_t dim_seq,
                                size_t dim_cross_correlation,
                                int right_shifts,
                                int step_seq2);

// sum_{i < length} (v1[i] * v2[i]) >> scaling.
int32_t WebRtcSpl_DotProductWithScale(const int16_t* v1,
                                      const int16_t* v2,
                                      size_t length,
                                      int scaling);

// FIR filter in Q12: out[i] = sat((sum_{j < b_length} b[j] * in[i - j]
// + 2048) >> 12). The b_length - 1 samples before |in| are read as history.
void WebRtcSpl_FilterMAFastQ12(const int16_t* in,
                               int16_t* out,
                               const int16_t* b,
                               size_t b_length,
                               size_t length);

// All-pole filter in Q12 with a[0] the input gain:
// out[i] = sat((a[0] * in[i] - sum_{j=1}^{a_length-1} a[j] * out[i - j]
// + 2048) >> 12). The a_length - 1 samples before |out| are read as the
// filter state.
void WebRtcSpl_FilterARFastQ12(const int16_t* in,
                               int16_t* out,
                               const int16_t* a,
                               size_t a_length,
                               size_t length);

// Low-pass filters and decimates: out[i] = sat((sum_{j < coefficients_length}
// coefficients[j] * in[delay + i * factor - j] + 2048) >> 12) for
// i < out_length. The coefficients_length - 1 samples before |in| are read
// as history. Answers -1 (writing nothing) when the last output would read
// at or beyond in_length, or when out_length or factor is 0; else 0.
int WebRtcSpl_DownsampleFast(const int16_t* in,
                             size_t in_length,
                             int16_t* out,
                             size_t out_length,
                             const int16_t* coefficients,
                             size_t coefficients_length,
                             int factor,
                             size_t delay);

// out[i] = sat((in[i] * gain + add_constant) >> right_shifts).
void WebRtcSpl_AffineTransformVector(int16_t* out,
                                     const int16_t* in,
                                     int16_t gain,
                                     int32_t add_constant,
                                     int right_shifts,
                                     size_t length);

// out[i] = sat((in1[i] * gain1 + in2[i] * gain2 + round) >> right_shifts),
// round = 1 << (right_shifts - 1) (0 for no shift). Answers -1 for a
// negative shift or missing vectors, else 0.
int WebRtcSpl_ScaleAndAddVectorsWithRound(const int16_t* in1,
                                          int16_t gain1,
                                          const int16_t* in2,
                                          int16_t gain2,
                                          int right_shifts,
                                          int16_t* out,
                                          size_t length);
