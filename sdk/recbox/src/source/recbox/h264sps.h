#pragma once

// Reads the picture size from a sequence parameter set.

#include <stddef.h>
#include <stdint.h>

// |nal| is the SPS NAL unit without start code, header byte first.
// Emulation-prevention bytes are removed before parsing. |width| and
// |height| (either may be null) are written as soon as they are read, in
// macroblock units times 16 (the crop is not applied). Throws
// BitstreamErr_t when the data end early or a code is too long.
void h264_parse_sps(const uint8_t* nal,
                    size_t length,
                    int32_t* width,
                    int32_t* height);
