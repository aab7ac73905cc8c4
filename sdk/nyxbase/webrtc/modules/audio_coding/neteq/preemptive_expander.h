#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/time_stretcher.h"

namespace webrtc {

class BackgroundNoiseModel;
class ChannelVectors;

// Inserts one pitch period into 30 ms of audio when two consecutive
// periods match well (and no more than 15 ms of it has been played), or
// when the audio is only noise.
class PreemptiveExpander : public TimeStretcher {
 public:
  PreemptiveExpander(int sample_rate_hz,
                     size_t num_channels,
                     const BackgroundNoiseModel& background_noise,
                     size_t overlap_samples);

  // |old_data_length| samples per channel at the start of |input| have
  // already been played and must stay as they are.
  ReturnCodes Process(const int16_t* input,
                      size_t input_length,
                      size_t old_data_length,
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

 private:
  int old_data_length_per_channel_;
  const size_t overlap_samples_;
};

class PreemptiveExpanderFactory {
 public:
  virtual ~PreemptiveExpanderFactory() {}
  virtual PreemptiveExpander* Create(int sample_rate_hz,
                                     size_t num_channels,
                                     const BackgroundNoiseModel& background_noise,
                                     size_t overlap_samples) const;
};

}  // namespace webrtc
