#pragma once

#include <stdint.h>

// The transform between iSAC's two 240-sample time-domain signals and one
// 240-bin complex spectrum in Q7, over a complex DFT of length 240 factored
// into radices 4, 4, 3 and 5.

namespace webrtc {
namespace isac {

constexpr int kTransformLength = 240;

struct TransformTables {
  double cos1[kTransformLength];  // cos(k * pi / 240)
  double sin1[kTransformLength];
  double cos2[kTransformLength / 2];  // cos(phi0 + k * phi1)
  double sin2[kTransformLength / 2];
  double twiddle_re[kTransformLength];  // cos(2 pi k / 240)
  double twiddle_im[kTransformLength];  // -sin(2 pi k / 240)
};

void InitTransformTables(TransformTables* tables);

// In place, length 240: forward (exponent -2 pi i kn / 240, unscaled) or
// inverse (+, unscaled).
void ComplexDft240(const TransformTables& tables, double* re, double* im, bool inverse);

void TimeToSpectrum(const TransformTables& tables, const double* in1, const double* in2,
                    int16_t* re_q7, int16_t* im_q7);
void SpectrumToTime(const TransformTables& tables, const double* re, const double* im,
                    double* out1, double* out2);

}  // namespace isac
}  // namespace webrtc
