#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Lets the application work on a channel's audio in place every 10 ms:
// |type| 0 for the played signal, 2 for the signal about to be encoded.
// |audio| holds |length| samples per channel, interleaved when |is_stereo|.
class ExternalMediaProcessor {
 public:
  virtual void Process(int channel,
                       int type,
                       int16_t audio[],
                       size_t length,
                       int sampling_freq,
                       bool is_stereo) = 0;

 protected:
  virtual ~ExternalMediaProcessor() {}
};

}  // namespace webrtc
