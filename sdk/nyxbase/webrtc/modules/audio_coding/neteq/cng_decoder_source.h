#pragma once

#include <stdint.h>

namespace webrtc {

class AudioDecoder;

// What the comfort-noise steps of playout need of the decoder registry:
// the decoder of a payload type and the active comfort-noise decoder. The
// registry implements it; tests supply a small fake.
class CngDecoderSource {
 public:
  virtual ~CngDecoderSource() {}
  // Whether |payload_type| is registered as a comfort-noise type.
  virtual bool IsComfortNoise(uint8_t payload_type) = 0;
  // The decoder of |payload_type| (created on demand), or nullptr.
  virtual AudioDecoder* GetDecoder(uint8_t payload_type) = 0;
  // Makes |payload_type| the active comfort-noise decoder: 0, or negative
  // when it is not registered.
  virtual int SetActiveCngDecoder(uint8_t payload_type) = 0;
  // The active comfort-noise decoder, or nullptr.
  virtual AudioDecoder* GetActiveCngDecoder() = 0;
};

}  // namespace webrtc
