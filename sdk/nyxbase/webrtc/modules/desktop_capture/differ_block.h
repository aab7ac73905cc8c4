#pragma once

// Whether one 32x32 block of 4-byte pixels changed between two frames of the
// desktop differ. Blocks cut by the frame's right or bottom edge are the
// differ's own business and never come here.

#include <stdint.h>

namespace webrtc {

// Block edge in pixels, and the bytes of one pixel (all four compared).
constexpr int kBlockSize = 32;
constexpr int kBytesPerPixel = 4;

// The plain form: compares the block 32-bit word by word and stops at the
// first unequal word. |stride| is the bytes from one row's start to the next
// in both frames; bytes of a row past its first 128 are not looked at.
bool BlockDiffersPlain(const uint8_t* image1,
                       const uint8_t* image2,
                       int stride);

// The form chosen once per process: the SSE2 one when the processor has
// SSE2, else the plain one. Both give the same answer for every input.
bool BlockDiffers(const uint8_t* image1, const uint8_t* image2, int stride);

}  // namespace webrtc
