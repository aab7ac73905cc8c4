/*
 * Codes and decodes one frame's spectrum as dithered, quantised coefficients under a parametric
 * envelope. The encoder fits a sixth-order AR model to the quantised values, then writes six
 * reflection indices, a gain index and the values; the decoder reads them in that order. Both
 * rebuild the envelope from the indices alone in integer arithmetic, because any difference would
 * put the entropy decoder out of step. The dither seed is the stream's range width, so both sides
 * must draw it before the first spectrum symbol.
 */
#include "webrtc/modules/audio_coding/codecs/isac/coefficient_coding.h"

#include <string.h>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/modules/audio_coding/codecs/isac/isac_tables.h"

namespace webrtc {
namespace isac {
namespace {

constexpr int kPowerPoints = 120;
constexpr int kEnvelopeFrequencies = 60;
constexpr int kArOrder = 6;

int ValueCount(SpectrumBand band) {
  return band == SpectrumBand::kUpper12 ? 240 : 480;
}

uint32_t NextSeed(uint32_t seed) {
  return seed * 196314165u + 907633515u;
}

// A dither sample in -64..63 from the seed, in 32-bit wrapping arithmetic.
int16_t DitherSample(uint32_t seed) {
  return static_cast<int16_t>(static_cast<int32_t>(seed + 16777216u) >> 25);
}

// Coefficient order of the coded values.
void Order(const int16_t* re, const int16_t* im, SpectrumBand band, int32_t* out) {
  // Bins from both ends of the band share a group: k = 0 gives re[0], im[0], re[239], im[239], so
  // one point of PowerSpectrum averages bins k and 239 - k. Unorder has to mirror this layout.
  if (band == SpectrumBand::kUpper16) {
    for (int k = 0; k < 120; ++k) {
      out[4 * k] = re[k];
      out[4 * k + 1] = im[k];
      out[4 * k + 2] = re[239 - k];
      out[4 * k + 3] = im[239 - k];
    }
    return;
  }
  const int pairs = ValueCount(band) / 2;
  for (int k = 0; k < pairs; ++k) {
    out[2 * k] = re[k];
    out[2 * k + 1] = im[k];
  }
}

void Unorder(const double* values, SpectrumBand band, double* re, double* im) {
  if (band == SpectrumBand::kUpper16) {
    for (int k = 0; k < 120; ++k) {
      re[k] = values[4 * k];
      im[k] = values[4 * k + 1];
      re[239 - k] = values[4 * k + 2];
      im[239 - k] = values[4 * k + 3];
    }
    return;
  }
  // The 12 kHz band fills bins 0..119 only, so the rest must be zeroed; the branch above writes
  // all 240 bins itself.
  for (int k = 0; k < 240; ++k)
    re[k] = im[k] = 0.0;
  const int pairs = ValueCount(band) / 2;
  for (int k = 0; k < pairs; ++k) {
    re[k] = values[2 * k];
    im[k] = values[2 * k + 1];
  }
}

// Reflection coefficients (Q15) to the AR polynomial (Q12) by the step-up
// recursion.
void ReflectionToAr(const int16_t* k, int32_t* a) {
  a[0] = 4096;
  for (int m = 1; m <= kArOrder; ++m) {
    // A scratch array is needed because each new a[j] still reads the old a[m - j].
    int32_t next[kArOrder + 1];
    for (int j = 1; j < m; ++j)
      next[j] = a[j] + static_cast<int32_t>((static_cast<int64_t>(k[m - 1]) * a[m - j] + 16384) >> 15);
    for (int j = 1; j < m; ++j)
      a[j] = next[j];
    a[m] = (k[m - 1] + 4) >> 3;
  }
}

// Autocorrelation of the AR polynomial, Q24.
void ArCorrelation(const int32_t* a, int64_t* ra) {
  for (int m = 0; m <= kArOrder; ++m) {
    ra[m] = 0;
    for (int n = 0; n + m <= kArOrder; ++n)
      ra[m] += static_cast<int64_t>(a[n]) * a[n + m];
  }
}

// Walks from start, which must lie in 0..11, to the cell holding k; values beyond the table stay
// in the end cells. A value equal to a threshold may land on either side, depending on the
// direction of the walk, which only affects the encoder's choice since the index is what gets
// sent.
int QuantiseReflection(int16_t k, int start) {
  int i = start;
  if (k < kReflThresholds[i]) {
    while (i > 0 && k < kReflThresholds[i])
      --i;
  } else {
    while (i < 11 && k > kReflThresholds[i + 1])
      ++i;
  }
  return i;
}

// Power spectrum of the quantised values: the mean square of each group of
// four (two at 12 kHz), 120 points.
void PowerSpectrum(const int32_t* q, SpectrumBand band, int64_t* ps) {
  const int group = band == SpectrumBand::kUpper12 ? 2 : 4;
  for (int j = 0; j < kPowerPoints; ++j) {
    int64_t sum = 0;
    for (int i = 0; i < group; ++i)
      sum += static_cast<int64_t>(q[group * j + i]) * q[group * j + i];
    ps[j] = sum / group;
  }
}

}  // namespace

uint32_t NewtonSqrt(uint32_t value) {
  // With zero, the first round would set x to 0 and the second would divide by it.
  if (value == 0)
    return 0;
  int bits = 0;
  for (uint32_t v = value; v != 0; v >>= 1)
    ++bits;
  uint64_t x = uint64_t{1} << (bits / 2);
  // The iteration can swing between two neighbours instead of settling, so the rounds are capped
  // and the result may be one above the floor: 3 starts at 2, alternates 1, 2 and ends at 2.
  for (int i = 0; i < 10; ++i) {
    const uint64_t next = (x + value / x) >> 1;
    if (next == x)
      break;
    x = next;
  }
  return static_cast<uint32_t>(x);
}

void GenerateDither(uint32_t seed, int mean_pitch_gain_q12, SpectrumBand band,
                    int16_t* dither) {
  const int n = ValueCount(band);
  if (band != SpectrumBand::kLower) {
    for (int i = 0; i < n; ++i) {
      seed = NextSeed(seed);
      dither[i] = static_cast<int16_t>(DitherSample(seed) >> 2);
    }
    return;
  }
  if (mean_pitch_gain_q12 < 614) {
    // Voiceless: two samples in every three values.
    for (int i = 0; i < n; i += 3) {
      seed = NextSeed(seed);
      const int16_t d1 = DitherSample(seed);
      seed = NextSeed(seed);
      const int16_t d2 = DitherSample(seed);
      // The position reuses bits of the second sample's seed, so no extra draw is made: 0..4 zero
      // the third value, 5..9 the second, 10..15 the first.
      const int s = (seed >> 25) & 15;
      if (s < 5) {
        dither[i] = d1, dither[i + 1] = d2, dither[i + 2] = 0;
      } else if (s < 10) {
        dither[i] = d1, dither[i + 1] = 0, dither[i + 2] = d2;
      } else {
        dither[i] = 0, dither[i + 1] = d1, dither[i + 2] = d2;
      }
    }
    return;
  }
  // Voiced: one sample per pair, smaller as the pitch gain grows.
  const int32_t scale = 22528 - 10 * mean_pitch_gain_q12;
  for (int i = 0; i < n; i += 2) {
    seed = NextSeed(seed);
    // At a gain of 614 the factor is 16388 / 16384, about one; at 1500 it is 7528 / 16384, which
    // turns a sample of 63 into 29.
    const int32_t d = (DitherSample(seed) * scale + 8192) >> 14;
    const int at = (seed >> 25) & 1;
    dither[i + at] = static_cast<int16_t>(d);
    dither[i + 1 - at] = 0;
  }
}

// The indices are used as table subscripts without a check: reflection indices must be 0..11 and
// the gain index 0..30. The encoder's searches stay in these ranges, and DecodeSpectrum tests them
// before calling.
void ComputeEnvelope(const int* refl_indices, int gain_index, uint16_t* envelope,
                     int32_t* inverse_spectrum) {
  int16_t k[kArOrder];
  for (int m = 0; m < kArOrder; ++m)
    k[m] = kReflLevels[refl_indices[m]];
  int32_t a[kArOrder + 1];
  ReflectionToAr(k, a);
  int64_t ra[kArOrder + 1];
  ArCorrelation(a, ra);
  // Scale the polynomial's correlation by the gain level into Q11; large
  // levels are pre-shifted so that the product keeps its headroom.
  const int64_t level = kSpectrumGainLevels[gain_index];
  int64_t corr[kArOrder + 1];
  for (int m = 0; m <= kArOrder; ++m) {
    const int64_t r20 = ra[m] >> 4;
    corr[m] = level > 400000 ? (r20 * (level >> 3) + 32) >> 6 : (r20 * level + 256) >> 9;
  }
  for (int f = 0; f < kEnvelopeFrequencies; ++f) {
    // The zero lag is raised by nine bits to match the Q9 cosines; the other lags count twice
    // because a correlation is symmetric in the lag.
    int64_t acc = corr[0] << 9;
    for (int m = 1; m <= kArOrder; ++m)
      acc += 2 * corr[m] * kCosEnvelopeQ9[m - 1][f];
    int64_t value = acc >> 20;
    // The clamps keep the value a non-negative int32_t, which the root and the divisor in
    // DecodeSpectrum rely on.
    if (value < 0)
      value = 0;
    if (value > 0x7FFFFFFF)
      value = 0x7FFFFFFF;
    inverse_spectrum[f] = inverse_spectrum[kPowerPoints - 1 - f] = static_cast<int32_t>(value);
  }
  for (int j = 0; j < kPowerPoints; ++j) {
    const uint32_t e = NewtonSqrt(static_cast<uint32_t>(inverse_spectrum[j]));
    envelope[j] = static_cast<uint16_t>(e > 65535 ? 65535 : e);
  }
}

int EncodeSpectrum(BitStream* stream, const int16_t* re, const int16_t* im,
                   int mean_pitch_gain_q12, SpectrumBand band) {
  const int n = ValueCount(band);
  int16_t dither[480];
  GenerateDither(stream->range_width, mean_pitch_gain_q12, band, dither);
  int32_t x[480];
  Order(re, im, band, x);
  int32_t q[480];
  int16_t samples[480];
  for (int i = 0; i < n; ++i) {
    // Keep one step of headroom so that a quantised value fits 16 bits.
    int32_t v = x[i] > 32500 ? 32500 : x[i] < -32500 ? -32500 : x[i];
    // Rounds value plus dither to a multiple of 128, then takes the dither off again: 100 with
    // dither 20 gives 128, then 108. The result lies within 64 of the clamped input, and a zero
    // input comes out as minus its dither.
    q[i] = ((v + dither[i] + 64) & ~127) - dither[i];
    samples[i] = static_cast<int16_t>(q[i]);
  }

  int64_t ps[kPowerPoints];
  PowerSpectrum(q, band, ps);
  // Autocorrelation of order 6 from the power spectrum, normalised to 31
  // bits for the Levinson-Durbin recursion.
  int64_t r64[kArOrder + 1] = {0};
  for (int j = 0; j < kPowerPoints; ++j) {
    r64[0] += ps[j] << 15;
    for (int m = 1; m <= kArOrder; ++m)
      r64[m] += ps[j] * kCosAutoQ15[m - 1][j];
  }
  int shift = 0;
  // Lag zero bounds the other lags, so a shift that fits it fits them all, and a common shift
  // keeps their ratios.
  while ((r64[0] >> shift) > 0x3FFFFFFF)
    ++shift;
  int32_t r32[kArOrder + 1];
  for (int m = 0; m <= kArOrder; ++m)
    r32[m] = static_cast<int32_t>(r64[m] >> shift);
  int16_t a_q12[kArOrder + 1];
  int16_t k[kArOrder];
  WebRtcSpl_LevinsonDurbin(r32, a_q12, k, kArOrder);

  int refl[kArOrder];
  for (int m = 0; m < kArOrder; ++m) {
    refl[m] = QuantiseReflection(k[m], kReflStarts[m]);
    // The quantised level replaces the computed coefficient, so that the gain below is measured
    // against the same model the decoder rebuilds.
    k[m] = kReflLevels[refl[m]];
  }
  EncodeSymbols(stream, refl, kReflCdfs, kArOrder);

  // Mean residual power under the quantised model.
  int32_t a[kArOrder + 1];
  ReflectionToAr(k, a);
  int64_t ra[kArOrder + 1];
  ArCorrelation(a, ra);
  // Floating point is acceptable here because u only selects the gain index, and the index itself
  // is sent. The response is in Q24, hence the division by 2^24.
  double u = 0;
  for (int j = 0; j < kPowerPoints; ++j) {
    double response = static_cast<double>(ra[0]);
    for (int m = 1; m <= kArOrder; ++m)
      response += 2.0 * ra[m] * kCosAutoQ15[m - 1][j] / 32768.0;
    if (response < 0)
      response = 0;
    u += ps[j] * response / 16777216.0;
  }
  u /= kPowerPoints;
  // The search starts at cell 11 and moves one way until u is at or above its lower threshold and
  // below the next; cells 0 and 30 take whatever lies beyond.
  int gain = 11;
  if (u < kSpectrumGainThresholds[11]) {
    while (gain > 0 && u < kSpectrumGainThresholds[gain])
      --gain;
  } else if (u >= kSpectrumGainThresholds[12]) {
    while (gain < 30 && u >= kSpectrumGainThresholds[gain + 1])
      ++gain;
  }
  EncodeSymbols(stream, &gain, &kSpectrumGainCdf, 1);

  uint16_t envelope[kPowerPoints];
  int32_t inverse_spectrum[kPowerPoints];
  ComputeEnvelope(refl, gain, envelope, inverse_spectrum);
  return EncodeLogistic(stream, samples, envelope, n, band == SpectrumBand::kUpper12);
}

int DecodeSpectrum(BitStream* stream, int mean_pitch_gain_q12, SpectrumBand band,
                   double* re, double* im) {
  const int n = ValueCount(band);
  int16_t dither[480];
  GenerateDither(stream->range_width, mean_pitch_gain_q12, band, dither);
  int refl[kArOrder];
  if (DecodeSymbolsStep(stream, refl, kReflCdfs, kArOrder) < 0)
    return -kErrSpectrumDecode;
  int gain;
  if (DecodeSymbolsStep(stream, &gain, &kSpectrumGainCdf, 1) < 0)
    return -kErrSpectrumDecode;
  for (int m = 0; m < kArOrder; ++m) {
    if (refl[m] < 0 || refl[m] > 11)
      return -kErrSpectrumDecode;
  }
  if (gain < 0 || gain > 30)
    return -kErrSpectrumDecode;
  uint16_t envelope[kPowerPoints];
  int32_t inverse_spectrum[kPowerPoints];
  ComputeEnvelope(refl, gain, envelope, inverse_spectrum);
  int16_t samples[480];
  const int r = DecodeLogistic(stream, samples, envelope, dither, n,
                               band == SpectrumBand::kUpper12);
  if (r <= 0)
    return -kErrSpectrumDecode;

  double values[480];
  if (band == SpectrumBand::kLower) {
    // Shrink each group of four towards zero by the model's noise level.
    const bool voiced = mean_pitch_gain_q12 > 614;
    const int32_t p1 = (voiced ? 36 : 30) * 1024;
    const int64_t p2 = 32768 + (voiced ? 40 : 33) * 65536;
    for (int j = 0; j < kPowerPoints; ++j) {
      // The factor is in Q10 and falls as the inverse spectrum grows: voiced, 0 gives 36864 / 40 =
      // 921, about 0.9, and 10 * 65536 gives 36864 / 50 = 737, about 0.72. The divisor is at least
      // 40, or 33 when voiceless, so it cannot be zero.
      const int32_t g = p1 / static_cast<int32_t>((inverse_spectrum[j] + p2) >> 16);
      for (int i = 0; i < 4; ++i)
        values[4 * j + i] = ((samples[4 * j + i] * g + 512) >> 10) / 128.0;
    }
  } else {
    for (int i = 0; i < n; ++i)
      values[i] = samples[i] / 128.0;
  }
  Unorder(values, band, re, im);
  return r;
}

}  // namespace isac
}  // namespace webrtc
