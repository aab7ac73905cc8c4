#pragma once

#include <stddef.h>
#include <stdint.h>

// A thin layer over libopus at 48000 Hz with the little state the media
// stack needs: DTX tracking, the length of the last decoded frame and the
// detection of in-band FEC. Every function with a state argument answers -1
// when the state is missing.

struct WebRtcOpusEncInst;
struct WebRtcOpusDecInst;
typedef WebRtcOpusEncInst OpusEncInst;
typedef WebRtcOpusDecInst OpusDecInst;

// |application| 0: VoIP, 1: audio. 0, or -1 with nothing allocated.
int16_t WebRtcOpus_EncoderCreate(OpusEncInst** inst,
                                 int32_t channels,
                                 int32_t application);
int16_t WebRtcOpus_EncoderFree(OpusEncInst* inst);
// Encodes |samples| samples per channel (at most 2880) into |encoded|.
// Answers the bytes to send: 1 for the first DTX packet, 0 for the DTX
// packets after it, or -1.
int16_t WebRtcOpus_Encode(OpusEncInst* inst,
                          const int16_t* audio_in,
                          int16_t samples,
                          int16_t length_encoded_buffer,
                          uint8_t* encoded);
int16_t WebRtcOpus_SetBitRate(OpusEncInst* inst, int32_t rate);
int16_t WebRtcOpus_SetPacketLossRate(OpusEncInst* inst, int32_t loss_rate);
int16_t WebRtcOpus_SetMaxPlaybackRate(OpusEncInst* inst, int32_t frequency_hz);
int16_t WebRtcOpus_EnableFec(OpusEncInst* inst);
int16_t WebRtcOpus_DisableFec(OpusEncInst* inst);
int16_t WebRtcOpus_EnableDtx(OpusEncInst* inst);
int16_t WebRtcOpus_DisableDtx(OpusEncInst* inst);
int16_t WebRtcOpus_SetComplexity(OpusEncInst* inst, int32_t complexity);

int16_t WebRtcOpus_DecoderCreate(OpusDecInst** inst, int channels);
int16_t WebRtcOpus_DecoderFree(OpusDecInst* inst);
int16_t WebRtcOpus_DecoderInit(OpusDecInst* inst);
int WebRtcOpus_DecoderChannels(const OpusDecInst* inst);

// Decodes a payload into |decoded|, which holds |decoded_capacity| samples
// (all channels). A payload of length 0 conceals the length of the last
// decoded frame, capped at the capacity. Answers samples per channel or -1.
// |audio_type| becomes 2 (comfort noise) in DTX, else 0.
int WebRtcOpus_Decode(OpusDecInst* inst,
                      const uint8_t* encoded,
                      size_t encoded_bytes,
                      int16_t* decoded,
                      size_t decoded_capacity,
                      int16_t* audio_type);
// Decodes the in-band FEC data of a payload; 0 when it has none.
int WebRtcOpus_DecodeFec(OpusDecInst* inst,
                         const uint8_t* encoded,
                         size_t encoded_bytes,
                         int16_t* decoded,
                         size_t decoded_capacity,
                         int16_t* audio_type);

// Samples per channel of a packet at 48 kHz; 0 when it cannot be counted or
// lies outside 120 to 5760.
int WebRtcOpus_DurationEst(OpusDecInst* inst,
                           const uint8_t* payload,
                           size_t payload_length_bytes);
// Samples per channel the packet's FEC data covers; 0 without FEC or
// outside 480 to 5760.
int WebRtcOpus_FecDurationEst(const uint8_t* payload,
                              size_t payload_length_bytes);
// 1 when the packet carries in-band FEC for its first frame, else 0.
int WebRtcOpus_PacketHasFec(const uint8_t* payload,
                            size_t payload_length_bytes);
