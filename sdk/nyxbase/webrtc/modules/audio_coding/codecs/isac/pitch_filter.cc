#include "webrtc/modules/audio_coding/codecs/isac/pitch_filter.h"

#include <math.h>
#include <string.h>

namespace webrtc {
namespace isac {

const double kPitchInterpolation[8][9] = {
    {-0.02239172459, 0.06653315053, -0.1651588002, 0.6070133373, 0.6467139992, -0.202490004,
     0.09926548335, -0.04765933793, 0.01754159522},
    {-0.0198564075, 0.05816126838, -0.1399126547, 0.4456041815, 0.7911704239, -0.2026613382,
     0.09585268419, -0.04533310458, 0.01654127246},
    {-0.01463300534, 0.04229888475, -0.09897034715, 0.2828432602, 0.9038526796, -0.1697695014,
     0.07704272394, -0.03584218578, 0.01295781501},
    {-0.007648513209, 0.02184035544, -0.04985561057, 0.1308330657, 0.9754501166, -0.10177808,
     0.04400901776, -0.02010737175, 0.007197834324},
    {0, 0, -1e-14, 1e-14, 1, 1e-14, -1e-14, 0, 0},
    {0.007197834324, -0.02010737175, 0.04400901776, -0.10177808, 0.9754501166, 0.1308330657,
     -0.04985561057, 0.02184035544, -0.007648513209},
    {0.01295781501, -0.03584218578, 0.07704272394, -0.1697695014, 0.9038526796, 0.2828432602,
     -0.09897034715, 0.04229888475, -0.01463300534},
    {0.01654127246, -0.04533310458, 0.09585268419, -0.2026613382, 0.7911704239, 0.4456041815,
     -0.1399126547, 0.05816126838, -0.0198564075}};

namespace {

const double kDamping[5] = {-0.07, 0.25, 0.64, 0.25, -0.07};
constexpr int kSteps = 5;
constexpr int kStepSamples = 12;
constexpr int kMaxSamples = kPitchFrame + kPitchLookAhead;

enum class Mode { kPre, kPreLookAhead, kPost, kDerivative };

// Lags from a decoded packet may lie anywhere; keep the taps inside the
// history and behind the current sample.
double SafeLag(double lag) {
  return lag < 10.0 ? 10.0 : lag > 150.0 ? 150.0 : lag;
}

struct Tap {
  int offset;
  int fraction;
};

Tap TapFor(double lag) {
  Tap t;
  t.offset = static_cast<int>(floor(lag + 1.5 + 0.5 + 0.5));
  int f = static_cast<int>(floor(8.0 * (t.offset - lag - 1.5) - 0.5 + 0.5));
  t.fraction = f < 0 ? 0 : f > 7 ? 7 : f;
  return t;
}

double Interpolate(const double* signal, int pos, const Tap& t) {
  double sum = 0;
  for (int j = 0; j < 9; ++j)
    sum += signal[pos - t.offset + j] * kPitchInterpolation[t.fraction][j];
  return sum;
}

void Filter(Mode mode, const double* in, double* out, PitchFilterState* state,
            const double* lags_in, const double* gains_in,
            double (*derivatives)[kMaxSamples]) {
  // Work on copies: the derivative mode leaves the state untouched.
  double buffer[kPitchHistory + kMaxSamples];
  memcpy(buffer, state->history, sizeof(state->history));
  double damper[5];
  memcpy(damper, state->damper, sizeof(damper));
  double d_damper[kPitchSubframes][5] = {};

  double lags[kPitchSubframes], gains[kPitchSubframes];
  for (int m = 0; m < kPitchSubframes; ++m) {
    lags[m] = SafeLag(lags_in[m]);
    gains[m] = mode == Mode::kPost ? -1.3 * gains_in[m] : gains_in[m];
  }
  double lag = SafeLag(state->last_lag);
  double gain = mode == Mode::kPost ? -1.3 * state->last_gain : state->last_gain;
  double multiplier[kPitchSubframes] = {0, 0, 0, 0};
  if (lags[0] > 1.5 * lag || lags[0] < 0.67 * lag) {
    // A jump in lag: no interpolation from the previous frame.
    lag = lags[0];
    gain = gains[0];
    multiplier[0] = 1.0;
  }

  const bool post = mode == Mode::kPost;
  int n = 0;
  auto run = [&](int samples, const Tap& tap) {
    for (int i = 0; i < samples; ++i, ++n) {
      const int pos = kPitchHistory + n;
      for (int d = 4; d > 0; --d)
        damper[d] = damper[d - 1];
      const double frac = Interpolate(buffer, pos, tap);
      damper[0] = gain * frac;
      double predicted = 0;
      for (int d = 0; d < 5; ++d)
        predicted += damper[d] * kDamping[d];
      out[n] = in[n] - predicted;
      // The pre-filter predicts from its input, the post-filter from its
      // output, so that one undoes the other.
      buffer[pos] = post ? out[n] : in[n];
      if (derivatives) {
        for (int j = 0; j < kPitchSubframes; ++j) {
          for (int d = 4; d > 0; --d)
            d_damper[j][d] = d_damper[j][d - 1];
          d_damper[j][0] = multiplier[j] * frac;
          double sum = 0;
          for (int d = 0; d < 5; ++d)
            sum += d_damper[j][d] * kDamping[d];
          derivatives[j][n] = -sum;
        }
      }
    }
  };

  Tap tap{0, 0};
  for (int m = 0; m < kPitchSubframes; ++m) {
    const double lag_step = (lags[m] - lag) / kSteps;
    const double gain_step = (gains[m] - gain) / kSteps;
    for (int s = 0; s < kSteps; ++s) {
      lag += lag_step;
      gain += gain_step;
      tap = TapFor(lag);
      if (derivatives) {
        multiplier[m] = fmin(1.0, multiplier[m] + 0.2);
        if (m > 0)
          multiplier[m - 1] = fmax(0.0, multiplier[m - 1] - 0.2);
      }
      run(kStepSamples, tap);
    }
  }
  if (mode != Mode::kDerivative) {
    memcpy(state->history, buffer + kPitchFrame, sizeof(state->history));
    memcpy(state->damper, damper, sizeof(damper));
    state->last_lag = lags[kPitchSubframes - 1];
    state->last_gain = gains_in[kPitchSubframes - 1];
  }
  if (mode == Mode::kPreLookAhead || mode == Mode::kDerivative)
    run(kPitchLookAhead, tap);
}

}  // namespace

void InitPitchFilter(PitchFilterState* state) {
  memset(state, 0, sizeof(*state));
  state->last_lag = 50.0;
  state->last_gain = 0.0;
}

void PitchPreFilter(const double* in, double* out, PitchFilterState* state, const double* lags,
                    const double* gains) {
  Filter(Mode::kPre, in, out, state, lags, gains, nullptr);
}

void PitchPreFilterWithLookAhead(const double* in, double* out, PitchFilterState* state,
                                 const double* lags, const double* gains) {
  Filter(Mode::kPreLookAhead, in, out, state, lags, gains, nullptr);
}

void PitchPostFilter(const double* in, double* out, PitchFilterState* state, const double* lags,
                     const double* gains) {
  Filter(Mode::kPost, in, out, state, lags, gains, nullptr);
}

void PitchPreFilterGainDerivatives(const double* in, double* out,
                                   double derivatives[kPitchSubframes][kMaxSamples],
                                   const PitchFilterState* state, const double* lags,
                                   const double* gains) {
  PitchFilterState copy = *state;
  Filter(Mode::kDerivative, in, out, &copy, lags, gains, derivatives);
}

}  // namespace isac
}  // namespace webrtc
