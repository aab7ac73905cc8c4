#pragma once

#include <stddef.h>
#include <stdint.h>

// The arithmetic-coded byte stream of one iSAC layer: a range coder for
// symbols of fixed cumulative distributions (table coding) and a logistic
// coder for spectral samples scaled by an envelope. Everything lives in the
// webrtc::isac namespace so that no name can bind to another library's iSAC.

namespace webrtc {
namespace isac {

constexpr int kStreamBufferBytes = 600;
// The logistic coder refuses to grow a stream past this many bytes.
constexpr int kLogisticMaxBytes = 400;
// How far a decoder may read beyond the coded bytes: its 32-bit code window
// runs up to three bytes ahead of what the encoder wrote.
constexpr int kDecoderLookAhead = 3;

// Coder failures. Parameter decoders map any negative value to their own code.
constexpr int kErrorZeroWidth = -2;
constexpr int kErrorOutsideCdf = -3;
constexpr int kErrorPastEnd = -4;
constexpr int kErrorLogistic = -1;
constexpr int kErrorStreamFull = -6440;

struct BitStream {
  uint8_t buffer[kStreamBufferBytes];
  uint32_t range_width;
  // Encoder: low end of the interval. Decoder: code value read so far.
  uint32_t range_low;
  // Encoder: next byte to write. Decoder: last byte read (0 before the first).
  int32_t position;
  // Decoder: bytes of |buffer| that hold the stream; later bytes read as 0.
  int32_t length;
};

// A cumulative distribution: |size| values from 0 to 65535, symbol k owning
// [values[k], values[k + 1]). |start| is where the one-step decoder begins;
// |bisection| (a power of two) is the search size of the bisection decoder,
// which reads entries past the end as 65535.
struct Cdf {
  const uint16_t* values;
  int16_t size;
  int16_t start;
  int16_t bisection;
};

void ResetStream(BitStream* stream);
// Resets |stream| for decoding |length| bytes of |data| (at most 600 kept).
void LoadStream(BitStream* stream, const uint8_t* data, size_t length);

// Codes symbols[k] with cdfs[k] for k < count.
void EncodeSymbols(BitStream* stream, const int* symbols, const Cdf* cdfs,
                   int count);
// Same, with one distribution for every symbol.
void EncodeSymbolsSameCdf(BitStream* stream, const int* symbols, const Cdf& cdf,
                          int count);
// Ends the stream; answers its length in bytes.
int TerminateStream(BitStream* stream);

// Decoders answer the bytes consumed so far, or a negative error.
int DecodeSymbolsStep(BitStream* stream, int* symbols, const Cdf* cdfs,
                      int count);
int DecodeSymbolsBisect(BitStream* stream, int* symbols, const Cdf* cdfs,
                        int count);

// Logistic coding of Q7 samples. The envelope advances every second sample
// in 12 kHz mode, every fourth otherwise. Encoding may move samples towards
// zero (written back) and fails with kErrorStreamFull past 400 bytes.
int EncodeLogistic(BitStream* stream, int16_t* samples,
                   const uint16_t* envelope, int count, bool is_12khz);
int DecodeLogistic(BitStream* stream, int16_t* samples,
                   const uint16_t* envelope, const int16_t* dither, int count,
                   bool is_12khz);

// The logistic cumulative curve of a Q16 argument, in [0, 65535].
int32_t LogisticCdf(int32_t x_q16);

}  // namespace isac
}  // namespace webrtc
