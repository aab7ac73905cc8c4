#pragma once

#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"
#include "webrtc/modules/audio_coding/codecs/isac/filterbanks.h"
#include "webrtc/modules/audio_coding/codecs/isac/lattice.h"
#include "webrtc/modules/audio_coding/codecs/isac/lpc_analysis.h"
#include "webrtc/modules/audio_coding/codecs/isac/transform.h"

// The upper band of a 32 kHz instance (8 to 16 kHz as a 16 kHz signal),
// coded into its own stream per 30 ms frame: the 12 kHz coder keeps 8 to
// 12 kHz (240 samples), the 16 kHz coder all of it (480 samples with a 3 ms
// look-ahead). Both keep the layer under its byte budget by scaling.

namespace webrtc {
namespace isac {

constexpr int kUpperBufferSamples = 1008;
constexpr int kUpperLookAhead = 48;

struct UpperBandEncoder {
  BitStream stream;
  float buffer[kUpperBufferSamples];
  int position;
  double band_rate_bps;
  int max_payload_bytes;
  // Bytes of the packet ahead of this layer, set before every frame.
  int bytes_used_before;
  MaskingState masking;
  AnalysisSplitState split;
  LatticeState lattice;
  double last_lpc[4];
};

struct UpperBandDecoder {
  BitStream stream;
  LatticeState lattice;
  SynthesisMergeState merge;
};

void InitUpperBandEncoder(UpperBandEncoder* enc, int bandwidth_khz);
void InitUpperBandDecoder(UpperBandDecoder* dec);
// The LPC vector the 16 kHz coder starts from.
void ResetUpperBandLpc(UpperBandEncoder* enc);

// One 10 ms block (160 samples) for the coder of |bandwidth_khz| (12 or
// 16). Answers 0 while collecting, the layer length, or a negated error
// (-6450: the budget was not met).
int EncodeUpperBand(UpperBandEncoder* enc, const TransformTables& tables, const float* in,
                    int jitter_flag, int bandwidth_khz);

// Decodes the rest of the loaded stream (jitter flag and bandwidth already
// read) into 480 samples: the bytes used or a negated error.
int DecodeUpperBand(UpperBandDecoder* dec, const TransformTables& tables, int bandwidth_khz,
                    float* out);

}  // namespace isac
}  // namespace webrtc
