#pragma once

#include <stddef.h>
#include <stdint.h>

// Comfort noise after RFC 3389: an encoder that measures blocks of
// background noise and writes silence-insertion descriptors (a level byte
// and one byte per reflection coefficient), and a decoder that turns the
// latest descriptor into noise. Functions answer 0 on success and -1 on
// failure, with the error code in the state.

#define WEBRTC_CNG_MAX_LPC_ORDER 12
#define WEBRTC_CNG_MAX_OUTSIZE_ORDER 640

#define CNG_ENCODER_NOT_INITIATED 6120
#define CNG_DISALLOWED_LPC_ORDER 6130
#define CNG_DISALLOWED_FRAME_SIZE 6140
#define CNG_DECODER_NOT_INITIATED 6220

struct CNG_enc_inst;
struct CNG_dec_inst;

int16_t WebRtcCng_CreateEnc(CNG_enc_inst** cng_inst);
int16_t WebRtcCng_CreateDec(CNG_dec_inst** cng_inst);
int16_t WebRtcCng_FreeEnc(CNG_enc_inst* cng_inst);
int16_t WebRtcCng_FreeDec(CNG_dec_inst* cng_inst);

// Order 1 to 12, else -1 with 6130.
int16_t WebRtcCng_InitEnc(CNG_enc_inst* cng_inst,
                          int fs,
                          int16_t interval,
                          int16_t quality);
int16_t WebRtcCng_InitDec(CNG_dec_inst* cng_inst);

// Measures one block of at most 640 samples; writes a SID into |sid_data|
// (order + 1 bytes) when the interval has passed or |force_sid| is set.
// Answers the SID length (0 for none) or -1.
int WebRtcCng_Encode(CNG_enc_inst* cng_inst,
                     const int16_t* speech,
                     int16_t nr_samples,
                     uint8_t* sid_data,
                     int16_t* bytes_out,
                     int16_t force_sid);

// Takes a new SID as the noise to generate. A SID of length 0 carries no
// level and is refused (-1). The caller's buffer is never written.
int16_t WebRtcCng_UpdateSid(CNG_dec_inst* cng_inst,
                            const uint8_t* sid,
                            size_t length);

// Writes |nr_samples| (at most 640) samples of noise.
int16_t WebRtcCng_Generate(CNG_dec_inst* cng_inst,
                           int16_t* out_data,
                           int16_t nr_samples,
                           int16_t new_period);

// The SID byte of a reflection coefficient |k| (Q15): (k + 128) >> 8 as a
// two's-complement byte for order 12, plus 127 (modulo 256) for any other
// order.
uint8_t WebRtcCng_SidCoefficientByte(int16_t k, int order);

int16_t WebRtcCng_GetErrorCodeEnc(CNG_enc_inst* cng_inst);
int16_t WebRtcCng_GetErrorCodeDec(CNG_dec_inst* cng_inst);

// The excitation gain of the last generated block (Q13), for tests and the
// jitter buffer's statistics.
int16_t WebRtcCng_DecoderScale(const CNG_dec_inst* cng_inst);
