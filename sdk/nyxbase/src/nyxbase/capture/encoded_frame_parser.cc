#include "src/nyxbase/capture/encoded_frame_parser.h"

namespace rtcimp {

namespace {

// Reads the bits of a NAL unit's payload, dropping the emulation-prevention
// byte of every 00 00 03 sequence.
class RbspBitReader {
 public:
  RbspBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool ReadBit(uint32_t* bit) {
    if (bit_ == 0 && !NextByte())
      return false;
    --bit_;
    *bit = (current_ >> bit_) & 1;
    return true;
  }

  // Unsigned Exp-Golomb; false when the data ends first or the code is
  // longer than 32 bits.
  bool ReadUe(uint32_t* value) {
    int zeros = 0;
    uint32_t bit = 0;
    for (;;) {
      if (!ReadBit(&bit))
        return false;
      if (bit)
        break;
      if (++zeros > 31)
        return false;
    }
    uint64_t rest = 0;
    for (int i = 0; i < zeros; ++i) {
      if (!ReadBit(&bit))
        return false;
      rest = (rest << 1) | bit;
    }
    *value = static_cast<uint32_t>(((uint64_t{1} << zeros) - 1) + rest);
    return true;
  }

 private:
  bool NextByte() {
    if (pos_ >= size_)
      return false;
    if (zeros_ >= 2 && data_[pos_] == 3) {
      zeros_ = 0;
      if (++pos_ >= size_)
        return false;
    }
    current_ = data_[pos_++];
    zeros_ = current_ == 0 ? zeros_ + 1 : 0;
    bit_ = 8;
    return true;
  }

  const uint8_t* const data_;
  const size_t size_;
  size_t pos_ = 0;
  int zeros_ = 0;
  uint8_t current_ = 0;
  int bit_ = 0;
};

// The length of the start code at |pos| (3 or 4), or 0.
size_t StartCodeAt(const uint8_t* data, size_t size, size_t pos) {
  if (pos + 3 <= size && data[pos] == 0 && data[pos + 1] == 0) {
    if (data[pos + 2] == 1)
      return 3;
    if (pos + 4 <= size && data[pos + 2] == 0 && data[pos + 3] == 1)
      return 4;
  }
  return 0;
}

// An H.264 slice (types 1 and 5) must carry first_mb_in_slice and
// slice_type; other units are not looked into.
bool H264UnitIsSound(const uint8_t* unit, size_t length) {
  const int type = unit[0] & 0x1F;
  if (type != 1 && type != 5)
    return true;
  RbspBitReader reader(unit + 1, length - 1);
  uint32_t first_mb = 0;
  uint32_t slice_type = 0;
  return reader.ReadUe(&first_mb) && reader.ReadUe(&slice_type) &&
         slice_type <= 9;
}

}  // namespace

bool ParseEncodedFrame(EncodedCodec codec,
                       const uint8_t* data,
                       size_t size,
                       EncodedFrameLayout* layout) {
  layout->count = 0;
  layout->key = false;
  if (!data || size < 4)
    return false;
  size_t code = StartCodeAt(data, size, 0);
  if (code == 0)
    return false;
  size_t start = code;
  size_t pos = start;
  for (;;) {
    // The end of this unit: the next start code, or the end of the data.
    // A 4-byte code is a zero byte before a 3-byte one.
    size_t end = size;
    size_t next_code = 0;
    for (; pos + 3 <= size; ++pos) {
      if (data[pos] == 0 && data[pos + 1] == 0 && data[pos + 2] == 1) {
        end = pos;
        next_code = 3;
        if (end > start && data[end - 1] == 0) {
          --end;
          next_code = 4;
        }
        break;
      }
    }
    if (end > start) {
      if (layout->count == EncodedFrameLayout::kMaxUnits)
        return false;
      const uint8_t* unit = data + start;
      const size_t length = end - start;
      if (codec == EncodedCodec::kH264) {
        if (!H264UnitIsSound(unit, length))
          return false;
        if ((unit[0] & 0x1F) == 5)
          layout->key = true;
      } else {
        const int type = (unit[0] >> 1) & 0x3F;
        if (type >= 16 && type <= 21)
          layout->key = true;
      }
      layout->units[layout->count].offset = start;
      layout->units[layout->count].length = length;
      ++layout->count;
    }
    if (next_code == 0)
      break;
    start = end + next_code;
    pos = start;
  }
  return layout->count > 0;
}

}  // namespace rtcimp
