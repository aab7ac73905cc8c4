/*
 * Finds start codes in a byte range and uses them to cut a frame into NAL units. StartCodeLength()
 * tests one place and NextStartCode() scans ahead; splitKeyFrame() alternates the two, taking each
 * unit as the bytes between one code and the next. The unit type is the low five bits of the byte
 * after the code.
 */
#include "recbox/h264utils.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Whether a start code begins at |i|.
inline bool StartsAt(const uint8_t* data, size_t count, size_t i) {
  if (i + 3 > count || data[i] != 0 || data[i + 1] != 0)
    return false;
  return data[i + 2] == 1 ||
         (data[i + 2] == 0 && i + 4 <= count && data[i + 3] == 1);
}

}  // namespace

size_t NextStartCode(const uint8_t* data, size_t count, size_t from) {
  size_t i = from;
#if defined(__SSE2__)
  // Sixteen places at a time: a start code begins with two zero bytes,
  // which compressed data seldom holds.
  const __m128i zero = _mm_setzero_si128();
  // The second load reads up to data[i + 16], hence 17 bytes.
  while (i + 17 <= count) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero))));
    // Bit k stands for zeros at i + k and i + k + 1; the lowest bit goes first, so the earliest
    // code wins.
    while (mask) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (StartsAt(data, count, at))
        return at;
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  // Covers the last 16 bytes or fewer, or the whole range without SSE2.
  for (; i + 3 <= count; ++i) {
    if (StartsAt(data, count, i))
      return i;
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
  // A frame that opens with another unit type, such as SEI, is refused even if an IDR follows.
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
      // Checked before the copy into the 100-byte buffers: 99 bytes pass, 100 do not.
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
      // The cursor moves only here, so a false result leaves it alone; a set met earlier stays
      // copied all the same.
      cursor = data + pos;
      remaining = static_cast<uint32_t>(count - pos);
      return true;
    }
    // Only the first unit can lack a start code, as later positions come from NextStartCode().
    if (sc == 0)
      return false;
    pos = next;
  }
  return false;
}

}  // namespace h264
