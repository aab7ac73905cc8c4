#include "webrtc/modules/audio_coding/codecs/isac/lattice.h"

#include <math.h>
#include <string.h>

namespace webrtc {
namespace isac {
namespace {

struct Stages {
  float sines[kMaxLatticeOrder];
  float cosines[kMaxLatticeOrder];
  double stage_gain;
};

void StagesFor(const double* model, int order, Stages* s) {
  double a[kMaxLatticeOrder + 1];
  a[0] = 1.0;
  for (int i = 1; i <= order; ++i)
    a[i] = model[i];
  DirectToLattice(a, order, s->sines, s->cosines);
  double product = model[0];
  for (int i = 0; i < order; ++i)
    product *= s->cosines[i];
  s->stage_gain = product;
}

}  // namespace

void DirectToLattice(const double* a_in, int order, float* sines, float* cosines) {
  float a[kMaxLatticeOrder + 1];
  for (int i = 0; i <= order; ++i)
    a[i] = static_cast<float>(a_in[i]);
  sines[order - 1] = a[order];
  float cos2 = 1.0f - sines[order - 1] * sines[order - 1];
  cosines[order - 1] = sqrtf(fmaxf(cos2, 0.0f));
  for (int m = order - 1; m >= 1; --m) {
    float next[kMaxLatticeOrder + 1];
    for (int k = 1; k <= m; ++k)
      next[k] = (a[k] - sines[m] * a[m - k + 1]) / cos2;
    for (int k = 1; k < m; ++k)
      a[k] = next[k];
    sines[m - 1] = next[m];
    cos2 = 1.0f - sines[m - 1] * sines[m - 1];
    cosines[m - 1] = sqrtf(fmaxf(cos2, 0.0f));
  }
}

void InitLatticeState(LatticeState* state) {
  memset(state, 0, sizeof(*state));
}

void LatticeWhiten(int order, LatticeState* state, const float* in, const double* models,
                   double* out) {
  for (int u = 0; u < kLatticeSubframes; ++u) {
    Stages st;
    StagesFor(models + u * (order + 1), order, &st);
    for (int n = 0; n < kLatticeSubframe; ++n) {
      double f = in[u * kLatticeSubframe + n];
      double g_prev = state->backward[0];
      state->backward[0] = f;
      state->forward[0] = f;
      for (int i = 0; i < order; ++i) {
        // Normalised stage: f_{i+1} = (f_i + s g_i[n-1]) / c,
        // g_{i+1} = c g_i[n-1] + s f_{i+1}.
        const double s = st.sines[i], c = st.cosines[i];
        const double f_next = (f + s * g_prev) / c;
        const double g_next = c * g_prev + s * f_next;
        g_prev = state->backward[i + 1];
        state->backward[i + 1] = g_next;
        state->forward[i + 1] = f_next;
        f = f_next;
      }
      out[u * kLatticeSubframe + n] = st.stage_gain * f;
    }
  }
}

void LatticeSynthesis(int order, LatticeState* state, const double* in, const double* models,
                      float* out) {
  for (int u = 0; u < kLatticeSubframes; ++u) {
    Stages st;
    StagesFor(models + u * (order + 1), order, &st);
    const double inverse_gain = 1.0 / st.stage_gain;
    for (int n = 0; n < kLatticeSubframe; ++n) {
      double f = in[u * kLatticeSubframe + n] * inverse_gain;
      state->forward[order] = f;
      for (int i = order - 1; i >= 0; --i) {
        const double s = st.sines[i], c = st.cosines[i];
        const double f_lower = c * f - s * state->backward[i];
        state->backward[i + 1] = s * f + c * state->backward[i];
        state->forward[i] = f_lower;
        f = f_lower;
      }
      state->backward[0] = f;
      out[u * kLatticeSubframe + n] = static_cast<float>(f);
    }
  }
}

}  // namespace isac
}  // namespace webrtc
