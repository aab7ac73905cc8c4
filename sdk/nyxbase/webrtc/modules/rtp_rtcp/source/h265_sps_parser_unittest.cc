/*
 * Builds SPS bodies bit by bit from a small description and checks the size the parser reads from
 * them. Raw writes the fields in the same order in which Parse consumes them, so a change to the
 * syntax handled on one side has to be matched on the other. The first test runs valid sets
 * through BitWriter::Escape and compares width and height; the second feeds truncated and
 * out-of-range sets and expects failure with the size still 0.
 */
#include "webrtc/modules/rtp_rtcp/source/h265_sps_parser.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/testing/bit_writer.h"

namespace webrtc {
namespace {

using testing::BitWriter;

// The defaults describe a 1920x1088 picture in 4:2:0 without a window; a case changes just the
// fields it is about.
struct Sps {
  uint32_t max_sub_layers_minus1 = 0;
  // Per sub-layer: profile present, level present.
  std::vector<std::pair<int, int>> sub_layers;
  uint32_t chroma_format_idc = 1;
  uint32_t separate_colour_plane = 0;
  uint32_t width = 1920;
  uint32_t height = 1088;
  bool window = false;
  uint32_t win[4] = {0, 0, 0, 0};  // left, right, top, bottom
};

// The H.265 SPS syntax up to the conformance window, then a few of the
// following fields and the trailing bits.
std::vector<uint8_t> Raw(const Sps& s, bool tail = true) {
  BitWriter w;
  w.Bits(0, 4).Bits(s.max_sub_layers_minus1, 3).Bit(1);
  // profile_tier_level: Main profile, level 4.0.
  w.Bits(0, 2).Bit(0).Bits(1, 5).Bits(0x60000000, 32);
  w.Bit(1).Bit(0).Bit(0).Bit(1).Bits(0, 43).Bit(0).Bits(120, 8);
  // Indexes sub_layers without a check, so it must hold at least max_sub_layers_minus1 entries.
  for (uint32_t i = 0; i < s.max_sub_layers_minus1; ++i)
    w.Bit(s.sub_layers[i].first).Bit(s.sub_layers[i].second);
  if (s.max_sub_layers_minus1 > 0) {
    for (uint32_t i = s.max_sub_layers_minus1; i < 8; ++i)
      w.Bits(0, 2);
  }
  for (uint32_t i = 0; i < s.max_sub_layers_minus1; ++i) {
    if (s.sub_layers[i].first)
      w.Bits(0, 2).Bit(0).Bits(1, 5).Bits(0x60000000, 32).Bits(0x9, 4)
          .Bits(0, 43).Bit(0);
    if (s.sub_layers[i].second)
      w.Bits(90, 8);
  }
  w.Ue(0).Ue(s.chroma_format_idc);
  if (s.chroma_format_idc == 3)
    w.Bit(s.separate_colour_plane);
  w.Ue(s.width).Ue(s.height).Bit(s.window);
  if (s.window)
    w.Ue(s.win[0]).Ue(s.win[1]).Ue(s.win[2]).Ue(s.win[3]);
  // Without the tail the last window offset ends the data, which the truncation test depends on.
  if (tail)
    w.Ue(0).Ue(0).Ue(4).Bit(1).Trailing();  // bit depths, log2 max POC ...
  return w.bytes();
}

TEST(H265SpsParserTest, PictureSizeFromTheConformanceWindow) {
  struct {
    const char* name;
    Sps sps;
    uint16_t width, height;
  } cases[] = {
      {"1080p: 1088 rows, bottom window 4 chroma rows", [] {
         Sps s;
         s.window = true;
         s.win[3] = 4;
         return s;
       }(), 1920, 1080},
      {"no window", Sps(), 1920, 1088},
      {"4:2:0 window in 2x2 units", [] {
         Sps s;
         s.width = 352;
         s.height = 288;
         s.window = true;
         // Columns: 2 x (1 + 2) = 6. Rows: 2 x (3 + 4) = 14. Four different offsets also reveal a
         // swapped pair.
         s.win[0] = 1, s.win[1] = 2, s.win[2] = 3, s.win[3] = 4;
         return s;
       }(), 352 - 6, 288 - 14},
      {"4:2:2 window: width in 2, height in 1", [] {
         Sps s;
         s.chroma_format_idc = 2;
         s.window = true;
         // 4:2:2 halves the chroma width but not its height: 2 x 3 = 6 columns and 1 x 8 = 8 rows.
         s.win[0] = 3, s.win[3] = 8;
         return s;
       }(), 1920 - 6, 1088 - 8},
      {"4:4:4 window in samples", [] {
         Sps s;
         s.chroma_format_idc = 3;
         s.window = true;
         s.win[1] = 5, s.win[2] = 3;
         return s;
       }(), 1920 - 5, 1088 - 3},
      {"separate colour planes: samples", [] {
         Sps s;
         s.chroma_format_idc = 3;
         s.separate_colour_plane = 1;
         s.window = true;
         s.win[1] = 5, s.win[3] = 8;
         return s;
       }(), 1920 - 5, 1088 - 8},
      {"monochrome: samples", [] {
         Sps s;
         s.chroma_format_idc = 0;
         s.width = 640;
         s.height = 480;
         s.window = true;
         s.win[0] = 2;
         return s;
       }(), 638, 480},
      {"three temporal sub-layers with profile and level fields", [] {
         Sps s;
         s.max_sub_layers_minus1 = 2;
         // One sub-layer has just profile bits and the other just a level, so the two flags must
         // be honoured independently.
         s.sub_layers = {{1, 0}, {0, 1}};
         s.width = 1280;
         s.height = 720;
         return s;
       }(), 1280, 720},
      {"seven sub-layers, all fields", [] {
         Sps s;
         s.max_sub_layers_minus1 = 6;
         // The largest count accepted: six sub-layers with 88 profile bits and 8 level bits
         // apiece, 576 bits to skip before the size.
         s.sub_layers.assign(6, {1, 1});
         s.width = 176;
         s.height = 144;
         return s;
       }(), 176, 144},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parse expects the escaped form and removes the inserted bytes itself.
    const std::vector<uint8_t> body = BitWriter::Escape(Raw(c.sps));
    H265SpsParser parser(body.data(), body.size());
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(c.width, parser.width());
    EXPECT_EQ(c.height, parser.height());
  }
}

TEST(H265SpsParserTest, FailsOnTruncatedAndImpossibleSets) {
  Sps windowed;
  windowed.window = true;
  windowed.win[3] = 4;
  // The last bottom offset is the last field read: every shorter prefix
  // fails.
  const std::vector<uint8_t> full = Raw(windowed, false);
  {
    H265SpsParser parser(full.data(), full.size());
    EXPECT_TRUE(parser.Parse());
  }
  // Starts at n = 0, so empty input is covered as well.
  for (size_t n = 0; n < full.size(); ++n) {
    std::vector<uint8_t> prefix(full.begin(), full.begin() + n);
    H265SpsParser parser(prefix.data(), prefix.size());
    EXPECT_FALSE(parser.Parse()) << n;
    EXPECT_EQ(0, parser.width());
    EXPECT_EQ(0, parser.height());
  }

  Sps bad_layers;
  bad_layers.max_sub_layers_minus1 = 7;
  // Raw needs these seven entries to write the set, even though the parser rejects the count
  // before it gets to them.
  bad_layers.sub_layers.assign(7, {0, 0});
  Sps eaten;
  eaten.window = true;
  eaten.win[0] = 960;  // 2 x 960 = the whole width
  Sps bad_chroma;
  // One above the largest chroma format that Parse accepts.
  bad_chroma.chroma_format_idc = 4;
  for (const Sps& s : {bad_layers, eaten, bad_chroma}) {
    const std::vector<uint8_t> body = Raw(s);
    H265SpsParser parser(body.data(), body.size());
    EXPECT_FALSE(parser.Parse());
    EXPECT_EQ(0, parser.width());
  }
}

}  // namespace
}  // namespace webrtc
