#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

class BackgroundNoiseModel;
class ChannelVectors;

// Common part of accelerate and preemptive expand: finds the pitch period
// of the master channel in a 4 kHz copy of 30 ms of input, measures how
// well two consecutive periods match and whether the signal stands above
// the background noise, and lets the variant decide how to stretch.
class TimeStretcher {
 public:
  enum ReturnCodes {
    kSuccess = 0,
    kSuccessLowEnergy = 1,
    kNoStretch = 2,
    kError = -1
  };

  TimeStretcher(int sample_rate_hz,
                size_t num_channels,
                const BackgroundNoiseModel& background_noise);
  virtual ~TimeStretcher();

  TimeStretcher(const TimeStretcher&) = delete;
  TimeStretcher& operator=(const TimeStretcher&) = delete;

 protected:
  // The shared analysis; appends the result (or the input unchanged) to
  // |output| and reports the samples per channel removed or added.
  ReturnCodes Process(const int16_t* input,
                      size_t input_length,
                      bool fast_mode,
                      ChannelVectors* output,
                      size_t* length_change_samples);

  virtual void SetParametersForPassiveSpeech(size_t input_length,
                                             int16_t* best_correlation,
                                             size_t* peak_index) const = 0;
  virtual ReturnCodes CheckCriteriaAndStretch(const int16_t* input,
                                              size_t input_length,
                                              size_t peak_index,
                                              int16_t best_correlation,
                                              bool active_speech,
                                              bool fast_mode,
                                              ChannelVectors* output) const = 0;

  // Appends interleaved samples to |output|.
  static void Append(const int16_t* input, size_t length, ChannelVectors* output);

  static constexpr int kCorrelationThreshold = 14746;  // 0.9 in Q14
  static constexpr int kFastCorrelationThreshold = 8192;  // 0.5 in Q14

  const int sample_rate_hz_;
  const float fs_mult_;  // rate / 8000 (5.5125 at 44.1 kHz)
  const size_t num_channels_;
  const size_t master_channel_;
  const size_t num_samples_15ms_;
  const BackgroundNoiseModel& background_noise_;

 private:
  static constexpr size_t kDownsampledLength = 110;
  static constexpr size_t kCorrelationLength = 50;
  static constexpr int kMinLag = 10;

  bool SpeechDetection(int32_t vec1_energy,
                       int32_t vec2_energy,
                       size_t peak_index,
                       int scaling) const;

  int16_t max_input_value_;
  int16_t downsampled_input_[kDownsampledLength];
  int16_t auto_correlation_[kCorrelationLength];
};

}  // namespace webrtc
