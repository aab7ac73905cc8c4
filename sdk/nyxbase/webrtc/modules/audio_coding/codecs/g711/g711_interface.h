#pragma once

#include <stddef.h>
#include <stdint.h>

// G.711 A-law and μ-law on 16-bit linear samples, one code byte per sample,
// and PCM16B (two bytes per sample, high byte first). The counts are 16-bit
// as the codecs have always taken them; callers keep payloads below 32768.

// One code per sample; answer the count.
int16_t WebRtcG711_EncodeA(const int16_t* speech, int16_t len, uint8_t* encoded);
int16_t WebRtcG711_EncodeU(const int16_t* speech, int16_t len, uint8_t* encoded);
// One sample per code; answer the count. |speech_type| becomes 1 (speech).
int16_t WebRtcG711_DecodeA(const uint8_t* encoded,
                           int16_t len,
                           int16_t* decoded,
                           int16_t* speech_type);
int16_t WebRtcG711_DecodeU(const uint8_t* encoded,
                           int16_t len,
                           int16_t* decoded,
                           int16_t* speech_type);

// Single-sample forms.
uint8_t G711LinearToALaw(int16_t x);
uint8_t G711LinearToULaw(int16_t x);
int16_t G711ALawToLinear(uint8_t code);
int16_t G711ULawToLinear(uint8_t code);

// Two big-endian bytes per sample; answer the bytes written.
int16_t WebRtcPcm16b_Encode(const int16_t* speech, int16_t len, uint8_t* encoded);
// Samples from byte pairs; an odd last byte is ignored. Answer the samples.
int16_t WebRtcPcm16b_Decode(const uint8_t* encoded, int16_t len, int16_t* speech);
