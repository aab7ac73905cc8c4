#pragma once

#include "webrtc/modules/audio_coding/codecs/isac/arith_coder.h"

// Quantisation and coding of the upper band's order-4 LPC model: 2 (12 kHz)
// or 4 (16 kHz) LAR vectors per frame and sets of six subframe gains.

namespace webrtc {
namespace isac {

// Shape: |lars| holds the vectors' LARs one after the other (4 per vector);
// answers the index count (8 or 16), or -1 for another bandwidth. The
// quantised LARs go to |quantised|.
int QuantiseUpperBandShape(int bandwidth_khz, const double* lars, int* indices, double* quantised);
// Six gains to their indices and quantised values.
void QuantiseUpperBandGains(const double* gains, int* indices, double* quantised);

// Codes the vectors [a1..a4] (replaced by the quantised ones) and writes the
// interpolated polynomials [1, a1..a4]: 6 at 12 kHz, 13 points at 16 kHz.
// Answers 0, or -1 for another bandwidth.
int EncodeUpperBandShape(BitStream* stream, int bandwidth_khz, double (*vectors)[4],
                         double (*polys)[5]);
// Codes six gains, replaced by the quantised ones.
void EncodeUpperBandGains(BitStream* stream, double* gains);
// Decodes the subframe models [gain, a1..a4], 6 at 12 kHz and 12 at 16 kHz:
// the byte count, -6680 when not decodable, -1 for another bandwidth.
int DecodeUpperBandModel(BitStream* stream, int bandwidth_khz, double (*models)[5]);

}  // namespace isac
}  // namespace webrtc
