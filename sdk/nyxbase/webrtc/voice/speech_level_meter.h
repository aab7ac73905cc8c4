#pragma once

#include <stdint.h>

#include "webrtc/base/criticalsection.h"

namespace webrtc {

class AudioFrame;

// The 0..9 level bar and the full-range peak the engine reports for the
// microphone, each channel's playout and the speaker mix. Both change once
// every 11 frames; between updates the running peak decays by a factor of 4.
class SpeechLevelMeter {
 public:
  SpeechLevelMeter();
  virtual ~SpeechLevelMeter();

  void ComputeLevel(const AudioFrame& frame);
  int8_t Level() const;
  int16_t LevelFullRange() const;
  void Clear();

 private:
  mutable rtc::CriticalSection lock_;
  int16_t abs_max_;
  int16_t count_;
  int8_t current_level_;
  int16_t current_level_full_range_;
};

}  // namespace webrtc
