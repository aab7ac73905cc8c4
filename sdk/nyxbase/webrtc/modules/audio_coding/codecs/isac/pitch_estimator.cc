/*
 * Estimates four pitch lags and gains per 240-sample frame and applies the pitch prefilter with
 * them. PitchAnalysis high-passes and whitens the input, then InitialPitchEstimate searches a
 * decimated copy for one lag per half frame. Two Newton steps tune the gains to minimise the
 * prefiltered energy plus penalties, and the final lags and gains filter the unweighted input.
 * PitchAnalysisState carries filter memories, look-ahead samples and the previous lag and gain, so
 * it must be initialised once and then see consecutive frames.
 */
#include "webrtc/modules/audio_coding/codecs/isac/pitch_estimator.h"

#include <math.h>
#include <string.h>

#include "webrtc/modules/audio_coding/codecs/isac/filter_functions.h"

namespace webrtc {
namespace isac {
namespace {

// Columns stand for decimated lags 8 to 72. Rows stand for the lag difference between the frame
// halves: row 11 means equal lags, row 0 a second lag 11 longer and row 22 one 11 shorter.
constexpr int kLags = 65;
constexpr int kRows = 23;
constexpr int kMiddle = 11;
constexpr int kMargin = 4;  // zero columns and rows around the surface
constexpr int kCols = kLags + 2 * kMargin;
constexpr int kMaxPeaks = 10;

// The taps are symmetric and sum to 1, so a flat surface keeps its value halfway between samples.
const double kHalfSample[8] = {-0.0006755602864, 0.02184247643159, -0.12203175715679,
                               0.6008648410116,  0.6008648410116,  -0.12203175715679,
                               0.02184247643159, -0.0006755602864};

// Column 0 weighs the previous frame's last gain and columns 1 to 4 the current gains. Each row
// sums to zero, so a constant gain track costs nothing, and the last four columns are symmetric,
// as SolveLdl4 requires.
const double kFluctuation[4][5] = {
    {-0.308571429, 0.674285714, -0.271428571, -0.145714286, 0.0514285714},
    {-0.0571428571, -0.271428571, 0.657142857, -0.271428571, -0.0571428571},
    {0.0514285714, -0.145714286, -0.271428571, 0.674285714, -0.308571429},
    {0.0171428571, 0.0514285714, -0.0571428571, -0.308571429, 0.297142857}};

struct Surface {
  double v[kRows + 2 * kMargin][kCols];
  double at(int row, int col) const { return v[row + kMargin][col + kMargin]; }
  double& at(int row, int col) { return v[row + kMargin][col + kMargin]; }
};

// Value at (row, col) where either coordinate may be a half: half
// coordinates use the 8-tap half-sample interpolator, separably.
double SurfaceAt(const Surface& s, double row, double col) {
  const bool half_row = row != floor(row);
  const bool half_col = col != floor(col);
  const int r0 = static_cast<int>(floor(row));
  const int c0 = static_cast<int>(floor(col));
  auto row_value = [&](int r) {
    if (!half_col)
      return s.at(r, c0);
    double sum = 0;
    for (int j = 0; j < 8; ++j) {
      // Taps 3 and 4 fall on c0 and c0 + 1, either side of the half position. Taps beyond the
      // margin are dropped, which equals reading zeros.
      const int c = c0 - 3 + j;
      if (c >= -kMargin && c < kLags + kMargin)
        sum += kHalfSample[j] * s.at(r, c);
    }
    return sum;
  };
  if (!half_row)
    return row_value(r0);
  double sum = 0;
  for (int j = 0; j < 8; ++j) {
    const int r = r0 - 3 + j;
    if (r >= -kMargin && r < kRows + kMargin)
      sum += kHalfSample[j] * row_value(r);
  }
  return sum;
}

struct Peak {
  double value;
  double lag1;
  double lag2;
};

// Refines a peak at (row, col) of the surface: half-sample values around it,
// then a quadratic fit over the 3 x 3 neighbourhood of the best of the five.
Peak RefinePeak(const Surface& s, int row, int col) {
  const double offsets[5][2] = {{0, 0}, {0, -0.5}, {0, 0.5}, {-0.5, 0}, {0.5, 0}};
  int best = 0;
  double best_value = s.at(row, col);
  for (int i = 1; i < 5; ++i) {
    const double v = SurfaceAt(s, row + offsets[i][0], col + offsets[i][1]);
    if (v > best_value)
      best_value = v, best = i;
  }
  const double r0 = row + offsets[best][0];
  const double c0 = col + offsets[best][1];
  double f[3][3];
  for (int a = -1; a <= 1; ++a)
    for (int b = -1; b <= 1; ++b)
      f[a + 1][b + 1] = SurfaceAt(s, r0 + a, c0 + b);
  const double gr = 0.5 * (f[2][1] - f[0][1]);
  const double gc = 0.5 * (f[1][2] - f[1][0]);
  const double hrr = f[2][1] - 2 * f[1][1] + f[0][1];
  const double hcc = f[1][2] - 2 * f[1][1] + f[1][0];
  const double hrc = 0.25 * (f[2][2] - f[2][0] - f[0][2] + f[0][0]);
  const double det = hrr * hcc - hrc * hrc;
  double dr = 0, dc = 0;
  double value = f[1][1];
  // A positive determinant with hrr < 0 means the fit has a true maximum. On a saddle or a flat
  // patch the best half-sample point is kept as it is.
  if (det > 1e-7 && hrr < 0) {
    // Newton step to the maximum of the fitted quadratic, at most unit norm.
    dr = -(hcc * gr - hrc * gc) / det;
    dc = -(-hrc * gr + hrr * gc) / det;
    const double norm = sqrt(dr * dr + dc * dc);
    if (norm > 1.0)
      dr /= norm, dc /= norm;
    // At a full Newton step, half the product of gradient and step is exactly the fitted rise
    // above the centre.
    value += 0.5 * (gr * dr + gc * dc);
  }
  Peak p;
  p.value = value;
  p.lag1 = c0 + dc + 8;  // column k holds lag k + 8 of the decimated signal
  p.lag2 = p.lag1 + kMiddle - (r0 + dr);
  return p;
}

double ClampLag(double lag) {
  // Doubled decimated lags run from about 16 to 144, so both ends can exceed the allowed range.
  return lag < 20 ? 20 : lag > 140 ? 140 : lag;
}

// One all-pass section: y = c x + s, s = x - c y.
double Section(double x, double c, double* s) {
  const double y = c * x + *s;
  *s = x - c * y;
  return y;
}

void Decimate(const double* in, double* out, PitchAnalysisState* st) {
  // The sum of two all-pass branches, one fed with even samples and one with the odd samples
  // before them. At DC both branches pass 1 and add to 2; at the top input frequency they have
  // opposite signs and cancel, which suppresses aliasing.
  for (int n = 0; n < 120; ++n) {
    double even = Section(in[2 * n], 0.0347, &st->decimator[0]);
    even = Section(even, 0.3826, &st->decimator[1]);
    // The first odd sample belongs to the previous call, so decimator_last bridges the frame
    // boundary.
    const double odd_in = n == 0 ? st->decimator_last : in[2 * n - 1];
    double odd = Section(odd_in, 0.1544, &st->decimator[2]);
    odd = Section(odd, 0.744, &st->decimator[3]);
    out[n] = even + odd;
  }
  st->decimator_last = in[239];
}

// Weighted and whitened versions of 240 samples, in 4 subframes of 60 with
// their own sixth-order models.
void WeightingFilter(const double* in, double* weighted, double* whitened,
                     PitchAnalysisState* st) {
  double buffer[480];
  memcpy(buffer, st->weighting_history, 240 * sizeof(double));
  memcpy(buffer + 240, in, 240 * sizeof(double));
  memcpy(st->weighting_history, in, 240 * sizeof(double));
  double out_history[6 + 60];
  for (int n = 0; n < 4; ++n) {
    double windowed[240];
    // Each 240-sample segment ends with the subframe being filtered: for n = 0 it spans buffer 60
    // to 299, and the subframe is 240 to 299.
    const double* segment = buffer + 60 * (n + 1);
    for (int k = 0; k < 240; ++k)
      windowed[k] = segment[k] * st->window[k];
    double r[7], a[7], expanded[7];
    AutoCorrelation(windowed, 240, 6, r);
    // The 1% lift and the added 1 condition the recursion, so silence still has positive energy.
    r[0] = 1.01 * r[0] + 1;
    LevinsonDurbin(r, 6, a, nullptr);
    BandwidthExpand(a, expanded, 0.9, 7);
    const double* x = buffer + 240 + 60 * n;
    double* w = weighted + 60 * n;
    // x points into buffer, so the six samples of filter history before it are in place even for
    // the first subframe. Weighted output is the prediction residual passed through the expanded
    // all-pole filter, while whitened output uses the expanded all-zero filter alone.
    AllZeroFilter(x, a, 60, 6, w);
    memcpy(out_history, st->weighted_state, 6 * sizeof(double));
    memcpy(out_history + 6, w, 60 * sizeof(double));
    AllPoleFilter(out_history + 6, expanded, 60, 6);
    memcpy(w, out_history + 6, 60 * sizeof(double));
    // The last six outputs become the feedback history of the next subframe, or of the next call
    // after n = 3.
    memcpy(st->weighted_state, out_history + 60, 6 * sizeof(double));
    AllZeroFilter(x, expanded, 60, 6, whitened + 60 * n);
  }
}

}  // namespace

void NormalisedCorrelation(const double* x, double* out) {
  double e = 1e-13;
  for (int n = 0; n < 60; ++n)
    e += x[n] * x[n];
  double c = 0;
  for (int n = 0; n < 60; ++n)
    c += x[n] * x[n + 72];
  // Index 64 is the longest lag, 72. The target x[72..131] stays fixed while the compared segment
  // moves forward, so out[64 - k] holds lag 72 - k and out[0] holds lag 8.
  out[64] = c / sqrt(e);
  for (int k = 1; k <= 64; ++k) {
    // The energy slides by one sample instead of being summed again; the floor catches rounding
    // that would take it to zero or below.
    e -= x[k - 1] * x[k - 1];
    e += x[59 + k] * x[59 + k];
    if (e < 1e-13)
      e = 1e-13;
    c = 0;
    for (int n = 0; n < 60; ++n)
      c += x[n + 72] * x[n + k];
    out[64 - k] = c / sqrt(e);
  }
}

// Factors h into L D L^T and solves by forward and back substitution. Only the lower triangle is
// read, so h must be symmetric.
bool SolveLdl4(const double h[4][4], const double* b, double* x) {
  double l[4][4] = {}, d[4];
  for (int j = 0; j < 4; ++j) {
    double dj = h[j][j];
    for (int k = 0; k < j; ++k)
      dj -= l[j][k] * l[j][k] * d[k];
    // Written as a negation so that NaN fails too. The zero solution means the caller's gains stay
    // unchanged for that step.
    if (!(dj > 0)) {
      for (int i = 0; i < 4; ++i)
        x[i] = 0;
      return false;
    }
    d[j] = dj;
    l[j][j] = 1.0;
    for (int i = j + 1; i < 4; ++i) {
      double v = h[i][j];
      for (int k = 0; k < j; ++k)
        v -= l[i][k] * l[j][k] * d[k];
      l[i][j] = v / dj;
    }
  }
  double y[4];
  for (int i = 0; i < 4; ++i) {
    y[i] = b[i];
    for (int k = 0; k < i; ++k)
      y[i] -= l[i][k] * y[k];
  }
  for (int i = 3; i >= 0; --i) {
    x[i] = y[i] / d[i];
    for (int k = i + 1; k < 4; ++k)
      x[i] -= l[k][i] * x[k];
  }
  return true;
}

void InitPitchAnalysis(PitchAnalysisState* state) {
  // Clearing comes first, so that the values InitPitchFilter sets are not wiped.
  memset(state, 0, sizeof(*state));
  InitPitchFilter(&state->weighted_filter);
  InitPitchFilter(&state->look_ahead_filter);
  for (int k = 0; k < 240; ++k) {
    const double t = (k + 0.5) / 240.0;
    // The argument reaches a quarter turn at about t = 0.66, so the peak sits near sample 157 and
    // newer samples weigh more than in a symmetric window.
    const double s = sin(3.14159265 * (0.3 * t + 0.7 * t * t));
    state->window[k] = s * s;
  }
}

void InitialPitchEstimate(const double* weighted, PitchAnalysisState* st, double last_lag,
                          double last_gain, double* lags) {
  double buf[72 + 120];
  memcpy(buf, st->decimated_history, sizeof(st->decimated_history));
  Decimate(weighted, buf + 72, st);
  // A recursive low-pass with gain 2 at DC and 0.5 at the top frequency. It starts at 72 because
  // the history was saved after this filter ran and must not pass through it twice.
  for (int k = 72; k < 192; ++k)
    buf[k] += 0.75 * buf[k - 1] - 0.25 * buf[k - 2];
  memcpy(st->decimated_history, buf + 120, sizeof(st->decimated_history));

  double c1[kLags], c2[kLags];
  // The second correlation looks 60 decimated samples later; past the end of
  // the buffer it sees zeros.
  double padded[192 + 60];
  memcpy(padded, buf, sizeof(buf));
  memset(padded + 192, 0, 60 * sizeof(double));
  NormalisedCorrelation(padded, c1);
  NormalisedCorrelation(padded + 60, c2);

  // Favours lags near the previous one, more strongly after a well-voiced frame: a last gain of
  // 0.27 gives a bias of 0.29, and 0.45 reaches the 0.8 cap. The distance is logarithmic, so a lag
  // one octave away gets only about 9% of the bias. last_lag must be positive.
  const double bias = fmin(4.0 * last_gain * last_gain, 0.8);
  const double centre = log(0.5 * last_lag);
  for (int k = 0; k < kLags; ++k) {
    const double d = log(k + 8.0) - centre;
    c1[k] *= 1.0 + bias * exp(-5.0 * d * d);
  }
  // Damps the three columns at each end of the lag range, so that a rise towards the border rarely
  // wins.
  const double taper[3] = {0.2, 0.5, 0.98};
  for (int i = 0; i < 3; ++i) {
    c1[i] *= taper[i], c2[i] *= taper[i];
    c1[64 - i] *= taper[i], c2[64 - i] *= taper[i];
  }

  Surface s;
  memset(&s, 0, sizeof(s));
  double max_value = -1e300;
  int max_row = kMiddle, max_col = 0;
  for (int k = 0; k < kLags; ++k)
    s.at(kMiddle, k) = c1[k] + c2[k];
  for (int d = 1; d <= kMiddle; ++d) {
    const double extra = d == 11 ? 0.2 : d == 10 ? 0.9 : 1.0;
    for (int i = 0; i + d < kLags; ++i) {
      // Penalises lag changes within the frame, more so at short lags. For i = 8 and d = 10, rho =
      // 20 / 30 gives 0.889, and the extra factor 0.9 brings the weight to 0.8.
      const double rho = (i + 12.0) / (i + 12.0 + d);
      const double w = rho * (2.0 - rho) * extra;
      // Above the middle the second half's lag is longer, below it shorter.
      s.at(kMiddle - d, i) = (c1[i] + c2[i + d]) * w;
      s.at(kMiddle + d, i + d) = (c1[i + d] + c2[i]) * w;
    }
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kLags; ++c) {
      if (s.at(r, c) > max_value)
        max_value = s.at(r, c), max_row = r, max_col = c;
    }
  }

  Peak peaks[kMaxPeaks];
  int count = 0;
  for (int r = 1; r < kRows - 1 && count < kMaxPeaks; ++r) {
    for (int c = 0; c < kLags && count < kMaxPeaks; ++c) {
      const double v = s.at(r, c);
      // These four neighbours change one half's lag by one while the other stays: (r - 1, c)
      // lengthens the second lag and (r + 1, c + 1) lengthens the first. At columns 0 and 64 the
      // zero margin is read.
      if (v > 0.6 * max_value && v > s.at(r - 1, c - 1) && v > s.at(r - 1, c) &&
          v > s.at(r + 1, c) && v > s.at(r + 1, c + 1))
        peaks[count++] = RefinePeak(s, r, c);
    }
  }
  double lag1, lag2;
  if (count > 0) {
    int best = 0;
    double best_score = -1e300;
    for (int i = 0; i < count; ++i) {
      // The factor equals the lag sum to the power -0.16, so doubling both lags costs about 11%.
      // This favours the true period over its multiples.
      const double score = peaks[i].value * pow(0.85, log(peaks[i].lag1 + peaks[i].lag2));
      if (score > best_score)
        best_score = score, best = i;
    }
    lag1 = peaks[best].lag1;
    lag2 = peaks[best].lag2;
  } else {
    // Without a peak the largest cell is used unrefined. Silence leaves the surface all zero and
    // picks row 0, column 0: decimated lags 8 and 19, which end up as 20 and 38.
    lag1 = max_col + 8.0;
    lag2 = lag1 + kMiddle - max_row;
  }
  lags[0] = lags[1] = ClampLag(2.0 * lag1);
  lags[2] = lags[3] = ClampLag(2.0 * lag2);
}

void PitchAnalysis(const double* in, double* prefiltered, PitchAnalysisState* st, double* lags,
                   double* gains) {
  double hp[240];
  for (int n = 0; n < 240; ++n) {
    const double x = in[n];
    const double y = x + st->high_pass[1];
    // high_pass[1] needs the old high_pass[0], so the order of these two updates matters. The
    // filter reduces DC to about 5%.
    st->high_pass[1] = st->high_pass[0] - 1.9952459171827 * x + 1.86864659625574 * y;
    st->high_pass[0] = 0.996004 * x - 0.8836 * y;
    hp[n] = y;
  }
  double weighted[240], whitened[kPitchFrame + kPitchLookAhead];
  // The analysed span starts kPitchLookAhead samples before the new input, so its end can serve as
  // look-ahead. The same tail is saved to open the next frame.
  memcpy(whitened, st->whitened_carry, sizeof(st->whitened_carry));
  WeightingFilter(hp, weighted, whitened + kPitchLookAhead, st);
  memcpy(st->whitened_carry, whitened + kPitchFrame, sizeof(st->whitened_carry));

  InitialPitchEstimate(weighted, st, st->weighted_filter.last_lag, st->weighted_filter.last_gain,
                       lags);

  // The small start value avoids a division by zero on silence. Dividing by the energy makes the
  // data term independent of level, so the fixed penalty weights suit loud and quiet frames alike.
  double energy = 1e-10;
  for (double v : whitened)
    energy += v * v;
  const double w = 1.0 / energy;
  for (int k = 0; k < 4; ++k)
    gains[k] = 0.27;
  for (int step = 0; step < 2; ++step) {
    double out[kPitchFrame + kPitchLookAhead];
    double d[kPitchSubframes][kPitchFrame + kPitchLookAhead];
    PitchPreFilterGainDerivatives(whitened, out, d, &st->weighted_filter, lags, gains);
    double grad[4], h[4][4];
    const double previous[5] = {st->weighted_filter.last_gain, gains[0], gains[1], gains[2],
                                gains[3]};
    for (int k = 0; k < 4; ++k) {
      double g = 0;
      for (int n = 0; n < kPitchFrame + kPitchLookAhead; ++n)
        g += out[n] * d[k][n];
      // Gradient and Gauss-Newton curvature of half the normalised output energy: second
      // derivatives of the output are neglected, so the data part of h cannot be negative
      // definite.
      grad[k] = w * g;
      for (int m = 0; m < 4; ++m) {
        double sum = 0;
        for (int n = 0; n < kPitchFrame + kPitchLookAhead; ++n)
          sum += d[m][n] * d[k][n];
        h[k][m] = w * sum;
      }
      // Smooth gain tracks: penalise fluctuation across the subframes.
      double f = 0;
      for (int i = 0; i < 5; ++i)
        f += kFluctuation[k][i] * previous[i];
      grad[k] += 3.0 * f;
      for (int m = 0; m < 4; ++m)
        h[k][m] += 3.0 * kFluctuation[k][m + 1];
      // Keep the gains away from one.
      const double t = 1.0 / (1.0 - gains[k]);
      const double scale = k == 3 ? 1.33 : 1.0;
      const double hscale = k == 3 ? 2.66 : 2.0;
      grad[k] += scale * 0.005 * t * t;
      h[k][k] += hscale * t * 0.005 * t * t;
    }
    double minus[4] = {-grad[0], -grad[1], -grad[2], -grad[3]};
    double delta[4];
    SolveLdl4(h, minus, delta);
    for (int k = 0; k < 4; ++k)
      gains[k] = fmin(0.45, fmax(0.0, gains[k] + delta[k]));
  }

  double scratch[kPitchFrame];
  // scratch is not read again. The call matters for the state it leaves in weighted_filter, from
  // which the next frame takes its last lag and gain, so it must use the final gains.
  PitchPreFilter(whitened, scratch, &st->weighted_filter, lags, gains);
  // Delays the raw input by the same look-ahead as the whitened signal, so the lags and gains
  // apply to the samples they were estimated on. The carry is copied out before it is overwritten
  // with this frame's tail.
  double look_ahead_in[kPitchFrame + kPitchLookAhead];
  memcpy(look_ahead_in, st->input_carry, sizeof(st->input_carry));
  memcpy(look_ahead_in + kPitchLookAhead, in, kPitchFrame * sizeof(double));
  memcpy(st->input_carry, in + kPitchFrame - kPitchLookAhead, sizeof(st->input_carry));
  PitchPreFilterWithLookAhead(look_ahead_in, prefiltered, &st->look_ahead_filter, lags, gains);
}

}  // namespace isac
}  // namespace webrtc
