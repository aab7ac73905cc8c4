#pragma once

#include <stddef.h>
#include <stdint.h>

namespace nyx_faac {

constexpr size_t kAdtsHeaderBytes = 7;

// Index of `sample_rate` in the AAC sampling-frequency table, or -1 when the
// rate is not one of its thirteen rates.
int AacSampleRateIndex(unsigned long sample_rate);

// Writes a 7-byte ADTS header without CRC for one raw data block.
// `frame_bytes` counts the header as well and must fit 13 bits.
void WriteAdtsHeader(unsigned mpeg_version,  // 0: MPEG-4, 1: MPEG-2
                     unsigned object_type,   // 2: AAC LC
                     int sample_rate_index,
                     unsigned channels,
                     size_t frame_bytes,
                     uint8_t* out);

// The two-byte AudioSpecificConfig of the same stream.
void WriteAudioSpecificConfig(unsigned object_type,
                              int sample_rate_index,
                              unsigned channels,
                              uint8_t* out);

}  // namespace nyx_faac
