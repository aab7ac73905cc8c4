#pragma once

#include <stddef.h>
#include <stdint.h>

namespace rtc {

// The IEEE 802.3 CRC-32 (reflected polynomial 0xEDB88320, preset to all ones,
// inverted at the end). To checksum a buffer in pieces, pass each call the
// result of the previous one, starting from 0.
uint32_t UpdateCrc32(uint32_t initial, const void* buf, size_t len);

inline uint32_t ComputeCrc32(const void* buf, size_t len) {
  return UpdateCrc32(0, buf, len);
}

}  // namespace rtc
