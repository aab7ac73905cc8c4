#pragma once

#include <stdint.h>

namespace webrtc {

// Decides from the key-state provider and the capture's voice activity
// whether keyboard typing is being picked up by the microphone: a key press
// in the same 10 ms block as detected voice (the typing noise the VAD takes
// for speech). Fed once per capture block.
class TypingDetector {
 public:
  TypingDetector();
  virtual ~TypingDetector();

  // True when this block counts as typing.
  virtual bool Process(bool key_pressed, bool vad_active);
  // Whole seconds since the last detection (counted in blocks).
  virtual int TimeSinceLastDetectionInSeconds() const;

 private:
  int64_t blocks_since_detection_;
};

}  // namespace webrtc
