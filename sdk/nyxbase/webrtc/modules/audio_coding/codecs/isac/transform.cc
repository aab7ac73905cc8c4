#include "webrtc/modules/audio_coding/codecs/isac/transform.h"

#include <math.h>

#include <initializer_list>

namespace webrtc {
namespace isac {
namespace {

constexpr int kRadices[4] = {4, 4, 3, 5};

int16_t RoundQ7(double v) {
  const double x = v * 128.0;
  if (x >= 32767.0)
    return 32767;
  if (x <= -32768.0)
    return -32768;
  return static_cast<int16_t>(lround(x));
}

// Small DFT of the p values a (in place) with the roots of unity of p; radix
// 4 needs no multiplications.
void Butterfly(int p, double* a_re, double* a_im, double sign) {
  if (p == 4) {
    const double s0r = a_re[0] + a_re[2], s0i = a_im[0] + a_im[2];
    const double d0r = a_re[0] - a_re[2], d0i = a_im[0] - a_im[2];
    const double s1r = a_re[1] + a_re[3], s1i = a_im[1] + a_im[3];
    // -i * sign * (a1 - a3)
    const double d1r = sign * (a_im[1] - a_im[3]), d1i = -sign * (a_re[1] - a_re[3]);
    a_re[0] = s0r + s1r, a_im[0] = s0i + s1i;
    a_re[2] = s0r - s1r, a_im[2] = s0i - s1i;
    a_re[1] = d0r + d1r, a_im[1] = d0i + d1i;
    a_re[3] = d0r - d1r, a_im[3] = d0i - d1i;
    return;
  }
  // Roots of unity of 3 and 5, built once.
  static const struct Roots {
    double re[6][5], im[6][5];
    Roots() {
      for (int n : {3, 5})
        for (int e = 0; e < n; ++e)
          re[n][e] = cos(2 * M_PI * e / n), im[n][e] = -sin(2 * M_PI * e / n);
    }
  } roots;
  double y_re[5], y_im[5];
  for (int r = 0; r < p; ++r) {
    double sr = a_re[0], si = a_im[0];
    int e = 0;
    for (int q = 1; q < p; ++q) {
      e += r;
      if (e >= p)
        e -= p;
      const double wr = roots.re[p][e], wi = sign * roots.im[p][e];
      sr += a_re[q] * wr - a_im[q] * wi;
      si += a_re[q] * wi + a_im[q] * wr;
    }
    y_re[r] = sr, y_im[r] = si;
  }
  for (int r = 0; r < p; ++r)
    a_re[r] = y_re[r], a_im[r] = y_im[r];
}

// Decimation in time: the p sub-sequences in[q + p * j] are transformed into
// out[q * m ..], then combined with twiddles, one k at a time.
void Dft(const TransformTables& t, const double* in_re, const double* in_im, int stride,
         double* out_re, double* out_im, int n, int level, double sign) {
  const int p = kRadices[level];
  const int m = n / p;
  if (m == 1) {
    for (int q = 0; q < p; ++q)
      out_re[q] = in_re[q * stride], out_im[q] = in_im[q * stride];
    Butterfly(p, out_re, out_im, sign);
    return;
  }
  for (int q = 0; q < p; ++q)
    Dft(t, in_re + q * stride, in_im + q * stride, stride * p, out_re + q * m, out_im + q * m, m,
        level + 1, sign);
  const int tw = kTransformLength / n;
  for (int k = 0; k < m; ++k) {
    double a_re[5], a_im[5];
    a_re[0] = out_re[k], a_im[0] = out_im[k];
    const int step = k * tw;
    int e = 0;
    for (int q = 1; q < p; ++q) {
      // sub_q[k] * W_n^(q k)
      e += step;
      const double wr = t.twiddle_re[e], wi = sign * t.twiddle_im[e];
      const double xr = out_re[q * m + k], xi = out_im[q * m + k];
      a_re[q] = xr * wr - xi * wi;
      a_im[q] = xr * wi + xi * wr;
    }
    Butterfly(p, a_re, a_im, sign);
    for (int r = 0; r < p; ++r)
      out_re[k + r * m] = a_re[r], out_im[k + r * m] = a_im[r];
  }
}

}  // namespace

void InitTransformTables(TransformTables* t) {
  for (int k = 0; k < kTransformLength; ++k) {
    t->cos1[k] = cos(k * M_PI / 240.0);
    t->sin1[k] = sin(k * M_PI / 240.0);
    t->twiddle_re[k] = cos(2.0 * M_PI * k / 240.0);
    t->twiddle_im[k] = -sin(2.0 * M_PI * k / 240.0);
  }
  const double phi1 = M_PI * 239.0 / 240.0;
  const double phi0 = phi1 / 2.0;
  for (int k = 0; k < kTransformLength / 2; ++k) {
    t->cos2[k] = cos(phi0 + k * phi1);
    t->sin2[k] = sin(phi0 + k * phi1);
  }
}

void ComplexDft240(const TransformTables& tables, double* re, double* im, bool inverse) {
  double in_re[kTransformLength], in_im[kTransformLength];
  for (int k = 0; k < kTransformLength; ++k) {
    in_re[k] = re[k];
    in_im[k] = im[k];
  }
  Dft(tables, in_re, in_im, 1, re, im, kTransformLength, 0, inverse ? -1.0 : 1.0);
}

void TimeToSpectrum(const TransformTables& t, const double* in1, const double* in2,
                    int16_t* re_q7, int16_t* im_q7) {
  const double fact = 0.5 / sqrt(240.0);
  double zr[kTransformLength], zi[kTransformLength];
  for (int k = 0; k < kTransformLength; ++k) {
    zr[k] = (in1[k] * t.cos1[k] + in2[k] * t.sin1[k]) * fact;
    zi[k] = (in2[k] * t.cos1[k] - in1[k] * t.sin1[k]) * fact;
  }
  ComplexDft240(t, zr, zi, false);
  for (int k = 0; k < kTransformLength / 2; ++k) {
    const int m = kTransformLength - 1 - k;
    const double xr = zr[k] + zr[m];
    const double yi = -zr[k] + zr[m];
    const double xi = zi[k] - zi[m];
    const double yr = zi[k] + zi[m];
    const double c = t.cos2[k], s = t.sin2[k];
    re_q7[k] = RoundQ7(xr * c - xi * s);
    im_q7[k] = RoundQ7(xr * s + xi * c);
    re_q7[m] = RoundQ7(-yr * s - yi * c);
    im_q7[m] = RoundQ7(-yr * c + yi * s);
  }
}

void SpectrumToTime(const TransformTables& t, const double* re, const double* im, double* out1,
                    double* out2) {
  for (int k = 0; k < kTransformLength / 2; ++k) {
    const int m = kTransformLength - 1 - k;
    const double c = t.cos2[k], s = t.sin2[k];
    const double xr = re[k] * c + im[k] * s;
    const double xi = im[k] * c - re[k] * s;
    const double yr = -im[m] * c - re[m] * s;
    const double yi = -re[m] * c + im[m] * s;
    out1[k] = xr - yi;
    out1[m] = xr + yi;
    out2[k] = xi + yr;
    out2[m] = -xi + yr;
  }
  ComplexDft240(t, out1, out2, true);
  const double root = sqrt(240.0);
  for (int k = 0; k < kTransformLength; ++k) {
    const double a = out1[k] / 240.0, b = out2[k] / 240.0;
    const double c = t.cos1[k], s = t.sin1[k];
    out1[k] = (a * c - b * s) * root;
    out2[k] = (b * c + a * s) * root;
  }
}

}  // namespace isac
}  // namespace webrtc
