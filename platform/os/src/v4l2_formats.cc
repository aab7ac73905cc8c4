/*
 * Walks a V4L2 device's nested lists, pixel formats, then frame sizes, then frame intervals, and
 * flattens them into one V4l2Format for each accepted pair of pixel format and size. Every query
 * goes through the caller's V4l2Ioctl, so the same walk works on a device or on recorded answers.
 * Each list ends at the first ioctl that fails, and a cap on the index ends it for a driver that
 * never fails.
 */
#include "v4l2_formats.h"

#include <errno.h>
#include <linux/videodev2.h>
#include <string.h>

namespace nyx_os {

namespace {

// Interval num/den seconds in units of 100 ns; 0 for a zero denominator.
int64_t Duration(const v4l2_fract& f) {
  if (f.denominator == 0)
    return 0;
  // The cast comes before the multiplication because the product leaves 32 bits from a numerator
  // of 430 on. The division truncates: 1/30 s becomes 333333.
  return static_cast<int64_t>(f.numerator) * 10000000 / f.denominator;
}

// False leaves |type| untouched, and the caller then skips the pixel format. For I420 the 12 bits
// are an average: 8 of luma, plus two chroma planes at a quarter of the resolution.
bool Describe(uint32_t pixelformat, CameraMediaType* type) {
  switch (pixelformat) {
    case V4L2_PIX_FMT_YUYV:
      type->subtype = CameraSubtype::kYUY2;
      type->compression = CameraFourCc('Y', 'U', 'Y', '2');
      type->bit_count = 16;
      return true;
    case V4L2_PIX_FMT_UYVY:
      type->subtype = CameraSubtype::kUYVY;
      type->compression = CameraFourCc('U', 'Y', 'V', 'Y');
      type->bit_count = 16;
      return true;
    case V4L2_PIX_FMT_YUV420:
      type->subtype = CameraSubtype::kI420;
      type->compression = CameraFourCc('I', '4', '2', '0');
      type->bit_count = 12;
      return true;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      type->subtype = CameraSubtype::kMJPG;
      type->compression = CameraFourCc('M', 'J', 'P', 'G');
      type->bit_count = 12;
      return true;
    case V4L2_PIX_FMT_BGR24:
      // B, G, R bytes as a bitmap stores them, but top-down rows: a
      // negative header height says so.
      type->subtype = CameraSubtype::kRGB24;
      type->compression = kCameraCompressionRgb;
      type->bit_count = 24;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ReadV4l2Formats(V4l2Ioctl* device, std::vector<V4l2Format>* formats) {
  formats->clear();
  for (uint32_t index = 0; index < 256; ++index) {
    v4l2_fmtdesc desc;
    memset(&desc, 0, sizeof(desc));
    desc.index = index;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (device->Ioctl(VIDIOC_ENUM_FMT, &desc) != 0) {
      // EINVAL at index 0 is an empty list, which still succeeds. After that, an error of any kind
      // ends the list and keeps what was gathered.
      if (index == 0 && errno != EINVAL)
        return false;
      break;
    }
    CameraMediaType base;
    if (!Describe(desc.pixelformat, &base))
      continue;
    for (uint32_t s = 0; s < 256; ++s) {
      v4l2_frmsizeenum size;
      memset(&size, 0, sizeof(size));
      size.index = s;
      size.pixel_format = desc.pixelformat;
      if (device->Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
        break;
      // Stepwise and continuous ranges are offered by their largest size.
      uint32_t width, height;
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        width = size.discrete.width;
        height = size.discrete.height;
      } else {
        width = size.stepwise.max_width;
        height = size.stepwise.max_height;
      }
      if (width == 0 || height == 0 || width > 16384 || height > 16384)
        continue;
      V4l2Format format;
      format.pixelformat = desc.pixelformat;
      format.type = base;
      format.type.width = static_cast<int32_t>(width);
      format.type.height = base.subtype == CameraSubtype::kRGB24
                               ? -static_cast<int32_t>(height)
                               : static_cast<int32_t>(height);
      // Computed from the unsigned height, so the sign of top-down rows stays out of it: 160 x 120
      // at 24 bits is 57600 bytes.
      format.type.image_size = width * height * base.bit_count / 8;

      int64_t shortest = 0;
      for (uint32_t i = 0; i < 64; ++i) {
        v4l2_frmivalenum interval;
        memset(&interval, 0, sizeof(interval));
        interval.index = i;
        interval.pixel_format = desc.pixelformat;
        interval.width = width;
        interval.height = height;
        if (device->Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) {
          // Only a failure at the first index means that intervals cannot be listed; a later one
          // is the normal end. The format is kept either way.
          if (i == 0)
            format.durations_ok = false;
          break;
        }
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
          const int64_t d = Duration(interval.discrete);
          if (d > 0) {
            format.durations.push_back(d);
            if (shortest == 0 || d < shortest)
              shortest = d;
          }
        } else {
          // A range: no exact values to set, but its shortest frame time
          // is the format's rate.
          shortest = Duration(interval.stepwise.min);
          break;
        }
      }
      format.type.avg_frame_time = shortest;
      formats->push_back(format);
      // A range is a single entry that covers all its sizes, so there is no next index to ask for.
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
        break;
    }
  }
  return true;
}

}  // namespace nyx_os
