/*
 * Checks the two-byte length framing of signal records in both directions, with no socket
 * involved. PackSignalRecord is tried at the edges of the length it accepts, and its output
 * parameter is watched on refusal. SignalRecordBuffer is driven the way a reader drives it: copy
 * bytes to free_data, announce them with Added, then let Cut hand out the complete payloads. The
 * streams come from a local helper that also frames lengths the packer refuses, so the cutting
 * side is tested over the full 16-bit range.
 */
#include "src/nyxbase/signalchannal/signalrecord.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtcbase {
namespace {

// Frames by hand, high byte first, so expected streams do not depend on PackSignalRecord. A
// payload of 300 bytes starts with 0x01 0x2c.
std::string Record(const std::string& payload) {
  std::string r;
  r.push_back(static_cast<char>(payload.size() >> 8));
  r.push_back(static_cast<char>(payload.size() & 0xff));
  return r + payload;
}

struct PackCase {
  int len;
  bool packed;
  uint8_t hi, lo;
};

// The limit applies to the whole record: 32765 + 2 is 32767, the largest signed 16-bit value, so
// 32766 is the first length refused.
TEST(PackSignalRecordTest, WritesBigEndianLengthUpToTheSignedLimit) {
  const PackCase cases[] = {
      {0, true, 0x00, 0x00},       {1, true, 0x00, 0x01},
      {255, true, 0x00, 0xff},     {256, true, 0x01, 0x00},
      {32765, true, 0x7f, 0xfd},   {32766, false, 0, 0},
      {65535, false, 0, 0},        {65536, false, 0, 0},
      {-1, false, 0, 0},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.len);
    std::string payload(c.len > 0 ? c.len : 1, 'p');
    // A varying pattern, so a payload copied from or to the wrong offset fails the memcmp.
    for (size_t i = 0; i < payload.size(); ++i)
      payload[i] = static_cast<char>(i * 7);
    // No accepted case gives a record this large, so a size written by mistake on refusal shows.
    uint16_t size = 0xbeef;
    std::unique_ptr<char[]> record(
        PackSignalRecord(payload.data(), c.len, &size));
    if (!c.packed) {
      EXPECT_EQ(nullptr, record);
      EXPECT_EQ(0xbeef, size);  // untouched
      continue;
    }
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(c.len + 2, size);
    EXPECT_EQ(c.hi, static_cast<uint8_t>(record[0]));
    EXPECT_EQ(c.lo, static_cast<uint8_t>(record[1]));
    EXPECT_EQ(0, memcmp(record.get() + 2, payload.data(), c.len));
  }
}

TEST(PackSignalRecordTest, NullPayloadGivesNothing) {
  uint16_t size = 7;
  // The length 3 is valid in itself; only the null pointer can cause the refusal.
  EXPECT_EQ(nullptr, PackSignalRecord(nullptr, 3, &size));
  EXPECT_EQ(7, size);
}

TEST(OpenPrologueTest, IsMarkerMagicAndVersion) {
  // Ten bytes just hold the prologue. With room for nine the result is null, not a shortened
  // prologue.
  std::unique_ptr<char[]> p(MakeOpenPrologue(10));
  ASSERT_NE(nullptr, p);
  const unsigned char expected[10] = {0x58, 'v', 'e', 'x', 'a',
                                      'n',  'y', 'x', 0x02, 0x01};
  EXPECT_EQ(0, memcmp(expected, p.get(), 10));
  EXPECT_EQ(nullptr, MakeOpenPrologue(9));
}

// Feeds |pieces| of |stream| one after the other and collects the records.
std::vector<std::string> CutPieces(const std::string& stream,
                                   const std::vector<size_t>& cuts,
                                   size_t capacity = 1 << 20) {
  SignalRecordBuffer buffer(capacity);
  std::vector<std::string> got;
  size_t from = 0;
  // Cuts must be ascending, since end - from is unsigned. The stream's end is added as the last
  // cut so the remainder is fed too; a cut already at the end just feeds an empty piece.
  std::vector<size_t> ends = cuts;
  ends.push_back(stream.size());
  for (size_t end : ends) {
    memcpy(buffer.free_data(), stream.data() + from, end - from);
    buffer.Added(end - from);
    from = end;
    buffer.Cut([&got](const char* p, int len) {
      got.emplace_back(p, len);
      return true;
    });
  }
  // Holds only because the streams given here end on a record boundary.
  EXPECT_EQ(0u, buffer.held());
  return got;
}

TEST(SignalRecordBufferTest, EverySplitPositionDeliversEachRecordOnce) {
  const std::vector<std::string> payloads = {"a", "", std::string(300, 'x'),
                                             "tail"};
  std::string stream;
  for (const std::string& p : payloads)
    stream += Record(p);
  // The stream is 3 + 2 + 302 + 6 = 313 bytes, so the cut runs from 0 to 313, through length
  // fields, payloads and the boundaries around the empty record.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(payloads, CutPieces(stream, {cut}));
  }
  // Two cuts: between the two length bytes of one record and anywhere later.
  for (size_t second = 2; second <= stream.size(); second += 5)
    EXPECT_EQ(payloads, CutPieces(stream, {1, second}));
}

TEST(SignalRecordBufferTest, LargestRecordAndSplitLengthField) {
  std::string big(65535, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i);
  // The big record takes 65537 bytes and the second 3. Cuts at 1 and 65538 fall inside a length
  // field, 2 and 65537 just after a field or record, and size - 1 holds back only the final "z".
  const std::string stream = Record(big) + Record("z");
  const std::vector<std::string> expected = {big, "z"};
  for (size_t cut : {size_t(1), size_t(2), size_t(40000), size_t(65537),
                     size_t(65538), stream.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(expected, CutPieces(stream, {cut}));
  }
}

TEST(SignalRecordBufferTest, ReportsMovedRestOnlyAfterCutRecords) {
  SignalRecordBuffer buffer(64);
  // The explicit length keeps the zero byte, which a plain literal would drop. It is the first
  // half of the next record's length field.
  const std::string bytes = Record("ab") + std::string("\x00", 1);
  memcpy(buffer.free_data(), bytes.data(), bytes.size());
  buffer.Added(bytes.size());
  int calls = 0;
  auto r = buffer.Cut([&](const char*, int) {
    ++calls;
    return true;
  });
  EXPECT_EQ(1, r.records);
  EXPECT_TRUE(r.moved_rest);
  EXPECT_EQ(1u, buffer.held());
  // A lone length byte with nothing cut before it stays where it is.
  r = buffer.Cut([&](const char*, int) { return true; });
  EXPECT_EQ(0, r.records);
  EXPECT_FALSE(r.moved_rest);
}

TEST(SignalRecordBufferTest, FullBufferStillDeliversCompleteRecords) {
  // 10 bytes of room: one record of 3 and the start of one of 20.
  SignalRecordBuffer buffer(10);
  const std::string bytes = Record("abc") + Record(std::string(20, 'q'));
  // Room for 10 of the 27 bytes: all 5 of the first record, then the length and 3 payload bytes of
  // the second. Those last 5 are what stays held.
  const size_t n = std::min(buffer.free_size(), bytes.size());
  memcpy(buffer.free_data(), bytes.data(), n);
  buffer.Added(n);
  EXPECT_TRUE(buffer.full());
  std::vector<std::string> got;
  buffer.Cut([&](const char* p, int len) {
    got.emplace_back(p, len);
    return true;
  });
  EXPECT_EQ(std::vector<std::string>{"abc"}, got);
  EXPECT_EQ(5u, buffer.held());
}

TEST(SignalRecordBufferTest, StopLeavesTheBufferAlone) {
  SignalRecordBuffer buffer(64);
  const std::string bytes = Record("one") + Record("two");
  memcpy(buffer.free_data(), bytes.data(), bytes.size());
  buffer.Added(bytes.size());
  int calls = 0;
  // Once the callback returns false, Cut must not touch its positions again, or it would undo the
  // Reset made inside the callback. The second record is never offered.
  auto r = buffer.Cut([&](const char*, int) {
    ++calls;
    buffer.Reset();  // what a DisConnect from a listener does
    return false;
  });
  EXPECT_EQ(1, calls);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(0u, buffer.held());
}

}  // namespace
}  // namespace rtcbase
