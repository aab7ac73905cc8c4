#include "webrtc/modules/audio_coding/codecs/isac/band_split.h"

#include <math.h>
#include <string.h>

namespace webrtc {
namespace isac {
namespace {

// Half-band all-pass branch coefficients, two first-order sections each.
const float kUpperBranch[2] = {0.0347f, 0.3826f};
const float kLowerBranch[2] = {0.1544f, 0.744f};

// Low-pass taps at 48 kHz (cut-off near 14 kHz, Hann-windowed sinc, unit DC
// gain in Q15) for the two output phases of each group of three inputs: one
// centred on an input sample, one half-way between two.
const int32_t kPhase0[7] = {-890, -1671, 9287, 19316, 9287, -1671, -890};
const int32_t kPhase1[8] = {58, -2075, 2208, 16193, 16193, 2208, -2075, 58};

void AllPass(float* x, int length, const float* c, float* states) {
  for (int n = 0; n < length; ++n) {
    float v = x[n];
    for (int i = 0; i < 2; ++i) {
      const float y = c[i] * v + states[i];
      states[i] = v - c[i] * y;
      v = y;
    }
    x[n] = v;
  }
}

int16_t Saturate(float v) {
  const float r = floorf(v + 0.5f);
  if (r > 32767.0f)
    return 32767;
  if (r < -32768.0f)
    return -32768;
  return static_cast<int16_t>(r);
}

}  // namespace

void InitBandSplit(BandSplitState* state) {
  memset(state, 0, sizeof(*state));
}

void SplitBands32k(const int16_t* in, float* low, float* high, BandSplitState* state) {
  float odd[kSplitBlock], even[kSplitBlock];
  for (int k = 0; k < kSplitBlock; ++k) {
    odd[k] = in[2 * k + 1];
    even[k] = in[2 * k];
  }
  AllPass(odd, kSplitBlock, kUpperBranch, state->upper);
  AllPass(even, kSplitBlock, kLowerBranch, state->lower);
  for (int k = 0; k < kSplitBlock; ++k) {
    low[k] = 0.5f * (odd[k] + even[k]);
    high[k] = 0.5f * (odd[k] - even[k]);
  }
}

void MergeBands32k(const float* low, const float* high, int16_t* out, BandSplitState* state) {
  float sum[kSplitBlock], difference[kSplitBlock];
  for (int k = 0; k < kSplitBlock; ++k) {
    sum[k] = low[k] + high[k];
    difference[k] = low[k] - high[k];
  }
  // Each phase passes through the other branch, so both see the same
  // all-pass product and the aliasing of the split cancels.
  AllPass(sum, kSplitBlock, kLowerBranch, state->lower);
  AllPass(difference, kSplitBlock, kUpperBranch, state->upper);
  for (int k = 0; k < kSplitBlock; ++k) {
    out[2 * k] = Saturate(difference[k]);
    out[2 * k + 1] = Saturate(sum[k]);
  }
}

void Resample48To32(const int16_t* in, int16_t* out, int16_t history[6]) {
  int16_t x[486];
  memcpy(x, history, 6 * sizeof(int16_t));
  memcpy(x + 6, in, 480 * sizeof(int16_t));
  memcpy(history, in + 474, 6 * sizeof(int16_t));
  for (int g = 0; g < 160; ++g) {
    int32_t a = 0, b = 0;
    for (int k = 0; k < 7; ++k)
      a += kPhase0[k] * x[3 * g + k];
    for (int k = 0; k < 8 && 3 * g + 1 + k < 486; ++k)
      b += kPhase1[k] * x[3 * g + 1 + k];
    a = (a + (1 << 14)) >> 15;
    b = (b + (1 << 14)) >> 15;
    out[2 * g] = static_cast<int16_t>(a > 32767 ? 32767 : a < -32768 ? -32768 : a);
    out[2 * g + 1] = static_cast<int16_t>(b > 32767 ? 32767 : b < -32768 ? -32768 : b);
  }
}

}  // namespace isac
}  // namespace webrtc
