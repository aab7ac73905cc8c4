// The kernels of the content analysis on 16 pixels at a time. Per-pixel
// terms are formed in 16-bit lanes (they stay within +-1020) and summed in
// 32- and 64-bit lanes, so the sums equal those of the C kernels exactly.

#include "webrtc/modules/video_processing/source/content_analysis.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace webrtc {

namespace {

// The larger of x and -x is the absolute value. This fails only for -32768, which has no positive
// counterpart in 16 bits and is far outside the terms formed here.
inline __m128i Abs16(__m128i x) {
  return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// Adds the two 64-bit halves, then the two neighbours that remain, so lane 0 ends with the sum of
// the four lanes modulo 2^32.
inline uint32_t HorizontalSum32(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

inline uint64_t HorizontalSum64(__m128i v) {
  alignas(16) uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return lanes[0] + lanes[1];
}

}  // namespace

void ComputeSpatialSumsSse2(const AnalysisArea& area, SpatialSums* sums) {
  const int w = area.width;
  // Whole groups of 16 between borders of 8: width 97 gives 81 / 16 = 5 groups, so columns 8 to
  // 87. The border also keeps the loads at j - 1, j + 1 and one row up or down inside the picture.
  const int columns = ((w - 16) / 16) * 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  __m128i pixel_acc = zero;  // 2 x 64-bit
  __m128i vert_acc = zero;   // 4 x 32-bit
  __m128i horiz_acc = zero;
  __m128i neigh_acc = zero;
  // The step has to be at least 1, or the loop would not end.
  for (int i = 8; i < area.height - 8; i += area.skip) {
    const uint8_t* row = area.current + i * w;
    for (int j = 8; j < 8 + columns; j += 16) {
      const __m128i p8 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
      const __m128i l8 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j - 1));
      const __m128i r8 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 1));
      const __m128i u8 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j - w));
      const __m128i d8 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + w));
      // Against zero, the sum of absolute differences is the plain sum of the bytes, eight to each
      // 64-bit lane.
      pixel_acc = _mm_add_epi64(pixel_acc, _mm_sad_epu8(p8, zero));
      for (int half = 0; half < 2; ++half) {
        __m128i p, l, r, u, d;
        if (half == 0) {
          p = _mm_unpacklo_epi8(p8, zero);
          l = _mm_unpacklo_epi8(l8, zero);
          r = _mm_unpacklo_epi8(r8, zero);
          u = _mm_unpacklo_epi8(u8, zero);
          d = _mm_unpacklo_epi8(d8, zero);
        } else {
          p = _mm_unpackhi_epi8(p8, zero);
          l = _mm_unpackhi_epi8(l8, zero);
          r = _mm_unpackhi_epi8(r8, zero);
          u = _mm_unpackhi_epi8(u8, zero);
          d = _mm_unpackhi_epi8(d8, zero);
        }
        const __m128i p2 = _mm_slli_epi16(p, 1);
        // The largest sum formed here is 4 * 255 = 1020, so the saturating forms give the same
        // results as plain ones.
        const __m128i ud = _mm_adds_epi16(u, d);
        const __m128i lr = _mm_adds_epi16(l, r);
        const __m128i v = Abs16(_mm_subs_epi16(p2, ud));
        const __m128i h = Abs16(_mm_subs_epi16(p2, lr));
        const __m128i n = Abs16(
            _mm_subs_epi16(_mm_slli_epi16(p, 2), _mm_adds_epi16(ud, lr)));
        // Multiplying by one and adding adjacent pairs widens the terms to 32 bits before they
        // pile up; a signed 16-bit lane would overflow at the 33rd term of 1020.
        vert_acc = _mm_add_epi32(vert_acc, _mm_madd_epi16(v, ones));
        horiz_acc = _mm_add_epi32(horiz_acc, _mm_madd_epi16(h, ones));
        neigh_acc = _mm_add_epi32(neigh_acc, _mm_madd_epi16(n, ones));
      }
    }
  }
  sums->pixel_sum = static_cast<uint32_t>(HorizontalSum64(pixel_acc));
  sums->vertical = HorizontalSum32(vert_acc);
  sums->horizontal = HorizontalSum32(horiz_acc);
  sums->neighbours = HorizontalSum32(neigh_acc);
}

void ComputeTemporalSumsSse2(const AnalysisArea& area, TemporalSums* sums) {
  const int w = area.width;
  const int columns = ((w - 16) / 16) * 16;
  const __m128i zero = _mm_setzero_si128();
  __m128i diff_acc = zero;   // 2 x 64-bit
  __m128i pixel_acc = zero;  // 2 x 64-bit
  uint64_t square_sum = 0;
  uint32_t count = 0;
  for (int i = 8; i < area.height - 8; i += area.skip) {
    const uint8_t* cur = area.current + i * w;
    const uint8_t* prev = area.previous + i * w;
    // Squares are collected in 32 bits for one row, then moved to 64 bits. A row of a 1920-wide
    // frame adds at most 1904 * 65025 = 123807600, which fits, but 266 such rows (1080 high, step
    // 4) can pass 2^32.
    __m128i row_squares = zero;  // 4 x 32-bit
    for (int j = 8; j < 8 + columns; j += 16) {
      const __m128i c8 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + j));
      const __m128i p8 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + j));
      diff_acc = _mm_add_epi64(diff_acc, _mm_sad_epu8(c8, p8));
      pixel_acc = _mm_add_epi64(pixel_acc, _mm_sad_epu8(c8, zero));
      const __m128i lo = _mm_unpacklo_epi8(c8, zero);
      const __m128i hi = _mm_unpackhi_epi8(c8, zero);
      row_squares = _mm_add_epi32(row_squares, _mm_madd_epi16(lo, lo));
      row_squares = _mm_add_epi32(row_squares, _mm_madd_epi16(hi, hi));
    }
    square_sum += HorizontalSum32(row_squares);
    // Counts the pixels summed, without the borders and the skipped rows.
    count += columns;
  }
  sums->difference = static_cast<uint32_t>(HorizontalSum64(diff_acc));
  sums->pixel_sum = static_cast<uint32_t>(HorizontalSum64(pixel_acc));
  sums->square_sum = square_sum;
  sums->count = count;
}

}  // namespace webrtc

#endif  // defined(__SSE2__)
