#pragma once

#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"

// iSAC's larger coding tables, written by gen_isac_tables.py (see its notes
// for how each was derived) into isac_tables.cc.

namespace webrtc {
namespace isac {

// Pitch gains: the joint index of four subframe gains.
extern const int16_t kPitchGainCodebook[144][4];  // Q12
extern const Cdf kPitchGainCdf;                   // bisection

// One pitch lag set (chosen by the mean quantised pitch gain): four
// coefficients with their bounds; coefficient 0 reconstructs as
// (lower + index) * step, 1 and 3 from their level tables, 2 as 0.
struct PitchLagSet {
  double step;
  int lower[4];
  int upper[4];
  const double* levels1;
  const double* levels3;
  Cdf cdfs[4];  // coefficient 0 by bisection, the others one-step
};
extern const PitchLagSet kPitchLagSets[3];

// Lower-band LPC shape: 6 subframes x (12 low-half + 6 high-half) LARs.
extern const double kLpcShapeMeans[108];
extern const double kLpcShapeIntra[18][18];  // within a subframe
extern const double kLpcShapeInter[6][6];    // across subframes
extern const int16_t kLpcShapeOffsets[108];
extern const int16_t kLpcShapeMaxima[108];
extern const Cdf kLpcShapeCdfs[108];

// Lower-band LPC gains: 6 subframes x (low, high).
extern const double kLpcGainMeans[12];
extern const double kLpcGainInter[6][6];
extern const Cdf kLpcGainCdfs[12];

// Spectrum envelope: 12 cells for each of 6 reflection coefficients (Q15),
// cell i = [thresholds[i], thresholds[i + 1]).
extern const int16_t kReflThresholds[13];
extern const int16_t kReflLevels[12];
extern const int kReflStarts[6];
extern const Cdf kReflCdfs[6];
// Spectrum gain: 31 cells of the mean residual power, each with the inverse
// gain level the envelope uses.
extern const int32_t kSpectrumGainThresholds[32];
extern const int32_t kSpectrumGainLevels[31];
extern const Cdf kSpectrumGainCdf;
// cos(m * w) at the 120 power-spectrum points (Q15) and at the 60 envelope
// frequencies (Q9), m = 1..6.
extern const int16_t kCosAutoQ15[6][120];
extern const int16_t kCosEnvelopeQ9[6][60];

// Upper-band LPC: shape indices (8 at 12 kHz, 16 at 16 kHz) and one set of
// six gain indices.
extern const Cdf kUb12ShapeCdfs[8];
extern const Cdf kUb16ShapeCdfs[16];
extern const Cdf kUbGainCdfs[6];

}  // namespace isac
}  // namespace webrtc
