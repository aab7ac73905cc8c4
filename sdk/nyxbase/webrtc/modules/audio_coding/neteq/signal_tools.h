#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Fixed-point routines shared by concealment, merge and time stretching.
// Gains are Q14 (16384 = 1.0) unless a name says Q20.
class SignalTools {
 public:
  // |value| times 2^|left_shift|, or shifted right (rounding down) for a
  // negative shift: an arithmetic shift either way, defined for negative
  // values too.
  static int64_t ShiftW64(int64_t value, int left_shift) {
    return left_shift >= 0 ? value * (int64_t{1} << left_shift)
                           : value >> -left_shift;
  }

  // A 4 kHz low-pass filter and decimation for one input rate; nullptr for a
  // rate without a table.
  struct DownsampleFilter {
    const int16_t* coefficients;  // Q12
    size_t taps;
    int factor;
    size_t delay;  // used when the delay is compensated
  };
  static const DownsampleFilter* FilterFor4kHz(int input_rate_hz);

  // Down-samples to 4 kHz, starting at input position taps - 1 so that the
  // filter only reads the input. Answers -1 for a rate without a table or an
  // input too short for |output_length| samples, else 0.
  static int DownsampleTo4kHz(const int16_t* input,
                              size_t input_length,
                              size_t output_length,
                              int input_rate_hz,
                              bool compensate_delay,
                              int16_t* output);

  // Finds |num_peaks| maxima of |data| (which it modifies: each maximum's
  // neighbourhood is zeroed before the next search) and refines each by a
  // parabola on the grid of the rate multiple |fs_mult|. Indices come back
  // at the sample rate (4 kHz index x 2 x fs_mult, plus the refinement).
  static void PeakDetection(int16_t* data,
                            size_t data_length,
                            size_t num_peaks,
                            int fs_mult,
                            size_t* peak_index,
                            int16_t* peak_value);

  // Parabola through signal_points[0..2] (the middle one at *peak_index in
  // the 4 kHz domain); moves *peak_index to the sample-rate grid.
  static void ParabolicFit(const int16_t* signal_points,
                           int fs_mult,
                           size_t* peak_index,
                           int16_t* peak_value);

  // The lag in [min_lag, max_lag] minimising sum |signal[j] - signal[j - lag]|
  // over j < length (the first on ties); reads max_lag samples before
  // |signal|. An empty range answers -1 with the largest int32 distortion.
  static int MinDistortion(const int16_t* signal,
                           int min_lag,
                           int max_lag,
                           size_t length,
                           int32_t* distortion_value);

  // out[i] = (a[i] * m + b[i] * (16384 - m) + 8192) >> 14, m falling by
  // |factor_decrement| per sample; the final m comes back in *mix_factor.
  static void CrossFade(const int16_t* input1,
                        const int16_t* input2,
                        size_t length,
                        int16_t* mix_factor,
                        int16_t factor_decrement,
                        int16_t* output);

  // Ramps |signal| down in place from 1.0 by |mute_slope| (Q20) per sample.
  static void MuteSignal(int16_t* signal, int mute_slope, size_t length);

  // Scales by a gain starting at |factor| and moving by |increment| (Q20)
  // per sample, held within 0 .. 16384. In place when input == output.
  // Answers the last gain used.
  static int RampSignal(const int16_t* input,
                        size_t length,
                        int factor,
                        int increment,
                        int16_t* output);

  // RampSignal with the gain carried in *factor.
  static void UnmuteSignal(const int16_t* input,
                           size_t length,
                           int16_t* factor,
                           int increment,
                           int16_t* output);
};

}  // namespace webrtc
