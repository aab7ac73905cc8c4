#pragma once

#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"

// How each parameter of an iSAC frame becomes symbols of the arithmetic
// coders and back. Encoders that quantise replace their input with the
// quantised values; decoders answer the coder's byte count or their own
// error code, negated.

namespace webrtc {
namespace isac {

// Error codes of the instance, as the coders report them (negated).
enum IsacError {
  kErrFrameLengthEncode = 6430,
  kErrStreamFull = 6440,
  kErrBandwidthEncode = 6460,
  kErrFrameLengthSymbol = 6630,
  kErrFrameLengthDecode = 6640,
  kErrBandwidthIndexDecode = 6650,
  kErrPitchGainDecode = 6660,
  kErrPitchLagDecode = 6670,
  kErrLpcDecode = 6680,
  kErrSpectrumDecode = 6690,
  kErrJitterDecode = 6740,
  kErrBandwidthSymbol = 6750,
  kErrLpcModelIndex = 6760,
};

constexpr int kSubframes = 6;
constexpr int kLowOrder = 12;
constexpr int kHighOrder = 6;
constexpr int kLarsPerSubframe = kLowOrder + kHighOrder;

// Frame length in samples: 480 (30 ms) or 960 (60 ms).
int EncodeFrameLength(BitStream* stream, int samples);
int DecodeFrameLength(BitStream* stream, int* samples);
// Bandwidth index for the peer, 0..23.
int EncodeBandwidthIndex(BitStream* stream, int index);
int DecodeBandwidthIndex(BitStream* stream, int* index);
int EncodeJitterFlag(BitStream* stream, int flag);
int DecodeJitterFlag(BitStream* stream, int* flag);
// Coded upper bandwidth: 12 or 16 (kHz).
int EncodeCodedBandwidth(BitStream* stream, int khz);
int DecodeCodedBandwidth(BitStream* stream, int* khz);

// Four Q12 pitch gains, replaced by their codebook row.
void EncodePitchGains(BitStream* stream, int16_t* gains_q12);
int DecodePitchGains(BitStream* stream, int16_t* gains_q12);
// Four lags (samples of the 8 kHz low half), replaced by the quantised ones;
// the set follows the mean of the quantised gains.
void EncodePitchLags(BitStream* stream, double* lags, const int16_t* gains_q12);
int DecodePitchLags(BitStream* stream, const int16_t* gains_q12, double* lags);
// The lag set index (0..2) of four quantised gains.
int PitchLagSetIndex(const int16_t* gains_q12);

// Lower-band LPC: per subframe 12 low-half then 6 high-half LARs, and a
// (low, high) gain pair. The shape is preceded by the model index 0.
void EncodeLpcShape(BitStream* stream, double lars[kSubframes][kLarsPerSubframe]);
void EncodeLpcGains(BitStream* stream, double gains[kSubframes][2]);
int DecodeLpcModel(BitStream* stream, double lars[kSubframes][kLarsPerSubframe],
                   double gains[kSubframes][2]);

}  // namespace isac
}  // namespace webrtc
