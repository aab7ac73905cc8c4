#pragma once

// An MSB-first bit reader with Exp-Golomb codes, for parameter sets.
// Failures are thrown as BitstreamErr_t.

#include <stddef.h>
#include <stdint.h>

enum BitstreamErr_t {
  // More than 32 bits asked for at once, or an Exp-Golomb code too long.
  kBitstreamTooManyBits = 0,
  // The data end inside the field.
  kBitstreamEndOfData = 1,
};

class H264BitReader {
 public:
  H264BitReader(const uint8_t* data, size_t bytes);

  uint32_t GetBits(int n);
  uint32_t PeekBits(int n);
  uint32_t GetUe();
  int32_t GetSe();
  size_t bitsLeft() const { return totalBits_ - position_; }

 private:
  const uint8_t* data_;
  size_t totalBits_;
  size_t position_;
  // Saved by PeekBits.
  size_t bookmark_;
};

// Reads |n| bits that should be 0; a set bit is logged, not fatal.
void h264_check_0s(H264BitReader& reader, int n);
