#pragma once

#include <stddef.h>

// Generic double-precision filter routines of iSAC's LPC and pitch analysis.

namespace webrtc {
namespace isac {

// r[k] = sum x[n] * x[n + k], k = 0..order.
void AutoCorrelation(const double* x, size_t length, int order, double* r);

// LPC polynomial a[0..order] (a[0] = 1) and reflection coefficients
// k[0..order-1] of the autocorrelation r; answers the residual energy. All
// zero when r[0] < 1e-10. |k| may be null.
double LevinsonDurbin(const double* r, int order, double* a, double* k);

// out[i] = in[i] * gamma^i for i < length (in and out may be the same).
void BandwidthExpand(const double* in, double* out, double gamma, int length);

// y[n] = sum b[k] x[n - k], k = 0..order; x[-order..-1] must be readable
// (the filter's history).
void AllZeroFilter(const double* x, const double* b, size_t length, int order, double* y);

// In place: y[n] = x[n] - sum a[k] y[n - k], k = 1..order, with
// y[-order..-1] readable. When a[0] is not within (0.9999, 1.0001) the input
// and every coefficient are divided by a[0] first.
void AllPoleFilter(double* y, const double* a, size_t length, int order);

}  // namespace isac
}  // namespace webrtc
