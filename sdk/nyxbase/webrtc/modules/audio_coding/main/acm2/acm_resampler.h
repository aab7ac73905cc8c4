#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_audio/resampler/include/push_resampler.h"

namespace webrtc {
namespace acm2 {

// Converts one 10 ms block between two sample rates, keeping the filter
// state from block to block (one per conversion path).
class ACMResampler {
 public:
  ACMResampler();
  ~ACMResampler();

  // Samples per channel written into |out_audio|, or -1 (logged).
  int Resample10Msec(const int16_t* in_audio,
                     int in_freq_hz,
                     int out_freq_hz,
                     int num_audio_channels,
                     size_t out_capacity_samples,
                     int16_t* out_audio);

 private:
  PushResampler<int16_t> resampler_;
};

}  // namespace acm2
}  // namespace webrtc
