#pragma once

// A processor of a voice stream's audio, received or sent.

#include <stdint.h>

namespace webrtc {
class AudioFrame;
}  // namespace webrtc

namespace cricket {

// Bit values: which audio of a stream a processor sees.
enum MediaProcessorDirection {
  MPD_INVALID = 0,
  MPD_RX = 1,
  MPD_TX = 2,
  MPD_RX_AND_TX = MPD_RX | MPD_TX,
};

class VoiceProcessor {
 public:
  virtual ~VoiceProcessor() {}
  virtual void OnFrame(uint32_t ssrc,
                       MediaProcessorDirection direction,
                       webrtc::AudioFrame* frame) = 0;
};

}  // namespace cricket
