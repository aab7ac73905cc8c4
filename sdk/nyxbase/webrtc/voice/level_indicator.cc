/*
 * Tracks the peak magnitude of 16-bit samples over successive calls and periodically maps it to a
 * coarse level through a table.
 */
#include "webrtc/voice/level_indicator.h"

namespace webrtc {

namespace {

const int32_t kPerm[33] = {0, 1, 2, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7,
                           7, 7, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

}  // namespace

LevelIndicator::LevelIndicator() : _max(0), _count(0), _currentLevel(0) {}

LevelIndicator::~LevelIndicator() {}

void LevelIndicator::ComputeLevel(const int16_t* speech, const uint16_t nrOfSamples) {
  int32_t min = 0;
  for (uint16_t i = 0; i < nrOfSamples; ++i) {
    if (_max < speech[i])
      _max = speech[i];
    if (min > speech[i])
      min = speech[i];
  }
  if (-min > _max)
    _max = -min;

  // The count runs from 0 to 10, so ten calls only gather the peak and the eleventh publishes: a
  // peak of 15000 gives index 15 and level 7.
  if (_count == 10) {
    int32_t position = _max / 1000;
    if (position == 0 && _max > 250)
      position = 1;
    // A full-scale negative sample gives 32768, still inside the table.
    _currentLevel = kPerm[position];
    _max >>= 1;
    _count = 0;
  } else {
    _count++;
  }
}

int32_t LevelIndicator::GetLevel() const {
  return _currentLevel;
}

}  // namespace webrtc
