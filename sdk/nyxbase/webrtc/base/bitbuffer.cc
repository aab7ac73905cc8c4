/*
 * Walks a borrowed byte array bit by bit. The position is a byte index plus 0 to 7 bits used in
 * that byte; at the end it is the byte count with bit 0. PeekBits does the extracting, and the
 * other reads build on it and advance through ConsumeBits. Moves check their bounds before
 * changing the position, while the Exp-Golomb reader, which moves as it scans, seeks back on
 * failure.
 */
#include "webrtc/base/bitbuffer.h"

#include "webrtc/base/checks.h"

namespace rtc {

namespace {

// The low |bit_count| bits of |byte|; bit_count is 1 to 8.
uint8_t LowestBits(uint8_t byte, size_t bit_count) {
  return static_cast<uint8_t>(byte & ((1u << bit_count) - 1));
}

// The high |bit_count| bits of |byte| as a number; bit_count is 1 to 8.
uint8_t HighestBits(uint8_t byte, size_t bit_count) {
  return static_cast<uint8_t>(byte >> (8 - bit_count));
}

}  // namespace

BitBuffer::BitBuffer(const uint8_t* bytes, size_t byte_count)
    : bytes_(bytes), byte_count_(byte_count), byte_offset_(0), bit_offset_(0) {}

uint64_t BitBuffer::RemainingBitCount() const {
  // Widened before the multiplication so that it cannot wrap where size_t has 32 bits. With 4
  // bytes, at byte 1 and bit 3, this is 3 * 8 - 3 = 21.
  return (static_cast<uint64_t>(byte_count_) - byte_offset_) * 8 - bit_offset_;
}

bool BitBuffer::ReadUInt8(uint8_t* val) {
  uint32_t bits;
  if (!ReadBits(&bits, 8)) {
    return false;
  }
  *val = static_cast<uint8_t>(bits);
  return true;
}

bool BitBuffer::PeekBits(uint32_t* val, size_t bit_count) const {
  if (!val || bit_count > 32 || bit_count > RemainingBitCount()) {
    return false;
  }
  // Nothing to read: at the very end there is no byte to look at.
  if (bit_count == 0) {
    *val = 0;
    return true;
  }
  const uint8_t* bytes = bytes_ + byte_offset_;
  size_t remaining_bits_in_current_byte = 8 - bit_offset_;
  // Bits already read are masked off. Reading 32 bits from bit 3 of 12 34 56 78 9A takes the low 5
  // bits of 0x12, three whole bytes and the top 3 bits of 0x9A, giving 0x91A2B3C4.
  uint32_t bits = LowestBits(*bytes++, remaining_bits_in_current_byte);
  if (bit_count < remaining_bits_in_current_byte) {
    *val = bits >> (remaining_bits_in_current_byte - bit_count);
    return true;
  }
  bit_count -= remaining_bits_in_current_byte;
  while (bit_count >= 8) {
    bits = (bits << 8) | *bytes++;
    bit_count -= 8;
  }
  if (bit_count > 0) {
    bits <<= bit_count;
    bits |= HighestBits(*bytes, bit_count);
  }
  *val = bits;
  return true;
}

bool BitBuffer::ReadBits(uint32_t* val, size_t bit_count) {
  // PeekBits has already checked the count, so the move cannot fail; when PeekBits fails, |val| is
  // not written.
  return PeekBits(val, bit_count) && ConsumeBits(bit_count);
}

bool BitBuffer::ConsumeBits(size_t bit_count) {
  if (bit_count > RemainingBitCount()) {
    return false;
  }
  byte_offset_ += (bit_offset_ + bit_count) / 8;
  bit_offset_ = (bit_offset_ + bit_count) % 8;
  return true;
}

bool BitBuffer::ConsumeBytes(size_t byte_count) {
  // Compared in bytes: 8 * byte_count could overflow.
  if (byte_count > RemainingBitCount() / 8) {
    return false;
  }
  // The division above rounds down, so a non-zero bit offset can never end up at the end position.
  byte_offset_ += byte_count;
  return true;
}

bool BitBuffer::ReadExponentialGolomb(uint32_t* val) {
  if (!val) {
    return false;
  }
  size_t original_byte_offset = byte_offset_;
  size_t original_bit_offset = bit_offset_;

  size_t zero_bit_count = 0;
  uint32_t peeked_bit;
  while (PeekBits(&peeked_bit, 1) && peeked_bit == 0) {
    ++zero_bit_count;
    ConsumeBits(1);
  }

  // The code is the zeros' count of bits after them plus the one bit.
  size_t value_bit_count = zero_bit_count + 1;
  if (value_bit_count > 32 || !ReadBits(val, value_bit_count)) {
    // The zeros are already consumed here. The saved position was a valid one, so this Seek
    // succeeds.
    RTC_CHECK(Seek(original_byte_offset, original_bit_offset));
    return false;
  }
  *val -= 1;
  return true;
}

void BitBuffer::GetCurrentOffset(size_t* out_byte_offset,
                                 size_t* out_bit_offset) const {
  RTC_CHECK(out_byte_offset != nullptr);
  RTC_CHECK(out_bit_offset != nullptr);
  *out_byte_offset = byte_offset_;
  *out_bit_offset = bit_offset_;
}

bool BitBuffer::Seek(size_t byte_offset, size_t bit_offset) {
  // The end is a valid position only with bit 0; a further bit would take RemainingBitCount below
  // zero.
  if (byte_offset > byte_count_ || bit_offset > 7 ||
      (byte_offset == byte_count_ && bit_offset > 0)) {
    return false;
  }
  byte_offset_ = byte_offset;
  bit_offset_ = bit_offset;
  return true;
}

}  // namespace rtc
