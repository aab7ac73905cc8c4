#pragma once

#include <stdint.h>

#include "nyx_os/window_system.h"

namespace nyx_os {

// Fills the packed |dst_width| x |dst_height| picture black and draws the
// source (32-bit B, G, R, x pixels, rows |src_stride| bytes apart, 4-byte
// aligned) scaled into |dest|, smoothed as a halftone stretch is. The
// result's pixels are opaque.
void ComposePicture(const uint8_t* src,
                    int src_width,
                    int src_height,
                    int src_stride,
                    uint32_t* dst,
                    int dst_width,
                    int dst_height,
                    const Rect& dest);

}  // namespace nyx_os
