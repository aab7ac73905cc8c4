#pragma once

#include <stdint.h>

namespace webrtc {

// The C library random generator the RTP send path was written against:
// values 0..32767 from the linear recurrence
//   state = state * 214013 + 2531011;  value = (state >> 16) & 0x7FFF
// with, as in a multithreaded C runtime, one state per thread that starts
// at 1 until the thread seeds it. The SSRC, sequence-number, padding and
// RTCP-interval formulas depend on these exact values; the system's rand()
// gives others.
const int kMsvcRandMax = 0x7FFF;

void MsvcSrand(uint32_t seed);
int MsvcRand();

}  // namespace webrtc
