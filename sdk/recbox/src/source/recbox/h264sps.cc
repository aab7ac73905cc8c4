/*
 * Walks a sequence parameter set field by field to reach the picture size. The NAL unit is first
 * copied without its emulation-prevention bytes, then read strictly in order, because
 * variable-length codes make a field's position depend on those before it. Fields of no interest
 * are read and dropped. The helpers only advance the shared reader, and failures leave as
 * exceptions from it or from the limit checks here.
 */
#include "recbox/h264sps.h"

#include <stdint.h>

#include "recbox/h264bitreader.h"
#include "recbox/h264utils.h"

namespace {

void SkipScalingList(H264BitReader& r, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) {
      // A valid delta lies in -128..127; a corrupt one must not overflow.
      int64_t delta = r.GetSe();
      // A first delta of -8 gives (8 - 8 + 256) % 256 = 0; from then on no more deltas are read
      // for this list.
      next = static_cast<int>((last + delta + 256) % 256);
    }
    if (next != 0)
      last = next;
  }
}

void SkipHrd(H264BitReader& r) {
  uint32_t cpb_cnt = r.GetUe() + 1;
  // Bounds the loop, as a corrupt count could otherwise reach into the billions.
  if (cpb_cnt > 32)
    throw kBitstreamTooManyBits;
  r.GetBits(4);
  r.GetBits(4);
  for (uint32_t i = 0; i < cpb_cnt; ++i) {
    r.GetUe();
    r.GetUe();
    r.GetBits(1);
  }
  r.GetBits(5);
  r.GetBits(5);
  r.GetBits(5);
  r.GetBits(5);
}

void SkipVui(H264BitReader& r) {
  if (r.GetBits(1)) {  // aspect_ratio_info_present_flag
    if (r.GetBits(8) == 255) {
      r.GetBits(16);
      r.GetBits(16);
    }
  }
  if (r.GetBits(1))  // overscan_info_present_flag
    r.GetBits(1);
  if (r.GetBits(1)) {  // video_signal_type_present_flag
    r.GetBits(3);
    r.GetBits(1);
    if (r.GetBits(1)) {
      r.GetBits(8);
      r.GetBits(8);
      r.GetBits(8);
    }
  }
  if (r.GetBits(1)) {  // chroma_loc_info_present_flag
    r.GetUe();
    r.GetUe();
  }
  if (r.GetBits(1)) {  // timing_info_present_flag
    r.GetBits(32);
    r.GetBits(32);
    r.GetBits(1);
  }
  bool nal_hrd = r.GetBits(1);
  if (nal_hrd)
    SkipHrd(r);
  bool vcl_hrd = r.GetBits(1);
  if (vcl_hrd)
    SkipHrd(r);
  if (nal_hrd || vcl_hrd)
    r.GetBits(1);  // low_delay_hrd_flag
  r.GetBits(1);    // pic_struct_present_flag
  if (r.GetBits(1)) {  // bitstream_restriction_flag
    r.GetBits(1);
    for (int i = 0; i < 6; ++i)
      r.GetUe();
  }
}

}  // namespace

void h264_parse_sps(const uint8_t* nal,
                    size_t length,
                    int32_t* width,
                    int32_t* height) {
  // The raw byte sequence payload: 00 00 03 loses its 03.
  uint8_t rbsp[256];
  size_t n = 0;
  int zeros = 0;
  for (size_t i = 0; i < length; ++i) {
    // 00 00 03 01 becomes 00 00 01. The count restarts after the dropped byte, so a 03 right
    // behind it is kept.
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    // Input that needs more than 256 bytes fails here, before either size is written.
    if (n >= sizeof(rbsp))
      throw kBitstreamEndOfData;
    rbsp[n++] = nal[i];
    zeros = nal[i] == 0 ? zeros + 1 : 0;
  }
  H264BitReader r(rbsp, n);
  h264_check_0s(r, 1);  // forbidden_zero_bit
  r.GetBits(2);         // nal_ref_idc
  r.GetBits(5);         // nal_unit_type
  uint32_t profile_idc = r.GetBits(8);
  r.GetBits(4);  // constraint_set0..3
  h264_check_0s(r, 4);
  r.GetBits(8);  // level_idc
  r.GetUe();     // seq_parameter_set_id
  if (profile_idc == 100 || profile_idc == 110 || profile_idc == 122 ||
      profile_idc == 144) {
    if (r.GetUe() == 3)  // chroma_format_idc
      r.GetBits(1);
    r.GetUe();
    r.GetUe();
    r.GetBits(1);
    if (r.GetBits(1)) {  // seq_scaling_matrix_present_flag
      for (int i = 0; i < 8; ++i) {
        // The first six lists hold 16 entries and the last two 64.
        if (r.GetBits(1))
          SkipScalingList(r, i < 6 ? 16 : 64);
      }
    }
  }
  r.GetUe();  // log2_max_frame_num_minus4
  uint32_t poc_type = r.GetUe();
  if (poc_type == 0) {
    r.GetUe();
  } else if (poc_type == 1) {
    r.GetBits(1);
    r.GetSe();
    r.GetSe();
    uint32_t cycle = r.GetUe();
    if (cycle > 255)
      throw kBitstreamTooManyBits;
    for (uint32_t i = 0; i < cycle; ++i)
      r.GetSe();
  }
  r.GetUe();     // num_ref_frames
  r.GetBits(1);  // gaps_in_frame_num_value_allowed_flag
  // A code of 79 means 80 macroblocks, so 1280.
  uint32_t width_mbs = r.GetUe() + 1;
  if (width)
    *width = static_cast<int32_t>(width_mbs * 16);
  uint32_t height_map_units = r.GetUe() + 1;
  // With a 0 here a map unit spans two macroblock rows: 18 units give 2 * 18 * 16 = 576 lines,
  // while 45 units with a 1 give 720.
  uint32_t frame_mbs_only = r.GetBits(1);
  if (height)
    *height = static_cast<int32_t>((2 - frame_mbs_only) * height_map_units * 16);
  if (!frame_mbs_only)
    r.GetBits(1);  // mb_adaptive_frame_field_flag
  r.GetBits(1);    // direct_8x8_inference_flag
  if (r.GetBits(1)) {  // frame_cropping_flag
    for (int i = 0; i < 4; ++i)
      r.GetUe();
  }
  // The sizes are already written, so a cut VUI throws without losing them.
  if (r.GetBits(1))
    SkipVui(r);
}
