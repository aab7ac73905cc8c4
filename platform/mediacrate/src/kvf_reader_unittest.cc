/*
 * Checks the reader on sound and damaged recordings in memory, on a file still being written, and
 * on the output of a file copy. Small helpers build the layout in layers: integers, prefixed text,
 * record bodies, then whole records. ReadBytes reads one input until no more records come and sums
 * up what the reader returned and logged, for the tests to compare. The tests that use files each
 * make their own TempDir.
 */
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediacrate/kvf.h"
#include "testing/kvf_test_media.h"

namespace {

// Recording bytes written by hand, so that every length can be wrong.
std::string U16(uint16_t v) {
  return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}
std::string U32(uint32_t v) {
  // Low half first: 0x00010002 becomes the bytes 02 00 01 00.
  return U16(static_cast<uint16_t>(v & 0xffff)) +
         U16(static_cast<uint16_t>(v >> 16));
}
// 16 bytes: the magic, the version, flags with the real-time bit set, and the start time as two
// halves with the high one zero. Another version makes a header that must be refused.
std::string Header(uint16_t version = 1) {
  return "NKVF" + U16(version) + U16(1) + U32(1700000000) + U32(0);
}
// The outer length always matches |body| here. A case that needs a wrong one cuts the result short
// or spells out the head itself.
std::string Record(uint8_t kind, uint32_t stamp, const std::string& body) {
  return std::string(1, static_cast<char>(kind)) + U32(stamp) +
         U32(static_cast<uint32_t>(body.size())) + body;
}
std::string Text(const std::string& s) {
  return U16(static_cast<uint16_t>(s.size())) + s;
}
// Meta(1, "k", "v") is 13 bytes: 9 of head, 2 of key length, 1 of key and 1 of value.
std::string Meta(uint32_t stamp, const std::string& key, const std::string& v) {
  return Record(1, stamp, Text(key) + v);
}
std::string Media(uint32_t stamp,
                  const std::string& id,
                  uint16_t kind,
                  const std::string& parm,
                  const std::string& frame) {
  return Record(4, stamp, Text(id) + U16(kind) + Text(parm) + frame);
}

struct Read {
  std::vector<std::string> names;  // of the records read, in order
  IKvfReader::Result last;
  int dropped;
  int log_lines;
};

Read ReadBytes(const std::string& bytes) {
  Read out{{}, IKvfReader::kEnd, 0, 0};
  // The sink counts into |out| by reference, so it must be taken out again before this function
  // returns. At "info" both the warnings for dropped records and the errors are counted.
  vexo::setLogParams("info", [&](const std::string&) { ++out.log_lines; });
  IKvfReader* reader = IKvfReader::openBuffer(
      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!reader) {
    // Stands in for the names, so that a table row can expect a refused input.
    out.names.push_back("(not opened)");
  } else {
    KvfRecord record;
    while ((out.last = reader->next(&record)) == IKvfReader::kRecord)
      out.names.push_back(record.name + "@" + std::to_string(record.stampMs));
    out.dropped = reader->droppedRecords();
    IKvfReader::destroy(reader);
  }
  vexo::setLogParams("info", nullptr);
  return out;
}

// The row "cut body" keeps 12 of 18 bytes: the whole head but only 3 of the 9 body bytes. In
// "impossible length", 0xfffffff0 is over the 32 MiB limit, so reading stops before the record
// counts as dropped: one log line, no drops.
TEST(KvfReaderTest, GoodAndBadInputs) {
  const std::string good = Meta(1, "k", "v");
  // Put after a bad record, "last@9" shows that the reader found the next record's start.
  const std::string tail = Meta(9, "last", "x");
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> want;
    IKvfReader::Result last;
    int dropped;
    int log_lines;
  } cases[] = {
      {"empty recording", Header(), {}, IKvfReader::kEnd, 0, 0},
      {"records", Header() + good + Media(7, "cam", 2, "codec=1;", "\x65") + tail,
       {"k@1", "cam@7", "last@9"}, IKvfReader::kEnd, 0, 0},
      {"short header", Header().substr(0, 15), {"(not opened)"},
       IKvfReader::kEnd, 0, 1},
      {"other magic", "XKVF" + Header().substr(4), {"(not opened)"},
       IKvfReader::kEnd, 0, 1},
      {"other version", Header(2), {"(not opened)"}, IKvfReader::kEnd, 0, 1},
      // A record cut short is not there yet: the end, no complaint.
      {"cut head", Header() + good + Meta(2, "k2", "v").substr(0, 5), {"k@1"},
       IKvfReader::kEnd, 0, 0},
      {"cut body", Header() + good + Meta(2, "k2", "value").substr(0, 12),
       {"k@1"}, IKvfReader::kEnd, 0, 0},
      // Bad inner lengths: the record goes, the next is read.
      {"name beyond the record", Header() + Record(1, 2, U16(50) + "ab") + tail,
       {"last@9"}, IKvfReader::kEnd, 1, 1},
      {"body too short for a name", Header() + Record(2, 2, "a") + tail,
       {"last@9"}, IKvfReader::kEnd, 1, 1},
      {"empty name", Header() + Record(3, 2, Text("") + U16(0)) + tail,
       {"last@9"}, IKvfReader::kEnd, 1, 1},
      {"unknown kind", Header() + Record(9, 2, Text("x")) + tail, {"last@9"},
       IKvfReader::kEnd, 1, 1},
      {"kind 0", Header() + Record(0, 2, Text("x")) + tail, {"last@9"},
       IKvfReader::kEnd, 1, 1},
      {"stream without type", Header() + Record(3, 2, Text("s") + "\x01") + tail,
       {"last@9"}, IKvfReader::kEnd, 1, 1},
      {"media kind 3", Header() + Media(2, "s", 3, "", "x") + tail, {"last@9"},
       IKvfReader::kEnd, 1, 1},
      {"media parm beyond",
       Header() + Record(4, 2, Text("s") + U16(1) + U16(900) + "abc") + tail,
       {"last@9"}, IKvfReader::kEnd, 1, 1},
      {"media without frame", Header() + Media(2, "s", 1, "codec=0;", "") + tail,
       {"last@9"}, IKvfReader::kEnd, 1, 1},
      {"two bad records", Header() + Record(9, 2, "") + good + Record(9, 3, "") +
                              tail,
       {"k@1", "last@9"}, IKvfReader::kEnd, 2, 2},
      // A length no record can have: nothing after it is trusted.
      {"impossible length",
       Header() + good + std::string(1, '\x01') + U32(3) + U32(0xfffffff0) +
           tail,
       {"k@1"}, IKvfReader::kBroken, 0, 1},
  };
  // EXPECT rather than ASSERT, with the row's name in the message, so one failing row does not
  // hide those after it.
  for (const Case& c : cases) {
    const Read got = ReadBytes(c.bytes);
    EXPECT_EQ(got.names, c.want) << c.what;
    // Without a reader the result and the drop count were never read, so only the names and log
    // lines are compared.
    if (c.want != std::vector<std::string>{"(not opened)"}) {
      EXPECT_EQ(got.last, c.last) << c.what;
      EXPECT_EQ(got.dropped, c.dropped) << c.what;
    }
    EXPECT_EQ(got.log_lines, c.log_lines) << c.what;
  }
}

// The same reader must go on after kEnd once the missing bytes arrive, without being opened again.
TEST(KvfReaderTest, AGrowingFileGivesItsRecordsAsTheyComplete) {
  mediacrate_testing::TempDir dir;
  const std::string name = dir.file("g.kvf");
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string first = Header() + Meta(1, "a", "1");
  const std::string second = Meta(2, "b", "2");
  ASSERT_EQ(write(fd, first.data(), first.size()), ssize_t(first.size()));
  // 6 of 13 bytes: the kind, the stamp and the first byte of the length, so not even the head is
  // whole.
  ASSERT_EQ(write(fd, second.data(), 6), 6);
  IKvfReader* reader = IKvfReader::open(name);
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(reader->isRealTime());
  EXPECT_EQ(reader->startTimeMs(), 1700000000);
  KvfRecord record;
  ASSERT_EQ(reader->next(&record), IKvfReader::kRecord);
  EXPECT_EQ(record.name, "a");
  // The reader stays at the start of "b", having taken nothing of the partial head.
  EXPECT_EQ(reader->next(&record), IKvfReader::kEnd);
  // The other 7 bytes complete the head and the body, so the next call gives the whole record.
  ASSERT_EQ(write(fd, second.data() + 6, second.size() - 6),
            ssize_t(second.size() - 6));
  ASSERT_EQ(reader->next(&record), IKvfReader::kRecord);
  EXPECT_EQ(record.name, "b");
  EXPECT_EQ(record.text, "2");
  EXPECT_EQ(record.stampMs, 2u);
  EXPECT_EQ(reader->next(&record), IKvfReader::kEnd);
  IKvfReader::destroy(reader);
  close(fd);
}

// The source holds a good record, one of unknown kind 9, and another good one. The copy must hold
// just the two good ones, with their stamps unchanged.
TEST(KvfReaderTest, FileCopyLeavesTheBadRecordsOut) {
  mediacrate_testing::TempDir dir;
  const std::string from = dir.file("bad.kvf");
  const std::string bytes =
      Header() + Meta(1, "k", "v") + Record(9, 2, "zz") +
      Media(3, "cam", 2, "codec=1;", "frame");
  FILE* f = fopen(from.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  // Copying a recording onto itself is refused at creation.
  EXPECT_EQ(IFileTransfer::create(from, from), nullptr);
  IFileTransfer* copy = IFileTransfer::create(from, dir.file("good.kvf"));
  ASSERT_NE(copy, nullptr);
  // A non-zero result does not mean that there is no output: the good records are still copied, as
  // the read below shows.
  EXPECT_NE(copy->run(), 0);  // one record was bad
  EXPECT_EQ(copy->droppedRecords(), 1);
  IFileTransfer::destroy(copy);
  const Read got = ReadBytes([&] {
    std::ifstream in(dir.file("good.kvf"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  EXPECT_EQ(got.names, (std::vector<std::string>{"k@1", "cam@3"}));
  // No drops on reading the copy: the bad record was left out, not passed along.
  EXPECT_EQ(got.dropped, 0);
}

}  // namespace
