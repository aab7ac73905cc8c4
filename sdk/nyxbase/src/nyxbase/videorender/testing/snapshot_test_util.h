#pragma once

// Helpers of the snapshot tests: a scratch folder, a smooth test picture,
// and a JPEG read back through libjpeg.

#include <math.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nyx/nyx_video_frame.h"

namespace rtcimp {
namespace testing {

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/nyx_snapshot_XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~TempDir() {
    if (!path_.empty())
      (void)system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                              std::istreambuf_iterator<char>());
}

// Smooth ramps in all three planes: what a camera shows, and what a JPEG
// keeps well above 35 dB.
inline void PaintPattern(vexo::nyx::IVideoFrame* frame) {
  const unsigned w = frame->GetWidth();
  const unsigned h = frame->GetHeight();
  for (unsigned y = 0; y < h; ++y) {
    for (unsigned x = 0; x < w; ++x)
      frame->GetYPlane()[y * frame->GetYPitch() + x] =
          static_cast<uint8_t>(40 + 160 * (x + y) / (w + h));
  }
  const unsigned cw = frame->GetChromaWidth();
  const unsigned ch = frame->GetChromaHeight();
  for (unsigned y = 0; y < ch; ++y) {
    for (unsigned x = 0; x < cw; ++x) {
      frame->GetUPlane()[y * frame->GetUPitch() + x] =
          static_cast<uint8_t>(100 + 60 * x / cw);
      frame->GetVPlane()[y * frame->GetVPitch() + x] =
          static_cast<uint8_t>(170 - 50 * y / ch);
    }
  }
}

// PSNR of two 8-bit sample runs; 99 for identical ones.
inline double Psnr(const std::vector<uint8_t>& a,
                   const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  if (sum == 0 || a.empty())
    return 99.0;
  return 10.0 * log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

// The luma samples of a frame, packed.
inline std::vector<uint8_t> Luma(const vexo::nyx::IVideoFrame& frame) {
  std::vector<uint8_t> luma;
  for (unsigned y = 0; y < frame.GetHeight(); ++y) {
    const uint8_t* row = frame.GetYPlane() + y * frame.GetYPitch();
    luma.insert(luma.end(), row, row + frame.GetWidth());
  }
  return luma;
}

// A JPEG read back: its size, the sampling factors of its three components
// (h, v each), its first quantisation table and its luma samples.
struct DecodedJpeg {
  int width = 0;
  int height = 0;
  std::vector<int> sampling;
  std::vector<int> luma_table;
  std::vector<uint8_t> luma;

  bool Decode(const std::vector<uint8_t>& bytes) {
    struct Error {
      jpeg_error_mgr manager;
      jmp_buf jump;
    } error;
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = [](j_common_ptr c) {
      longjmp(reinterpret_cast<Error*>(c->err)->jump, 1);
    };
    if (setjmp(error.jump)) {
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
    sampling.clear();
    for (int i = 0; i < cinfo.num_components; ++i) {
      sampling.push_back(cinfo.comp_info[i].h_samp_factor);
      sampling.push_back(cinfo.comp_info[i].v_samp_factor);
    }
    luma_table.clear();
    if (cinfo.quant_tbl_ptrs[0]) {
      for (int i = 0; i < DCTSIZE2; ++i)
        luma_table.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
    }
    cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    luma.assign(static_cast<size_t>(width) * height, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &luma[static_cast<size_t>(cinfo.output_scanline) * width];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
  }

  double LumaPsnr(const vexo::nyx::IVideoFrame& source) const {
    return Psnr(Luma(source), luma);
  }
};

// The luma table libjpeg makes for |quality| with baseline tables forced.
inline std::vector<int> BaselineLumaTable(int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  cinfo.in_color_space = JCS_YCbCr;
  cinfo.input_components = 3;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  std::vector<int> table;
  for (int i = 0; i < DCTSIZE2; ++i)
    table.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
  jpeg_destroy_compress(&cinfo);
  return table;
}

}  // namespace testing
}  // namespace rtcimp
