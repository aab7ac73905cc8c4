/*
 * Checks the bit reader against small hand-computed byte arrays. Most expectations come in pairs:
 * the value returned and the position afterwards, which ExpectOffset compares. Failure tests start
 * away from offset 0, so that a reset to the start cannot pass for an unchanged position.
 * Exp-Golomb inputs are written as strings of 0 and 1 and packed by BytesFromBits, whose zero
 * padding counts as readable bits too.
 */
#include "webrtc/base/bitbuffer.h"

#include <stdint.h>

#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// "0010 1" -> {0x28}: bits written most significant first, zero-padded.
std::vector<uint8_t> BytesFromBits(const std::string& bits) {
  // Rounds up to whole bytes, so 5 bits take (5 + 7) / 8 = 1 byte; the zero fill supplies the
  // padding.
  std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    // For "00101" the ones at i = 2 and i = 4 set 0x20 and 0x08, which together make 0x28.
    if (bits[i] == '1')
      bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return bytes;
}

void ExpectOffset(const BitBuffer& buffer, size_t byte, size_t bit) {
  // No test expects an offset of 99, so an output left unwritten shows up as a mismatch.
  size_t byte_offset = 99;
  size_t bit_offset = 99;
  buffer.GetCurrentOffset(&byte_offset, &bit_offset);
  EXPECT_EQ(byte, byte_offset);
  EXPECT_EQ(bit, bit_offset);
}

TEST(BitBufferTest, ReadsAcrossByteBoundaryAndFailsAtEnd) {
  const uint8_t kBytes[] = {0xA5, 0x0F};
  BitBuffer buffer(kBytes, sizeof(kBytes));
  EXPECT_EQ(16u, buffer.RemainingBitCount());
  uint32_t val = 0;
  ASSERT_TRUE(buffer.ReadBits(&val, 4));
  EXPECT_EQ(0xAu, val);
  // Takes the low half of 0xA5 and the high half of 0x0F: 5 then 0.
  ASSERT_TRUE(buffer.ReadBits(&val, 8));
  EXPECT_EQ(0x50u, val);
  ExpectOffset(buffer, 1, 4);
  ASSERT_TRUE(buffer.ReadBits(&val, 4));
  EXPECT_EQ(0xFu, val);

  // A marker value: a failed read must not write its output.
  val = 1234;
  EXPECT_FALSE(buffer.ReadBits(&val, 1));
  EXPECT_EQ(1234u, val);
  EXPECT_EQ(0u, buffer.RemainingBitCount());
  ExpectOffset(buffer, 2, 0);
}

TEST(BitBufferTest, PeekBitsAtEveryOffset) {
  const uint8_t kBytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  struct Case {
    size_t skip;
    size_t count;
    uint32_t expected;
  } const kCases[] = {
      {0, 32, 0x12345678},                       // One big-endian word.
      {8, 32, 0x3456789A}, {3, 32, 0x91A2B3C4},  // Spans five bytes.
      {0, 1, 0},           {3, 1, 1},
      {3, 5, 0x12},                    // Exactly the rest of the first byte.
      {3, 13, 0x1234},     {5, 2, 1},  // Inside one byte.
      {7, 9, 0x34},        {12, 12, 0x456},
      {39, 1, 0},  // The very last bit.
      {36, 4, 0xA},        {0, 0, 0},
      {40, 0, 0},  // Nothing left, nothing asked.
  };
  // Each row starts with a fresh buffer, peeks, checks that nothing moved, then reads the same
  // bits. The two calls must agree on the value, and only the second may lower the remaining
  // count.
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.skip << "+" << c.count);
    BitBuffer buffer(kBytes, sizeof(kBytes));
    ASSERT_TRUE(buffer.ConsumeBits(c.skip));
    uint32_t val = 0xDEADBEEF;
    ASSERT_TRUE(buffer.PeekBits(&val, c.count));
    EXPECT_EQ(c.expected, val);
    EXPECT_EQ(40u - c.skip, buffer.RemainingBitCount());  // Did not move.
    ASSERT_TRUE(buffer.ReadBits(&val, c.count));
    EXPECT_EQ(c.expected, val);
    EXPECT_EQ(40u - c.skip - c.count, buffer.RemainingBitCount());
  }
}

// With a null array a request for 0 bits must succeed before the array is looked at. The
// Exp-Golomb read finds no zeros, asks for the single one bit and fails.
TEST(BitBufferTest, ZeroBitsOfEmptyBufferReadsNothing) {
  BitBuffer buffer(nullptr, 0);
  uint32_t val = 7;
  EXPECT_TRUE(buffer.PeekBits(&val, 0));
  EXPECT_EQ(0u, val);
  EXPECT_FALSE(buffer.PeekBits(&val, 1));
  EXPECT_FALSE(buffer.ReadExponentialGolomb(&val));
}

TEST(BitBufferTest, ReadUInt8AtBitOffset) {
  const uint8_t kBytes[] = {0x0A, 0xBC};
  BitBuffer buffer(kBytes, sizeof(kBytes));
  // Puts the read across both bytes: the low half of 0x0A and the high half of 0xBC make 0xAB.
  ASSERT_TRUE(buffer.ConsumeBits(4));
  uint8_t byte = 0;
  ASSERT_TRUE(buffer.ReadUInt8(&byte));
  EXPECT_EQ(0xABu, byte);
  EXPECT_FALSE(buffer.ReadUInt8(&byte));  // Only 4 bits left.
  EXPECT_EQ(0xABu, byte);
  ExpectOffset(buffer, 1, 4);
}

TEST(BitBufferTest, ConsumeBytesKeepsBitOffset) {
  const uint8_t kBytes[] = {0, 0, 0, 0};
  BitBuffer buffer(kBytes, sizeof(kBytes));
  // 3 bits and then 2 bytes make 19 of the 32 bits, so the position is byte 2, bit 3.
  ASSERT_TRUE(buffer.ConsumeBits(3));
  ASSERT_TRUE(buffer.ConsumeBytes(2));
  ExpectOffset(buffer, 2, 3);
  // 13 bits remain: one whole byte fits, two do not.
  EXPECT_FALSE(buffer.ConsumeBytes(2));
  ExpectOffset(buffer, 2, 3);
  // Leaves 5 bits in the last byte, still at bit offset 3.
  ASSERT_TRUE(buffer.ConsumeBytes(1));
  ExpectOffset(buffer, 3, 3);
}

// Every failing operation leaves the position where it was, here 1 byte and
// 3 bits in, with 21 bits left.
TEST(BitBufferTest, FailureLeavesOffsetsUnchanged) {
  // 32 bits in all. After the 11 consumed below, 22 bits is one too many, and 3 bytes is too many
  // because 21 / 8 rounds down to 2.
  const uint8_t kBytes[] = {0xFF, 0xFF, 0xFF, 0x00};
  struct Case {
    const char* name;
    bool (*op)(BitBuffer*);
  } const kCases[] = {
      {"PeekBits 33",
       [](BitBuffer* b) {
         uint32_t v;
         return b->PeekBits(&v, 33);
       }},
      {"PeekBits past end",
       [](BitBuffer* b) {
         uint32_t v;
         return b->PeekBits(&v, 22);
       }},
      {"PeekBits null", [](BitBuffer* b) { return b->PeekBits(nullptr, 1); }},
      {"ReadBits past end",
       [](BitBuffer* b) {
         uint32_t v;
         return b->ReadBits(&v, 22);
       }},
      {"ReadBits 33",
       [](BitBuffer* b) {
         uint32_t v;
         return b->ReadBits(&v, 33);
       }},
      {"ConsumeBits past end", [](BitBuffer* b) { return b->ConsumeBits(22); }},
      {"ConsumeBytes past end",
       [](BitBuffer* b) { return b->ConsumeBytes(3); }},
      {"ConsumeBytes overflowing count",
       [](BitBuffer* b) {
         // 8 times this count wraps to 0 in size_t.
         return b->ConsumeBytes(std::numeric_limits<size_t>::max() / 8 + 1);
       }},
      {"ReadExponentialGolomb null",
       [](BitBuffer* b) { return b->ReadExponentialGolomb(nullptr); }},
      {"Seek past end", [](BitBuffer* b) { return b->Seek(5, 0); }},
      {"Seek bit 8", [](BitBuffer* b) { return b->Seek(0, 8); }},
      {"Seek bit at end", [](BitBuffer* b) { return b->Seek(4, 1); }},
  };
  // Each operation gets its own buffer, so no row depends on what an earlier one did.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BitBuffer buffer(kBytes, sizeof(kBytes));
    // 11 bits are one whole byte and 3 bits of the next.
    ASSERT_TRUE(buffer.ConsumeBits(11));
    EXPECT_FALSE(c.op(&buffer));
    ExpectOffset(buffer, 1, 3);
    EXPECT_EQ(21u, buffer.RemainingBitCount());
  }
}

TEST(BitBufferTest, SeekToValidPositions) {
  const uint8_t kBytes[] = {0x00, 0x80};
  BitBuffer buffer(kBytes, sizeof(kBytes));
  // Skips the zero byte; the next bit is the top bit of 0x80, which is 1.
  ASSERT_TRUE(buffer.Seek(1, 0));
  uint32_t val = 0;
  ASSERT_TRUE(buffer.ReadBits(&val, 1));
  EXPECT_EQ(1u, val);
  // Going backwards is allowed. One bit of the first byte and 8 of the second remain, hence 9.
  ASSERT_TRUE(buffer.Seek(0, 7));
  EXPECT_EQ(9u, buffer.RemainingBitCount());
  // The position just past the last byte is valid as long as the bit offset is 0.
  ASSERT_TRUE(buffer.Seek(2, 0));
  EXPECT_EQ(0u, buffer.RemainingBitCount());
}

// Each code is its own leading zeros, then a number one bit longer than the zeros, less 1. For
// "000010001" the four zeros call for five bits, 10001 is 17, and the result is 16.
TEST(BitBufferTest, ReadsExponentialGolombCodes) {
  struct Case {
    const char* bits;
    uint32_t expected;
  } const kCases[] = {
      {"1", 0},
      {"010", 1},
      {"011", 2},
      {"00100", 3},
      {"0001000", 7},
      {"000010001", 16},
      // The widest code that fits: 31 zeros and 32 value bits.
      {"0000000000000000000000000000000"
       "11111111111111111111111111111111",
       0xFFFFFFFE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bits);
    const std::string bits = c.bits;
    // Ones after the code must not be read into it.
    std::vector<uint8_t> bytes = BytesFromBits(bits + "11111111");
    BitBuffer buffer(bytes.data(), bytes.size());
    uint32_t val = 0xDEADBEEF;
    ASSERT_TRUE(buffer.ReadExponentialGolomb(&val));
    EXPECT_EQ(c.expected, val);
    // The reader must stop right after the code: a 9-bit code ends at byte 1, bit 1, and the
    // 63-bit one at byte 7, bit 7.
    ExpectOffset(buffer, bits.size() / 8, bits.size() % 8);
  }
}

// Codes need not start on a byte boundary, and each one must start exactly where the last ended.
// The 3 bits read first and codes of 1, 3, 3 and 5 bits add up to 15, which is byte 1, bit 7.
TEST(BitBufferTest, ReadsConsecutiveCodesFromBitOffset) {
  std::vector<uint8_t> bytes = BytesFromBits(
      "101"
      "1"
      "010"
      "011"
      "00100");
  BitBuffer buffer(bytes.data(), bytes.size());
  uint32_t val = 0;
  ASSERT_TRUE(buffer.ReadBits(&val, 3));
  const uint32_t kExpected[] = {0, 1, 2, 3};
  for (uint32_t expected : kExpected) {
    ASSERT_TRUE(buffer.ReadExponentialGolomb(&val));
    EXPECT_EQ(expected, val);
  }
  ExpectOffset(buffer, 1, 7);
}

// Covers the ways a code can fail: too many zeros for a 32-bit value, or too few bits left after
// them. With no bits of its own, the last case still scans the 5 padding zeros after "101", then
// asks for 6 bits that are not there.
TEST(BitBufferTest, BadExponentialGolombLeavesPosition) {
  struct Case {
    const char* name;
    std::string bits;
  } const kCases[] = {
      {"only zeros", std::string(32, '0')},
      {"32 leading zeros", std::string(32, '0') + "1" + std::string(32, '1')},
      // Seven zeros call for seven bits after the one; five remain.
      {"value cut short",
       "00000001"
       "1111"},
      {"zeros to the end of the byte", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Start 3 bits in, so that going back is not mistaken for starting over.
    std::vector<uint8_t> bytes = BytesFromBits("101" + c.bits);
    BitBuffer buffer(bytes.data(), bytes.size());
    ASSERT_TRUE(buffer.ConsumeBits(3));
    // Must survive the failure, since the output is written only once the whole value can be read.
    uint32_t val = 1234;
    EXPECT_FALSE(buffer.ReadExponentialGolomb(&val));
    EXPECT_EQ(1234u, val);
    ExpectOffset(buffer, 0, 3);
  }
}

}  // namespace
}  // namespace rtc
