#pragma once

#include <stddef.h>
#include <stdint.h>

namespace rtc {

// Reads a byte array as a stream of bits, most significant bit of each byte
// first, including the unsigned Exp-Golomb codes of H.264 and H.265 parameter
// sets. The bytes are neither copied nor owned: the caller keeps them alive.
// Every operation returns false on failure and then leaves the position
// where it was.
class BitBuffer {
 public:
  BitBuffer(const uint8_t* bytes, size_t byte_count);
  BitBuffer(const BitBuffer&) = delete;
  BitBuffer& operator=(const BitBuffer&) = delete;

  // The byte holding the next bit, and how many of its bits (from the most
  // significant) are already read.
  void GetCurrentOffset(size_t* out_byte_offset, size_t* out_bit_offset) const;

  uint64_t RemainingBitCount() const;

  bool ReadUInt8(uint8_t* val);

  // Up to 32 bits as one unsigned number, the first bit the highest.
  bool ReadBits(uint32_t* val, size_t bit_count);
  // As ReadBits, without moving.
  bool PeekBits(uint32_t* val, size_t bit_count) const;

  bool ConsumeBits(size_t bit_count);
  // Moves by whole bytes; the bit offset within the byte stays.
  bool ConsumeBytes(size_t byte_count);

  // One unsigned Exp-Golomb code (ue(v)): n zero bits, a one bit and n more
  // bits, read as that (n + 1)-bit number minus 1. Codes wider than 32 bits
  // fail.
  bool ReadExponentialGolomb(uint32_t* val);

  // Fails for an offset past the end, a bit offset above 7, or a non-zero
  // bit offset at the end.
  bool Seek(size_t byte_offset, size_t bit_offset);

 private:
  const uint8_t* const bytes_;
  const size_t byte_count_;
  size_t byte_offset_;
  size_t bit_offset_;
};

}  // namespace rtc
