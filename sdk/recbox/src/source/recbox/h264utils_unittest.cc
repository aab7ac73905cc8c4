/*
 * Checks start-code search, key-frame splitting, bit reading and SPS parsing. Hand-written byte
 * strings, many joined by Cat(), pin down the edge cases of the first three, and a slow reference
 * scan checks the vectorised one. The SPS tests encode streams into a temporary directory through
 * the fixtures and take the first parameter set from them. Outputs start from values that a real
 * result would not have, so an untouched one shows.
 */
#include "recbox/h264utils.h"

#include <string.h>

#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "recbox/h264bitreader.h"
#include "recbox/h264sps.h"
#include "recbox/testing/h264_fixtures.h"

namespace {

using recbox_testing::Bytes;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kSc4 = {0, 0, 0, 1};
const Bytes kSc3 = {0, 0, 1};
// The low five bits of each first byte give the type: 0x67 is 7 (SPS), 0x68 is 8 (PPS), 0x65 is 5
// (IDR), 0x41 is 1, 0x06 is 6 (SEI) and 0x09 is 9 (AUD).
const Bytes kSps = {0x67, 0x42, 0xC0, 0x1E, 0xDA, 0x02, 0x80};
const Bytes kPps = {0x68, 0xCE, 0x3C, 0x80};
const Bytes kIdr = {0x65, 0x88, 0x84, 0x00, 0x21};
const Bytes kSlice = {0x41, 0x9A, 0x02};
const Bytes kSei = {0x06, 0x05, 0x01, 0x80};
const Bytes kAud = {0x09, 0xF0};

// The zero results cover another unit type, a start code that is not at the front, and codes with
// no header byte behind them.
TEST(H264UtilsTest, IsSpsPps) {
  struct {
    Bytes data;
    int result;
  } cases[] = {
      {Cat({kSc4, kSps}), 1},       {Cat({kSc3, kPps}), 2},
      {Cat({kSc3, kIdr}), 0},       {Bytes{0, 0, 1}, 0},
      {Bytes{1, 0, 0, 1, 0x67}, 0}, {Bytes{0, 0, 0, 1}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, isSps_Pps(c.data.data(), c.data.size()));
  EXPECT_EQ(0, isSps_Pps(nullptr, 10));
}

TEST(H264UtilsTest, FindStartCode) {
  Bytes a = Cat({Bytes{9, 9}, kSc3, kIdr});
  EXPECT_EQ(2u, h264::findStartCode(a.data(), a.size()));
  Bytes b = Cat({Bytes{9}, kSc4});
  EXPECT_EQ(1u, h264::findStartCode(b.data(), b.size()));
  // Only codes that lie wholly inside the range count.
  EXPECT_EQ(0u, h264::findStartCode(b.data(), 4));
  Bytes none = {1, 2, 3, 0, 0};
  EXPECT_EQ(0u, h264::findStartCode(none.data(), none.size()));
}

// The fast scan against a plain byte-by-byte one, over buffers with start
// codes and runs of zeros planted at every offset of a 16-byte block.
TEST(H264UtilsTest, NextStartCodeMatchesAPlainScan) {
  // The reference applies the rule one byte at a time and returns the size when nothing is found,
  // as NextStartCode() does.
  auto plain = [](const Bytes& d, size_t from) {
    for (size_t i = from; i + 3 <= d.size(); ++i) {
      if (d[i] == 0 && d[i + 1] == 0 &&
          (d[i + 2] == 1 ||
           (d[i + 2] == 0 && i + 4 <= d.size() && d[i + 3] == 1)))
        return i;
    }
    return d.size();
  };
  // A fixed seed makes each run test the same buffers.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  for (int round = 0; round < 2000; ++round) {
    // Sizes run from 1 to 97, so some buffers are too short for a 16-place step and others take
    // several.
    Bytes d(static_cast<size_t>(round % 97) + 1);
    for (uint8_t& b : d)
      b = next() | 2;  // no zeros or ones of its own
    size_t plant = round % d.size();
    const Bytes patterns[] = {{0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0, 1},
                              {0, 0}, {0, 0, 0}, {0, 1}, {0, 0, 2, 0, 0, 1}};
    const Bytes& p = patterns[round % 7];
    // A pattern planted near the end is cut off there, which tests codes that do not fit in the
    // range.
    for (size_t k = 0; k < p.size() && plant + k < d.size(); ++k)
      d[plant + k] = p[k];
    // Starting at plant + 1 lands inside the pattern: 00 00 00 01 must then be found as a 3-byte
    // code. It can also equal the size, where both scans return the size.
    for (size_t from : {size_t{0}, plant, plant + 1}) {
      if (from > d.size())
        continue;
      EXPECT_EQ(plain(d, from), h264::NextStartCode(d.data(), d.size(), from))
          << "round " << round << " from " << from;
    }
  }
}

TEST(H264UtilsTest, SplitKeyFrame) {
  // One set at the limit and one just below it; 0x27 & 0x1F is 7, so both count as SPS.
  Bytes big_sps(100, 0x67);
  Bytes sps99(99, 0x27);
  struct Case {
    const char* name;
    Bytes frame;
    bool key;
    size_t skipped;  // bytes in front of the IDR's start code
    Bytes sps;
    Bytes pps;
  } cases[] = {
      {"sps pps idr", Cat({kSc4, kSps, kSc4, kPps, kSc4, kIdr}), true,
       kSps.size() + kPps.size() + 8, kSps, kPps},
      {"mixed start codes",
       Cat({kSc4, kSps, kSc3, kPps, kSc4, kSei, kSc3, kIdr, kSc3, kIdr}), true,
       4 + kSps.size() + 3 + kPps.size() + 4 + kSei.size(), kSps, kPps},
      {"3-byte first code", Cat({kSc3, kSps, kSc3, kPps, kSc3, kIdr}), true,
       3 + kSps.size() + 3 + kPps.size(), kSps, kPps},
      {"idr only", Cat({kSc4, kIdr}), true, 0, {}, {}},
      {"p slice", Cat({kSc4, kSlice}), false, 0, {}, {}},
      {"sei first", Cat({kSc4, kSei, kSc4, kIdr}), false, 0, {}, {}},
      {"aud first", Cat({kSc4, kAud, kSc4, kSps, kSc4, kIdr}), false, 0, {},
       {}},
      {"sets only", Cat({kSc4, kSps, kSc4, kPps}), false, 0, kSps, kPps},
      {"sps of 100 bytes", Cat({kSc4, big_sps, kSc4, kPps, kSc4, kIdr}), false,
       0, {}, {}},
      {"sps of 99 bytes", Cat({kSc4, sps99, kSc4, kIdr}), true,
       4 + sps99.size(), sps99, {}},
      {"short", Bytes{0, 0, 1}, false, 0, {}, {}},
      {"no start code", Cat({Bytes{1, 2, 3}, kSc4, kIdr}), false, 0, {}, {}},
  };
  for (const Case& c : cases) {
    uint8_t sps[100], pps[100];
    // A remaining -1 shows that a length was never written.
    int32_t sps_len = -1, pps_len = -1;
    const uint8_t* cursor = c.frame.data();
    uint32_t remaining = c.frame.size();
    bool key =
        h264::splitKeyFrame(cursor, remaining, sps, sps_len, pps, pps_len);
    EXPECT_EQ(c.key, key) << c.name;
    if (key) {
      EXPECT_EQ(c.frame.data() + c.skipped, cursor) << c.name;
      EXPECT_EQ(c.frame.size() - c.skipped, remaining) << c.name;
    } else {
      EXPECT_EQ(c.frame.data(), cursor) << c.name;
    }
    // The expected sets are compared for refused frames too: the one with sets only still yields
    // both copies.
    if (c.sps.empty())
      EXPECT_EQ(-1, sps_len) << c.name;
    else
      EXPECT_EQ(c.sps, Bytes(sps, sps + sps_len)) << c.name;
    if (c.pps.empty())
      EXPECT_EQ(-1, pps_len) << c.name;
    else
      EXPECT_EQ(c.pps, Bytes(pps, pps + pps_len)) << c.name;
  }
}

TEST(H264BitReaderTest, BitsAndExpGolomb) {
  // 1 | 010 | 011 | 00100 | 00101 | 0000000 ...
  const uint8_t data[] = {0xA6, 0x42, 0x80, 0x00};
  H264BitReader r(data, sizeof(data));
  // Peeking must not consume the bit, which the next read takes again.
  EXPECT_EQ(1u, r.PeekBits(1));
  EXPECT_EQ(0u, r.GetUe());  // "1"
  EXPECT_EQ(1u, r.GetUe());  // "010"
  EXPECT_EQ(2u, r.GetUe());  // "011"
  EXPECT_EQ(3u, r.GetUe());  // "00100"
  EXPECT_EQ(-2, r.GetSe());  // "00101" = 4
  EXPECT_EQ(0u, r.GetBits(0));
  // The five codes took 1 + 3 + 3 + 5 + 5 = 17 of 32 bits.
  EXPECT_EQ(15u, r.bitsLeft());
  EXPECT_THROW(r.GetBits(33), BitstreamErr_t);
  // One bit too many throws without consuming anything, so the 15 bits are still there for the
  // next read.
  EXPECT_THROW(r.GetBits(16), BitstreamErr_t);
  EXPECT_EQ(0u, r.GetBits(15));
  try {
    r.GetBits(1);
    FAIL();
  } catch (BitstreamErr_t e) {
    EXPECT_EQ(kBitstreamEndOfData, e);
  }
  // 32 or more leading zeros cannot be read.
  const uint8_t zeros[] = {0, 0, 0, 0, 0x80, 0, 0, 0, 0};
  H264BitReader z(zeros, sizeof(zeros));
  try {
    z.GetUe();
    FAIL();
  } catch (BitstreamErr_t e) {
    EXPECT_EQ(kBitstreamTooManyBits, e);
  }
  // 31 zeros are the longest prefix allowed: 2^31 - 1 plus 31 one bits, 2^31 - 1 again, gives
  // 0xFFFFFFFE.
  const uint8_t big[] = {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE};
  H264BitReader b(big, sizeof(big));
  EXPECT_EQ(0xFFFFFFFEu, b.GetUe());
}

class H264SpsTest : public ::testing::Test {
 protected:
  // Each call uses the same path, but the bytes are read back before it returns, so a later call
  // does not disturb an earlier result.
  Bytes Sps(int width, int height, const std::string& x264,
            const std::string& extra = "") {
    std::string path = dir_.file("s.h264");
    EXPECT_FALSE(
        recbox_testing::MakeH264(path, width, height, 1, x264, extra).empty());
    return recbox_testing::FirstSps(recbox_testing::ReadBytes(path));
  }
  vexo::testing::TempDir dir_;
};

TEST_F(H264SpsTest, SizesOfEncodedStreams) {
  struct Case {
    int width, height;
    const char* x264;
    const char* extra;
    int32_t expect_w, expect_h;
  } cases[] = {
      {1280, 720, "", "-profile:v baseline", 1280, 720},
      {640, 480, "", "-profile:v high", 640, 480},
      // The crop is not applied: 1080 lines are 68 macroblock rows.
      {1920, 1080, "", "", 1920, 1088},
      // Interlaced: frame_mbs_only_flag 0, 18 map units of 32 lines.
      {720, 576, "interlaced=1", "-profile:v high", 720, 576},
      // Scaling matrices in the SPS.
      {352, 288, "cqm=jvt", "-profile:v high", 352, 288},
      {176, 144, "", "-profile:v main", 176, 144},
  };
  for (const Case& c : cases) {
    Bytes sps = Sps(c.width, c.height, c.x264, c.extra);
    ASSERT_FALSE(sps.empty()) << c.width << "x" << c.height;
    int32_t w = 0, h = 0;
    EXPECT_NO_THROW(h264_parse_sps(sps.data(), sps.size(), &w, &h));
    EXPECT_EQ(c.expect_w, w) << c.x264 << c.extra;
    EXPECT_EQ(c.expect_h, h) << c.x264 << c.extra;
  }
}

TEST_F(H264SpsTest, CutShortRaisesAfterWritingWhatWasRead) {
  Bytes sps = Sps(1280, 720, "", "-profile:v baseline");
  ASSERT_GT(sps.size(), 10u);
  int32_t w = 0, h = 0;
  // Three bytes hold the header, profile and flags; level_idc then runs out, well before the
  // width.
  EXPECT_THROW(h264_parse_sps(sps.data(), 3, &w, &h), BitstreamErr_t);
  EXPECT_EQ(0, w);
  // Baseline 1280x720: header, profile, flags, level, id, frame num, poc
  // type, poc lsb, ref frames, gaps, then the size, all within 8 bytes.
  w = h = 0;
  size_t cut = 8;
  // Grows the cut a byte at a time until both sizes have come through, even if the parser still
  // throws.
  while (cut < sps.size()) {
    try {
      h264_parse_sps(sps.data(), cut, &w, &h);
      break;
    } catch (BitstreamErr_t) {
      if (w == 1280 && h == 720)
        break;
    }
    ++cut;
  }
  EXPECT_EQ(1280, w);
  EXPECT_EQ(720, h);
  // Proves that the sizes came from a shortened set.
  EXPECT_LT(cut, sps.size());
  // Null outputs are allowed.
  EXPECT_NO_THROW(h264_parse_sps(sps.data(), sps.size(), nullptr, nullptr));
}

TEST_F(H264SpsTest, EmulationPreventionBytesAreRemoved) {
  // x264's timing info (num_units_in_tick 1) carries 00 00 03 00 01.
  Bytes sps = Sps(320, 240, "");
  bool has_ep = false;
  for (size_t i = 0; i + 2 < sps.size(); ++i)
    has_ep |= sps[i] == 0 && sps[i + 1] == 0 && sps[i + 2] == 3;
  // Without the sequence in the encoded set the test would prove nothing.
  ASSERT_TRUE(has_ep);
  int32_t w = 0, h = 0;
  EXPECT_NO_THROW(h264_parse_sps(sps.data(), sps.size(), &w, &h));
  EXPECT_EQ(320, w);
  EXPECT_EQ(240, h);
  // Without the emulation prevention removed the VUI would run past the end.
}

}  // namespace
