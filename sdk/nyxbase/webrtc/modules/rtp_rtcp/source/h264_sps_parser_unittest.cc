#include "webrtc/modules/rtp_rtcp/source/h264_sps_parser.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/testing/bit_writer.h"

namespace webrtc {
namespace {

using testing::BitWriter;

// The fields of an SPS that decide the picture size; the rest are written
// with fixed values.
struct Sps {
  uint32_t profile_idc = 66;
  uint32_t seq_parameter_set_id = 0;
  uint32_t chroma_format_idc = 1;  // written for the high profiles only
  uint32_t separate_colour_plane = 0;
  bool scaling_matrix = false;
  uint32_t scaling_list_flags = 0;
  uint32_t pic_order_cnt_type = 0;
  std::vector<uint32_t> ref_frame_offsets;  // type 1 cycle
  uint32_t width_mbs_minus1 = 39;
  uint32_t height_map_units_minus1 = 29;
  uint32_t frame_mbs_only = 1;
  bool cropping = false;
  uint32_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
};

bool HighProfile(uint32_t p) {
  for (uint32_t h : {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134})
    if (p == h)
      return true;
  return false;
}

std::vector<uint8_t> Raw(const Sps& s, bool trailing = true) {
  BitWriter w;
  w.Bits(s.profile_idc, 8).Bits(0, 8).Bits(40, 8).Ue(s.seq_parameter_set_id);
  if (HighProfile(s.profile_idc)) {
    w.Ue(s.chroma_format_idc);
    if (s.chroma_format_idc == 3)
      w.Bit(s.separate_colour_plane);
    w.Ue(0).Ue(0).Bit(0).Bit(s.scaling_matrix);
    if (s.scaling_matrix)
      w.Bits(s.scaling_list_flags, s.chroma_format_idc == 3 ? 12 : 8);
  }
  w.Ue(0).Ue(s.pic_order_cnt_type);
  if (s.pic_order_cnt_type == 0) {
    w.Ue(2);
  } else if (s.pic_order_cnt_type == 1) {
    w.Bit(0).Ue(3).Ue(4).Ue(static_cast<uint32_t>(s.ref_frame_offsets.size()));
    for (uint32_t o : s.ref_frame_offsets)
      w.Ue(o);
  }
  w.Ue(1).Bit(0).Ue(s.width_mbs_minus1).Ue(s.height_map_units_minus1);
  w.Bit(s.frame_mbs_only);
  if (!s.frame_mbs_only)
    w.Bit(1);
  w.Bit(1).Bit(s.cropping);
  if (s.cropping)
    w.Ue(s.crop[0]).Ue(s.crop[1]).Ue(s.crop[2]).Ue(s.crop[3]);
  if (trailing)
    w.Bit(0).Trailing();  // vui_parameters_present_flag
  return w.bytes();
}

struct SizeCase {
  const char* name;
  Sps sps;
  uint16_t width;
  uint16_t height;
};

Sps Make(std::initializer_list<void (*)(Sps*)> edits) {
  Sps s;
  for (auto e : edits)
    e(&s);
  return s;
}

TEST(H264SpsParserTest, PictureSizeFromProfilesChromaFormatsAndCropping) {
  const SizeCase cases[] = {
      {"baseline 640x480", Sps(), 640, 480},
      {"high 1080p, bottom crop 4 chroma rows", Make({[](Sps* s) {
         s->profile_idc = 100;
         s->width_mbs_minus1 = 119;
         s->height_map_units_minus1 = 67;
         s->cropping = true;
         s->crop[3] = 4;
       }}),
       1920, 1080},
      {"interlaced doubles the map units", Make({[](Sps* s) {
         s->frame_mbs_only = 0;
         s->height_map_units_minus1 = 14;
       }}),
       640, 480},
      {"4:2:0 crops in 2x2 units", Make({[](Sps* s) {
         s->cropping = true;
         s->crop[0] = 1;
         s->crop[1] = 2;
         s->crop[2] = 3;
         s->crop[3] = 4;
       }}),
       640 - 6, 480 - 14},
      {"4:2:2 crops width in 2, height in 1", Make({[](Sps* s) {
         s->profile_idc = 122;
         s->chroma_format_idc = 2;
         s->cropping = true;
         s->crop[0] = 1;
         s->crop[3] = 4;
       }}),
       640 - 2, 480 - 4},
      {"4:4:4 crops in samples", Make({[](Sps* s) {
         s->profile_idc = 244;
         s->chroma_format_idc = 3;
         s->cropping = true;
         s->crop[1] = 5;
         s->crop[2] = 3;
       }}),
       640 - 5, 480 - 3},
      {"monochrome interlaced crops top/bottom in field pairs",
       Make({[](Sps* s) {
         s->profile_idc = 100;
         s->chroma_format_idc = 0;
         s->frame_mbs_only = 0;
         s->height_map_units_minus1 = 14;
         s->cropping = true;
         s->crop[0] = 3;
         s->crop[3] = 4;
       }}),
       640 - 3, 480 - 8},
      {"separate colour planes crop like monochrome", Make({[](Sps* s) {
         s->profile_idc = 244;
         s->chroma_format_idc = 3;
         s->separate_colour_plane = 1;
         s->cropping = true;
         s->crop[1] = 7;
         s->crop[2] = 2;
       }}),
       640 - 7, 480 - 2},
      {"scaling matrix flag without lists is fine", Make({[](Sps* s) {
         s->profile_idc = 100;
         s->scaling_matrix = true;
       }}),
       640, 480},
      {"picture order count type 1 with a cycle", Make({[](Sps* s) {
         s->pic_order_cnt_type = 1;
         s->ref_frame_offsets = {1, 2, 300};
       }}),
       640, 480},
      {"picture order count type 2", Make({[](Sps* s) {
         s->pic_order_cnt_type = 2;
       }}),
       640, 480},
      {"main profile 1280x720", Make({[](Sps* s) {
         s->profile_idc = 77;
         s->width_mbs_minus1 = 79;
         s->height_map_units_minus1 = 44;
       }}),
       1280, 720},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> body = BitWriter::Escape(Raw(c.sps));
    H264SpsParser parser(body.data(), body.size());
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(c.width, parser.width());
    EXPECT_EQ(c.height, parser.height());
  }
}

TEST(H264SpsParserTest, RefusesScalingListsWithAWarning) {
  for (uint32_t chroma : {1u, 3u}) {
    Sps s;
    s.profile_idc = 100;
    s.chroma_format_idc = chroma;
    s.scaling_matrix = true;
    s.scaling_list_flags = chroma == 3 ? 0x001 : 0x80;
    const std::vector<uint8_t> body = Raw(s);
    rtc::LogCapture capture(rtc::LS_WARNING);
    H264SpsParser parser(body.data(), body.size());
    EXPECT_FALSE(parser.Parse());
    EXPECT_EQ(0, parser.width());
    EXPECT_EQ(0, parser.height());
    EXPECT_TRUE(
        capture.Contains("SPS contains scaling lists, which are unsupported."));
  }
}

TEST(H264SpsParserTest, FailsWithoutReadingPastTheUnit) {
  // Without VUI flag and trailing bits the cropping flag is the last bit:
  // every shorter prefix fails, and none logs.
  const std::vector<uint8_t> full = Raw(Sps(), false);
  rtc::LogCapture capture(rtc::LS_WARNING);
  {
    H264SpsParser parser(full.data(), full.size());
    EXPECT_TRUE(parser.Parse());
  }
  for (size_t n = 0; n < full.size(); ++n) {
    // The copy on the heap lets ASan see any read past the end.
    std::vector<uint8_t> prefix(full.begin(), full.begin() + n);
    H264SpsParser parser(prefix.data(), prefix.size());
    EXPECT_FALSE(parser.Parse()) << n;
    EXPECT_EQ(0, parser.width());
  }
  const uint8_t three[] = {66, 0, 40};
  H264SpsParser parser(three, sizeof(three));
  EXPECT_FALSE(parser.Parse());
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(H264SpsParserTest, RefusesCropsThatEatThePicture) {
  Sps s;
  s.cropping = true;
  s.crop[0] = 200;
  s.crop[1] = 120;  // 2 x 320 = 640
  const std::vector<uint8_t> body = Raw(s);
  H264SpsParser parser(body.data(), body.size());
  EXPECT_FALSE(parser.Parse());
  EXPECT_EQ(0, parser.width());
}

TEST(H264SpsParserTest, RemovesEmulationPreventionBeforeReading) {
  struct {
    std::vector<uint8_t> in, out;
  } cases[] = {
      {{0x00, 0x00, 0x03, 0x01}, {0x00, 0x00, 0x01}},
      {{0x07, 0x00, 0x00, 0x03}, {0x07, 0x00, 0x00, 0x03}},
      {{0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x02},
       {0x00, 0x00, 0x00, 0x00, 0x02}},
      {{0x00, 0x03, 0x01}, {0x00, 0x03, 0x01}},
      {{}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.out, RemoveEmulationPrevention(c.in.data(), c.in.size()));

  // Constraint flags and level 0 followed by a long Exp-Golomb code make
  // 0x00 0x00 0x02: the encoder escapes it, and the parse must see through.
  Sps s;
  s.seq_parameter_set_id = 63;
  const std::vector<uint8_t> raw = [&] {
    BitWriter w;
    w.Bits(66, 8).Bits(0, 16).Ue(63);
    return w.bytes();
  }();
  ASSERT_EQ(0x02, raw[3]);
  std::vector<uint8_t> body = Raw(s);
  body[2] = 0;  // level 0
  const std::vector<uint8_t> escaped = BitWriter::Escape(body);
  ASSERT_EQ(body.size() + 1, escaped.size());
  H264SpsParser parser(escaped.data(), escaped.size());
  ASSERT_TRUE(parser.Parse());
  EXPECT_EQ(640, parser.width());
  EXPECT_EQ(480, parser.height());
}

}  // namespace
}  // namespace webrtc
