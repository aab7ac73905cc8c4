#pragma once

#include <stdint.h>

namespace webrtc {

// The 0..9 level of the mixed audio: updated every 11th frame from the
// running peak, which halves between updates.
class LevelIndicator {
 public:
  LevelIndicator();
  ~LevelIndicator();

  void ComputeLevel(const int16_t* speech, const uint16_t nrOfSamples);
  int32_t GetLevel() const;

 private:
  int32_t _max;
  int32_t _count;
  int32_t _currentLevel;
};

}  // namespace webrtc
