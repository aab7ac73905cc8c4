/*
 * Stateless signal routines: autocorrelation can feed the Levinson-Durbin recursion, whose
 * polynomial can be bandwidth-expanded and used as a filter. Filter history lives in the caller's
 * buffer just before the first sample and must be filled beforehand.
 */
#include "webrtc/modules/audio_coding/codecs/isac/filter_functions.h"

namespace webrtc {
namespace isac {

void AutoCorrelation(const double* x, size_t length, int order, double* r) {
  for (int k = 0; k <= order; ++k) {
    double sum = 0;
    for (size_t n = 0; n + k < length; ++n)
      sum += x[n] * x[n + k];
    r[k] = sum;
  }
}

double LevinsonDurbin(const double* r, int order, double* a, double* k) {
  a[0] = 1.0;
  for (int i = 1; i <= order; ++i)
    a[i] = 0.0;
  if (k) {
    for (int i = 0; i < order; ++i)
      k[i] = 0.0;
  }
  // Returns before the division by r[0], with a and k already holding their neutral values.
  if (r[0] < 1e-10)
    return 0.0;
  double k1 = -r[1] / r[0];
  a[1] = k1;
  if (k)
    k[0] = k1;
  double err = r[0] + k1 * r[1];
  for (int i = 1; i < order; ++i) {
    double s = r[i + 1];
    for (int j = 1; j <= i; ++j)
      s += a[j] * r[i + 1 - j];
    const double km = err != 0.0 ? -s / err : 0.0;
    // Update a[1..i] symmetrically from both ends.
    for (int j = 1; j <= i / 2; ++j) {
      const double lo = a[j];
      const double hi = a[i + 1 - j];
      a[j] = lo + km * hi;
      a[i + 1 - j] = hi + km * lo;
    }
    // For odd i the middle coefficient pairs with itself, such as a[1] when i = 1, and the loop
    // above skips it.
    if (i % 2 == 1) {
      const int mid = (i + 1) / 2;
      a[mid] += km * a[mid];
    }
    a[i + 1] = km;
    if (k)
      k[i] = km;
    // As km is -s / err, this scales err by 1 - km * km.
    err += km * s;
  }
  return err;
}

void BandwidthExpand(const double* in, double* out, double gamma, int length) {
  double g = 1.0;
  for (int i = 0; i < length; ++i) {
    out[i] = in[i] * g;
    g *= gamma;
  }
}

void AllZeroFilter(const double* x, const double* b, size_t length, int order, double* y) {
  for (size_t n = 0; n < length; ++n) {
    double sum = 0;
    // The signed cast lets the index go below zero into the history.
    for (int k = 0; k <= order; ++k)
      sum += b[k] * x[static_cast<ptrdiff_t>(n) - k];
    y[n] = sum;
  }
}

void AllPoleFilter(double* y, const double* a, size_t length, int order) {
  if (a[0] > 0.9999 && a[0] < 1.0001) {
    for (size_t n = 0; n < length; ++n) {
      double sum = y[n];
      for (int k = 1; k <= order; ++k)
        sum -= a[k] * y[static_cast<ptrdiff_t>(n) - k];
      // Stored at once, because the following samples subtract this output.
      y[n] = sum;
    }
    return;
  }
  const double inv = 1.0 / a[0];
  for (size_t n = 0; n < length; ++n) {
    double sum = y[n] * inv;
    for (int k = 1; k <= order; ++k)
      sum -= a[k] * inv * y[static_cast<ptrdiff_t>(n) - k];
    y[n] = sum;
  }
}

}  // namespace isac
}  // namespace webrtc
