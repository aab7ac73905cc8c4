#include "webrtc/modules/audio_coding/neteq/signal_tools.h"

#include <stdlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <limits>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/common_audio/signal_processing/include/spl_vector_ops.h"

namespace webrtc {

namespace {

const int16_t kFilter8kHz[3] = {1229, 1638, 1229};
const int16_t kFilter16kHz[5] = {614, 819, 1229, 819, 614};
const int16_t kFilter32kHz[7] = {584, 512, 625, 667, 625, 512, 584};
// 44.1 kHz keeps a table of its own, with the 48 kHz values.
const int16_t kFilter44kHz[7] = {1019, 390, 427, 440, 427, 390, 1019};
const int16_t kFilter48kHz[7] = {1019, 390, 427, 440, 427, 390, 1019};

const SignalTools::DownsampleFilter kFilters[] = {
    {kFilter8kHz, 3, 2, 2},
    {kFilter16kHz, 5, 4, 3},
    {kFilter32kHz, 7, 8, 4},
    {kFilter44kHz, 7, 12, 4},
    {kFilter48kHz, 7, 12, 4},
};

// Rows of position (Q8 of a quarter 4 kHz sample around the peak, 240 =
// centre), curvature weight and slope weight.
const int16_t kParabolaCoefficients[17][3] = {
    {120, 32, 64},   {140, 44, 75},   {150, 50, 80},   {160, 57, 85},
    {180, 72, 96},   {200, 89, 107},  {210, 98, 112},  {220, 108, 117},
    {240, 128, 128}, {260, 150, 139}, {270, 162, 144}, {280, 174, 149},
    {300, 200, 160}, {320, 228, 171}, {330, 242, 176}, {340, 257, 181},
    {360, 288, 192}};

const int kRows1[] = {0, 8, 16};
const int kRows2[] = {0, 4, 8, 12, 16};
const int kRows4[] = {0, 2, 4, 6, 8, 10, 12, 14, 16};
const int kRowsOther[] = {0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16};

// sum |a[j] - b[j]|; eight at a time where SSE2 is there. Each term is
// below 2^16, so the 32-bit lanes hold up to 2^15 terms each.
int64_t SumAbsDifference(const int16_t* a, const int16_t* b, size_t length) {
  int64_t total = 0;
  size_t j = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (j + 8 <= length) {
    __m128i acc = _mm_setzero_si128();
    const size_t stop = std::min(length, j + 8 * 8192) & ~static_cast<size_t>(7);
    for (; j + 8 <= stop; j += 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
      // max - min of signed values, read as unsigned 16 bits: |x - y|.
      const __m128i d = _mm_sub_epi16(_mm_max_epi16(x, y), _mm_min_epi16(x, y));
      acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(d, zero));
      acc = _mm_add_epi32(acc, _mm_unpackhi_epi16(d, zero));
    }
    int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), acc);
    total += static_cast<int64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
  }
#endif
  for (; j < length; ++j)
    total += abs(a[j] - b[j]);
  return total;
}

}  // namespace

const SignalTools::DownsampleFilter* SignalTools::FilterFor4kHz(int input_rate_hz) {
  switch (input_rate_hz) {
    case 8000:
      return &kFilters[0];
    case 16000:
      return &kFilters[1];
    case 32000:
      return &kFilters[2];
    case 44100:
      return &kFilters[3];
    case 48000:
      return &kFilters[4];
    default:
      return nullptr;
  }
}

int SignalTools::DownsampleTo4kHz(const int16_t* input,
                                  size_t input_length,
                                  size_t output_length,
                                  int input_rate_hz,
                                  bool compensate_delay,
                                  int16_t* output) {
  const DownsampleFilter* filter = FilterFor4kHz(input_rate_hz);
  if (!filter || !input || !output || input_length < filter->taps)
    return -1;
  return WebRtcSpl_DownsampleFast(input + filter->taps - 1,
                                  input_length - filter->taps + 1, output,
                                  output_length, filter->coefficients,
                                  filter->taps, filter->factor,
                                  compensate_delay ? filter->delay : 0);
}

void SignalTools::PeakDetection(int16_t* data,
                                size_t data_length,
                                size_t num_peaks,
                                int fs_mult,
                                size_t* peak_index,
                                int16_t* peak_value) {
  if (data_length == 0)
    return;
  const size_t searched = num_peaks == 1 ? data_length : data_length - 1;
  if (searched == 0)
    return;
  for (size_t i = 0; i < num_peaks; ++i) {
    const size_t index = WebRtcSpl_MaxIndexW16(data, searched);
    const size_t last = searched - 1;
    peak_index[i] = index;
    if (index != 0 && index != last) {
      ParabolicFit(&data[index - 1], fs_mult, &peak_index[i], &peak_value[i]);
    } else if (index == last && index != 0 && last + 1 < data_length) {
      if (data[index] > data[index + 1]) {
        ParabolicFit(&data[index - 1], fs_mult, &peak_index[i], &peak_value[i]);
      } else {
        peak_value[i] = static_cast<int16_t>((data[index] + data[index + 1]) >> 1);
        peak_index[i] = (index * 2 + 1) * fs_mult;
      }
    } else {
      // Index 0, or the very end of a single-peak search with no value
      // after it: nothing to fit.
      peak_value[i] = data[index];
      peak_index[i] = index * 2 * fs_mult;
    }
    if (i + 1 < num_peaks) {
      const size_t from = index >= 2 ? index - 2 : 0;
      const size_t to = std::min(last, index + 2);
      for (size_t k = from; k <= to; ++k)
        data[k] = 0;
    }
  }
}

void SignalTools::ParabolicFit(const int16_t* signal_points,
                               int fs_mult,
                               size_t* peak_index,
                               int16_t* peak_value) {
  const int* rows;
  switch (fs_mult) {
    case 1:
      rows = kRows1;
      break;
    case 2:
      rows = kRows2;
      break;
    case 4:
      rows = kRows4;
      break;
    default:
      rows = kRowsOther;
      break;
  }
  const int s0 = signal_points[0];
  const int s1 = signal_points[1];
  const int s2 = signal_points[2];
  const int num = -3 * s0 + 4 * s1 - s2;
  const int den = s0 - 2 * s1 + s2;
  const int t = num * 120;
  const int f = fs_mult;
  const int step = kParabolaCoefficients[rows[f]][0] - kParabolaCoefficients[rows[f - 1]][0];
  const int start = (kParabolaCoefficients[rows[f]][0] + kParabolaCoefficients[rows[f - 1]][0]) / 2;
  auto value_at = [&](int row) {
    return WebRtcSpl_SatW32ToW16((den * kParabolaCoefficients[row][1] +
                                  num * kParabolaCoefficients[row][2] + s0 * 256) /
                                 256);
  };
  const size_t base = *peak_index * 2 * f;
  if (t < -den * start) {
    int limit = start - step;
    for (int k = 1;; ++k) {
      if (k == f || t > -den * limit) {
        *peak_value = value_at(rows[f - k]);
        *peak_index = base - k;
        return;
      }
      limit -= step;
    }
  } else if (t > -den * (start + step)) {
    int limit = start + 2 * step;
    for (int k = 1;; ++k) {
      if (k == f || t < -den * limit) {
        *peak_value = value_at(rows[f + k]);
        *peak_index = base + k;
        return;
      }
      limit += step;
    }
  }
  *peak_value = static_cast<int16_t>(s1);
  *peak_index = base;
}

int SignalTools::MinDistortion(const int16_t* signal,
                               int min_lag,
                               int max_lag,
                               size_t length,
                               int32_t* distortion_value) {
  int best_lag = -1;
  int64_t best = std::numeric_limits<int32_t>::max();
  for (int lag = min_lag; lag <= max_lag; ++lag) {
    const int64_t sum = SumAbsDifference(signal, signal - lag, length);
    if (best_lag < 0 || sum < best) {
      best = sum;
      best_lag = lag;
    }
  }
  *distortion_value = static_cast<int32_t>(std::min<int64_t>(best, std::numeric_limits<int32_t>::max()));
  return best_lag;
}

void SignalTools::CrossFade(const int16_t* input1,
                            const int16_t* input2,
                            size_t length,
                            int16_t* mix_factor,
                            int16_t factor_decrement,
                            int16_t* output) {
  int m = *mix_factor;
  for (size_t i = 0; i < length; ++i) {
    output[i] = static_cast<int16_t>((input1[i] * m + input2[i] * (16384 - m) + 8192) >> 14);
    m -= factor_decrement;
  }
  *mix_factor = static_cast<int16_t>(m);
}

void SignalTools::MuteSignal(int16_t* signal, int mute_slope, size_t length) {
  int32_t factor = (16384 << 6) + 32;
  for (size_t i = 0; i < length; ++i) {
    signal[i] = static_cast<int16_t>(((factor >> 6) * signal[i] + 8192) >> 14);
    // Held at 0: a slope too steep for the length would otherwise turn the
    // gain negative and invert the signal.
    factor = std::max(factor - mute_slope, 0);
  }
}

int SignalTools::RampSignal(const int16_t* input,
                            size_t length,
                            int factor,
                            int increment,
                            int16_t* output) {
  int factor_q20 = (factor << 6) + 32;
  for (size_t i = 0; i < length; ++i) {
    output[i] = static_cast<int16_t>((factor * input[i] + 8192) >> 14);
    factor_q20 = std::max(factor_q20 + increment, 0);
    factor = std::min(factor_q20 >> 6, 16384);
  }
  return factor;
}

void SignalTools::UnmuteSignal(const int16_t* input,
                               size_t length,
                               int16_t* factor,
                               int increment,
                               int16_t* output) {
  *factor = static_cast<int16_t>(RampSignal(input, length, *factor, increment, output));
}

}  // namespace webrtc
