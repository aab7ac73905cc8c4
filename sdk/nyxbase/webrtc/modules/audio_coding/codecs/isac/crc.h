#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {
namespace isac {

// CRC-32/BZIP2 (polynomial 0x04C11DB7, most significant bit first, initial
// value all ones, result complemented) of the upper-band layer. Answers 0 and
// the value in *crc, or -1 for a null data pointer.
int ComputeCrc(const uint8_t* data, size_t length, uint32_t* crc);

}  // namespace isac
}  // namespace webrtc
