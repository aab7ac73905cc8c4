#pragma once

#include <stdint.h>

// iSAC's perceptual LPC model, computed every 5 ms subframe: the low half
// (order 12) and high half (order 6) of the lower band, and the upper band
// (order 4), with the variance scale that loosens the model on steady,
// unvoiced frames.

namespace webrtc {
namespace isac {

constexpr int kLpcWindowLength = 256;
constexpr int kLpcSubframeSamples = 40;
constexpr int kUpperOrder = 4;

struct MaskingState {
  double low_buffer[kLpcWindowLength];
  double high_buffer[kLpcWindowLength];
  double low_smooth[13];
  double high_smooth[7];
  double old_energy;  // last-quarter energy of the previous frame
};

void InitMaskingState(MaskingState* state);

// The 256-point analysis window (unit sum, peak near position 201).
const double* LpcWindow();

// Variance scale of the lower band: energies of four 60-sample segments of
// the low look-ahead signal from position 12, and the mean pitch gain.
double LowerBandVarianceScale(const double* low, const int16_t* pitch_gains_q12,
                              double* old_energy);
// Upper band: segments at 0, 60, 120 and 180 of 240 samples.
double UpperBandVarianceScale(const double* x, double* old_energy);

// Per subframe: low half [gain, a1..a12] and high half [gain, a1..a6], from
// the pitch-prefiltered low look-ahead signal (264) and the high look-ahead
// signal (240).
void LowerBandLpcAnalysis(const double* low, const double* high, MaskingState* state,
                          double snr_db, const int16_t* pitch_gains_q12,
                          double low_model[6][13], double high_model[6][7]);

// Upper band, 12 kHz (240 samples, 6 subframes, vectors at 0 and 5) or
// 16 kHz (480 samples, 12 subframes, vectors at 3, 7 and 11). Outputs the
// vectors [a1..a4], r[0..4] of every subframe and one or two variance scales.
// Answers the number of vectors, or -1 for another bandwidth.
int UpperBandLpcAnalysis(const double* x, MaskingState* state, int bandwidth_khz,
                         double vectors[3][kUpperOrder], double corr[12][kUpperOrder + 1],
                         double variance_scale[2]);

// Gains of |count| subframes (6 or 12) from their polynomials [1, a1..a4],
// correlations and variance scales (the second from subframe 6 on).
void UpperBandGains(double snr_db, const double polys[][kUpperOrder + 1], int count,
                    const double corr[][kUpperOrder + 1], const double* variance_scale,
                    double* gains);

}  // namespace isac
}  // namespace webrtc
