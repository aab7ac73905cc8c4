#pragma once

#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"
#include "webrtc/modules/audio_coding/codecs/isac/entropy_coding.h"

// The spectrum of an iSAC frame: dithered Q7 coefficients coded by the
// logistic coder under an envelope from a sixth-order AR model and a gain,
// both coded ahead of the coefficients.

namespace webrtc {
namespace isac {

enum class SpectrumBand { kLower, kUpper12, kUpper16 };

// Spectrum of 240 real and 240 imaginary Q7 coefficients (the 12 kHz upper
// band uses the first 120 of each). The lower band gives the mean pitch gain
// in Q12. Fails with -6440 when the stream passes 400 bytes.
int EncodeSpectrum(BitStream* stream, const int16_t* re, const int16_t* im,
                   int mean_pitch_gain_q12, SpectrumBand band);
int DecodeSpectrum(BitStream* stream, int mean_pitch_gain_q12, SpectrumBand band,
                   double* re, double* im);

// Pieces of the spectrum coder that both sides must compute bit-identically,
// open for tests: the dither from a seed, and the envelope (Q8) with the
// inverse AR spectrum (Q16) of six reflection indices and a gain index.
void GenerateDither(uint32_t seed, int mean_pitch_gain_q12, SpectrumBand band,
                    int16_t* dither);
void ComputeEnvelope(const int* refl_indices, int gain_index, uint16_t* envelope,
                     int32_t* inverse_spectrum);
// Integer square root by Newton's iteration from 2^(bits / 2).
uint32_t NewtonSqrt(uint32_t value);

}  // namespace isac
}  // namespace webrtc
