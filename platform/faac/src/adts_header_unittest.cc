#include "adts_header.h"

#include <string.h>

#include <gtest/gtest.h>

namespace nyx_faac {
namespace {

TEST(AdtsHeaderTest, SampleRateIndexCoversTheThirteenRates) {
  const struct {
    unsigned long rate;
    int index;
  } cases[] = {{96000, 0},  {88200, 1}, {64000, 2},  {48000, 3}, {44100, 4},
               {32000, 5},  {24000, 6}, {22050, 7},  {16000, 8}, {12000, 9},
               {11025, 10}, {8000, 11}, {7350, 12},  {0, -1},    {44000, -1},
               {192000, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(c.index, AacSampleRateIndex(c.rate)) << c.rate;
}

// Expected bytes worked out by hand from the ADTS field layout: sync 0xFFF,
// ID, layer 00, protection absent 1, profile 2 bits, rate index 4 bits,
// private 0, channel configuration 3 bits, four zero bits, frame length 13
// bits, buffer fullness 0x7FF, one raw data block.
TEST(AdtsHeaderTest, FieldsLandWhereDecodersReadThem) {
  uint8_t h[kAdtsHeaderBytes];
  // MPEG-4, AAC LC, 44.1 kHz, mono, 7 + 100 bytes.
  WriteAdtsHeader(0, 2, 4, 1, 107, h);
  const uint8_t mono441[] = {0xFF, 0xF1, 0x50, 0x40, 0x0D, 0x7F, 0xFC};
  EXPECT_EQ(0, memcmp(mono441, h, sizeof h));
  // MPEG-2, AAC LC, 48 kHz, stereo, the largest length (8191).
  WriteAdtsHeader(1, 2, 3, 2, 8191, h);
  const uint8_t stereo48[] = {0xFF, 0xF9, 0x4C, 0x83, 0xFF, 0xFF, 0xFC};
  EXPECT_EQ(0, memcmp(stereo48, h, sizeof h));
}

TEST(AdtsHeaderTest, AudioSpecificConfigOfSixteenKilohertzMono) {
  uint8_t asc[2];
  WriteAudioSpecificConfig(2, 8, 1, asc);
  EXPECT_EQ(0x14, asc[0]);
  EXPECT_EQ(0x08, asc[1]);
  WriteAudioSpecificConfig(2, 3, 2, asc);  // 48 kHz stereo
  EXPECT_EQ(0x11, asc[0]);
  EXPECT_EQ(0x90, asc[1]);
}

}  // namespace
}  // namespace nyx_faac
