#include "webrtc/base/bytebuffer.h"

#include <string.h>

#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/buffer.h"

namespace rtc {
namespace {

const char kBytes[] = {0x12,
                       0x34,
                       0x56,
                       0x78,
                       static_cast<char>(0x9A),
                       static_cast<char>(0xBC),
                       static_cast<char>(0xDE),
                       static_cast<char>(0xF0)};

struct OrderCase {
  ByteBuffer::ByteOrder order;
  uint16_t u16;
  uint32_t u32;
  uint64_t u64;
};

class ByteBufferOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ByteBufferOrderTest, ReadsIntegersInItsByteOrder) {
  const OrderCase& c = GetParam();
  ByteBuffer buf(kBytes, sizeof(kBytes), c.order);
  uint8_t u8;
  ASSERT_TRUE(buf.ReadUInt8(&u8));
  EXPECT_EQ(0x12, u8);

  ByteBuffer buf16(kBytes, 2, c.order);
  uint16_t u16;
  ASSERT_TRUE(buf16.ReadUInt16(&u16));
  EXPECT_EQ(c.u16, u16);
  EXPECT_EQ(0u, buf16.Length());

  ByteBuffer buf32(kBytes, 4, c.order);
  uint32_t u32;
  ASSERT_TRUE(buf32.ReadUInt32(&u32));
  EXPECT_EQ(c.u32, u32);

  ByteBuffer buf64(kBytes, 8, c.order);
  uint64_t u64;
  ASSERT_TRUE(buf64.ReadUInt64(&u64));
  EXPECT_EQ(c.u64, u64);
}

TEST_P(ByteBufferOrderTest, WritesWhatItReadsBackAndTheSameBytes) {
  const OrderCase& c = GetParam();
  ByteBuffer buf(c.order);
  buf.WriteUInt8(0x12);
  buf.WriteUInt16(c.u16);
  buf.WriteUInt32(c.u32);
  buf.WriteUInt64(c.u64);
  ASSERT_EQ(15u, buf.Length());
  EXPECT_EQ(0, memcmp(buf.Data() + 1, kBytes, 2));
  EXPECT_EQ(0, memcmp(buf.Data() + 3, kBytes, 4));
  EXPECT_EQ(0, memcmp(buf.Data() + 7, kBytes, 8));

  uint8_t u8;
  uint16_t u16;
  uint32_t u32;
  uint64_t u64;
  ASSERT_TRUE(buf.ReadUInt8(&u8));
  ASSERT_TRUE(buf.ReadUInt16(&u16));
  ASSERT_TRUE(buf.ReadUInt32(&u32));
  ASSERT_TRUE(buf.ReadUInt64(&u64));
  EXPECT_EQ(0x12, u8);
  EXPECT_EQ(c.u16, u16);
  EXPECT_EQ(c.u32, u32);
  EXPECT_EQ(c.u64, u64);
}

INSTANTIATE_TEST_SUITE_P(
    Orders,
    ByteBufferOrderTest,
    ::testing::Values(OrderCase{ByteBuffer::ORDER_NETWORK, 0x1234, 0x12345678,
                                0x123456789ABCDEF0ull},
                      OrderCase{ByteBuffer::ORDER_HOST, 0x3412, 0x78563412,
                                0xF0DEBC9A78563412ull}));

TEST(ByteBufferTest, DefaultsToNetworkOrderAndCapacity4096) {
  ByteBuffer buf;
  EXPECT_EQ(ByteBuffer::ORDER_NETWORK, buf.Order());
  EXPECT_EQ(4096u, buf.Capacity());
  EXPECT_EQ(0u, buf.Length());
}

TEST(ByteBufferTest, ShortReadFailsAndConsumesNothing) {
  ByteBuffer buf(kBytes, 3);
  uint32_t u32 = 7;
  uint64_t u64 = 7;
  char bytes[4];
  std::string text = "keep";
  EXPECT_FALSE(buf.ReadUInt32(&u32));
  EXPECT_FALSE(buf.ReadUInt64(&u64));
  EXPECT_FALSE(buf.ReadBytes(bytes, 4));
  EXPECT_FALSE(buf.ReadString(&text, 4));
  EXPECT_FALSE(buf.Consume(4));
  EXPECT_EQ(3u, buf.Length());
  EXPECT_EQ("keep", text);

  uint16_t u16;
  ASSERT_TRUE(buf.ReadUInt16(&u16));
  EXPECT_EQ(0x1234, u16);
  EXPECT_FALSE(buf.ReadUInt16(&u16));
  uint8_t u8;
  ASSERT_TRUE(buf.ReadUInt8(&u8));
  EXPECT_FALSE(buf.ReadUInt8(&u8));
}

TEST(ByteBufferTest, NullOutputsAreRefused) {
  ByteBuffer buf(kBytes, sizeof(kBytes));
  EXPECT_FALSE(buf.ReadUInt8(nullptr));
  EXPECT_FALSE(buf.ReadUInt16(nullptr));
  EXPECT_FALSE(buf.ReadUInt32(nullptr));
  EXPECT_FALSE(buf.ReadUInt64(nullptr));
  EXPECT_FALSE(buf.ReadString(nullptr, 1));
  EXPECT_EQ(sizeof(kBytes), buf.Length());
}

TEST(ByteBufferTest, ReadStringAppendsToTheText) {
  ByteBuffer buf("world", 5);
  std::string text = "hello ";
  ASSERT_TRUE(buf.ReadString(&text, 5));
  EXPECT_EQ("hello world", text);
  EXPECT_EQ(0u, buf.Length());
}

TEST(ByteBufferTest, NullBytesGiveAnEmptyBufferOfThatCapacity) {
  ByteBuffer buf(nullptr, 10);
  EXPECT_EQ(0u, buf.Length());
  EXPECT_EQ(10u, buf.Capacity());
}

TEST(ByteBufferTest, CopiesABuffer) {
  Buffer source("\x01\x02\x03", 3);
  ByteBuffer buf(source);
  source.data()[0] = 9;
  uint8_t u8;
  ASSERT_TRUE(buf.ReadUInt8(&u8));
  EXPECT_EQ(1, u8);
  EXPECT_EQ(2u, buf.Length());
}

struct GrowthCase {
  size_t write;
  size_t capacity;
};

class ByteBufferGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(ByteBufferGrowthTest, GrowsByHalfOrToWhatIsNeeded) {
  const GrowthCase& c = GetParam();
  ByteBuffer buf;
  std::string payload(c.write, 'x');
  payload.back() = 'y';
  buf.WriteString(payload);
  EXPECT_EQ(c.capacity, buf.Capacity());
  EXPECT_EQ(std::string(buf.Data(), buf.Length()), payload);
}

INSTANTIATE_TEST_SUITE_P(Sizes,
                         ByteBufferGrowthTest,
                         ::testing::Values(GrowthCase{4096, 4096},
                                           GrowthCase{5000, 6144},
                                           GrowthCase{10000, 10000}));

TEST(ByteBufferTest, WriteAfterConsumeMovesUnreadBytesToTheFront) {
  char bytes[20];
  for (int i = 0; i < 20; ++i)
    bytes[i] = static_cast<char>(i);
  ByteBuffer buf(bytes, sizeof(bytes));
  ByteBuffer::ReadPosition saved = buf.GetReadPosition();
  ASSERT_TRUE(buf.Consume(10));
  ByteBuffer::ReadPosition after_consume = buf.GetReadPosition();

  buf.WriteUInt32(0xAABBCCDD);

  EXPECT_EQ(20u, buf.Capacity());  // room was made inside the same array
  ASSERT_EQ(14u, buf.Length());
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(10 + i, buf.Data()[i]);
  EXPECT_EQ(std::string("\xAA\xBB\xCC\xDD"), std::string(buf.Data() + 10, 4));
  // The storage was reorganised: positions saved before are stale.
  EXPECT_FALSE(buf.SetReadPosition(saved));
  EXPECT_FALSE(buf.SetReadPosition(after_consume));
}

TEST(ByteBufferTest, WriteThatFitsLeavesVersionAlone) {
  ByteBuffer buf;
  buf.WriteUInt32(1);
  ByteBuffer::ReadPosition before = buf.GetReadPosition();
  uint16_t u16;
  ASSERT_TRUE(buf.ReadUInt16(&u16));
  buf.WriteUInt32(2);
  ASSERT_TRUE(buf.SetReadPosition(before));
  EXPECT_EQ(8u, buf.Length());
}

TEST(ByteBufferTest, ResizeKeepsAtMostTheRequestedUnreadBytes) {
  ByteBuffer buf(kBytes, sizeof(kBytes));
  ASSERT_TRUE(buf.Consume(2));
  buf.Resize(4);
  EXPECT_EQ(8u, buf.Capacity());
  ASSERT_EQ(4u, buf.Length());
  EXPECT_EQ(0, memcmp(buf.Data(), kBytes + 2, 4));

  buf.Resize(100);  // beyond the capacity: max(100, 8 * 3 / 2)
  EXPECT_EQ(100u, buf.Capacity());
  ASSERT_EQ(4u, buf.Length());
  EXPECT_EQ(0, memcmp(buf.Data(), kBytes + 2, 4));
}

TEST(ByteBufferTest, GrowsFromZeroCapacity) {
  ByteBuffer buf(nullptr, 0);
  buf.WriteUInt8(7);
  buf.WriteUInt16(0x0102);
  EXPECT_EQ(3u, buf.Length());
  EXPECT_EQ(std::string("\x07\x01\x02"), std::string(buf.Data(), 3));
}

}  // namespace
}  // namespace rtc
