/*
 * Converts between 16-bit linear samples and G.711 A-law, G.711 μ-law or big-endian 16-bit bytes.
 * The G.711 codes hold a sign bit, a 3-bit segment that grows with the logarithm of the magnitude,
 * and a 4-bit step within the segment. The array functions apply the single-sample ones in order
 * and keep no state between calls. Encoders return bytes written, decoders samples written.
 */
#include "webrtc/modules/audio_coding/codecs/g711/g711_interface.h"

namespace {

// Position of the highest set bit; v > 0.
int TopBit(int v) {
  int n = -1;
  while (v) {
    v >>= 1;
    ++n;
  }
  return n;
}

}  // namespace

uint8_t G711LinearToALaw(int16_t x) {
  int magnitude;
  int mask;
  if (x >= 0) {
    magnitude = x;
    mask = 0xD5;
  } else {
    // The -1 maps -32768 to 32767, so both signs share the range 0 to 32767.
    magnitude = -x - 1;
    mask = 0x55;
  }
  // OR-ing 0xFF puts all magnitudes below 256 in segment 0. For 1000 the top bit is 9, so segment
  // 2, shift 5, step 15: 0x2F ^ 0xD5 = 0xFA.
  const int segment = TopBit(magnitude | 0xFF) - 7;
  if (segment >= 8)
    return static_cast<uint8_t>(0x7F ^ mask);
  const int shift = segment == 0 ? 4 : segment + 3;
  return static_cast<uint8_t>(
      ((segment << 4) | ((magnitude >> shift) & 0x0F)) ^ mask);
}

uint8_t G711LinearToULaw(int16_t x) {
  int magnitude;
  int mask;
  if (x >= 0) {
    // The bias of 132 puts even 0 in reach of the segment search, and the decoder subtracts it
    // again. 1000 becomes 1132: segment 3, step 1, code 0x31 ^ 0xFF = 0xCE.
    magnitude = x + 132;
    mask = 0xFF;
  } else {
    magnitude = 132 - x - 1;
    mask = 0x7F;
  }
  const int segment = TopBit(magnitude | 0xFF) - 7;
  // From 32636 up the biased magnitude reaches 32768 and segment 8, which would spill into the
  // sign bit; such inputs get the largest code instead.
  if (segment >= 8)
    return static_cast<uint8_t>(0x7F ^ mask);
  return static_cast<uint8_t>(
      ((segment << 4) | ((magnitude >> (segment + 3)) & 0x0F)) ^ mask);
}

int16_t G711ALawToLinear(uint8_t code) {
  const int a = code ^ 0x55;  // undo the alternate-bit inversion
  const int segment = (a & 0x70) >> 4;
  int magnitude = ((a & 0x0F) << 4) + 8;  // middle of the step
  // Segments above 0 have an implied leading bit, restored here: 0xFA gives (248 + 256) << 1 =
  // 1008.
  if (segment > 0)
    magnitude = (magnitude + 0x100) << (segment - 1);
  return static_cast<int16_t>((a & 0x80) ? magnitude : -magnitude);
}

int16_t G711ULawToLinear(uint8_t code) {
  const int u = ~code & 0xFF;
  // 0xCE inverts to 0x31, giving (140 << 3) - 132 = 988.
  const int magnitude = ((((u & 0x0F) << 3) + 132) << ((u & 0x70) >> 4)) - 132;
  return static_cast<int16_t>((u & 0x80) ? -magnitude : magnitude);
}

int16_t WebRtcG711_EncodeA(const int16_t* speech, int16_t len, uint8_t* encoded) {
  for (int i = 0; i < len; ++i)
    encoded[i] = G711LinearToALaw(speech[i]);
  return len;
}

int16_t WebRtcG711_EncodeU(const int16_t* speech, int16_t len, uint8_t* encoded) {
  for (int i = 0; i < len; ++i)
    encoded[i] = G711LinearToULaw(speech[i]);
  return len;
}

int16_t WebRtcG711_DecodeA(const uint8_t* encoded,
                           int16_t len,
                           int16_t* decoded,
                           int16_t* speech_type) {
  for (int i = 0; i < len; ++i)
    decoded[i] = G711ALawToLinear(encoded[i]);
  *speech_type = 1;
  return len;
}

int16_t WebRtcG711_DecodeU(const uint8_t* encoded,
                           int16_t len,
                           int16_t* decoded,
                           int16_t* speech_type) {
  for (int i = 0; i < len; ++i)
    decoded[i] = G711ULawToLinear(encoded[i]);
  *speech_type = 1;
  return len;
}

int16_t WebRtcPcm16b_Encode(const int16_t* speech, int16_t len, uint8_t* encoded) {
  for (int i = 0; i < len; ++i) {
    const uint16_t s = static_cast<uint16_t>(speech[i]);
    encoded[2 * i] = static_cast<uint8_t>(s >> 8);
    encoded[2 * i + 1] = static_cast<uint8_t>(s & 0xFF);
  }
  return static_cast<int16_t>(2 * len);
}

int16_t WebRtcPcm16b_Decode(const uint8_t* encoded, int16_t len, int16_t* speech) {
  // |len| is in bytes; an odd last byte is ignored.
  const int samples = len / 2;
  for (int i = 0; i < samples; ++i) {
    speech[i] = static_cast<int16_t>(
        static_cast<uint16_t>((encoded[2 * i] << 8) | encoded[2 * i + 1]));
  }
  return static_cast<int16_t>(samples);
}
