// G.711 against sox: every 16-bit input value compresses to the code sox
// writes, and every code expands to the sample sox reads.
//
// sox first rounds a sample to the law's precision (14 bits for μ-law, 13
// for A-law) where G.711 as the stack codes it truncates, and its μ-law
// takes the magnitude of a negative sample as -x where the ITU reference
// (and the stack) takes -x - 1. So sox is given, for each input, the value
// of the stack's rounding: the magnitude with the bits below the precision
// cleared, which sox keeps as it is. Fed the raw inputs, sox lands on the
// neighbouring code for inputs at a step edge.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/g711/g711_interface.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace webrtc {
namespace {

using testing::ReadFile;
using testing::RunCommand;
using testing::TempFile;
using testing::WriteFile;

struct Law {
  const char* sox_encoding;
  int precision_mask;
  bool negative_minus_one;  // the stack's magnitude of x < 0 is -x - 1
  uint8_t (*compress)(int16_t);
  int16_t (*expand)(uint8_t);
};

class G711SoxTest : public ::testing::TestWithParam<Law> {};

TEST_P(G711SoxTest, EveryInputAndEveryCodeMatchesSox) {
  const Law& law = GetParam();
  std::vector<int16_t> all(65536), truncated(65536);
  for (int i = 0; i < 65536; ++i) {
    all[i] = static_cast<int16_t>(i - 32768);
    const int x = all[i];
    truncated[i] = static_cast<int16_t>(
        x >= 0 ? (x & law.precision_mask)
               : law.negative_minus_one ? -((-x - 1) & law.precision_mask)
                                        : (x & law.precision_mask));
  }
  TempFile linear(".raw"), coded(".raw"), codes(".raw"), expanded(".raw");
  ASSERT_TRUE(WriteFile(linear.path(), truncated.data(), truncated.size() * 2));
  int status = -1;
  // -D: no dither, so sox compresses each value as it is.
  RunCommand(std::string("sox -D -t raw -r 8000 -e signed -b 16 -c 1 -L ") +
                 linear.path() + " -t raw -e " + law.sox_encoding +
                 " -b 8 " + coded.path() + " 2>&1",
             &status);
  ASSERT_EQ(0, status);
  const std::vector<uint8_t> sox_codes = ReadFile(coded.path());
  ASSERT_EQ(all.size(), sox_codes.size());
  int mismatches = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    uint8_t expected = sox_codes[i];
    // The smallest negative inputs are μ-law's negative zero (0x7F), a code
    // sox never writes; it expands to 0 like positive zero.
    if (law.negative_minus_one && all[i] < 0 && all[i] >= -4 && expected == 0xFF)
      expected = 0x7F;
    if (law.compress(all[i]) != expected && ++mismatches < 5) {
      ADD_FAILURE() << "input " << all[i] << ": ours "
                    << int{law.compress(all[i])} << ", sox "
                    << int{sox_codes[i]};
    }
  }
  EXPECT_EQ(0, mismatches);

  std::vector<uint8_t> every(256);
  for (int i = 0; i < 256; ++i)
    every[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(WriteFile(codes.path(), every.data(), every.size()));
  RunCommand(std::string("sox -D -t raw -r 8000 -e ") + law.sox_encoding +
                 " -b 8 -c 1 " + codes.path() +
                 " -t raw -e signed -b 16 -L " + expanded.path() + " 2>&1",
             &status);
  ASSERT_EQ(0, status);
  const std::vector<int16_t> sox_samples = testing::ReadSamples(expanded.path());
  ASSERT_EQ(256u, sox_samples.size());
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(sox_samples[code], law.expand(static_cast<uint8_t>(code)))
        << "code " << code;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Laws,
    G711SoxTest,
    ::testing::Values(Law{"u-law", ~3, true, G711LinearToULaw, G711ULawToLinear},
                      Law{"a-law", ~7, false, G711LinearToALaw, G711ALawToLinear}));

}  // namespace
}  // namespace webrtc
