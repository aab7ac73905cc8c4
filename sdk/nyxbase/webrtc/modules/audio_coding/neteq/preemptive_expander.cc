#include "webrtc/modules/audio_coding/neteq/preemptive_expander.h"

#include <algorithm>

#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"

namespace webrtc {

PreemptiveExpander::PreemptiveExpander(int sample_rate_hz,
                                       size_t num_channels,
                                       const BackgroundNoiseModel& background_noise,
                                       size_t overlap_samples)
    : TimeStretcher(sample_rate_hz, num_channels, background_noise),
      old_data_length_per_channel_(-1),
      overlap_samples_(overlap_samples) {}

TimeStretcher::ReturnCodes PreemptiveExpander::Process(const int16_t* input,
                                                       size_t input_length,
                                                       size_t old_data_length,
                                                       ChannelVectors* output,
                                                       size_t* length_change_samples) {
  *length_change_samples = 0;
  old_data_length_per_channel_ = static_cast<int>(old_data_length);
  const size_t per_channel = num_channels_ == 0 ? 0 : input_length / num_channels_;
  if (num_channels_ == 0 || !input ||
      fs_mult_ * 239 > static_cast<float>(per_channel) ||
      old_data_length + overlap_samples_ >= per_channel) {
    if (input)
      Append(input, input_length, output);
    return kError;
  }
  return TimeStretcher::Process(input, input_length, false, output, length_change_samples);
}

void PreemptiveExpander::SetParametersForPassiveSpeech(size_t input_length,
                                                       int16_t* best_correlation,
                                                       size_t* peak_index) const {
  *best_correlation = 0;
  const size_t old = static_cast<size_t>(std::max(old_data_length_per_channel_, 0));
  *peak_index = std::min(*peak_index, input_length > old ? input_length - old : 0);
}

TimeStretcher::ReturnCodes PreemptiveExpander::CheckCriteriaAndStretch(
    const int16_t* input,
    size_t input_length,
    size_t peak_index,
    int16_t best_correlation,
    bool active_speech,
    bool /*fast_mode*/,
    ChannelVectors* output) const {
  const size_t old = static_cast<size_t>(std::max(old_data_length_per_channel_, 0));
  const size_t channels = num_channels_;
  if (((best_correlation > kCorrelationThreshold && old <= num_samples_15ms_) ||
       !active_speech) &&
      peak_index > 0) {
    const size_t kept = std::max(old, num_samples_15ms_);
    if (kept >= peak_index && (kept + peak_index) * channels <= input_length) {
      ChannelVectors first(channels);
      first.PushBackInterleaved(input, (kept + peak_index) * channels);
      ChannelVectors repeated(channels);
      repeated.PushBackInterleaved(input + (kept - peak_index) * channels, peak_index * channels);
      first.CrossFade(repeated, peak_index);
      output->PushBack(first);
      output->PushBackInterleaved(input + kept * channels, input_length - kept * channels);
      return active_speech ? kSuccess : kSuccessLowEnergy;
    }
  }
  Append(input, input_length, output);
  return kNoStretch;
}

PreemptiveExpander* PreemptiveExpanderFactory::Create(
    int sample_rate_hz,
    size_t num_channels,
    const BackgroundNoiseModel& background_noise,
    size_t overlap_samples) const {
  return new PreemptiveExpander(sample_rate_hz, num_channels, background_noise,
                                overlap_samples);
}

}  // namespace webrtc
