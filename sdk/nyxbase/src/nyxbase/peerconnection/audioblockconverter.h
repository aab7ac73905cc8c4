#pragma once

// Turns the media stack's 10 ms audio frames into 10 ms blocks of 16-bit
// interleaved PCM of one rate and channel count: the channels are matched
// first (a mono frame doubled, a stereo pair averaged), then the rate. The
// conversion works in buffers of its own: the frame is never changed, so a
// producer that hands one frame to several converters gives each the frame
// as it came. A frame already in the format is handed back as it is, with
// no copy.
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
  // Frames larger than this many bytes (after matching the channels) are
  // refused: 10 ms of 96 kHz stereo.
  static constexpr size_t kMaxFrameBytes = 3840;

  AudioBlockConverter(int32_t rateHz, int32_t channels);

  int32_t rateHz() const { return rate_; }
  int32_t channels() const { return channels_; }
  // rate / 100 × channels; 0 for a format that gives no block.
  size_t blockSamples() const { return block_.size(); }

  // The samples of |frame| in the format, |*samples| of them (all
  // channels); valid until the next call and, when no conversion was
  // needed, while the frame lives. Null (with a log line) for a frame that
  // is too large, of a channel count that cannot be matched, of a rate the
  // resampler does not take, or not of 10 ms when it needs resampling.
  const int16_t* Convert(const webrtc::AudioFrame& frame, size_t* samples);

 private:
  const int32_t rate_;
  const int32_t channels_;
  // The frame with its channels matched, when they had to be.
  std::vector<int16_t> remixed_;
  std::vector<int16_t> block_;
  webrtc::PushResampler<int16_t> resampler_;
};

}  // namespace rtcimp
