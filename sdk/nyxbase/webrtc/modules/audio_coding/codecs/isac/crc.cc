/*
 * Computes the checksum one byte at a time from a 256-entry table built at compile time, so each
 * input byte costs a single lookup.
 */
#include "webrtc/modules/audio_coding/codecs/isac/crc.h"

#include <array>

namespace webrtc {
namespace isac {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

int ComputeCrc(const uint8_t* data, size_t length, uint32_t* crc) {
  // Null is refused even at zero length and leaves *crc unwritten; a non-null empty input gives 0.
  if (data == nullptr)
    return -1;
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i)
    c = (c << 8) ^ kTable[(data[i] ^ (c >> 24)) & 0xFF];
  *crc = ~c;
  return 0;
}

}  // namespace isac
}  // namespace webrtc
