#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_coding/neteq/background_noise_mode.h"

namespace webrtc {

class DecodedSignalVad;
class PlayoutBuffer;

// A per-channel LPC(8) model and energy of the background noise heard in
// played audio. It learns only from frames judged to be noise: by the
// post-decode voice detector when it runs, else by an energy threshold
// that rises slowly while the signal stays loud.
class BackgroundNoiseModel {
 public:
  static constexpr size_t kMaxLpcOrder = 8;

  explicit BackgroundNoiseModel(size_t channels);
  virtual ~BackgroundNoiseModel();

  BackgroundNoiseModel(const BackgroundNoiseModel&) = delete;
  BackgroundNoiseModel& operator=(const BackgroundNoiseModel&) = delete;

  void Reset();
  // Learns from the last 256 samples of every channel of |buffer|.
  void Update(const PlayoutBuffer& buffer, const DecodedSignalVad& vad);

  int32_t Energy(size_t channel) const;
  // kMaxLpcOrder + 1 coefficients, Q12.
  const int16_t* Filter(size_t channel) const;
  // The last kMaxLpcOrder samples the model was fitted to.
  const int16_t* FilterState(size_t channel) const;
  void SetFilterState(size_t channel, const int16_t* input, size_t length);
  int16_t Scale(size_t channel) const;
  int16_t ScaleShift(size_t channel) const;
  int16_t MuteFactor(size_t channel) const;
  void SetMuteFactor(size_t channel, int16_t value);
  int32_t EnergyUpdateThreshold(size_t channel) const;
  size_t Channels() const { return channels_.size(); }

  bool Initialized() const { return initialized_; }
  BackgroundNoiseMode Mode() const { return mode_; }
  void set_mode(BackgroundNoiseMode mode) { mode_ = mode; }

 private:
  struct ChannelParameters {
    ChannelParameters() { Reset(); }
    void Reset();

    int32_t energy;
    int32_t max_energy;
    int32_t energy_update_threshold;
    int32_t low_energy_update_threshold;
    int16_t filter_state[kMaxLpcOrder];
    int16_t filter[kMaxLpcOrder + 1];
    int16_t mute_factor;
    int16_t scale;
    int16_t scale_shift;
  };

  void IncrementEnergyThreshold(size_t channel, int32_t sample_energy);
  void SaveParameters(size_t channel,
                      const int16_t* lpc_coefficients,
                      const int16_t* filter_state,
                      int32_t sample_energy,
                      int32_t residual_energy);

  std::vector<ChannelParameters> channels_;
  bool initialized_;
  BackgroundNoiseMode mode_;
};

}  // namespace webrtc
