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
  constexpr int kPiecesPerRow = kBlockSize * kBytesPerPixel / 16;
  __m128i acc = _mm_setzero_si128();
  for (int y = 0; y < kBlockSize; ++y) {
    const __m128i* a = reinterpret_cast<const __m128i*>(image1);
    const __m128i* b = reinterpret_cast<const __m128i*>(image2);
    for (int i = 0; i < kPiecesPerRow; ++i) {
      // Two 16-bit sums (at most 8 * 255 each) per piece; saturating adds
      // keep a non-zero difference from ever folding back to zero.
      const __m128i sad =
          _mm_sad_epu8(_mm_loadu_si128(a + i), _mm_loadu_si128(b + i));
      acc = _mm_adds_epu16(acc, sad);
    }
    const __m128i folded = _mm_adds_epu16(acc, _mm_srli_si128(acc, 8));
    if (_mm_cvtsi128_si32(folded) != 0)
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
