/*
 * Fits short-term prediction models and gains to the signal, one set per 40-sample subframe. New
 * samples slide into a 256-sample buffer in MaskingState, which is windowed and correlated, and
 * Levinson recursion with bandwidth expansion gives the polynomial. A gain is the target SNR
 * divided by the residual level, which a variance scale raises on steady frames. The lower band
 * does this in one call, while the upper band hands back correlations for UpperBandGains to use
 * with polynomials from the caller. Buffers, smoothed correlations and the last segment energy
 * carry over, so frames must arrive in order.
 */
#include "webrtc/modules/audio_coding/codecs/isac/lpc_analysis.h"

#include <math.h>
#include <string.h>

#include "webrtc/modules/audio_coding/codecs/isac/filter_functions.h"

namespace webrtc {
namespace isac {
namespace {

const double kHearingThreshold = 0.039810717055349734;  // 10^(-1.4)
const double kSnrScale = 1.0 / 3.46;

// The analysis window: a sin^3 rise over positions 0..201 and a cos^2 fall
// that ends near 1.7% of the peak at 255, normalised to unit sum. The weight
// sits on the newest samples while the tail still sees the look-ahead.
struct Window {
  double w[kLpcWindowLength];
  Window() {
    const int peak = 201;
    double sum = 0;
    for (int n = 0; n < kLpcWindowLength; ++n) {
      double v;
      if (n <= peak) {
        const double s = sin(M_PI / 2 * n / peak);
        v = s * s * s;
      } else {
        const double c = cos(M_PI / 2 * (n - peak) / 59.0);
        v = c * c;
      }
      w[n] = v;
      sum += v;
    }
    for (double& v : w)
      v /= sum;
  }
};

// Mean absolute level step in dB, starting from the previous frame's last segment. With previous =
// 100 and energies 100, 100, 100 and 1000 the only step is 10 dB, so the answer is 2.5.
double SegmentChange(const double* energy, double previous) {
  double change = fabs(10 * log10(energy[3] / energy[2])) + fabs(10 * log10(energy[2] / energy[1])) +
                  fabs(10 * log10(energy[1] / energy[0])) + fabs(10 * log10(energy[0] / previous));
  return 0.25 * change;
}

void SegmentEnergies(const double* x, double* energy) {
  for (int i = 0; i < 4; ++i) {
    // The floor keeps a silent segment above zero, since SegmentChange divides by these energies
    // and takes logarithms.
    energy[i] = 0.0001;
    for (int n = 0; n < 60; ++n)
      energy[i] += x[60 * i + n] * x[60 * i + n];
  }
}

// R = sum_j sum_n a[j] c[|j - n|] a[n].
double ResidualEnergy(const double* a, const double* c, int order) {
  // c acts as a symmetric Toeplitz matrix given by its first row. With a = {1, -0.9} and c = {10,
  // 9} the sum is 10 - 16.2 + 8.1 = 1.9.
  double r = 0;
  for (int j = 0; j <= order; ++j)
    for (int n = 0; n <= order; ++n)
      r += a[j] * c[j > n ? j - n : n - j] * a[n];
  return r;
}

void ShiftAndAppend(double* buffer, const double* in) {
  memmove(buffer, buffer + kLpcSubframeSamples,
          (kLpcWindowLength - kLpcSubframeSamples) * sizeof(double));
  memcpy(buffer + kLpcWindowLength - kLpcSubframeSamples, in,
         kLpcSubframeSamples * sizeof(double));
}

void WindowedCorrelation(const double* buffer, int order, double* r) {
  const double* w = LpcWindow();
  double windowed[kLpcWindowLength];
  for (int n = 0; n < kLpcWindowLength; ++n)
    windowed[n] = buffer[n] * w[n];
  AutoCorrelation(windowed, kLpcWindowLength, order, r);
}

}  // namespace

const double* LpcWindow() {
  static const Window window;
  return window.w;
}

void InitMaskingState(MaskingState* state) {
  memset(state, 0, sizeof(*state));
  // A zero here would make the first frame's level step infinite.
  state->old_energy = 10.0;
}

double LowerBandVarianceScale(const double* low, const int16_t* pitch_gains_q12,
                              double* old_energy) {
  double energy[4];
  SegmentEnergies(low + 12, energy);
  const double change = SegmentChange(energy, *old_energy);
  *old_energy = energy[3];
  // Gains are in Q12: 1843 in all four gives g = 0.45, the inner exponential drops to about 1e-8
  // and the scale is almost 1. With no pitch gain and no level change it is exp(-1.4), about
  // 0.247.
  const double g =
      (pitch_gains_q12[0] + pitch_gains_q12[1] + pitch_gains_q12[2] + pitch_gains_q12[3]) / 4.0 /
      4096.0;
  return exp(-1.4 * exp(-200.0 * g * g * g) / (1.0 + 0.4 * change));
}

double UpperBandVarianceScale(const double* x, double* old_energy) {
  double energy[4];
  SegmentEnergies(x, energy);
  const double change = SegmentChange(energy, *old_energy);
  *old_energy = energy[3];
  return exp(-1.4 / (1.0 + 0.4 * change));
}

void LowerBandLpcAnalysis(const double* low, const double* high, MaskingState* state,
                          double snr_db, const int16_t* pitch_gains_q12,
                          double low_model[6][13], double high_model[6][7]) {
  const double snr = pow(10.0, 0.05 * snr_db) * kSnrScale;
  const double v = LowerBandVarianceScale(low, pitch_gains_q12, &state->old_energy);
  const double alpha = 0.35 * (0.5 + 0.5 * v);

  // low holds 24 samples more than six subframes. They replace the buffer's tail, where the
  // previous call left its own last 24, and must be in place before the first shift because the
  // loop appends from low + 24 onwards.
  memcpy(state->low_buffer + kLpcWindowLength - 24, low, 24 * sizeof(double));
  for (int k = 0; k < 6; ++k) {
    ShiftAndAppend(state->low_buffer, low + 24 + kLpcSubframeSamples * k);
    ShiftAndAppend(state->high_buffer, high + kLpcSubframeSamples * k);
    // Lag 13 is needed although the model has order 12, because the tilt reads c_low[n + 1].
    double c_low[14], c_high[7];
    WindowedCorrelation(state->low_buffer, 13, c_low);
    WindowedCorrelation(state->high_buffer, 6, c_high);

    // Tilt the low half by (1 - alpha z^-1) so its model leaves the lowest
    // frequencies less masked; the high half only scales.
    double cl[13];
    cl[0] = (1 + alpha * alpha) * c_low[0] - 2 * alpha * c_low[1];
    for (int n = 1; n <= 12; ++n)
      cl[n] = (1 + alpha * alpha) * c_low[n] - alpha * (c_low[n - 1] + c_low[n + 1]);
    double ch[7];
    // (1 + alpha)^2 is the power gain of the tilt filter at the top of its frequency range.
    for (int n = 0; n <= 6; ++n)
      ch[n] = c_high[n] * (1 + alpha) * (1 + alpha);
    cl[0] += 1e-6;
    ch[0] += 1e-6;
    for (int n = 0; n <= 12; ++n) {
      // Leaky smoothing with unit gain overall: for a constant cl the state settles at cl / 0.99,
      // and 0.0099 / 0.99 + 0.99 = 1.
      state->low_smooth[n] = 0.01 * state->low_smooth[n] + cl[n];
      cl[n] = 0.0099 * state->low_smooth[n] + 0.99 * cl[n];
    }
    for (int n = 0; n <= 6; ++n) {
      state->high_smooth[n] = 0.01 * state->high_smooth[n] + ch[n];
      ch[n] = 0.0099 * state->high_smooth[n] + 0.99 * ch[n];
    }

    double al[13], ah[7];
    LevinsonDurbin(cl, 12, al, nullptr);
    LevinsonDurbin(ch, 6, ah, nullptr);
    BandwidthExpand(al, al, 0.9, 13);
    BandwidthExpand(ah, ah, 0.8, 7);

    // Bandwidth expansion moved the polynomial off the error minimum, so the residual is computed
    // afresh instead of taken from the recursion. fmax guards the root against a result that
    // rounding made slightly negative, and the threshold bounds the gain as the residual vanishes.
    low_model[k][0] = snr / (sqrt(fmax(0.0, ResidualEnergy(al, cl, 12))) / v + kHearingThreshold);
    high_model[k][0] = snr / (sqrt(fmax(0.0, ResidualEnergy(ah, ch, 6))) / v + kHearingThreshold);
    for (int n = 1; n <= 12; ++n)
      low_model[k][n] = al[n];
    for (int n = 1; n <= 6; ++n)
      high_model[k][n] = ah[n];
  }
}

int UpperBandLpcAnalysis(const double* x, MaskingState* state, int bandwidth_khz,
                         double vectors[3][kUpperOrder], double corr[12][kUpperOrder + 1],
                         double variance_scale[2]) {
  int subframes;
  if (bandwidth_khz == 12)
    subframes = 6;
  else if (bandwidth_khz == 16)
    subframes = 12;
  else
    return -1;
  // An unsupported bandwidth has returned by now, so it leaves the state untouched.
  variance_scale[0] = UpperBandVarianceScale(x, &state->old_energy);
  variance_scale[1] = variance_scale[0];
  int vector = 0;
  for (int k = 0; k < subframes; ++k) {
    // Reached only at 16 kHz. The first half has already stored its last energy in old_energy, so
    // the level step across the middle of the frame is counted; at 12 kHz both scales stay equal.
    if (k == 6)
      variance_scale[1] = UpperBandVarianceScale(x + 240, &state->old_energy);
    ShiftAndAppend(state->low_buffer, x + kLpcSubframeSamples * k);
    WindowedCorrelation(state->low_buffer, kUpperOrder, corr[k]);
    const bool at_vector = bandwidth_khz == 12 ? (k == 0 || k == 5) : (k == 3 || k == 7 || k == 11);
    if (!at_vector)
      continue;
    double r[kUpperOrder + 1];
    memcpy(r, corr[k], sizeof(r));
    // Only the local copy gets the floor, so corr hands back the raw correlations.
    r[0] += 1e-6;
    double a[kUpperOrder + 1];
    LevinsonDurbin(r, kUpperOrder, a, nullptr);
    BandwidthExpand(a, a, 0.9, kUpperOrder + 1);
    for (int n = 0; n < kUpperOrder; ++n)
      vectors[vector][n] = a[n + 1];
    ++vector;
  }
  return vector;
}

void UpperBandGains(double snr_db, const double polys[][kUpperOrder + 1], int count,
                    const double corr[][kUpperOrder + 1], const double* variance_scale,
                    double* gains) {
  const double snr = pow(10.0, 0.05 * snr_db) * kSnrScale;
  for (int c = 0; c < count; ++c) {
    // With a residual energy of 4 at 0 dB, a scale of 1 gives 0.289 / (2 + 0.04), about 0.142, and
    // a scale of 0.5 gives 0.289 / (4 + 0.04), about 0.072.
    const double v = variance_scale[c < 6 ? 0 : 1];
    gains[c] = snr / (sqrt(fmax(0.0, ResidualEnergy(polys[c], corr[c], kUpperOrder))) / v + kHearingThreshold);
  }
}

}  // namespace isac
}  // namespace webrtc
