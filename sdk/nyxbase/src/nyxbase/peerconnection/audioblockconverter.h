#pragma once

// Turns the media stack's 10 ms audio frames into 10 ms blocks of 16-bit
// interleaved PCM of one rate and channel count: the channels are matched
// first (a mono frame doubled, a stereo frame averaged), then the rate.
// Not thread-safe: one converter per feeding thread, or a lock around it.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/common_audio/resampler/include/push_resampler.h"

namespace webrtc {
class AudioFrame;
}  // namespace webrtc

namespace rtcimp {

class AudioBlockConverter {
 public:
  // Frames larger than this many bytes are refused.
  static constexpr size_t kMaxFrameBytes = 3840;

  AudioBlockConverter(int32_t rateHz, int32_t channels);

  int32_t rateHz() const { return rate_; }
  int32_t channels() const { return channels_; }
  // rate / 100 × channels; 0 for a format that gives no block.
  size_t blockSamples() const { return block_.size(); }

  // The block of |frame|, valid until the next call; null (with a log line)
  // for a frame that is too large, of no 10 ms, or of a rate or channel
  // count the resampler does not take.
  const int16_t* Convert(const webrtc::AudioFrame& frame);

 private:
  const int32_t rate_;
  const int32_t channels_;
  std::vector<int16_t> remixed_;
  std::vector<int16_t> block_;
  webrtc::PushResampler<int16_t> resampler_;
};

}  // namespace rtcimp
