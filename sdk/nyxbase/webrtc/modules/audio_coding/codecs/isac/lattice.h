#pragma once

// Normalised lattice filters that whiten a signal with the LPC model of each
// 40-sample subframe and colour it again, with the model's gain.

namespace webrtc {
namespace isac {

constexpr int kMaxLatticeOrder = 12;
constexpr int kLatticeSubframe = 40;
constexpr int kLatticeSubframes = 6;

// a[0..order] with a[0] = 1 to the sines and cosines of |order| stages.
void DirectToLattice(const double* a, int order, float* sines, float* cosines);

struct LatticeState {
  double forward[kMaxLatticeOrder + 1];
  double backward[kMaxLatticeOrder + 1];
};

void InitLatticeState(LatticeState* state);

// 240 samples in 6 subframes; models[u] = [gain, a1..a_order].
void LatticeWhiten(int order, LatticeState* state, const float* in, const double* models,
                   double* out);
void LatticeSynthesis(int order, LatticeState* state, const double* in, const double* models,
                      float* out);

}  // namespace isac
}  // namespace webrtc
