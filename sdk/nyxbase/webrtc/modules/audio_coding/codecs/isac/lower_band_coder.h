#pragma once

#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"
#include "webrtc/modules/audio_coding/codecs/isac/filterbanks.h"
#include "webrtc/modules/audio_coding/codecs/isac/lattice.h"
#include "webrtc/modules/audio_coding/codecs/isac/lpc_analysis.h"
#include "webrtc/modules/audio_coding/codecs/isac/pitch_estimator.h"
#include "webrtc/modules/audio_coding/codecs/isac/pitch_filter.h"
#include "webrtc/modules/audio_coding/codecs/isac/transform.h"

// The lower band (0 to 8 kHz at 16 kHz): 10 ms blocks collected into 30 ms
// frames, one or two frames coded into one stream that a scaling loop keeps
// under the packet's byte limit, and the decoder that turns a stream back
// into 480 or 960 samples.

namespace webrtc {
namespace isac {

struct LowerBandEncoder {
  BitStream stream;
  float buffer[kBandFrame];
  int position;  // 0, 160 or 320
  int next_frame_samples;
  int frame_samples;
  int half_frame;  // second half of a 60 ms packet pending
  double band_rate_bps;
  double target_snr_db;
  int limit_30ms_bytes;
  int limit_60ms_bytes;
  bool enforce_frame_size;
  MaskingState masking;
  AnalysisSplitState split;
  PitchFilterState pitch_filter;
  PitchAnalysisState pitch_analysis;
  LatticeState low_lattice;
  LatticeState high_lattice;
};

struct LowerBandDecoder {
  BitStream stream;
  SynthesisMergeState merge;
  PitchFilterState pitch_filter;
  LatticeState low_lattice;
  LatticeState high_lattice;
};

// |rate_mode| 0 adaptive, 1 fixed; the first frame is 60 ms only in
// adaptive mode of a wideband instance.
void InitLowerBandEncoder(LowerBandEncoder* enc, int rate_mode, int instance_khz);
void InitLowerBandDecoder(LowerBandDecoder* dec);

// One 10 ms block (160 samples). Answers 0 while collecting, the stream
// length once a packet is complete, or a negated error code.
int EncodeLowerBand(LowerBandEncoder* enc, const TransformTables& tables, const float* in,
                    int rate_mode, int bandwidth_index);

// Decodes the stream the caller loaded into |dec->stream|: answers the bytes
// used or a negated error; |out| receives 480 or 960 samples.
int DecodeLowerBand(LowerBandDecoder* dec, const TransformTables& tables, float* out,
                    int* frame_samples);

}  // namespace isac
}  // namespace webrtc
