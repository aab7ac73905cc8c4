#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/last_mode.h"

namespace webrtc {

class BackgroundNoiseModel;
class ChannelVectors;
class CngDecoderSource;
class Expander;

// Puts decoded audio into the algorithm buffer for a normal block. After
// concealment it fades from one more concealment chunk into the new audio
// and brings the level back gradually; after comfort noise it fades from
// the noise.
class NormalMixer {
 public:
  NormalMixer(int fs_hz,
              CngDecoderSource* decoders,
              const BackgroundNoiseModel& background_noise,
              Expander* expander);
  virtual ~NormalMixer();

  NormalMixer(const NormalMixer&) = delete;
  NormalMixer& operator=(const NormalMixer&) = delete;

  // |input| is interleaved, |length| over all channels; |mute_factors| (Q14,
  // one per channel) are updated. Answers the samples written (0 with the
  // output cleared for an empty input or one that does not divide into the
  // channels).
  int Process(const int16_t* input,
              size_t length,
              LastMode last_mode,
              int16_t* mute_factors,
              ChannelVectors* output);

 private:
  const int fs_hz_;
  CngDecoderSource* const decoders_;
  const BackgroundNoiseModel& background_noise_;
  Expander* const expander_;
};

}  // namespace webrtc
