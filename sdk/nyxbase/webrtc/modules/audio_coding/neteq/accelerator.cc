/*
 * Shortens audio by fading one pitch period, or several in fast mode, into the samples before it.
 * Process() checks the input and hands it to TimeStretcher::Process(), which relies on the two
 * overrides here for the passive-speech values and for the final cut. Input that is too short or
 * matches too poorly is appended to the output unchanged.
 */
#include "webrtc/modules/audio_coding/neteq/accelerator.h"

#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"

namespace webrtc {

Accelerator::Accelerator(int sample_rate_hz,
                         size_t num_channels,
                         const BackgroundNoiseModel& background_noise)
    : TimeStretcher(sample_rate_hz, num_channels, background_noise) {}

TimeStretcher::ReturnCodes Accelerator::Process(const int16_t* input,
                                                size_t input_length,
                                                bool fast_accelerate,
                                                ChannelVectors* output,
                                                size_t* length_change_samples) {
  *length_change_samples = 0;
  // Nearly 30 ms per channel is needed to find and remove a period.
  if (num_channels_ == 0 || !input ||
      fs_mult_ * 239 > static_cast<float>(input_length / num_channels_)) {
    // Short input still reaches the output, so no audio is lost; null input adds nothing.
    if (input)
      Append(input, input_length, output);
    return kError;
  }
  return TimeStretcher::Process(input, input_length, fast_accelerate, output,
                                length_change_samples);
}

// Zero cannot pass the correlation threshold; passive audio is let through by the active_speech
// test instead.
void Accelerator::SetParametersForPassiveSpeech(size_t /*input_length*/,
                                                int16_t* best_correlation,
                                                size_t* /*peak_index*/) const {
  *best_correlation = 0;
}

TimeStretcher::ReturnCodes Accelerator::CheckCriteriaAndStretch(
    const int16_t* input,
    size_t input_length,
    size_t peak_index,
    int16_t best_correlation,
    bool active_speech,
    bool fast_mode,
    ChannelVectors* output) const {
  const int threshold = fast_mode ? kFastCorrelationThreshold : kCorrelationThreshold;
  if ((best_correlation > threshold || !active_speech) && peak_index > 0) {
    // Takes as many whole periods as fit in 15 ms: with 120 samples and a period of 50, 120 / 50 =
    // 2, so 100 samples go.
    if (fast_mode)
      peak_index = (num_samples_15ms_ / peak_index) * peak_index;
    const size_t channels = num_channels_;
    // First 15 ms, with the following period(s) faded onto its end.
    ChannelVectors first(channels);
    first.PushBackInterleaved(input, num_samples_15ms_ * channels);
    ChannelVectors removed(channels);
    removed.PushBackInterleaved(input + num_samples_15ms_ * channels, peak_index * channels);
    // The fade is as long as the removed part, so the first part stays 15 ms long and the result
    // is peak_index samples a channel shorter.
    first.CrossFade(removed, peak_index);
    output->PushBack(first);
    const size_t rest = (num_samples_15ms_ + peak_index) * channels;
    if (input_length > rest)
      output->PushBackInterleaved(input + rest, input_length - rest);
    return active_speech ? kSuccess : kSuccessLowEnergy;
  }
  Append(input, input_length, output);
  return kNoStretch;
}

Accelerator* AcceleratorFactory::Create(int sample_rate_hz,
                                        size_t num_channels,
                                        const BackgroundNoiseModel& background_noise) const {
  return new Accelerator(sample_rate_hz, num_channels, background_noise);
}

}  // namespace webrtc
