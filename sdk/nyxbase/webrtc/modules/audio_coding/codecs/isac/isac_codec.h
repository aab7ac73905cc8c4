#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/isac/band_split.h"
#include "webrtc/modules/audio_coding/codecs/isac/bandwidth_estimator.h"
#include "webrtc/modules/audio_coding/codecs/isac/lower_band_coder.h"
#include "webrtc/modules/audio_coding/codecs/isac/transform.h"
#include "webrtc/modules/audio_coding/codecs/isac/upper_band_coder.h"

// One iSAC codec instance: encoder and decoder for mono speech at 16 kHz
// (wideband) or 32 kHz (super-wideband, 48 kHz input resampled), its
// settings, its error codes, and the packets it writes and reads. The
// instance is one plain allocation; nothing is allocated while coding.

namespace webrtc {
namespace isac {

enum IsacInstanceError {
  kErrModeNotAllowed = 6020,
  kErrBandRate = 6030,
  kErrFrameSize = 6040,
  kErrSampleRate = 6050,
  kErrEncoderNotInitialised = 6410,
  kErrCodingMode = 6420,
  kErrPayloadLimit = 6450,
  kErrDecoderNotInitialised = 6610,
  kErrEmptyPacket = 6620,
  kErrPacketLength = 6730,
};

struct IsacInstance {
  LowerBandEncoder lower_encoder;
  UpperBandEncoder upper_encoder;
  LowerBandDecoder lower_decoder;
  UpperBandDecoder upper_decoder;
  TransformTables tables;
  BandwidthEstimator bwe;
  RateModel rate_model;
  BandSplitState analysis_split;
  BandSplitState synthesis_merge;
  int16_t resampler_history[6];
  int rate_mode;
  int target_rate_bps;
  double uplink_max_delay_ms;
  int16_t last_error;
  int coded_bandwidth_khz;
  int encoder_rate_khz;
  int decoder_rate_khz;
  int init_state;
  int upper_band_hangover;
  int16_t rate_cap_bytes_30ms;
  int16_t payload_cap_bytes;
  int input_rate_hz;
  // What the encoder sends back to the peer in the packet being built.
  int peer_bandwidth_index;
  int peer_jitter_flag;
};

// Splits a total rate between the bands; -1 above 56000 bit/s.
int AllocateRate(int total_bps, int* lower_bps, int* upper_bps, int* bandwidth_khz);

// The codec's operations, in the form the encoder and decoder objects call.
// All answer -1 on failure with the cause in LastError (unless noted).
struct IsacFloat {
  typedef IsacInstance instance_type;
  static int16_t Create(IsacInstance** inst);
  static int16_t Free(IsacInstance* inst);
  static int16_t EncoderInit(IsacInstance* inst, int rate_mode);
  static int16_t DecoderInit(IsacInstance* inst);
  static int16_t Control(IsacInstance* inst, int32_t rate_bps, int frame_ms);
  static int16_t ControlBwe(IsacInstance* inst, int32_t rate_bps, int frame_ms, bool enforce);
  static int16_t SetMaxPayloadSize(IsacInstance* inst, int bytes);
  static int16_t SetMaxRate(IsacInstance* inst, int32_t rate_bps);
  static int16_t SetEncSampRate(IsacInstance* inst, int sample_rate_hz);
  static int16_t SetDecSampRate(IsacInstance* inst, int sample_rate_hz);
  // One 10 ms block; |out| must hold 600 bytes.
  static int Encode(IsacInstance* inst, const int16_t* in, uint8_t* out);
  // |out| must hold 1920 samples.
  static int Decode(IsacInstance* inst, const uint8_t* payload, size_t length, int16_t* out,
                    int16_t* speech_type);
  static int ConcealLoss(IsacInstance* inst, int16_t* out, int frames);
  static int16_t UpdateBandwidthEstimate(IsacInstance* inst, const uint8_t* payload,
                                         size_t length, uint16_t rtp_seq, uint32_t send_ts,
                                         uint32_t arrival_ts);
  static int16_t LastError(const IsacInstance* inst);
  static int FrameLengthSamples(const IsacInstance* inst);
  static int InputSampleRate(const IsacInstance* inst);
};

// Shared by the settings and the packet coder.
void UpdatePayloadLimits(IsacInstance* inst);
void SetCodedBandwidth(IsacInstance* inst, int bandwidth_khz);

}  // namespace isac
}  // namespace webrtc
