#include "webrtc/base/crc32.h"

#include <string.h>

#include <string>

#include "gtest/gtest.h"

namespace rtc {
namespace {

// Bit at a time, no table: an independent check of the table-driven code.
uint32_t BitwiseCrc32(const std::string& data) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char b : data) {
    c ^= b;
    for (int i = 0; i < 8; ++i)
      c = (c >> 1) ^ (0xEDB88320 & (0u - (c & 1)));
  }
  return ~c;
}

TEST(Crc32Test, KnownChecksums) {
  struct Case {
    std::string data;
    uint32_t crc;
  } const kCases[] = {
      {"", 0},
      {"123456789", 0xCBF43926},
      {"a", 0xE8B7BE43},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
      {std::string(32, '\0'), 0x190A55AD},
      {std::string(4, '\xff'), 0xFFFFFFFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(c.crc, ComputeCrc32(c.data.data(), c.data.size()));
  }
}

TEST(Crc32Test, EveryByteValueMatchesBitwiseComputation) {
  // Touches each table entry once.
  for (int i = 0; i < 256; ++i) {
    std::string data(1, static_cast<char>(i));
    data += "\x5a\x00\xa5";
    SCOPED_TRACE(i);
    EXPECT_EQ(BitwiseCrc32(data), ComputeCrc32(data.data(), data.size()));
  }
}

TEST(Crc32Test, PiecewiseEqualsWhole) {
  const std::string kData = "The quick brown fox jumps over the lazy dog";
  const uint32_t whole = ComputeCrc32(kData.data(), kData.size());
  struct Split {
    size_t first;
    size_t second;
  } const kSplits[] = {
      {0, 0},
      {0, kData.size()},
      {1, 1},
      {9, 20},
      {kData.size() - 1, kData.size()},
      {kData.size(), kData.size()},
  };
  for (const auto& s : kSplits) {
    SCOPED_TRACE(testing::Message() << s.first << "/" << s.second);
    uint32_t crc = UpdateCrc32(0, kData.data(), s.first);
    crc = UpdateCrc32(crc, kData.data() + s.first, s.second - s.first);
    crc = UpdateCrc32(crc, kData.data() + s.second, kData.size() - s.second);
    EXPECT_EQ(whole, crc);
  }

  uint32_t crc = 0;
  for (char ch : kData)
    crc = UpdateCrc32(crc, &ch, 1);
  EXPECT_EQ(whole, crc);
}

}  // namespace
}  // namespace rtc
