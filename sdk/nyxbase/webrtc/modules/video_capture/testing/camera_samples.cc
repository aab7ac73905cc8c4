#include "webrtc/modules/video_capture/testing/camera_samples.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/webrtc_libyuv.h"

namespace webrtc {
namespace test {

namespace {

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb,
                                int width,
                                int height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[cinfo.next_scanline * width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> jpeg(out, out + out_size);
  jpeg_destroy_compress(&cinfo);
  free(out);
  return jpeg;
}

}  // namespace

VideoFrame CameraPicture(int width, int height, uint16_t number) {
  return FrameGenerator(width, height).Frame(number);
}

std::vector<uint8_t> CameraSample(VideoType type,
                                  int width,
                                  int height,
                                  uint16_t number) {
  const VideoFrame picture = CameraPicture(width, height, number);
  switch (type) {
    case kYUY2:
    case kUYVY:
    case kI420: {
      std::vector<uint8_t> sample(CalcBufferSize(type, width, height));
      ConvertFromI420(picture, type, 0, sample.data());
      return sample;
    }
    case kRGB24: {
      // Bitmap order: the bottom row first. libyuv's RGB24 is B, G, R.
      std::vector<uint8_t> top_down(CalcBufferSize(kRGB24, width, height));
      ConvertFromI420(picture, kRGB24, 0, top_down.data());
      std::vector<uint8_t> sample(top_down.size());
      const size_t row = 3 * static_cast<size_t>(width);
      for (int y = 0; y < height; ++y)
        memcpy(&sample[y * row], &top_down[(height - 1 - y) * row], row);
      return sample;
    }
    case kMJPG: {
      std::vector<uint8_t> bgr(CalcBufferSize(kRGB24, width, height));
      ConvertFromI420(picture, kRGB24, 0, bgr.data());
      for (size_t i = 0; i + 2 < bgr.size(); i += 3)
        std::swap(bgr[i], bgr[i + 2]);
      return EncodeJpeg(bgr, width, height);
    }
    default:
      return {};
  }
}

}  // namespace test
}  // namespace webrtc
