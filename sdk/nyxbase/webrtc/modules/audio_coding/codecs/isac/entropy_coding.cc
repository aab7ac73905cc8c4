/*
 * Turns frame parameters into arithmetic-coder symbols and back. The small parameters map directly
 * to one symbol each, while pitch gains, lags and LPC data are projected on fixed bases, rounded
 * and clipped to table ranges. The encoders of those larger sets then rebuild their arguments from
 * the indices with the tables or helpers the decoders use, so both ends continue from equal
 * values. The stream carries no labels, so parameters must be read in the order they were written,
 * and the lags need the quantised gains to pick their tables.
 */
#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"

#include <math.h>

#include "webrtc/modules/audio_coding/codecs/isac/isac_tables.h"

namespace webrtc {
namespace isac {
namespace {

// Four bounds make three equal intervals: symbols 1 and 2 stand for 480 and 960 samples, while
// symbol 0 can be decoded but is refused.
const uint16_t kFrameLengthValues[] = {0, 21845, 43690, 65535};
const Cdf kFrameLengthCdf = {kFrameLengthValues, 4, 1, 4};

// The 25 bounds make 24 nearly equal intervals, one for each index 0..23.
const uint16_t kBandwidthIndexValues[25] = {
    0,     2731,  5461,  8192,  10923, 13653, 16384, 19114, 21845,
    24576, 27306, 30037, 32768, 35498, 38229, 40959, 43690, 46421,
    49151, 51882, 54613, 57343, 60074, 62804, 65535};
const Cdf kBandwidthIndexCdf = {kBandwidthIndexValues, 25, 7, 32};

const uint16_t kBinaryValues[] = {0, 32768, 65535};
const Cdf kBinaryCdf = {kBinaryValues, 3, 1, 4};

// The LPC model index is always 0; the distribution keeps room for other
// values so that a stream carrying one is recognised and refused.
const uint16_t kLpcModelValues[] = {0, 65500, 65535};
// Index 0 takes 65500 of the 65535 range, so sending it costs almost nothing.
const Cdf kLpcModelCdf = {kLpcModelValues, 3, 0, 4};

// The orthonormal basis of pitch gains and lags across the four subframes.
const double kPitchRows[4][4] = {
    {-0.5, -0.5, -0.5, -0.5},
    {0.67082039, 0.2236068, -0.2236068, -0.67082039},
    {0.5, -0.5, -0.5, 0.5},
    {0.2236068, -0.67082039, 0.67082039, -0.2236068}};

// Symmetric with orthonormal rows, so the matrix is its own inverse and serves encoder and decoder
// unchanged.
const double kGainRotation[2][2] = {{-0.79742827, 0.60341375},
                                    {0.60341375, 0.79742827}};

// Index offsets and maxima of the twelve transformed gains.
const int16_t kLpcGainOffsets[12] = {3, 6, 4, 6, 6, 9, 5, 16, 11, 34, 32, 47};
const int16_t kLpcGainMaxima[12] = {6, 12, 8, 14, 10, 19, 12, 31, 22, 56, 52, 138};

int Clip(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Passes a non-negative coder result through and replaces a failure with the parameter's own
// negated code.
int Error(int r, int code) {
  return r < 0 ? -code : r;
}

}  // namespace

int EncodeFrameLength(BitStream* stream, int samples) {
  int symbol;
  if (samples == 480)
    symbol = 1;
  else if (samples == 960)
    symbol = 2;
  else
    return -kErrFrameLengthEncode;
  EncodeSymbols(stream, &symbol, &kFrameLengthCdf, 1);
  return 0;
}

int DecodeFrameLength(BitStream* stream, int* samples) {
  int symbol;
  const int r = DecodeSymbolsStep(stream, &symbol, &kFrameLengthCdf, 1);
  if (r < 0)
    return -kErrFrameLengthDecode;
  if (symbol == 1)
    *samples = 480;
  else if (symbol == 2)
    *samples = 960;
  else
    return -kErrFrameLengthSymbol;
  return r;
}

int EncodeBandwidthIndex(BitStream* stream, int index) {
  if (index < 0 || index > 23)
    return -1;
  EncodeSymbols(stream, &index, &kBandwidthIndexCdf, 1);
  return 0;
}

int DecodeBandwidthIndex(BitStream* stream, int* index) {
  return Error(DecodeSymbolsStep(stream, index, &kBandwidthIndexCdf, 1),
               kErrBandwidthIndexDecode);
}

int EncodeJitterFlag(BitStream* stream, int flag) {
  if (flag != 0 && flag != 1)
    return -1;
  EncodeSymbols(stream, &flag, &kBinaryCdf, 1);
  return 0;
}

int DecodeJitterFlag(BitStream* stream, int* flag) {
  return Error(DecodeSymbolsStep(stream, flag, &kBinaryCdf, 1), kErrJitterDecode);
}

int EncodeCodedBandwidth(BitStream* stream, int khz) {
  int symbol;
  if (khz == 12)
    symbol = 0;
  else if (khz == 16)
    symbol = 1;
  else
    return -kErrBandwidthEncode;
  EncodeSymbols(stream, &symbol, &kBinaryCdf, 1);
  return 0;
}

int DecodeCodedBandwidth(BitStream* stream, int* khz) {
  int symbol;
  const int r = DecodeSymbolsStep(stream, &symbol, &kBinaryCdf, 1);
  if (r < 0)
    return -kErrJitterDecode;
  if (symbol != 0 && symbol != 1)
    return -kErrBandwidthSymbol;
  *khz = symbol == 0 ? 12 : 16;
  return r;
}

void EncodePitchGains(BitStream* stream, int16_t* gains_q12) {
  double angle[4];
  for (int j = 0; j < 4; ++j) {
    double g = gains_q12[j] / 4096.0;
    // Clamped first, because asin gives NaN outside -1..1 and rounding that to an integer has no
    // defined result.
    angle[j] = asin(g > 1.0 ? 1.0 : g < -1.0 ? -1.0 : g);
  }
  int v[3];
  // Only three of the four projections are kept; whatever lies on the last basis row is lost.
  for (int r = 0; r < 3; ++r) {
    double p = 0;
    for (int j = 0; j < 4; ++j)
      p += kPitchRows[r][j] * angle[j];
    v[r] = static_cast<int>(lround(8.0 * p));
  }
  // Row 0 of the basis is all negative, so positive gains give a v[0] at or below zero, hence the
  // one-sided range.
  v[0] = Clip(v[0], -7, 0);
  v[1] = Clip(v[1], -2, 3);
  v[2] = Clip(v[2], -1, 1);
  // Mixed radix with 8, 6 and 3 values per digit, giving 0..143. Zero gains give row 18 * 7 + 3 *
  // 2 + 1 = 133; four gains of 3686 give v[0] = -18, clipped to -7, and so row 7.
  const int index = 18 * (v[0] + 7) + 3 * (v[1] + 2) + (v[2] + 1);
  // The caller's gains must become the decoder's, since the lag set is chosen from them next.
  for (int j = 0; j < 4; ++j)
    gains_q12[j] = kPitchGainCodebook[index][j];
  EncodeSymbols(stream, &index, &kPitchGainCdf, 1);
}

int DecodePitchGains(BitStream* stream, int16_t* gains_q12) {
  int index;
  const int r = DecodeSymbolsBisect(stream, &index, &kPitchGainCdf, 1);
  if (r < 0 || index < 0 || index > 143)
    return -kErrPitchGainDecode;
  for (int j = 0; j < 4; ++j)
    gains_q12[j] = kPitchGainCodebook[index][j];
  return r;
}

// Both ends must pass quantised gains here. A sum of 3276 has a mean just below 0.2 and a sum of
// 3277 one just above it, so even a difference of one unit can select different lag tables.
int PitchLagSetIndex(const int16_t* gains_q12) {
  const double mean =
      (gains_q12[0] + gains_q12[1] + gains_q12[2] + gains_q12[3]) / 4.0 / 4096.0;
  return mean < 0.2 ? 0 : mean < 0.4 ? 1 : 2;
}

namespace {

// Inverse projection shared by both directions: the basis is orthonormal, so adding up each row
// times its coefficient undoes the forward product. Coefficient 0 is a multiple of the step, 1 and
// 3 come from level tables, and 2 is taken as zero whatever index[2] holds.
void ReconstructLags(const PitchLagSet& set, const int* index, double* lags) {
  const double c[4] = {(set.lower[0] + index[0]) * set.step, set.levels1[index[1]], 0.0,
                       set.levels3[index[3]]};
  for (int j = 0; j < 4; ++j) {
    lags[j] = 0;
    for (int i = 0; i < 4; ++i)
      lags[j] += kPitchRows[i][j] * c[i];
  }
}

}  // namespace

void EncodePitchLags(BitStream* stream, double* lags, const int16_t* gains_q12) {
  const PitchLagSet& set = kPitchLagSets[PitchLagSetIndex(gains_q12)];
  int index[4];
  for (int i = 0; i < 4; ++i) {
    double p = 0;
    for (int j = 0; j < 4; ++j)
      p += kPitchRows[i][j] * lags[j];
    // Clipping happens in whole steps; subtracting the lower bound then makes the index start at
    // 0, as a symbol must.
    const int c = Clip(static_cast<int>(lround(p / set.step)), set.lower[i], set.upper[i]);
    index[i] = c - set.lower[i];
  }
  ReconstructLags(set, index, lags);
  // All four indices are sent, index[2] included, so the decoder has to read it although the
  // reconstruction ignores it.
  EncodeSymbols(stream, index, set.cdfs, 4);
}

int DecodePitchLags(BitStream* stream, const int16_t* gains_q12, double* lags) {
  const PitchLagSet& set = kPitchLagSets[PitchLagSetIndex(gains_q12)];
  int index[4];
  int r = DecodeSymbolsBisect(stream, index, set.cdfs, 1);
  if (r < 0)
    return -kErrPitchLagDecode;
  r = DecodeSymbolsStep(stream, index + 1, set.cdfs + 1, 3);
  if (r < 0)
    return -kErrPitchLagDecode;
  // Checked before ReconstructLags uses index[1] and index[3] as subscripts into the level tables.
  for (int i = 0; i < 4; ++i) {
    if (index[i] < 0 || index[i] > set.upper[i] - set.lower[i])
      return -kErrPitchLagDecode;
  }
  ReconstructLags(set, index, lags);
  return r;
}

namespace {

// The encoder multiplies by this and the decoder divides, so one unit of the scaled domain is
// worth about 0.48 for a low-half LAR and 2.2 for a high-half one.
double ShapeScale(int c) {
  return c < kLowOrder ? 2.1 : 0.45;
}

// Dequantised shape coefficients (index minus offset) back to LARs.
void ShapeFromIndices(const int* index, double lars[kSubframes][kLarsPerSubframe]) {
  double x[kSubframes][kLarsPerSubframe];
  for (int s2 = 0; s2 < kSubframes; ++s2)
    for (int r = 0; r < kLarsPerSubframe; ++r)
      x[s2][r] = index[s2 * kLarsPerSubframe + r] - kLpcShapeOffsets[s2 * kLarsPerSubframe + r];
  // Reverses EncodeLpcShape step by step: the transposed transform across subframes, the
  // transposed transform within a subframe, then the scale and the mean.
  for (int s = 0; s < kSubframes; ++s) {
    double w[kLarsPerSubframe];
    for (int r = 0; r < kLarsPerSubframe; ++r) {
      w[r] = 0;
      for (int s2 = 0; s2 < kSubframes; ++s2)
        w[r] += kLpcShapeInter[s2][s] * x[s2][r];
    }
    for (int c = 0; c < kLarsPerSubframe; ++c) {
      double v = 0;
      for (int r = 0; r < kLarsPerSubframe; ++r)
        v += kLpcShapeIntra[r][c] * w[r];
      lars[s][c] = v / ShapeScale(c) + kLpcShapeMeans[s * kLarsPerSubframe + c];
    }
  }
}

// Undoes the transform across subframes, then the rotation, then the logarithm. The division by 4
// makes one unit of the rotated domain a quarter in the natural log, a gain factor of about 1.28.
void GainsFromIndices(const int* index, double gains[kSubframes][2]) {
  for (int s = 0; s < kSubframes; ++s) {
    double y[2] = {0, 0};
    for (int r = 0; r < 2; ++r)
      for (int row = 0; row < kSubframes; ++row)
        y[r] += kLpcGainInter[row][s] * (index[2 * row + r] - kLpcGainOffsets[2 * row + r]);
    for (int h = 0; h < 2; ++h) {
      const double x = kGainRotation[h][0] * y[0] + kGainRotation[h][1] * y[1];
      gains[s][h] = exp(x / 4.0 + kLpcGainMeans[2 * s + h]);
    }
  }
}

}  // namespace

// Writes the model index ahead of the shape, so it must run before EncodeLpcGains on the same
// stream, the order in which DecodeLpcModel reads.
void EncodeLpcShape(BitStream* stream, double lars[kSubframes][kLarsPerSubframe]) {
  double w[kSubframes][kLarsPerSubframe];
  for (int s = 0; s < kSubframes; ++s) {
    double v[kLarsPerSubframe];
    for (int c = 0; c < kLarsPerSubframe; ++c)
      v[c] = (lars[s][c] - kLpcShapeMeans[s * kLarsPerSubframe + c]) * ShapeScale(c);
    for (int r = 0; r < kLarsPerSubframe; ++r) {
      w[s][r] = 0;
      for (int c = 0; c < kLarsPerSubframe; ++c)
        w[s][r] += kLpcShapeIntra[r][c] * v[c];
    }
  }
  int index[kSubframes * kLarsPerSubframe];
  for (int s2 = 0; s2 < kSubframes; ++s2) {
    for (int r = 0; r < kLarsPerSubframe; ++r) {
      double x = 0;
      for (int s = 0; s < kSubframes; ++s)
        x += kLpcShapeInter[s2][s] * w[s][r];
      const int i = s2 * kLarsPerSubframe + r;
      // The offset shifts signed values into 0..maximum; anything beyond saturates, so an extreme
      // LAR is limited rather than refused.
      index[i] = Clip(static_cast<int>(lround(x)) + kLpcShapeOffsets[i], 0, kLpcShapeMaxima[i]);
    }
  }
  ShapeFromIndices(index, lars);
  const int model = 0;
  EncodeSymbols(stream, &model, &kLpcModelCdf, 1);
  EncodeSymbols(stream, index, kLpcShapeCdfs, kSubframes * kLarsPerSubframe);
}

void EncodeLpcGains(BitStream* stream, double gains[kSubframes][2]) {
  double y[kSubframes][2];
  for (int s = 0; s < kSubframes; ++s) {
    double x[2];
    for (int h = 0; h < 2; ++h) {
      // The floor keeps the logarithm finite for zero or negative gains.
      const double g = gains[s][h] > 1e-30 ? gains[s][h] : 1e-30;
      x[h] = (log(g) - kLpcGainMeans[2 * s + h]) * 4.0;
    }
    for (int r = 0; r < 2; ++r)
      y[s][r] = kGainRotation[r][0] * x[0] + kGainRotation[r][1] * x[1];
  }
  int index[12];
  for (int row = 0; row < kSubframes; ++row) {
    for (int r = 0; r < 2; ++r) {
      double z = 0;
      for (int s = 0; s < kSubframes; ++s)
        z += kLpcGainInter[row][s] * y[s][r];
      const int i = 2 * row + r;
      // For i = 0 the offset is 3 and the maximum 6, so z = -5.2 rounds to -5, becomes -2 and is
      // stored as 0, which decodes as -3.
      index[i] = Clip(static_cast<int>(lround(z)) + kLpcGainOffsets[i], 0, kLpcGainMaxima[i]);
    }
  }
  GainsFromIndices(index, gains);
  EncodeSymbols(stream, index, kLpcGainCdfs, 12);
}

// Both output arrays are written only after every index has passed its range check, so a failure
// leaves them untouched.
int DecodeLpcModel(BitStream* stream, double lars[kSubframes][kLarsPerSubframe],
                   double gains[kSubframes][2]) {
  int model;
  if (DecodeSymbolsStep(stream, &model, &kLpcModelCdf, 1) < 0)
    return -kErrLpcDecode;
  if (model != 0)
    return -kErrLpcModelIndex;
  int shape[kSubframes * kLarsPerSubframe];
  if (DecodeSymbolsStep(stream, shape, kLpcShapeCdfs, kSubframes * kLarsPerSubframe) < 0)
    return -kErrLpcDecode;
  int gain[12];
  const int r = DecodeSymbolsStep(stream, gain, kLpcGainCdfs, 12);
  if (r < 0)
    return -kErrLpcDecode;
  for (int i = 0; i < kSubframes * kLarsPerSubframe; ++i) {
    if (shape[i] < 0 || shape[i] > kLpcShapeMaxima[i])
      return -kErrLpcDecode;
  }
  for (int i = 0; i < 12; ++i) {
    if (gain[i] < 0 || gain[i] > kLpcGainMaxima[i])
      return -kErrLpcDecode;
  }
  ShapeFromIndices(shape, lars);
  GainsFromIndices(gain, gains);
  return r;
}

}  // namespace isac
}  // namespace webrtc
