#pragma once

// Hand-made H.264 units for tests: an SPS for a given size written bit by
// bit from the syntax, and stand-in PPS and slices.

#include <stdint.h>

#include <vector>

namespace recbox_testing {

class BitWriter {
 public:
  void Bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i)
      Bit((value >> i) & 1);
  }
  void Ue(uint32_t value) {
    uint64_t v = uint64_t{value} + 1;
    int len = 0;
    while ((v >> len) > 1)
      ++len;
    Bits(0, len);
    Bits(static_cast<uint32_t>(v), len + 1);
  }
  // The stop bit and the padding to a whole byte.
  std::vector<uint8_t> Finish() {
    Bit(1);
    while (count_ % 8)
      Bit(0);
    return bytes_;
  }

 private:
  void Bit(int b) {
    if (count_ % 8 == 0)
      bytes_.push_back(0);
    if (b)
      bytes_.back() |= 0x80 >> (count_ % 8);
    ++count_;
  }
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

// A baseline SPS (header byte first, no emulation prevention needed for
// small sizes) for |width| x |height|, multiples of 16. |level| tells two
// sets of the same size apart.
inline std::vector<uint8_t> MakeSps(int width, int height, int level = 30) {
  BitWriter w;
  w.Bits(0x67, 8);
  w.Bits(66, 8);
  w.Bits(0xC0, 8);
  w.Bits(level, 8);
  w.Ue(0);  // seq_parameter_set_id
  w.Ue(0);  // log2_max_frame_num_minus4
  w.Ue(0);  // pic_order_cnt_type
  w.Ue(0);  // log2_max_pic_order_cnt_lsb_minus4
  w.Ue(1);  // num_ref_frames
  w.Bits(0, 1);
  w.Ue(width / 16 - 1);
  w.Ue(height / 16 - 1);
  w.Bits(1, 1);  // frame_mbs_only_flag
  w.Bits(1, 1);  // direct_8x8_inference_flag
  w.Bits(0, 1);  // frame_cropping_flag
  w.Bits(0, 1);  // vui_parameters_present_flag
  return w.Finish();
}

inline std::vector<uint8_t> Unit(const std::vector<uint8_t>& nal,
                                 bool long_code = true) {
  std::vector<uint8_t> out = long_code ? std::vector<uint8_t>{0, 0, 0, 1}
                                       : std::vector<uint8_t>{0, 0, 1};
  out.insert(out.end(), nal.begin(), nal.end());
  return out;
}

inline std::vector<uint8_t> Join(
    std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

const std::vector<uint8_t> kTestPps = {0x68, 0xCE, 0x3C, 0x80};
const std::vector<uint8_t> kTestIdr = {0x65, 0x88, 0x84, 0x21, 0x10};
const std::vector<uint8_t> kTestP = {0x41, 0x9A, 0x21, 0x6C};
const std::vector<uint8_t> kTestSei = {0x06, 0x05, 0x02, 0x11, 0x22, 0x80};

// SPS, PPS and an IDR slice, as an encoder hands a key frame over.
inline std::vector<uint8_t> KeyFrame(int width, int height, int level = 30) {
  return Join({Unit(MakeSps(width, height, level)), Unit(kTestPps),
               Unit(kTestIdr)});
}
inline std::vector<uint8_t> PFrame() {
  return Unit(kTestP);
}

}  // namespace recbox_testing
