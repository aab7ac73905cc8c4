#pragma once

#include <stddef.h>
#include <stdint.h>

// The iLBC library's calls. No iLBC library is available on this platform:
// creating an encoder or decoder answers -1 and leaves no state, and every
// call on a missing state answers -1, so iLBC fails cleanly wherever it is
// asked for.

struct IlbcEncoderInstance;
struct IlbcDecoderInstance;

// Whether an iLBC library is present (never, here).
bool WebRtcIlbcfix_Available();

int16_t WebRtcIlbcfix_EncoderCreate(IlbcEncoderInstance** inst);
int16_t WebRtcIlbcfix_DecoderCreate(IlbcDecoderInstance** inst);
int16_t WebRtcIlbcfix_EncoderFree(IlbcEncoderInstance* inst);
int16_t WebRtcIlbcfix_DecoderFree(IlbcDecoderInstance* inst);
int16_t WebRtcIlbcfix_EncoderInit(IlbcEncoderInstance* inst, int16_t frame_len_ms);
int16_t WebRtcIlbcfix_DecoderInit30Ms(IlbcDecoderInstance* inst);
int WebRtcIlbcfix_Encode(IlbcEncoderInstance* inst,
                         const int16_t* speech,
                         size_t len,
                         uint8_t* encoded);
int WebRtcIlbcfix_Decode(IlbcDecoderInstance* inst,
                         const uint8_t* encoded,
                         size_t len,
                         int16_t* decoded,
                         int16_t* speech_type);
size_t WebRtcIlbcfix_NetEqPlc(IlbcDecoderInstance* inst,
                              int16_t* decoded,
                              size_t frames);
