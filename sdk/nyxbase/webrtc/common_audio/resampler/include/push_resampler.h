#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

// Converts 10 ms blocks of interleaved audio from one sample rate to another,
// keeping its filter state from one block to the next, so that a stream cut
// into blocks comes out as if it had been converted in one piece.
//
// The conversion is a windowed-sinc interpolation at the exact ratio of the
// two block lengths (rate / 100 samples each), so every block of input
// yields exactly one block of output and the stream never drifts. The filter
// looks ahead; the output lags the input by InputDelaySamples() samples of
// the source rate. Equal rates copy.
template <typename T>
class PushResampler {
 public:
  PushResampler();
  ~PushResampler();

  // Prepares the conversion; keeps the state when nothing changed and starts
  // from silence when anything did. -1 for a rate below 100 Hz or above
  // 192000 Hz, or a channel count other than 1 or 2.
  int InitializeIfNeeded(int src_sample_rate_hz,
                         int dst_sample_rate_hz,
                         int num_channels);

  // Converts one 10 ms block of |src_length| interleaved samples (source
  // rate / 100 per channel) into |dst|, which holds |dst_capacity| samples.
  // Answers the samples written (all channels), or -1 when the block has the
  // wrong length, the output does not fit, or nothing was initialised.
  int Resample(const T* src, size_t src_length, T* dst, size_t dst_capacity);

  // How far the output lags the input, in source samples (0 for equal
  // rates).
  int InputDelaySamples() const;

 private:
  void BuildFilter();

  int src_rate_hz_ = 0;
  int dst_rate_hz_ = 0;
  int num_channels_ = 0;
  size_t src_frames_ = 0;  // per channel per block
  size_t dst_frames_ = 0;
  // The ratio of the block lengths in lowest terms: every |up| outputs
  // advance the input by |down| samples.
  size_t up_ = 1;
  size_t down_ = 1;
  // Taps per output sample; the filter reaches half of them behind the
  // interpolated point and half ahead of it.
  size_t taps_ = 0;
  // One row of |taps_| coefficients per output phase (|up_| rows).
  std::vector<float> filter_;
  // Per channel: the last |taps_| - 1 input samples, then the current block.
  std::vector<std::vector<float>> history_;
};

}  // namespace webrtc
