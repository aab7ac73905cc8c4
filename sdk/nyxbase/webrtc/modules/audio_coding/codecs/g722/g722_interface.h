#pragma once

#include <stdint.h>

// ITU-T G.722 sub-band ADPCM at 64 kbit/s: 16-bit linear samples at
// 16000 Hz, one 8-bit code word per pair of samples (higher-band code in
// bits 7 and 6, lower-band code in bits 5 to 0).

struct G722State;
typedef G722State G722EncInst;
typedef G722State G722DecInst;

// 0, or -1 when memory runs out.
int16_t WebRtcG722_CreateEncoder(G722EncInst** state);
int16_t WebRtcG722_CreateDecoder(G722DecInst** state);
// Prepares a state for 64 kbit/s; 0, or -1 without a state.
int16_t WebRtcG722_EncoderInit(G722EncInst* state);
int16_t WebRtcG722_DecoderInit(G722DecInst* state);
int16_t WebRtcG722_FreeEncoder(G722EncInst* state);
int16_t WebRtcG722_FreeDecoder(G722DecInst* state);

// Encodes |len| samples (even) into len / 2 bytes; answers the bytes.
int16_t WebRtcG722_Encode(G722EncInst* state,
                          const int16_t* speech,
                          int16_t len,
                          uint8_t* encoded);
// Decodes |len| bytes into 2 × len samples; answers the samples. The speech
// type is always 1.
int16_t WebRtcG722_Decode(G722DecInst* state,
                          const uint8_t* encoded,
                          int16_t len,
                          int16_t* decoded,
                          int16_t* speech_type);
