#pragma once

#include <stdint.h>

namespace webrtc {

// The SSE2 form of BlockDiffersPlain (differ_block.h): the rows' 16-byte
// pieces XORed and ORed, row by row, ending at the first row that differs.
// Built where the compiler targets SSE2 (elsewhere it is the plain form);
// callers reach it through BlockDiffers.
bool BlockDiffersSse2(const uint8_t* image1,
                      const uint8_t* image2,
                      int stride);

// Whether this build holds the SSE2 form.
bool HaveBlockDiffersSse2();

}  // namespace webrtc
