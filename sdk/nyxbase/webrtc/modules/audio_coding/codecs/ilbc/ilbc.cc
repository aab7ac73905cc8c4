/*
 * Implements the iLBC calls for a platform without the library: creation, initialisation and
 * coding fail with -1, and no state is ever made. Callers can link and run unchanged, and learn of
 * the absence from the results.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"

bool WebRtcIlbcfix_Available() {
  return false;
}

int16_t WebRtcIlbcfix_EncoderCreate(IlbcEncoderInstance** inst) {
  if (inst)
    *inst = nullptr;
  return -1;
}

int16_t WebRtcIlbcfix_DecoderCreate(IlbcDecoderInstance** inst) {
  if (inst)
    *inst = nullptr;
  return -1;
}

// Freeing reports success, as there is nothing to release.
int16_t WebRtcIlbcfix_EncoderFree(IlbcEncoderInstance*) {
  return 0;
}

int16_t WebRtcIlbcfix_DecoderFree(IlbcDecoderInstance*) {
  return 0;
}

int16_t WebRtcIlbcfix_EncoderInit(IlbcEncoderInstance*, int16_t) {
  return -1;
}

int16_t WebRtcIlbcfix_DecoderInit30Ms(IlbcDecoderInstance*) {
  return -1;
}

int WebRtcIlbcfix_Encode(IlbcEncoderInstance*, const int16_t*, size_t, uint8_t*) {
  return -1;
}

int WebRtcIlbcfix_Decode(IlbcDecoderInstance*,
                         const uint8_t*,
                         size_t,
                         int16_t*,
                         int16_t* speech_type) {
  // Set even on failure, so the caller does not read an unset value.
  if (speech_type)
    *speech_type = 1;
  return -1;
}

size_t WebRtcIlbcfix_NetEqPlc(IlbcDecoderInstance*, int16_t*, size_t) {
  return 0;
}
