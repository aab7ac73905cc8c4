#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"

namespace webrtc {

class Expander;
class PlayoutBuffer;

// Joins new audio to running concealment: extends the concealment, finds
// where the new audio lines up with it best, and cross-fades there, so that
// the timeline stays continuous.
class Merger {
 public:
  Merger(int fs_hz, size_t num_channels, Expander* expander, PlayoutBuffer* playout_buffer);
  virtual ~Merger();

  Merger(const Merger&) = delete;
  Merger& operator=(const Merger&) = delete;

  // |input| interleaved, |length| over all channels; |mute_factors| (Q14,
  // one per channel) are updated. Rewrites the playout buffer's future
  // audio and puts the rest into |output|. Answers the samples per channel
  // added to the timeline.
  virtual int Process(const int16_t* input,
                      size_t length,
                      int16_t* mute_factors,
                      ChannelVectors* output);
  virtual size_t RequiredFutureSamples();

 private:
  static constexpr size_t kConcealmentDownsampledLength = 100;
  static constexpr size_t kInputDownsampledLength = 40;
  static constexpr size_t kMaxCorrelationLength = 60;

  // Down-samples the concealment and channel 0 of the input to 4 kHz.
  void Downsample(const int16_t* input, size_t input_length,
                  const int16_t* concealment, size_t concealment_length);
  // Position in the concealment (samples) where the input starts best.
  size_t CorrelateAndPeakSearch(size_t start_position,
                                size_t input_length,
                                size_t expand_period);

  const int fs_hz_;
  const int fs_mult_;  // rate / 8000, 5 at 44.1 kHz
  const size_t num_channels_;
  const size_t timestamps_per_call_;
  Expander* const expander_;
  PlayoutBuffer* const playout_buffer_;
  int16_t concealment_downsampled_[kConcealmentDownsampledLength];
  int16_t input_downsampled_[kInputDownsampledLength];
};

}  // namespace webrtc
