#pragma once

// iSAC's all-pass band split of a 30 ms frame at 16 kHz (480 samples) into a
// low half (0 to 4 kHz) and a high half (4 to 8 kHz) of 240 samples each at
// 8 kHz, with a 24-sample look-ahead, and the merge back.

namespace webrtc {
namespace isac {

constexpr int kBandFrame = 480;
constexpr int kHalfFrame = 240;
constexpr int kSplitLookAhead = 24;

struct AnalysisSplitState {
  float look_ahead[2][kSplitLookAhead];  // per channel, newest first
  float forward[2][2];                   // channel sections, coded path
  float look_ahead_path[2][2];           // channel sections, look-ahead path
  float high_pass[2];
};

struct SynthesisMergeState {
  float channel[2][2];  // upper and lower channel sections
  float high_pass[2][2];
};

void InitAnalysisSplit(AnalysisSplitState* state);
void InitSynthesisMerge(SynthesisMergeState* state);

// The coded halves lag the input by 24 samples of each channel; the
// look-ahead halves do not.
void AnalysisSplit(const float* in, float* low, float* high, double* low_look_ahead,
                   double* high_look_ahead, AnalysisSplitState* state);
void SynthesisMerge(const float* low, const float* high, float* out, SynthesisMergeState* state);

}  // namespace isac
}  // namespace webrtc
