/*
 * Reads bit fields from borrowed bytes, most significant bit first, and throws before moving when
 * a fixed-width field would pass the end.
 */
#include "recbox/h264bitreader.h"

#include "comm/rtlogmessage.h"

H264BitReader::H264BitReader(const uint8_t* data, size_t bytes)
    : data_(data), totalBits_(bytes * 8), position_(0), bookmark_(0) {}

uint32_t H264BitReader::GetBits(int n) {
  if (n > 32 || n < 0)
    throw kBitstreamTooManyBits;
  if (n == 0)
    return 0;
  if (static_cast<size_t>(n) > bitsLeft())
    throw kBitstreamEndOfData;
  uint64_t value = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t byte = data_[position_ >> 3];
    value = (value << 1) | ((byte >> (7 - (position_ & 7))) & 1);
    ++position_;
  }
  return static_cast<uint32_t>(value);
}

// The position is restored on a throw too, so a failed peek consumes nothing.
uint32_t H264BitReader::PeekBits(int n) {
  bookmark_ = position_;
  uint32_t value;
  try {
    value = GetBits(n);
  } catch (...) {
    position_ = bookmark_;
    throw;
  }
  position_ = bookmark_;
  return value;
}

uint32_t H264BitReader::GetUe() {
  int zeros = 0;
  while (GetBits(1) == 0) {
    if (++zeros >= 32)
      throw kBitstreamTooManyBits;
  }
  // For 00101 there are two zeros, so 4 - 1 plus the last two bits, 01, gives 4.
  uint64_t value = (uint64_t{1} << zeros) - 1 + GetBits(zeros);
  return static_cast<uint32_t>(value);
}

int32_t H264BitReader::GetSe() {
  uint32_t k = GetUe();
  // Odd codes are positive and even ones zero or negative: 3 becomes 2 and 4 becomes -2.
  if (k & 1)
    return static_cast<int32_t>((k + 1) / 2);
  return -static_cast<int32_t>(k / 2);
}

void h264_check_0s(H264BitReader& reader, int n) {
  uint32_t value = reader.GetBits(n);
  if (value != 0) {
    RBLOG(LS_VERBOSE) << "h264_check_0s" << ": " << "field error," << n
                      << "bits should be 0, now is " << value;
  }
}
