/*
 * Converts LPC models between polynomial, reflection and log-area-ratio form by going through
 * reflection coefficients each way. The band functions apply this to their own layouts, and
 * InterpolateLar blends two upper-band models in the LAR domain. Nothing is kept between calls.
 * Inputs must describe stable filters, with reflection coefficients strictly between -1 and 1.
 */
#include "webrtc/modules/audio_coding/codecs/isac/lpc_conversions.h"

#include <math.h>
#include <string.h>

namespace webrtc {
namespace isac {
namespace {

// Sizes the scratch arrays on the stack, so a higher order would overrun them.
constexpr int kMaxOrder = 12;

}  // namespace

void PolyToReflection(const double* a, int order, double* k) {
  double work[kMaxOrder + 1];
  memcpy(work, a, (order + 1) * sizeof(double));
  for (int m = order; m >= 1; --m) {
    const double km = work[m];
    k[m - 1] = km;
    const double d = 1.0 - km * km;
    // Each new coefficient reads both work[j] and work[m - j], so the results wait in next until
    // the pass ends. For {1, -1.6, 0.81}, k[1] = 0.81 and the step gives k[0] = -0.304 / 0.3439,
    // about -0.884.
    double next[kMaxOrder + 1];
    for (int j = 1; j < m; ++j)
      next[j] = (work[j] - km * work[m - j]) / d;
    for (int j = 1; j < m; ++j)
      work[j] = next[j];
  }
}

void ReflectionToPoly(const double* k, int order, double* a) {
  a[0] = 1.0;
  for (int m = 1; m <= order; ++m) {
    double next[kMaxOrder + 1];
    for (int j = 1; j < m; ++j)
      next[j] = a[j] + k[m - 1] * a[m - j];
    for (int j = 1; j < m; ++j)
      a[j] = next[j];
    a[m] = k[m - 1];
  }
}

void ReflectionToLar(const double* k, int order, double* lar) {
  for (int i = 0; i < order; ++i)
    lar[i] = log((1.0 + k[i]) / (1.0 - k[i]));
}

void LarToReflection(const double* lar, int order, double* k) {
  for (int i = 0; i < order; ++i) {
    const double e = exp(lar[i]);
    k[i] = (e - 1.0) / (e + 1.0);
  }
}

void LowerBandModelToLar(const double low_model[6][13], const double high_model[6][7],
                         double lar_form[6][20]) {
  for (int s = 0; s < 6; ++s) {
    double a[13], k[12];
    lar_form[s][0] = low_model[s][0];
    lar_form[s][1] = high_model[s][0];
    a[0] = 1.0;
    memcpy(a + 1, low_model[s] + 1, 12 * sizeof(double));
    PolyToReflection(a, 12, k);
    ReflectionToLar(k, 12, lar_form[s] + 2);
    // a[0] is still 1 from the low half, and only the first seven entries are read at order 6.
    memcpy(a + 1, high_model[s] + 1, 6 * sizeof(double));
    PolyToReflection(a, 6, k);
    ReflectionToLar(k, 6, lar_form[s] + 14);
  }
}

void LowerBandLarToModel(const double lar_form[6][20], double low_model[6][13],
                         double high_model[6][7]) {
  for (int s = 0; s < 6; ++s) {
    double a[13], k[12];
    low_model[s][0] = lar_form[s][0];
    high_model[s][0] = lar_form[s][1];
    LarToReflection(lar_form[s] + 2, 12, k);
    ReflectionToPoly(k, 12, a);
    memcpy(low_model[s] + 1, a + 1, 12 * sizeof(double));
    LarToReflection(lar_form[s] + 14, 6, k);
    ReflectionToPoly(k, 6, a);
    memcpy(high_model[s] + 1, a + 1, 6 * sizeof(double));
  }
}

void UpperBandVectorToLar(const double* vector, double* lar) {
  double a[5] = {1.0, vector[0], vector[1], vector[2], vector[3]};
  double k[4];
  PolyToReflection(a, 4, k);
  ReflectionToLar(k, 4, lar);
}

void UpperBandLarToPoly(const double* lar, double* poly) {
  double k[4];
  LarToReflection(lar, 4, k);
  ReflectionToPoly(k, 4, poly);
}

void InterpolateLar(const double* a, const double* b, int points, double (*polys)[5]) {
  double step[4];
  // A single point would divide by zero, so it takes a zero step and yields a itself.
  for (int n = 0; n < 4; ++n)
    step[n] = points > 1 ? (b[n] - a[n]) / (points - 1) : 0.0;
  for (int i = 0; i < points; ++i) {
    double lar[4];
    for (int n = 0; n < 4; ++n)
      lar[n] = a[n] + i * step[n];
    // Any moderate LAR maps back to a reflection coefficient inside (-1, 1), so the points between
    // two stable models are stable as well, which blending raw polynomial coefficients would not
    // ensure.
    UpperBandLarToPoly(lar, polys[i]);
  }
}

}  // namespace isac
}  // namespace webrtc
