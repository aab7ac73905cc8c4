#pragma once

// The video format of a capture or a stream, FourCC codes, and the size
// functions with which the capturer crops and scales frames. The float
// arithmetic of the size functions is part of their result: it is kept
// single-precision on purpose.

#include <stdint.h>

#include <string>

namespace cricket {

#define CRICKET_FOURCC(a, b, c, d)                                   \
  ((static_cast<uint32_t>(a)) | (static_cast<uint32_t>(b) << 8) |    \
   (static_cast<uint32_t>(c) << 16) | (static_cast<uint32_t>(d) << 24))

enum FourCC : uint32_t {
  FOURCC_I420 = CRICKET_FOURCC('I', '4', '2', '0'),
  FOURCC_I422 = CRICKET_FOURCC('I', '4', '2', '2'),
  FOURCC_I444 = CRICKET_FOURCC('I', '4', '4', '4'),
  FOURCC_I411 = CRICKET_FOURCC('I', '4', '1', '1'),
  FOURCC_I400 = CRICKET_FOURCC('I', '4', '0', '0'),
  FOURCC_NV21 = CRICKET_FOURCC('N', 'V', '2', '1'),
  FOURCC_NV12 = CRICKET_FOURCC('N', 'V', '1', '2'),
  FOURCC_YUY2 = CRICKET_FOURCC('Y', 'U', 'Y', '2'),
  FOURCC_UYVY = CRICKET_FOURCC('U', 'Y', 'V', 'Y'),
  FOURCC_M420 = CRICKET_FOURCC('M', '4', '2', '0'),
  FOURCC_ARGB = CRICKET_FOURCC('A', 'R', 'G', 'B'),
  FOURCC_BGRA = CRICKET_FOURCC('B', 'G', 'R', 'A'),
  FOURCC_ABGR = CRICKET_FOURCC('A', 'B', 'G', 'R'),
  FOURCC_24BG = CRICKET_FOURCC('2', '4', 'B', 'G'),
  FOURCC_RAW = CRICKET_FOURCC('r', 'a', 'w', ' '),
  FOURCC_RGBA = CRICKET_FOURCC('R', 'G', 'B', 'A'),
  FOURCC_RGBP = CRICKET_FOURCC('R', 'G', 'B', 'P'),
  FOURCC_RGBO = CRICKET_FOURCC('R', 'G', 'B', 'O'),
  FOURCC_R444 = CRICKET_FOURCC('R', '4', '4', '4'),
  FOURCC_RGGB = CRICKET_FOURCC('R', 'G', 'G', 'B'),
  FOURCC_BGGR = CRICKET_FOURCC('B', 'G', 'G', 'R'),
  FOURCC_GRBG = CRICKET_FOURCC('G', 'R', 'B', 'G'),
  FOURCC_GBRG = CRICKET_FOURCC('G', 'B', 'R', 'G'),
  FOURCC_MJPG = CRICKET_FOURCC('M', 'J', 'P', 'G'),
  FOURCC_H264 = CRICKET_FOURCC('H', '2', '6', '4'),
  FOURCC_H265 = CRICKET_FOURCC('H', '2', '6', '5'),
  FOURCC_YV12 = CRICKET_FOURCC('Y', 'V', '1', '2'),
  FOURCC_YV16 = CRICKET_FOURCC('Y', 'V', '1', '6'),
  FOURCC_YV24 = CRICKET_FOURCC('Y', 'V', '2', '4'),
  FOURCC_YU12 = CRICKET_FOURCC('Y', 'U', '1', '2'),
  // Aliases of the codes above.
  FOURCC_IYUV = CRICKET_FOURCC('I', 'Y', 'U', 'V'),
  FOURCC_YU16 = CRICKET_FOURCC('Y', 'U', '1', '6'),
  FOURCC_YU24 = CRICKET_FOURCC('Y', 'U', '2', '4'),
  FOURCC_YUYV = CRICKET_FOURCC('Y', 'U', 'Y', 'V'),
  FOURCC_YUVS = CRICKET_FOURCC('y', 'u', 'v', 's'),
  FOURCC_HDYC = CRICKET_FOURCC('H', 'D', 'Y', 'C'),
  FOURCC_2VUY = CRICKET_FOURCC('2', 'v', 'u', 'y'),
  FOURCC_JPEG = CRICKET_FOURCC('J', 'P', 'E', 'G'),
  FOURCC_DMB1 = CRICKET_FOURCC('d', 'm', 'b', '1'),
  FOURCC_BA81 = CRICKET_FOURCC('B', 'A', '8', '1'),
  FOURCC_RGB3 = CRICKET_FOURCC('R', 'G', 'B', '3'),
  FOURCC_BGR3 = CRICKET_FOURCC('B', 'G', 'R', '3'),
  // The 32-bit BGRA and 24-bit RGB codes of a platform media framework.
  FOURCC_CM32 = CRICKET_FOURCC(0, 0, 0, 32),
  FOURCC_CM24 = CRICKET_FOURCC(0, 0, 0, 24),
  // Any pixel format, in a requested format.
  FOURCC_ANY = 0xFFFFFFFF,
};

uint32_t CanonicalFourCC(uint32_t fourcc);

// Four characters, lowest byte first, printable or not.
std::string GetFourccName(uint32_t fourcc);

struct VideoFormatPod {
  int32_t width;
  int32_t height;
  int64_t interval;  // Nanoseconds.
  uint32_t fourcc;
};

struct VideoFormat : VideoFormatPod {
  static const int64_t kMinimumInterval = 1000000000 / 10000;

  VideoFormat() { Construct(0, 0, 0, 0); }
  VideoFormat(int32_t w, int32_t h, int64_t interval_ns, uint32_t cc) {
    Construct(w, h, interval_ns, cc);
  }
  explicit VideoFormat(const VideoFormatPod& format) {
    Construct(format.width, format.height, format.interval, format.fourcc);
  }

  void Construct(int32_t w, int32_t h, int64_t interval_ns, uint32_t cc) {
    width = w;
    height = h;
    interval = interval_ns;
    fourcc = cc;
  }

  // 100000 for a rate of 0.
  static int64_t FpsToInterval(int fps);
  // 0 for an interval of 0.
  static int IntervalToFps(int64_t interval);
  static float IntervalToFpsFloat(int64_t interval);

  bool operator==(const VideoFormat& format) const {
    return width == format.width && height == format.height &&
           interval == format.interval && fourcc == format.fourcc;
  }
  bool operator!=(const VideoFormat& format) const {
    return !(*this == format);
  }

  bool IsSize0x0() const { return width == 0 && height == 0; }
  int framerate() const { return IntervalToFps(interval); }

  // "I420 640x480x30"; the FourCC and its blank are left out when one of
  // them is not printable.
  std::string ToString() const;
};

// The text form of a format, with the frame rate given in place of the
// interval; the capturer prints its frames with it.
std::string FormatText(uint32_t fourcc, int width, int height, float fps);

void ComputeCrop(int cropped_format_width,
                 int cropped_format_height,
                 int frame_width,
                 int frame_height,
                 int pixel_width,
                 int pixel_height,
                 int rotation,
                 int* cropped_width,
                 int* cropped_height);

void ComputeScale(int frame_width,
                  int frame_height,
                  int fps,
                  int* scaled_width,
                  int* scaled_height);

void ComputeScaleMaxPixels(int frame_width,
                           int frame_height,
                           int max_pixels,
                           int* scaled_width,
                           int* scaled_height);

void ComputeScaleToSquarePixels(int in_width,
                                int in_height,
                                int pixel_width,
                                int pixel_height,
                                int* scaled_width,
                                int* scaled_height);

float FindLowerScale(int width, int height, int target_num_pixels);

}  // namespace cricket
