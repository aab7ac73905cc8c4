#pragma once

// iSAC's long-term (pitch) filter on the lower band's low half: four
// subframes of 60 samples with lag and gain interpolated in five steps of 12
// samples each, a fractional lag of 1/8 sample and a 5-tap damping filter.
// The pre-filter removes the periodicity before the transform; the
// post-filter restores it (with the gains enhanced by 1.3).

namespace webrtc {
namespace isac {

constexpr int kPitchHistory = 190;
constexpr int kPitchFrame = 240;
constexpr int kPitchLookAhead = 24;
constexpr int kPitchSubframes = 4;

struct PitchFilterState {
  double history[kPitchHistory];
  double damper[5];
  double last_lag;
  double last_gain;
};

void InitPitchFilter(PitchFilterState* state);

// 240 samples in, 240 out.
void PitchPreFilter(const double* in, double* out, PitchFilterState* state,
                    const double* lags, const double* gains);
// 264 samples in and out; the state advances over the first 240 only.
void PitchPreFilterWithLookAhead(const double* in, double* out, PitchFilterState* state,
                                 const double* lags, const double* gains);
void PitchPostFilter(const double* in, double* out, PitchFilterState* state,
                     const double* lags, const double* gains);
// 264 samples in and out, and for each gain k the output's derivative with
// respect to it (derivatives[k][0..263]). The state does not advance.
void PitchPreFilterGainDerivatives(const double* in, double* out,
                                   double derivatives[kPitchSubframes][kPitchFrame + kPitchLookAhead],
                                   const PitchFilterState* state, const double* lags,
                                   const double* gains);

// The 8 x 9 fractional-lag interpolation taps.
extern const double kPitchInterpolation[8][9];

}  // namespace isac
}  // namespace webrtc
