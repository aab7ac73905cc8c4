/*
 * Packs stream parameters into the bit fields of the ADTS header and of the AudioSpecificConfig.
 * Both writers take a table index instead of a rate in Hz, so AacSampleRateIndex has to be called
 * first and its -1 ruled out, because the writers mask the index to four bits without checking it.
 */
#include "adts_header.h"

namespace nyx_faac {

namespace {
// The position in this table is the index written to the stream, so the order must not change.
const unsigned long kRates[] = {96000, 88200, 64000, 48000, 44100,
                                32000, 24000, 22050, 16000, 12000,
                                11025, 8000,  7350};
}  // namespace

int AacSampleRateIndex(unsigned long sample_rate) {
  for (int i = 0; i < static_cast<int>(sizeof(kRates) / sizeof(kRates[0]));
       ++i) {
    if (kRates[i] == sample_rate)
      return i;
  }
  return -1;
}

void WriteAdtsHeader(unsigned mpeg_version,
                     unsigned object_type,
                     int sample_rate_index,
                     unsigned channels,
                     size_t frame_bytes,
                     uint8_t* out) {
  const unsigned profile = (object_type - 1) & 0x3;
  const unsigned index = static_cast<unsigned>(sample_rate_index) & 0xF;
  const unsigned length = static_cast<unsigned>(frame_bytes) & 0x1FFF;
  const unsigned fullness = 0x7FF;  // variable bit rate
  out[0] = 0xFF;
  // Sync word end, ID, layer 00, protection absent.
  out[1] = static_cast<uint8_t>(0xF0 | ((mpeg_version & 1) << 3) | 0x01);
  // For LC at 44.1 kHz mono, profile 1 and index 4 give 0x40 | 0x10 = 0x50.
  out[2] = static_cast<uint8_t>((profile << 6) | (index << 2) |
                                ((channels >> 2) & 0x1));
  out[3] = static_cast<uint8_t>(((channels & 0x3) << 6) | (length >> 11));
  out[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
  out[5] = static_cast<uint8_t>(((length & 0x7) << 5) | (fullness >> 6));
  // Fullness end, one raw data block (field value 0).
  out[6] = static_cast<uint8_t>((fullness & 0x3F) << 2);
}

void WriteAudioSpecificConfig(unsigned object_type,
                              int sample_rate_index,
                              unsigned channels,
                              uint8_t* out) {
  const unsigned index = static_cast<unsigned>(sample_rate_index) & 0xF;
  // The index straddles the bytes: 48 kHz stereo (index 3) gives 0x11, 0x90.
  out[0] = static_cast<uint8_t>(((object_type & 0x1F) << 3) | (index >> 1));
  out[1] = static_cast<uint8_t>(((index & 1) << 7) | ((channels & 0xF) << 3));
}

}  // namespace nyx_faac
