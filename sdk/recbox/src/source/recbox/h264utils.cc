#include "recbox/h264utils.h"

#include <string.h>

int isSps_Pps(const uint8_t* data, int32_t length) {
  if (!data || length < 4)
    return 0;
  size_t sc = h264::StartCodeLength(data, static_cast<size_t>(length));
  if (sc == 0 || sc >= static_cast<size_t>(length))
    return 0;
  uint8_t type = data[sc] & 0x1F;
  if (type == h264::kNalSps)
    return 1;
  if (type == h264::kNalPps)
    return 2;
  return 0;
}

namespace h264 {

size_t StartCodeLength(const uint8_t* data, size_t count) {
  if (count >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 &&
      data[3] == 1)
    return 4;
  if (count >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1)
    return 3;
  return 0;
}

size_t NextStartCode(const uint8_t* data, size_t count, size_t from) {
  // Every start code ends in 01: look for those bytes (memchr is fast over
  // long slices) and check the two zero bytes in front.
  size_t i = from + 2;
  while (i < count) {
    const void* hit = memchr(data + i, 1, count - i);
    if (!hit)
      return count;
    size_t j = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
    if (data[j - 1] == 0 && data[j - 2] == 0) {
      size_t start = j - 2;
      return start > from && data[start - 1] == 0 ? start - 1 : start;
    }
    i = j + 1;
  }
  return count;
}

size_t findStartCode(const uint8_t* data, size_t count) {
  size_t at = NextStartCode(data, count, 0);
  return at == count ? 0 : at;
}

bool splitKeyFrame(const uint8_t*& cursor,
                   uint32_t& remaining,
                   uint8_t* spsOut,
                   int32_t& spsLength,
                   uint8_t* ppsOut,
                   int32_t& ppsLength) {
  if (!cursor || remaining < 4)
    return false;
  const uint8_t* data = cursor;
  size_t count = remaining;
  size_t first = StartCodeLength(data, count);
  if (first >= count)
    return false;
  uint8_t type = data[first] & 0x1F;
  if (type != kNalSps && type != kNalPps && type != kNalIdr)
    return false;
  size_t pos = 0;
  while (pos < count) {
    // Every start code is measured: frames may mix 3- and 4-byte codes.
    size_t sc = StartCodeLength(data + pos, count - pos);
    size_t nal = pos + sc;
    if (nal >= count)
      return false;
    size_t next = NextStartCode(data, count, nal);
    size_t length = next - nal;
    type = data[nal] & 0x1F;
    if (type == kNalSps || type == kNalPps) {
      if (length >= kMaxParameterSet)
        return false;
      if (type == kNalSps) {
        memcpy(spsOut, data + nal, length);
        spsLength = static_cast<int32_t>(length);
      } else {
        memcpy(ppsOut, data + nal, length);
        ppsLength = static_cast<int32_t>(length);
      }
    } else if (type == kNalIdr) {
      cursor = data + pos;
      remaining = static_cast<uint32_t>(count - pos);
      return true;
    }
    if (sc == 0)
      return false;
    pos = next;
  }
  return false;
}

}  // namespace h264
