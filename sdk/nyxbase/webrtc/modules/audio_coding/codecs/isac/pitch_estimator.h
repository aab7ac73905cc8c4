#pragma once

#include "webrtc/modules/audio_coding/codecs/isac/pitch_filter.h"

// Pitch estimation on the lower band's low half: a weighting filter, a
// decimated correlation surface over two half-frames with quadratic peak
// refinement for the lags, and two Newton steps on the pre-filter's output
// energy for the gains.

namespace webrtc {
namespace isac {

struct PitchAnalysisState {
  double decimated_history[72];
  double decimator[4];  // even branch 2 sections, odd branch 2 sections
  double decimator_last;  // last odd input sample of the previous frame
  double high_pass[2];
  double whitened_carry[kPitchLookAhead];
  double input_carry[kPitchLookAhead];
  PitchFilterState weighted_filter;
  PitchFilterState look_ahead_filter;
  double weighting_history[240];
  double weighted_state[6];  // past outputs of the weighting all-pole filter
  double window[240];
};

void InitPitchAnalysis(PitchAnalysisState* state);

// 240 low look-ahead samples in; 264 pre-filtered look-ahead samples, four
// lags (samples at 8 kHz) and four gains out.
void PitchAnalysis(const double* in, double* prefiltered, PitchAnalysisState* state,
                   double* lags, double* gains);

// The initial lags of a weighted frame (240 samples), from the last lag and
// gain of the weighted signal's pitch filter.
void InitialPitchEstimate(const double* weighted, PitchAnalysisState* state, double last_lag,
                          double last_gain, double* lags);

// Solves H x = b for a symmetric positive definite 4 x 4 H by an LDL^T
// factorisation. Answers false (x zero) when a pivot is not positive.
bool SolveLdl4(const double h[4][4], const double* b, double* x);

// Normalised correlation of 192 samples at 65 lags (index k is lag k + 8).
void NormalisedCorrelation(const double* x, double* out);

}  // namespace isac
}  // namespace webrtc
