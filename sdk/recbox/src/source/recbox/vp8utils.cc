#include "recbox/vp8utils.h"

namespace vp8 {

namespace {

// The 3-byte frame tag, then for a key frame the start code and the two
// 14-bit sides with their 2-bit scales.
const size_t kTagSize = 3;
const size_t kKeyHeaderSize = 10;
const uint8_t kStartCode[3] = {0x9D, 0x01, 0x2A};

}  // namespace

bool ParseFrame(const uint8_t* data, size_t length, FrameInfo* info) {
  if (!data || length < kTagSize)
    return false;
  const uint32_t tag = data[0] | data[1] << 8 | data[2] << 16;
  const bool key = (tag & 1) == 0;
  const uint32_t version = (tag >> 1) & 7;
  const uint32_t firstPartition = tag >> 5;
  if (version > 3)
    return false;
  const size_t header = key ? kKeyHeaderSize : kTagSize;
  if (length < header || firstPartition > length - header)
    return false;
  FrameInfo read;
  read.keyFrame = key;
  if (key) {
    if (data[3] != kStartCode[0] || data[4] != kStartCode[1] ||
        data[5] != kStartCode[2])
      return false;
    read.width = (data[6] | data[7] << 8) & 0x3FFF;
    read.height = (data[8] | data[9] << 8) & 0x3FFF;
    if (read.width == 0 || read.height == 0)
      return false;
  }
  if (info)
    *info = read;
  return true;
}

}  // namespace vp8
