#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/time_stretcher.h"

namespace webrtc {

class BackgroundNoiseModel;
class ChannelVectors;

// Removes one pitch period (several in fast mode) from 30 ms of audio when
// two consecutive periods match well, or when the audio is only noise.
class Accelerator : public TimeStretcher {
 public:
  Accelerator(int sample_rate_hz,
              size_t num_channels,
              const BackgroundNoiseModel& background_noise);

  // Appends the result, or the input unchanged, to |output|.
  ReturnCodes Process(const int16_t* input,
                      size_t input_length,
                      bool fast_accelerate,
                      ChannelVectors* output,
                      size_t* length_change_samples);

 protected:
  void SetParametersForPassiveSpeech(size_t input_length,
                                     int16_t* best_correlation,
                                     size_t* peak_index) const override;
  ReturnCodes CheckCriteriaAndStretch(const int16_t* input,
                                      size_t input_length,
                                      size_t peak_index,
                                      int16_t best_correlation,
                                      bool active_speech,
                                      bool fast_mode,
                                      ChannelVectors* output) const override;
};

class AcceleratorFactory {
 public:
  virtual ~AcceleratorFactory() {}
  virtual Accelerator* Create(int sample_rate_hz,
                              size_t num_channels,
                              const BackgroundNoiseModel& background_noise) const;
};

}  // namespace webrtc
