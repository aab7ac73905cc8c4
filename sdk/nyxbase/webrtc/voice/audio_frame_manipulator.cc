/*
 * Measures a frame's energy and fades its samples in place, reading one gain table forwards to
 * fade in and backwards to fade out. The table advances one step per stored value, so in
 * interleaved stereo the fade spans 40 sample pairs.
 */
#include "webrtc/voice/audio_frame_manipulator.h"

#include <string.h>

#include "webrtc/modules/include/module_common_types.h"

namespace webrtc {

namespace {

// i / 79 for i = 0 … 79, to four decimals.
const float kRampArray[] = {
    0.0000f, 0.0127f, 0.0253f, 0.0380f, 0.0506f, 0.0633f, 0.0759f, 0.0886f,
    0.1013f, 0.1139f, 0.1266f, 0.1392f, 0.1519f, 0.1646f, 0.1772f, 0.1899f,
    0.2025f, 0.2152f, 0.2278f, 0.2405f, 0.2532f, 0.2658f, 0.2785f, 0.2911f,
    0.3038f, 0.3165f, 0.3291f, 0.3418f, 0.3544f, 0.3671f, 0.3797f, 0.3924f,
    0.4051f, 0.4177f, 0.4304f, 0.4430f, 0.4557f, 0.4684f, 0.4810f, 0.4937f,
    0.5063f, 0.5190f, 0.5316f, 0.5443f, 0.5570f, 0.5696f, 0.5823f, 0.5949f,
    0.6076f, 0.6203f, 0.6329f, 0.6456f, 0.6582f, 0.6709f, 0.6835f, 0.6962f,
    0.7089f, 0.7215f, 0.7342f, 0.7468f, 0.7595f, 0.7722f, 0.7848f, 0.7975f,
    0.8101f, 0.8228f, 0.8354f, 0.8481f, 0.8608f, 0.8734f, 0.8861f, 0.8987f,
    0.9114f, 0.9241f, 0.9367f, 0.9494f, 0.9620f, 0.9747f, 0.9873f, 1.0000f};
constexpr size_t kRampSize = sizeof(kRampArray) / sizeof(kRampArray[0]);
static_assert(kRampSize == 80, "an 80-sample ramp");

// Keeps the ramp within the values a short frame holds.
size_t RampLength(const AudioFrame& frame) {
  const size_t n = frame.samples_per_channel_ * frame.num_channels_;
  return n < kRampSize ? n : kRampSize;
}

}  // namespace

uint64_t CalculateEnergy(AudioFrame& audioFrame) {
  uint64_t energy = 0;
  for (size_t i = 0; i < audioFrame.samples_per_channel_; ++i) {
    const int32_t s = audioFrame.data_[i];
    // The square is at most 2^30, so it fits int32_t before it is widened.
    energy += static_cast<uint64_t>(s * s);
  }
  // The field saturates while the return value keeps the full sum: 480 samples of 3000 give
  // 4320000000, stored as 4294967295.
  audioFrame.energy_ = energy > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(energy);
  return energy;
}

void RampIn(AudioFrame& audioFrame) {
  const size_t n = RampLength(audioFrame);
  // The last gain is 1, so the untouched samples after the ramp follow without a step.
  for (size_t i = 0; i < n; ++i)
    audioFrame.data_[i] = static_cast<int16_t>(kRampArray[i] * audioFrame.data_[i]);
}

void RampOut(AudioFrame& audioFrame) {
  const size_t n = RampLength(audioFrame);
  for (size_t i = 0; i < n; ++i) {
    audioFrame.data_[i] =
        static_cast<int16_t>(kRampArray[kRampSize - i - 1] * audioFrame.data_[i]);
  }
  // Everything after the fade is silent, both channels of a stereo frame
  // included.
  const size_t total = audioFrame.samples_per_channel_ * audioFrame.num_channels_;
  // Without this check the unsigned subtraction would wrap for a frame shorter than the ramp.
  if (total > kRampSize)
    memset(&audioFrame.data_[kRampSize], 0, (total - kRampSize) * sizeof(int16_t));
}

}  // namespace webrtc
