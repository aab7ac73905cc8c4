/*
 * Quantises, codes and decodes the order-4 LPC shape and the subframe gains of the upper band.
 * Shape vectors are turned into LARs, freed of their mean, transformed within each vector and
 * across the vectors, and rounded to a uniform grid whose indices go to the entropy coder. Gains
 * take a similar path in the log domain, in sets of six. Encoder and decoder rebuild values from
 * the indices through the same functions, which keeps their models alike, so a change to a table,
 * step or matrix affects both ends and the stream format.
 */
#include "webrtc/modules/audio_coding/codecs/isac/upper_band_lpc.h"

#include <math.h>
#include <string.h>

#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"
#include "webrtc/modules/audio_coding/codecs/isac/isac_tables.h"
#include "webrtc/modules/audio_coding/codecs/isac/lpc_conversions.h"

namespace webrtc {
namespace isac {
namespace {

// Everything one bandwidth needs to quantise its shape. The arrays edges, levels and cdfs are in
// the transformed domain and share the index 4 * vector + coefficient.
struct ShapeTables {
  int vectors;
  double means[4];
  double intra[4][4];  // M
  const double* inter;  // N, vectors x vectors, row-major
  // The value that index 0 stands for; each further index adds 0.15. The first 12 kHz entry has
  // edge -0.9 and 13 levels, so it spans -0.9 to 0.9.
  const double* edges;
  const int* levels;
  const Cdf* cdfs;
};

// The first column is close to a scaled difference of the two vectors, the second to their negated
// sum. The sum varies more, so the last four edges and level counts are wider.
const double kInter12[4] = {0.70650598, -0.707707073, -0.707707073, -0.70650598};
const double kEdges12[8] = {-0.9, -1.05, -1.35, -1.8, -1.35, -1.65, -2.25, -3.45};
const int kLevels12[8] = {13, 15, 19, 27, 19, 24, 32, 48};
const double kInter16[16] = {0.291675, -0.515786, 0.644927, 0.482658,  -0.64722,  0.479712,
                             0.289556, 0.516856,  0.643084, 0.485489,  -0.289307, 0.516763,
                             -0.287185, -0.517823, -0.645389, 0.482553};
const double kEdges16[16] = {-0.825, -0.975, -1.125, -2.175, -0.975, -1.125, -1.425, -2.625,
                             -1.425, -1.275, -1.875, -3.675, -1.725, -1.875, -2.325, -5.475};
const int kLevels16[16] = {13, 15, 17, 29, 15, 16, 20, 35, 20, 20, 27, 54, 25, 27, 33, 70};

const ShapeTables kShape12 = {
    2,
    {0.0374892831, 0.0945344119, -0.0111252234, 0.0380023752},
    {{-0.000753654939, -0.0580996489, -0.233979662, 0.970503674},
     {0.00625021258, -0.172999656, 0.959777359, 0.221041794},
     {0.205433843, -0.962021435, -0.153018708, -0.094323751},
     {-0.978650756, -0.203003223, -0.0258111165, -0.0191356898}},
    kInter12, kEdges12, kLevels12, kUb12ShapeCdfs};
const ShapeTables kShape16 = {
    4,
    {0.454978, 0.364747, 0.102999, 0.104523},
    {{-0.020528, -0.085858, -0.002431, 0.996093},
     {-0.033155, 0.036102, 0.998786, 0.004866},
     {0.202627, 0.974853, -0.02894, 0.088132},
     {-0.978479, 0.202454, -0.039785, -0.002811}},
    kInter16, kEdges16, kLevels16, kUb16ShapeCdfs};

const double kGainMean = 3.3822;
// The last entry belongs to the matrix column with nearly equal weights, about 1 / sqrt(6), which
// follows the overall level. It therefore has the widest range, -12.7 to -12.7 + 169 * 0.1 = 4.2.
const double kGainEdges[6] = {-0.8, -1.0, -1.2, -2.2, -3.0, -12.7};
const int kGainLevels[6] = {17, 20, 25, 45, 77, 170};
const double kGainMatrix[6][6] = {
    {-0.15086, 0.327872, 0.36722, 0.504613, 0.55927, 0.409234},
    {0.457128, -0.613591, -0.289283, -0.029734, 0.39376, 0.41824},
    {-0.626043, 0.136489, -0.439118, -0.448323, 0.135987, 0.420869},
    {0.526617, 0.480187, 0.242552, -0.488754, -0.158713, 0.411331},
    {-0.302587, -0.494953, 0.588112, -0.063035, -0.40429, 0.38751},
    {0.086378, 0.147714, -0.428875, 0.5483, -0.570121, 0.401391}};

const ShapeTables* ShapeFor(int bandwidth_khz) {
  return bandwidth_khz == 12 ? &kShape12 : bandwidth_khz == 16 ? &kShape16 : nullptr;
}

// Rounds to the nearest grid point and clips to 0..levels - 1. With edge -0.9, step 0.15 and 13
// levels, x = 0 gives 6 and x = 5 gives 39, clipped to 12.
int Quantise(double x, double edge, double step, int levels) {
  int q = static_cast<int>(floor((x - edge) / step + 0.5));
  return q < 0 ? 0 : q >= levels ? levels - 1 : q;
}

// Dequantised transform-domain values back to LARs: N on each track, M^T on
// each vector, plus the means.
void ShapeFromIndices(const ShapeTables& t, const int* indices, double* lars) {
  const int v = t.vectors;
  double x[4][4];
  for (int i = 0; i < v; ++i)
    for (int c = 0; c < 4; ++c)
      x[i][c] = indices[4 * i + c] * 0.15 + t.edges[4 * i + c];
  // The quantiser multiplies by M and then by N transposed. Both matrices are orthonormal up to
  // the rounding of their entries, so applying N and then M transposed undoes it.
  for (int i = 0; i < v; ++i) {
    double track[4];
    for (int c = 0; c < 4; ++c) {
      track[c] = 0;
      for (int r = 0; r < v; ++r)
        track[c] += t.inter[i * v + r] * x[r][c];
    }
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int r = 0; r < 4; ++r)
        sum += t.intra[r][c] * track[r];
      lars[4 * i + c] = sum + t.means[c];
    }
  }
}

void GainsFromIndices(const int* indices, double* gains) {
  double y[6];
  for (int r = 0; r < 6; ++r)
    y[r] = indices[r] * 0.1 + kGainEdges[r];
  for (int i = 0; i < 6; ++i) {
    double x = 0;
    for (int r = 0; r < 6; ++r)
      x += kGainMatrix[i][r] * y[r];
    // Undoes the log and the added mean of QuantiseUpperBandGains; the exponential keeps a decoded
    // gain from being negative.
    gains[i] = exp(x - kGainMean);
  }
}

// Subframe polynomials from the quantised LAR vectors: 6 points from vector 0
// to 1 at 12 kHz, 5 points on each of the three segments at 16 kHz (13 with
// shared ends).
void Interpolate(int bandwidth_khz, const double* lars, double (*polys)[5]) {
  if (bandwidth_khz == 12) {
    InterpolateLar(lars, lars + 4, 6, polys);
    return;
  }
  // Segment s fills points 4s to 4s + 4, so points 4 and 8 are written twice, both times at a node
  // shared by two segments.
  for (int s = 0; s < 3; ++s)
    InterpolateLar(lars + 4 * s, lars + 4 * (s + 1), 5, polys + 4 * s);
}

}  // namespace

int QuantiseUpperBandShape(int bandwidth_khz, const double* lars, int* indices,
                           double* quantised) {
  const ShapeTables* t = ShapeFor(bandwidth_khz);
  if (!t)
    return -1;
  const int v = t->vectors;
  double w[4][4];
  for (int i = 0; i < v; ++i) {
    for (int r = 0; r < 4; ++r) {
      w[i][r] = 0;
      for (int c = 0; c < 4; ++c)
        w[i][r] += t->intra[r][c] * (lars[4 * i + c] - t->means[c]);
    }
  }
  // Runs across the vectors, so w must be complete for all of them before the first value is
  // quantised.
  for (int i = 0; i < v; ++i) {
    for (int c = 0; c < 4; ++c) {
      double x = 0;
      for (int r = 0; r < v; ++r)
        x += t->inter[r * v + i] * w[r][c];
      const int k = 4 * i + c;
      indices[k] = Quantise(x, t->edges[k], 0.15, t->levels[k]);
    }
  }
  ShapeFromIndices(*t, indices, quantised);
  return 4 * v;
}

// Gains at or below 1e-30, including zero, are raised to that floor so the logarithm stays finite.
// The transform uses the columns of kGainMatrix, and GainsFromIndices uses its rows to invert it.
void QuantiseUpperBandGains(const double* gains, int* indices, double* quantised) {
  double x[6];
  for (int i = 0; i < 6; ++i)
    x[i] = log(gains[i] > 1e-30 ? gains[i] : 1e-30) + kGainMean;
  for (int r = 0; r < 6; ++r) {
    double y = 0;
    for (int i = 0; i < 6; ++i)
      y += kGainMatrix[i][r] * x[i];
    indices[r] = Quantise(y, kGainEdges[r], 0.1, kGainLevels[r]);
  }
  GainsFromIndices(indices, quantised);
}

int EncodeUpperBandShape(BitStream* stream, int bandwidth_khz, double (*vectors)[4],
                         double (*polys)[5]) {
  const ShapeTables* t = ShapeFor(bandwidth_khz);
  if (!t)
    return -1;
  double lars[16], quantised[16];
  for (int i = 0; i < t->vectors; ++i)
    UpperBandVectorToLar(vectors[i], lars + 4 * i);
  int indices[16];
  const int count = QuantiseUpperBandShape(bandwidth_khz, lars, indices, quantised);
  // The caller gets back the polynomials the decoder will derive, not the ones it passed in.
  for (int i = 0; i < t->vectors; ++i) {
    double poly[5];
    UpperBandLarToPoly(quantised + 4 * i, poly);
    for (int c = 0; c < 4; ++c)
      vectors[i][c] = poly[c + 1];
  }
  // Interpolation starts from the quantised LARs, as in DecodeUpperBandModel; using the input LARs
  // would make the two ends filter differently.
  Interpolate(bandwidth_khz, quantised, polys);
  EncodeSymbols(stream, indices, t->cdfs, count);
  return 0;
}

void EncodeUpperBandGains(BitStream* stream, double* gains) {
  int indices[6];
  double quantised[6];
  QuantiseUpperBandGains(gains, indices, quantised);
  // The caller whitens with these values, so they must be the ones the decoder recovers.
  memcpy(gains, quantised, sizeof(quantised));
  EncodeSymbols(stream, indices, kUbGainCdfs, 6);
}

int DecodeUpperBandModel(BitStream* stream, int bandwidth_khz, double (*models)[5]) {
  const ShapeTables* t = ShapeFor(bandwidth_khz);
  if (!t)
    return -1;
  const int count = 4 * t->vectors;
  int indices[16];
  if (DecodeSymbolsStep(stream, indices, t->cdfs, count) < 0)
    return -kErrLpcDecode;
  // An index outside its level count has no quantiser value, so the frame is refused before the
  // index is used.
  for (int i = 0; i < count; ++i) {
    if (indices[i] < 0 || indices[i] >= t->levels[i])
      return -kErrLpcDecode;
  }
  const int sets = bandwidth_khz == 12 ? 1 : 2;
  double gains[12];
  int r = 0;
  // Two sets of six gains at 16 kHz, one at 12 kHz. r ends as the result of the last decoding step
  // and becomes the byte count returned.
  for (int s = 0; s < sets; ++s) {
    int gi[6];
    r = DecodeSymbolsStep(stream, gi, kUbGainCdfs, 6);
    if (r < 0)
      return -kErrLpcDecode;
    for (int i = 0; i < 6; ++i) {
      if (gi[i] < 0 || gi[i] >= kGainLevels[i])
        return -kErrLpcDecode;
    }
    GainsFromIndices(gi, gains + 6 * s);
  }
  double lars[16];
  ShapeFromIndices(*t, indices, lars);
  double polys[13][5];
  Interpolate(bandwidth_khz, lars, polys);
  const int subframes = bandwidth_khz == 12 ? 6 : 12;
  // At 16 kHz point 0 is the node of the previous frame's last vector, so the subframes start at
  // point 1.
  const int first = bandwidth_khz == 12 ? 0 : 1;
  for (int k = 0; k < subframes; ++k) {
    // The gain takes the slot of the polynomial's leading 1.
    models[k][0] = gains[k];
    for (int c = 1; c < 5; ++c)
      models[k][c] = polys[first + k][c];
  }
  return r;
}

}  // namespace isac
}  // namespace webrtc
