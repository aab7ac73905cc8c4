#pragma once

// The legacy wave-out volume: one 32-bit word, left channel in the low 16
// bits, right in the high 16 bits.

#include <stdint.h>

namespace webrtc {

inline uint32_t PackWaveOutVolume(uint16_t left, uint16_t right) {
  return static_cast<uint32_t>(right) * 65536u + left;
}

inline void UnpackWaveOutVolume(uint32_t volume,
                                uint16_t* left,
                                uint16_t* right) {
  *left = static_cast<uint16_t>(volume & 0xFFFF);
  *right = static_cast<uint16_t>(volume >> 16);
}

}  // namespace webrtc
