#include "webrtc/modules/audio_coding/codecs/isac/filterbanks.h"

#include <string.h>

namespace webrtc {
namespace isac {
namespace {

const float kComposite[4] = {0.0347f, 0.1544f, 0.3826f, 0.744f};
const float kUpperChannel[2] = {0.0347f, 0.3826f};
const float kLowerChannel[2] = {0.1544f, 0.744f};

// Corrections of each channel's two forward states from the four states the
// backward (time-reversed) composite filter ends with.
const float kStateTransform[2][2][4] = {
    {{-0.00158678507f, 0.00127157813f, -0.00104805676f, 0.000848372467f},
     {0.00134467985f, -0.00107756548f, 0.000888147915f, -0.000718930736f}},
    {{-0.00170686038f, 0.0013678011f, -0.00112736528f, 0.000912570569f},
     {0.00103094277f, -0.000826150761f, 0.000680927536f, -0.000551191682f}}};

// One all-pass section per coefficient, in series: y = c x + s, s = x - c y.
void AllPass(float* x, int length, const float* coefficients, int sections, float* states) {
  for (int n = 0; n < length; ++n) {
    float v = x[n];
    for (int i = 0; i < sections; ++i) {
      const float y = coefficients[i] * v + states[i];
      states[i] = v - coefficients[i] * y;
      v = y;
    }
    x[n] = v;
  }
}

}  // namespace

void InitAnalysisSplit(AnalysisSplitState* state) {
  memset(state, 0, sizeof(*state));
}

void InitSynthesisMerge(SynthesisMergeState* state) {
  memset(state, 0, sizeof(*state));
}

void AnalysisSplit(const float* in, float* low, float* high, double* low_look_ahead,
                   double* high_look_ahead, AnalysisSplitState* state) {
  float x[kBandFrame];
  for (int n = 0; n < kBandFrame; ++n) {
    const float s0 = state->high_pass[0], s1 = state->high_pass[1];
    x[n] = in[n] - 0.05101826f * s0 + 0.05015484f * s1;
    state->high_pass[1] = s0;
    state->high_pass[0] = in[n] + 1.9489596f * s0 - 0.94984514f * s1;
  }

  float channel[2][kHalfFrame + kSplitLookAhead];
  for (int c = 0; c < 2; ++c) {
    // Channel 0 takes the odd samples, channel 1 the even ones; both are
    // filtered backwards in time, the frame first, then the look-ahead saved
    // from the frame before.
    const int first = c == 0 ? 1 : 0;
    float reversed[kHalfFrame];
    for (int k = 0; k < kHalfFrame; ++k)
      reversed[k] = x[kBandFrame - 2 + first - 2 * k];
    float composite[4] = {0, 0, 0, 0};
    AllPass(reversed, kHalfFrame, kComposite, 4, composite);
    for (int k = 0; k < kHalfFrame; ++k)
      channel[c][kSplitLookAhead + k] = reversed[kHalfFrame - 1 - k];
    float kept[4];
    memcpy(kept, composite, sizeof(kept));
    float tail[kSplitLookAhead];
    memcpy(tail, state->look_ahead[c], sizeof(tail));
    AllPass(tail, kSplitLookAhead, kComposite, 4, composite);
    for (int k = 0; k < kSplitLookAhead; ++k)
      channel[c][kSplitLookAhead - 1 - k] = tail[k];
    for (int k = 0; k < kSplitLookAhead; ++k)
      state->look_ahead[c][k] = x[kBandFrame - 2 + first - 2 * k];
    for (int row = 0; row < 2; ++row) {
      float sum = 0;
      for (int i = 0; i < 4; ++i)
        sum += kStateTransform[c][row][i] * kept[i];
      state->forward[c][row] += sum;
    }
  }
  AllPass(channel[0], kHalfFrame, kUpperChannel, 2, state->forward[0]);
  AllPass(channel[1], kHalfFrame, kLowerChannel, 2, state->forward[1]);
  for (int k = 0; k < kHalfFrame; ++k) {
    low[k] = 0.5f * (channel[0][k] + channel[1][k]);
    high[k] = 0.5f * (channel[0][k] - channel[1][k]);
  }

  float odd[kHalfFrame], even[kHalfFrame];
  for (int k = 0; k < kHalfFrame; ++k) {
    odd[k] = x[2 * k + 1];
    even[k] = x[2 * k];
  }
  AllPass(odd, kHalfFrame, kUpperChannel, 2, state->look_ahead_path[0]);
  AllPass(even, kHalfFrame, kLowerChannel, 2, state->look_ahead_path[1]);
  for (int k = 0; k < kHalfFrame; ++k) {
    low_look_ahead[k] = 0.5 * (odd[k] + even[k]);
    high_look_ahead[k] = 0.5 * (odd[k] - even[k]);
  }
}

void SynthesisMerge(const float* low, const float* high, float* out, SynthesisMergeState* state) {
  float ch1[kHalfFrame], ch2[kHalfFrame];
  for (int k = 0; k < kHalfFrame; ++k) {
    ch1[k] = low[k] + high[k];
    ch2[k] = low[k] - high[k];
  }
  // The decoder swaps the channel filters, so each channel sees both.
  AllPass(ch1, kHalfFrame, kLowerChannel, 2, state->channel[1]);
  AllPass(ch2, kHalfFrame, kUpperChannel, 2, state->channel[0]);
  for (int k = 0; k < kHalfFrame; ++k) {
    out[2 * k] = ch2[k];
    out[2 * k + 1] = ch1[k];
  }
  const float c[2][4] = {{-1.9970105f, 0.997142f, 0.017010493f, -0.017042045f},
                         {-1.9864529f, 0.9867244f, 0.006452945f, -0.0066243554f}};
  for (int s = 0; s < 2; ++s) {
    float* st = state->high_pass[s];
    for (int n = 0; n < kBandFrame; ++n) {
      const float x = out[n];
      const float y = x + c[s][2] * st[0] + c[s][3] * st[1];
      const float s0 = x - c[s][0] * st[0] - c[s][1] * st[1];
      st[1] = st[0];
      st[0] = s0;
      out[n] = y;
    }
  }
}

}  // namespace isac
}  // namespace webrtc
