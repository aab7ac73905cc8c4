#pragma once

#include <stdint.h>

namespace nyx_os {

// Stretches 32-bit pixels (rows |src_stride| bytes apart, 4-byte aligned)
// onto a packed |dst_width| x |dst_height| picture.
void StretchPixels(const uint8_t* src,
                   int src_width,
                   int src_height,
                   int src_stride,
                   uint32_t* dst,
                   int dst_width,
                   int dst_height);

}  // namespace nyx_os
