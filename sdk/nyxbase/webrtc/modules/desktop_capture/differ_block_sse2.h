#pragma once

#include <stdint.h>

namespace webrtc {

// The SSE2 form of BlockDiffersPlain (differ_block.h): sums of absolute byte
// differences row by row, ending at the first row that differs. Built only
// where the compiler targets SSE2; callers reach it through BlockDiffers.
bool BlockDiffersSse2(const uint8_t* image1,
                      const uint8_t* image2,
                      int stride);

// Whether this build holds the SSE2 form.
bool HaveBlockDiffersSse2();

}  // namespace webrtc
