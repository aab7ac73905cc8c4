/*
 * Walks an H.265 SPS bit by bit, just far enough to learn the cropped picture size. Parse strips
 * the emulation prevention bytes, then reads the fields in syntax order, since a field's position
 * depends on the lengths of those before it. SkipProfileTierLevel steps over the part whose length
 * varies with the sub-layer flags. A read past the end makes Parse return false, and the size is
 * stored after the last check, so a failed call leaves width and height as they were.
 */
#include "webrtc/modules/rtp_rtcp/source/h265_sps_parser.h"

#include <vector>

#include "webrtc/base/bitbuffer.h"
#include "webrtc/modules/rtp_rtcp/source/h264_sps_parser.h"

namespace webrtc {

namespace {

// general_profile_space .. general_level_idc of profile_tier_level().
const size_t kGeneralProfileTierLevelBits = 2 + 1 + 5 + 32 + 4 + 43 + 1 + 8;
// sub_layer_profile_space .. sub_layer_inbld/reserved flag.
const size_t kSubLayerProfileBits = 2 + 1 + 5 + 32 + 4 + 43 + 1;
const size_t kSubLayerLevelBits = 8;

// The do-while makes the macro one statement, so it can stand under an if without braces.
#define READ_OR_FAIL(x) \
  do {                  \
    if (!(x))           \
      return false;     \
  } while (0)

// The caller must have limited max_sub_layers_minus1 to 6; the flag arrays have 8 entries.
bool SkipProfileTierLevel(rtc::BitBuffer* reader, uint32_t max_sub_layers_minus1) {
  READ_OR_FAIL(reader->ConsumeBits(kGeneralProfileTierLevelBits));
  uint32_t profile_present[8] = {0};
  uint32_t level_present[8] = {0};
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    READ_OR_FAIL(reader->ReadBits(&profile_present[i], 1));
    READ_OR_FAIL(reader->ReadBits(&level_present[i], 1));
  }
  // Flags and padding together take 16 bits: for a value of 2, 2 x 2 flag bits and 6 x 2 reserved
  // bits. For 0 neither is present.
  if (max_sub_layers_minus1 > 0) {
    for (uint32_t i = max_sub_layers_minus1; i < 8; ++i)
      READ_OR_FAIL(reader->ConsumeBits(2));  // reserved_zero_2bits
  }
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    if (profile_present[i])
      READ_OR_FAIL(reader->ConsumeBits(kSubLayerProfileBits));
    if (level_present[i])
      READ_OR_FAIL(reader->ConsumeBits(kSubLayerLevelBits));
  }
  return true;
}

}  // namespace

H265SpsParser::H265SpsParser(const uint8_t* sps, size_t byte_length)
    : sps_(sps), byte_length_(byte_length), width_(0), height_(0) {}

bool H265SpsParser::Parse() {
  const std::vector<uint8_t> rbsp = RemoveEmulationPrevention(sps_, byte_length_);
  rtc::BitBuffer reader(rbsp.data(), rbsp.size());
  uint32_t value = 0;
  READ_OR_FAIL(reader.ConsumeBits(4));  // sps_video_parameter_set_id
  uint32_t max_sub_layers_minus1 = 0;
  READ_OR_FAIL(reader.ReadBits(&max_sub_layers_minus1, 3));
  if (max_sub_layers_minus1 > 6)  // 7 is forbidden
    return false;
  READ_OR_FAIL(reader.ConsumeBits(1));  // sps_temporal_id_nesting_flag
  READ_OR_FAIL(SkipProfileTierLevel(&reader, max_sub_layers_minus1));
  READ_OR_FAIL(reader.ReadExponentialGolomb(&value));  // sps_seq_parameter_set_id
  uint32_t chroma_format_idc = 0;
  READ_OR_FAIL(reader.ReadExponentialGolomb(&chroma_format_idc));
  if (chroma_format_idc > 3)
    return false;
  uint32_t separate_colour_plane_flag = 0;
  if (chroma_format_idc == 3)
    READ_OR_FAIL(reader.ReadBits(&separate_colour_plane_flag, 1));
  uint32_t pic_width = 0, pic_height = 0;
  READ_OR_FAIL(reader.ReadExponentialGolomb(&pic_width));
  READ_OR_FAIL(reader.ReadExponentialGolomb(&pic_height));
  uint32_t conformance_window = 0;
  uint64_t left = 0, right = 0, top = 0, bottom = 0;
  READ_OR_FAIL(reader.ReadBits(&conformance_window, 1));
  if (conformance_window) {
    uint32_t l, r, t, b;
    READ_OR_FAIL(reader.ReadExponentialGolomb(&l));
    READ_OR_FAIL(reader.ReadExponentialGolomb(&r));
    READ_OR_FAIL(reader.ReadExponentialGolomb(&t));
    READ_OR_FAIL(reader.ReadExponentialGolomb(&b));
    left = l, right = r, top = t, bottom = b;
  }
  // The window counts in chroma samples: SubWidthC and SubHeightC.
  uint64_t sub_width = 1, sub_height = 1;
  // Separate colour planes are coded like monochrome, so their offsets stay in units of one
  // sample.
  if (!separate_colour_plane_flag) {
    if (chroma_format_idc == 1 || chroma_format_idc == 2)
      sub_width = 2;
    if (chroma_format_idc == 1)
      sub_height = 2;
  }
  const uint64_t crop_x = sub_width * (left + right);
  const uint64_t crop_y = sub_height * (top + bottom);
  // Checked before subtracting, so the unsigned differences cannot wrap and at least one sample
  // remains. A height of 1088 with a 4:2:0 bottom offset of 4 gives crop_y = 2 x 4 = 8 and a
  // height of 1080.
  if (crop_x >= pic_width || crop_y >= pic_height ||
      pic_width - crop_x > 0xFFFF || pic_height - crop_y > 0xFFFF) {
    return false;
  }
  width_ = static_cast<uint16_t>(pic_width - crop_x);
  height_ = static_cast<uint16_t>(pic_height - crop_y);
  return true;
}

#undef READ_OR_FAIL

}  // namespace webrtc
