#include "webrtc/modules/desktop_capture/differ_block_sse2.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "webrtc/modules/desktop_capture/differ_block.h"

namespace webrtc {

#if defined(__SSE2__)

bool HaveBlockDiffersSse2() {
  return true;
}

bool BlockDiffersSse2(const uint8_t* image1,
                      const uint8_t* image2,
                      int stride) {
  // Each row: the XOR of the two rows' eight 16-byte pieces, ORed together,
  // is zero exactly when the rows are equal. A row is tested by itself, so
  // the rows below a differing one are never read; the OR tree keeps the
  // row's work free of a long dependency chain.
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < kBlockSize; ++y) {
    const __m128i* a = reinterpret_cast<const __m128i*>(image1);
    const __m128i* b = reinterpret_cast<const __m128i*>(image2);
    const __m128i d0 = _mm_xor_si128(_mm_loadu_si128(a + 0), _mm_loadu_si128(b + 0));
    const __m128i d1 = _mm_xor_si128(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1));
    const __m128i d2 = _mm_xor_si128(_mm_loadu_si128(a + 2), _mm_loadu_si128(b + 2));
    const __m128i d3 = _mm_xor_si128(_mm_loadu_si128(a + 3), _mm_loadu_si128(b + 3));
    const __m128i d4 = _mm_xor_si128(_mm_loadu_si128(a + 4), _mm_loadu_si128(b + 4));
    const __m128i d5 = _mm_xor_si128(_mm_loadu_si128(a + 5), _mm_loadu_si128(b + 5));
    const __m128i d6 = _mm_xor_si128(_mm_loadu_si128(a + 6), _mm_loadu_si128(b + 6));
    const __m128i d7 = _mm_xor_si128(_mm_loadu_si128(a + 7), _mm_loadu_si128(b + 7));
    const __m128i any = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(d0, d1), _mm_or_si128(d2, d3)),
        _mm_or_si128(_mm_or_si128(d4, d5), _mm_or_si128(d6, d7)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) != 0xFFFF)
      return true;
    image1 += stride;
    image2 += stride;
  }
  return false;
}

#else

bool HaveBlockDiffersSse2() {
  return false;
}

bool BlockDiffersSse2(const uint8_t* image1,
                      const uint8_t* image2,
                      int stride) {
  return BlockDiffersPlain(image1, image2, stride);
}

#endif

}  // namespace webrtc
