// The file layout our own reader code can check without outside tools: the
// box sizes that chain the top level together, the 64-bit mdat header and
// the chunk offsets that point into it.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "mp4v2/mp4v2.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Get32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 |
         b[at + 2] << 8 | b[at + 3];
}
uint64_t Get64(const Bytes& b, size_t at) {
  return static_cast<uint64_t>(Get32(b, at)) << 32 | Get32(b, at + 4);
}
std::string Type(const Bytes& b, size_t at) {
  return std::string(b.begin() + at, b.begin() + at + 4);
}

// One top-level box as its header says.
struct TopBox {
  std::string type;
  uint64_t offset;
  uint64_t size;         // the whole box, header included
  uint32_t header_size;  // 8, or 16 with a 64-bit size
};

// The top-level boxes of |file|; fails the test when a size does not chain
// to the next box or past the end.
std::vector<TopBox> TopBoxes(const Bytes& file) {
  std::vector<TopBox> boxes;
  uint64_t at = 0;
  while (at + 8 <= file.size()) {
    TopBox box{Type(file, at + 4), at, Get32(file, at), 8};
    if (box.size == 1) {
      EXPECT_LE(at + 16, file.size());
      box.size = Get64(file, at + 8);
      box.header_size = 16;
    }
    EXPECT_GE(box.size, box.header_size) << box.type;
    EXPECT_LE(at + box.size, file.size()) << box.type;
    if (box.size < box.header_size || at + box.size > file.size())
      break;
    boxes.push_back(box);
    at += box.size;
  }
  EXPECT_EQ(file.size(), at) << "bytes after the last box";
  return boxes;
}

// The first box of |type| anywhere below |from|..|to| (a depth-first walk
// of the container boxes the sample tables sit in).
bool FindBox(const Bytes& file, uint64_t from, uint64_t to,
             const std::string& type, uint64_t* found) {
  static const char* kContainers[] = {"moov", "trak", "mdia", "minf", "stbl"};
  uint64_t at = from;
  while (at + 8 <= to) {
    const uint32_t size = Get32(file, at);
    if (size < 8 || at + size > to)
      return false;
    const std::string t = Type(file, at + 4);
    if (t == type) {
      *found = at;
      return true;
    }
    for (const char* c : kContainers) {
      if (t == c && FindBox(file, at + 8, at + size, type, found))
        return true;
    }
    at += size;
  }
  return false;
}

class Mp4WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/nyx-mp4v2-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
    path_ = dir_ + "/out.mp4";
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  Bytes ReadFile() {
    Bytes bytes;
    FILE* f = fopen(path_.c_str(), "rb");
    if (!f)
      return bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
      bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(Mp4WriterTest, MdatHasA64BitSizeCoveringEverySample) {
  MP4FileHandle file = MP4Create(path_.c_str());
  ASSERT_NE(MP4_INVALID_FILE_HANDLE, file);
  ASSERT_TRUE(MP4SetTimeScale(file, 90000));
  const MP4TrackId audio = MP4AddAudioTrack(file, 16000, 1024);
  ASSERT_NE(MP4_INVALID_TRACK_ID, audio);
  const uint8_t config[] = {0x14, 0x08};
  ASSERT_TRUE(MP4SetTrackESConfiguration(file, audio, config, sizeof(config)));
  // Samples of distinct sizes and contents, so that a wrong offset or size
  // shows.
  std::vector<Bytes> samples;
  uint64_t payload = 0;
  for (int i = 0; i < 40; ++i) {
    samples.push_back(Bytes(100 + i * 37, static_cast<uint8_t>(i + 1)));
    payload += samples.back().size();
    ASSERT_TRUE(MP4WriteSample(file, audio, samples.back().data(),
                               static_cast<uint32_t>(samples.back().size())));
  }
  MP4Close(file);

  const Bytes bytes = ReadFile();
  const std::vector<TopBox> boxes = TopBoxes(bytes);
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ("ftyp", boxes[0].type);
  EXPECT_EQ("mdat", boxes[1].type);
  EXPECT_EQ("moov", boxes[2].type);
  // The 32-bit size field says "look further", the 64-bit one counts its
  // own 16-byte header and every sample.
  const TopBox& mdat = boxes[1];
  EXPECT_EQ(1u, Get32(bytes, mdat.offset));
  EXPECT_EQ(16u, mdat.header_size);
  EXPECT_EQ(16 + payload, mdat.size);

  // Each chunk offset (one sample a chunk) finds its sample's bytes inside
  // the mdat payload, in order.
  uint64_t co64 = 0;
  ASSERT_TRUE(FindBox(bytes, boxes[2].offset + 8,
                      boxes[2].offset + boxes[2].size, "co64", &co64));
  ASSERT_EQ(samples.size(), Get32(bytes, co64 + 12));
  uint64_t expected_offset = mdat.offset + mdat.header_size;
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint64_t offset = Get64(bytes, co64 + 16 + 8 * i);
    EXPECT_EQ(expected_offset, offset) << i;
    ASSERT_LE(offset + samples[i].size(), mdat.offset + mdat.size) << i;
    EXPECT_EQ(samples[i], Bytes(bytes.begin() + offset,
                                bytes.begin() + offset + samples[i].size()))
        << i;
    expected_offset += samples[i].size();
  }
}

TEST_F(Mp4WriterTest, EmptyFileStillChainsItsBoxes) {
  MP4FileHandle file = MP4Create(path_.c_str());
  ASSERT_NE(MP4_INVALID_FILE_HANDLE, file);
  MP4Close(file);
  const Bytes bytes = ReadFile();
  const std::vector<TopBox> boxes = TopBoxes(bytes);
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ("mdat", boxes[1].type);
  EXPECT_EQ(16u, boxes[1].size);
}

// Where |type| first stands in |bytes| as a box type; 0 when nowhere.
size_t TypeAt(const Bytes& bytes, const std::string& type) {
  for (size_t at = 4; at + 4 <= bytes.size(); ++at) {
    if (Type(bytes, at) == type)
      return at - 4;
  }
  return 0;
}

// A VP8 track is a "vp08" visual sample entry of its size whose one child
// is a version 1 "vpcC" of 8-bit pictures: what players look for; no
// "avcC", and H.264 parameter sets given to it are not kept.
TEST_F(Mp4WriterTest, Vp8TrackIsAVp08EntryWithItsConfiguration) {
  MP4FileHandle file = MP4Create(path_.c_str());
  ASSERT_NE(MP4_INVALID_FILE_HANDLE, file);
  ASSERT_TRUE(MP4SetTimeScale(file, 90000));
  const MP4TrackId video =
      MP4AddVP8VideoTrack(file, 90000, MP4_INVALID_DURATION, 352, 288);
  ASSERT_NE(MP4_INVALID_TRACK_ID, video);
  const uint8_t sps[] = {0x67, 0x42, 0xC0, 0x1F};
  MP4AddH264SequenceParameterSet(file, video, sps, sizeof(sps));
  const Bytes frame(300, 0x5A);
  ASSERT_TRUE(MP4WriteSample(file, video, frame.data(), 300, 3000, 0, true));
  MP4Close(file);

  const Bytes bytes = ReadFile();
  ASSERT_EQ(3u, TopBoxes(bytes).size());
  EXPECT_EQ(0u, TypeAt(bytes, "avcC"));
  const size_t entry = TypeAt(bytes, "vp08");
  ASSERT_NE(0u, entry);
  // 8 header, 6 reserved, 2 data reference index, 16 predefined, then the
  // size.
  EXPECT_EQ(352u, Get32(bytes, entry + 32) >> 16);
  EXPECT_EQ(288u, Get32(bytes, entry + 32) & 0xFFFF);
  // The visual sample entry is 86 bytes; the configuration box follows.
  const size_t config = entry + 86;
  ASSERT_EQ("vpcC", Type(bytes, config + 4));
  EXPECT_EQ(Get32(bytes, entry), 86 + Get32(bytes, config));
  EXPECT_EQ(20u, Get32(bytes, config));
  EXPECT_EQ(1u, bytes[config + 8]);        // version
  EXPECT_EQ(8u, bytes[config + 14] >> 4);  // bit depth
  // No initialization data.
  EXPECT_EQ(0, bytes[config + 18] | bytes[config + 19]);
}

}  // namespace
