// The video test doubles other tests build on: the bit writer, the Annex B
// splitter, the access-unit and IVF readers.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/testing/access_unit_reader.h"
#include "webrtc/modules/rtp_rtcp/testing/bit_writer.h"

namespace webrtc {
namespace testing {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BitWriterTest, WritesExpGolombCodesAndEscapes) {
  BitWriter w;
  // ue(0) = 1, ue(1) = 010, ue(4) = 00101, then 3 bits 111: 1010 0010 1111.
  w.Ue(0).Ue(1).Ue(4).Bits(7, 3).Trailing();
  // Trailing appends a one bit and then zeros up to the byte boundary, so the last four bits 1111
  // become 1111 1000, or 0xF8.
  EXPECT_EQ((Bytes{0xA2, 0xF8}), w.bytes());
  // A 3 goes in after two zeros when the next byte is 3 or less, and the zero count then restarts.
  // That is why the later run 0 0 0 5 becomes 0 0 3 0 5.
  EXPECT_EQ((Bytes{0, 0, 3, 1, 0, 0, 3, 0, 5}),
            BitWriter::Escape({0, 0, 1, 0, 0, 0, 5}));
  // A 4 cannot be mistaken for part of a start code, so nothing is inserted.
  EXPECT_EQ((Bytes{0, 0, 4}), BitWriter::Escape({0, 0, 4}));
}

TEST(AnnexBTest, SplitsOnThreeAndFourByteStartCodes) {
  const Bytes stream = {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3,
                        0, 0, 0, 0, 1, 0x65, 4, 0, 0};
  // Extra zeros before a start code and at the end of the stream belong to no unit, so the third
  // unit is just 0x65, 4.
  const std::vector<Bytes> units = SplitAnnexB(stream);
  ASSERT_EQ(3u, units.size());
  EXPECT_EQ((Bytes{0x67, 1, 2}), units[0]);
  EXPECT_EQ((Bytes{0x68, 3}), units[1]);
  EXPECT_EQ((Bytes{0x65, 4}), units[2]);
}

// Writes the bytes to a new file and returns its path; the caller has to unlink it. mkstemp fills
// in the X characters in place, so the template is a writable array. The checks are EXPECT because
// gtest's ASSERT macros need a function returning void.
std::string WriteTemp(const Bytes& bytes) {
  char path[] = "/tmp/videodoublesXXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(static_cast<ssize_t>(bytes.size()),
            write(fd, bytes.data(), bytes.size()));
  close(fd);
  return path;
}

TEST(AccessUnitReaderTest, GroupsNalUnitsIntoAccessUnits) {
  // SPS PPS IDR(first slice) IDR(second slice) | SEI slice(first) |
  // slice(first): first_mb_in_slice 0 is the ue(v) "1" in the top bit.
  const Bytes stream = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE,
                        0, 0, 1, 0x65, 0x88, 1, 0, 0, 1, 0x65, 0x40, 2,
                        0, 0, 1, 0x06, 5, 0, 0, 1, 0x41, 0x9A, 3,
                        0, 0, 1, 0x41, 0x9A, 4};
  // A slice whose first payload byte has the top bit set starts a picture: 0x88 and 0x9A do, while
  // 0x40 continues the current one. The SEI comes ahead of its slice and so opens the second unit.
  const std::string path = WriteTemp(stream);
  AccessUnitReader reader(kRtpVideoH264);
  ASSERT_TRUE(reader.Open(path));
  unlink(path.c_str());
  ASSERT_EQ(3u, reader.units().size());
  const AccessUnit& key = reader.units()[0];
  EXPECT_TRUE(key.key);
  // Lengths count the NAL header byte but not the start code: 67 42 is 2, and 65 88 01 is 3.
  EXPECT_EQ((std::vector<size_t>{2, 2, 3, 3}), key.nalu_lengths);
  EXPECT_EQ(0x65, key.data[key.nalu_offsets[3]]);
  EXPECT_FALSE(reader.units()[1].key);
  EXPECT_EQ(2u, reader.units()[1].nalu_offsets.size());
  EXPECT_EQ(1u, reader.units()[2].nalu_offsets.size());
  // The body leaves out the one-byte NAL header 0x67.
  EXPECT_EQ((Bytes{0x42}), reader.FirstSpsBody());
  EXPECT_EQ(7u, reader.AllNalUnits().size());
  std::unique_ptr<RTPFragmentationHeader> f = key.Fragmentation();
  EXPECT_EQ(4, f->fragmentationVectorSize);
  EXPECT_EQ(key.nalu_offsets[2], f->fragmentationOffset[2]);
}

TEST(AccessUnitReaderTest, GroupsH265ByFirstSliceSegmentFlag) {
  // VPS SPS PPS IDR(first) | TRAIL(first) TRAIL(not first).
  const Bytes stream = {0, 0, 1, 0x40, 1, 9, 0, 0, 1, 0x42, 1, 8,
                        0, 0, 1, 0x44, 1, 7, 0, 0, 1, 0x26, 1, 0x80,
                        0, 0, 1, 0x02, 1, 0x80, 0, 0, 1, 0x02, 1, 0x40};
  // The flag is the top bit after the two-byte NAL header: 0x80 starts a picture and 0x40 does
  // not, so the last two slices share a unit.
  const std::string path = WriteTemp(stream);
  AccessUnitReader reader(kRtpVideoH265);
  ASSERT_TRUE(reader.Open(path));
  unlink(path.c_str());
  ASSERT_EQ(2u, reader.units().size());
  EXPECT_TRUE(reader.units()[0].key);
  EXPECT_EQ(4u, reader.units()[0].nalu_offsets.size());
  EXPECT_FALSE(reader.units()[1].key);
  EXPECT_EQ(2u, reader.units()[1].nalu_offsets.size());
  // H.265 NAL headers take two bytes, so only the 8 remains of 0x42, 1, 8.
  EXPECT_EQ((Bytes{8}), reader.FirstSpsBody());
}

TEST(AccessUnitReaderTest, ReadsIvfFramesAndRefusesTruncatedOnes) {
  Bytes ivf = {'D', 'K', 'I', 'F', 0, 0, 32, 0, 'V', 'P', '8', '0'};
  // The IVF file header is 32 bytes long, and the first frame header follows it directly.
  ivf.resize(32, 0);
  const Bytes frames[] = {{0x50, 1, 2}, {0x51, 3}};
  for (const Bytes& f : frames) {
    Bytes header(12, 0);
    // The frame size is a little-endian 32-bit field; these sizes fit its first byte, and the
    // other eleven header bytes stay zero.
    header[0] = static_cast<uint8_t>(f.size());
    ivf.insert(ivf.end(), header.begin(), header.end());
    ivf.insert(ivf.end(), f.begin(), f.end());
  }
  std::string path = WriteTemp(ivf);
  AccessUnitReader reader(kRtpVideoVp8);
  ASSERT_TRUE(reader.Open(path));
  unlink(path.c_str());
  ASSERT_EQ(2u, reader.units().size());
  EXPECT_EQ(frames[0], reader.units()[0].data);
  // In VP8 a clear low bit in the first byte marks a key frame, so 0x50 is one and 0x51 is not.
  EXPECT_TRUE(reader.units()[0].key);
  EXPECT_FALSE(reader.units()[1].key);

  // The second frame still announces two bytes but now has one. Open must refuse the file even
  // though the first frame is complete.
  ivf.pop_back();
  path = WriteTemp(ivf);
  AccessUnitReader truncated(kRtpVideoVp8);
  EXPECT_FALSE(truncated.Open(path));
  unlink(path.c_str());
}

}  // namespace
}  // namespace testing
}  // namespace webrtc
