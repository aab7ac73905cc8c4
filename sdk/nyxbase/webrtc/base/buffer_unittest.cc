/*
 * Pins down the contents, size and capacity of a buffer after construction, copying, moving and
 * growth. Exact capacities are asserted, so a change to the growth rule shows up here. Storage
 * pointers are compared where an array must be reused or handed over rather than copied.
 */
#include "webrtc/base/buffer.h"

#include <string.h>

#include <string>
#include <utility>

#include "gtest/gtest.h"

namespace rtc {
namespace {

std::string Text(const Buffer& buf) {
  return std::string(reinterpret_cast<const char*>(buf.data()), buf.size());
}

TEST(BufferTest, SizeAndCapacityConstructors) {
  Buffer sized(10);
  EXPECT_EQ(10u, sized.size());
  EXPECT_EQ(10u, sized.capacity());

  Buffer reserved(10, 100);
  EXPECT_EQ(10u, reserved.size());
  EXPECT_EQ(100u, reserved.capacity());

  // A capacity below the size is raised to the size.
  Buffer never_below_size(10, 4);
  EXPECT_EQ(10u, never_below_size.capacity());

  Buffer empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(0u, empty.capacity());
}

TEST(BufferTest, CopyIsIndependentWithCapacityOfItsSize) {
  Buffer original("abc", 3, 64);
  Buffer copy(original);
  EXPECT_EQ(3u, copy.capacity());
  EXPECT_EQ(original, copy);
  copy.data()[0] = 'x';
  EXPECT_EQ("abc", Text(original));
  EXPECT_EQ("xbc", Text(copy));

  // Starts with more room than needed: assignment replaces the array instead of reusing it, so the
  // capacity drops from 8 to 3.
  Buffer assigned("zzzzzzzz", 8);
  assigned = original;
  EXPECT_EQ("abc", Text(assigned));
  EXPECT_EQ(3u, assigned.capacity());
  original.data()[1] = 'y';
  EXPECT_EQ("abc", Text(assigned));
}

TEST(BufferTest, MoveLeavesTheSourceEmpty) {
  Buffer source("abc", 3);
  // The same address after the move proves that the array changed hands without a copy.
  const uint8_t* storage = source.data();
  Buffer moved(std::move(source));
  EXPECT_EQ(storage, moved.data());
  EXPECT_EQ("abc", Text(moved));
  EXPECT_EQ(0u, source.size());
  EXPECT_EQ(0u, source.capacity());

  Buffer target("q", 1);
  target = std::move(moved);
  EXPECT_EQ("abc", Text(target));
  EXPECT_EQ(0u, moved.size());
}

TEST(BufferTest, SetDataReusesStorageThatFits) {
  Buffer buf(0, 16);
  const uint8_t* storage = buf.data();
  buf.SetData("hello", 5);
  EXPECT_EQ(storage, buf.data());
  EXPECT_EQ("hello", Text(buf));
  EXPECT_EQ(16u, buf.capacity());

  buf.SetData("0123456789abcdefg", 17);  // max(17, 16 * 3 / 2)
  EXPECT_EQ("0123456789abcdefg", Text(buf));
  EXPECT_EQ(24u, buf.capacity());
}

TEST(BufferTest, AppendGrowsByHalfAndKeepsContents) {
  Buffer buf("abcd", 4);
  buf.AppendData("e", 1);  // max(5, 4 * 3 / 2)
  EXPECT_EQ(6u, buf.capacity());
  buf.AppendData("f", 1);
  EXPECT_EQ(6u, buf.capacity());
  // 6 + 10 = 16 bytes are needed, while half again would give only 9.
  buf.AppendData("0123456789", 10);  // more than half again: what is needed
  EXPECT_EQ(16u, buf.capacity());
  EXPECT_EQ("abcdef0123456789", Text(buf));
}

TEST(BufferTest, AppendAndSetFromItsOwnData) {
  Buffer buf("abcd", 4);
  // Needs 8 bytes with room for 4, so the old array must stay alive until its bytes are copied
  // twice.
  buf.AppendData(buf.data(), buf.size());  // reallocates under the source
  EXPECT_EQ("abcdabcd", Text(buf));
  // Fits in place with overlapping ranges: bytes 2 to 5 move to 0 to 3.
  buf.SetData(buf.data() + 2, 4);
  EXPECT_EQ("cdab", Text(buf));
}

TEST(BufferTest, SetSizeEnsureCapacityAndClear) {
  Buffer buf("abc", 3);
  buf.SetSize(2);
  EXPECT_EQ("ab", Text(buf));
  EXPECT_EQ(3u, buf.capacity());
  buf.SetSize(5);  // max(5, 3 * 3 / 2)
  EXPECT_EQ(5u, buf.size());
  EXPECT_EQ(5u, buf.capacity());
  // Only the two kept bytes are compared, because the added ones have no defined value.
  EXPECT_EQ(0, memcmp(buf.data(), "ab", 2));

  // An explicit request is met exactly, and the smaller one below changes nothing.
  buf.EnsureCapacity(100);
  EXPECT_EQ(100u, buf.capacity());
  EXPECT_EQ(5u, buf.size());
  EXPECT_EQ(0, memcmp(buf.data(), "ab", 2));
  buf.EnsureCapacity(10);
  EXPECT_EQ(100u, buf.capacity());

  buf.Clear();
  EXPECT_EQ(0u, buf.size());
  EXPECT_EQ(100u, buf.capacity());
}

}  // namespace
}  // namespace rtc
