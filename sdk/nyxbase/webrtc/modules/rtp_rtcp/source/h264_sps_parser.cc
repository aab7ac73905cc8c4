#include "webrtc/modules/rtp_rtcp/source/h264_sps_parser.h"

#include "webrtc/base/bitbuffer.h"
#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

// Profiles whose SPS carries chroma format and bit depths.
bool HasChromaFields(uint32_t profile_idc) {
  switch (profile_idc) {
    case 100: case 110: case 122: case 244: case 44: case 83:
    case 86: case 118: case 128: case 138: case 139: case 134:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<uint8_t> RemoveEmulationPrevention(const uint8_t* data,
                                               size_t length) {
  std::vector<uint8_t> out;
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    if (length - i >= 4 && data[i] == 0 && data[i + 1] == 0 &&
        data[i + 2] == 3) {
      out.push_back(0);
      out.push_back(0);
      i += 3;
    } else {
      out.push_back(data[i]);
      ++i;
    }
  }
  return out;
}

H264SpsParser::H264SpsParser(const uint8_t* sps, size_t byte_length)
    : sps_(sps), byte_length_(byte_length), width_(0), height_(0) {}

// Every read is checked: a short or corrupt SPS fails instead of reading past
// the unit.
#define READ_OR_FAIL(x) \
  do {                  \
    if (!(x))           \
      return false;     \
  } while (0)

bool H264SpsParser::Parse() {
  const std::vector<uint8_t> rbsp = RemoveEmulationPrevention(sps_, byte_length_);
  rtc::BitBuffer reader(rbsp.data(), rbsp.size());
  uint32_t value = 0;
  uint32_t profile_idc = 0;
  READ_OR_FAIL(reader.ReadBits(&profile_idc, 8));
  READ_OR_FAIL(reader.ConsumeBytes(2));  // constraint flags, level_idc
  READ_OR_FAIL(reader.ReadExponentialGolomb(&value));  // seq_parameter_set_id

  uint32_t chroma_format_idc = 1;
  uint32_t separate_colour_plane_flag = 0;
  if (HasChromaFields(profile_idc)) {
    READ_OR_FAIL(reader.ReadExponentialGolomb(&chroma_format_idc));
    if (chroma_format_idc == 3)
      READ_OR_FAIL(reader.ReadBits(&separate_colour_plane_flag, 1));
    READ_OR_FAIL(reader.ReadExponentialGolomb(&value));  // bit_depth_luma
    READ_OR_FAIL(reader.ReadExponentialGolomb(&value));  // bit_depth_chroma
    READ_OR_FAIL(reader.ConsumeBits(1));  // qpprime_y_zero_transform_bypass
    uint32_t scaling_matrix_present = 0;
    READ_OR_FAIL(reader.ReadBits(&scaling_matrix_present, 1));
    if (scaling_matrix_present) {
      uint32_t lists = 0;
      READ_OR_FAIL(reader.ReadBits(&lists, chroma_format_idc == 3 ? 12 : 8));
      if (lists != 0) {
        LOG(LS_WARNING) << "SPS contains scaling lists, which are unsupported.";
        return false;
      }
    }
  }

  READ_OR_FAIL(reader.ReadExponentialGolomb(&value));  // log2_max_frame_num
  uint32_t pic_order_cnt_type = 0;
  READ_OR_FAIL(reader.ReadExponentialGolomb(&pic_order_cnt_type));
  if (pic_order_cnt_type == 0) {
    READ_OR_FAIL(reader.ReadExponentialGolomb(&value));
  } else if (pic_order_cnt_type == 1) {
    READ_OR_FAIL(reader.ConsumeBits(1));  // delta_pic_order_always_zero
    // Two signed offsets; only their length matters here.
    READ_OR_FAIL(reader.ReadExponentialGolomb(&value));
    READ_OR_FAIL(reader.ReadExponentialGolomb(&value));
    uint32_t cycle = 0;
    READ_OR_FAIL(reader.ReadExponentialGolomb(&cycle));
    // Each entry takes at least one bit: a count beyond the bits left fails
    // at the first read past the end without a long loop.
    for (uint32_t i = 0; i < cycle; ++i)
      READ_OR_FAIL(reader.ReadExponentialGolomb(&value));
  }
  READ_OR_FAIL(reader.ReadExponentialGolomb(&value));  // max_num_ref_frames
  READ_OR_FAIL(reader.ConsumeBits(1));  // gaps_in_frame_num_allowed
  uint32_t width_mbs_minus1 = 0, height_map_units_minus1 = 0;
  READ_OR_FAIL(reader.ReadExponentialGolomb(&width_mbs_minus1));
  READ_OR_FAIL(reader.ReadExponentialGolomb(&height_map_units_minus1));
  uint32_t frame_mbs_only = 0;
  READ_OR_FAIL(reader.ReadBits(&frame_mbs_only, 1));
  if (!frame_mbs_only)
    READ_OR_FAIL(reader.ConsumeBits(1));  // mb_adaptive_frame_field
  READ_OR_FAIL(reader.ConsumeBits(1));    // direct_8x8_inference
  uint32_t cropping = 0;
  uint64_t left = 0, right = 0, top = 0, bottom = 0;
  READ_OR_FAIL(reader.ReadBits(&cropping, 1));
  if (cropping) {
    uint32_t l, r, t, b;
    READ_OR_FAIL(reader.ReadExponentialGolomb(&l));
    READ_OR_FAIL(reader.ReadExponentialGolomb(&r));
    READ_OR_FAIL(reader.ReadExponentialGolomb(&t));
    READ_OR_FAIL(reader.ReadExponentialGolomb(&b));
    left = l, right = r, top = t, bottom = b;
  }

  // Crop offsets count in chroma samples (and field pairs when the stream
  // may be interlaced).
  if (separate_colour_plane_flag || chroma_format_idc == 0) {
    top *= 2 - frame_mbs_only;
    bottom *= 2 - frame_mbs_only;
  } else if (chroma_format_idc == 1 || chroma_format_idc == 2) {
    left *= 2;
    right *= 2;
    if (chroma_format_idc == 1) {
      top *= 2;
      bottom *= 2;
    }
  }
  const uint64_t coded_width = 16 * (uint64_t{width_mbs_minus1} + 1);
  const uint64_t coded_height =
      16 * (2 - frame_mbs_only) * (uint64_t{height_map_units_minus1} + 1);
  // A crop that eats the picture, or a size beyond 16 bits, is corrupt.
  if (left + right >= coded_width || top + bottom >= coded_height ||
      coded_width - left - right > 0xFFFF ||
      coded_height - top - bottom > 0xFFFF) {
    return false;
  }
  width_ = static_cast<uint16_t>(coded_width - left - right);
  height_ = static_cast<uint16_t>(coded_height - top - bottom);
  return true;
}

#undef READ_OR_FAIL

}  // namespace webrtc
