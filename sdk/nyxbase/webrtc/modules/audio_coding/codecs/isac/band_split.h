#pragma once

#include <stdint.h>

// The super-wideband instance's own band split of 32 kHz audio into two
// 16 kHz bands (0 to 8 and 8 to 16 kHz) and the merge back, and the 48 to
// 32 kHz input resampler. The split is a polyphase pair of all-pass
// branches: merging after splitting leaves no aliasing and a flat magnitude
// response, only the branches' common phase.

namespace webrtc {
namespace isac {

constexpr int kSplitBlock = 160;  // samples per band and 10 ms block

struct BandSplitState {
  float upper[2];
  float lower[2];
};

void InitBandSplit(BandSplitState* state);

// 320 samples at 32 kHz to 160 low-band and 160 high-band samples.
void SplitBands32k(const int16_t* in, float* low, float* high, BandSplitState* state);
// 160 + 160 samples to 320 at 32 kHz, rounded and saturated to 16 bits.
void MergeBands32k(const float* low, const float* high, int16_t* out, BandSplitState* state);

// 480 samples at 48 kHz to 320 at 32 kHz; |history| keeps the last six
// input samples between blocks.
void Resample48To32(const int16_t* in, int16_t* out, int16_t history[6]);

}  // namespace isac
}  // namespace webrtc
