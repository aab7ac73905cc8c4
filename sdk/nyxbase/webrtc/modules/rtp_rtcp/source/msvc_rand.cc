/*
 * Steps a per-thread 32-bit state modulo 2^32 and returns its bits 16 to 30.
 */
#include "webrtc/modules/rtp_rtcp/source/msvc_rand.h"

namespace webrtc {

namespace {
thread_local uint32_t rand_state = 1;
}

void MsvcSrand(uint32_t seed) {
  rand_state = seed;
}

int MsvcRand() {
  rand_state = rand_state * 214013u + 2531011u;
  return static_cast<int>((rand_state >> 16) & kMsvcRandMax);
}

}  // namespace webrtc
