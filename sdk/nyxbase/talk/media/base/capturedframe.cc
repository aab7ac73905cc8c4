#include "talk/media/base/capturedframe.h"

namespace cricket {

CapturedFrame::CapturedFrame()
    : width(0),
      height(0),
      fourcc(0),
      pixel_width(0),
      pixel_height(0),
      elapsed_time(0),
      time_stamp(0),
      data_size(0),
      rotation(0),
      data(nullptr),
      copy_out(false) {}

CapturedFrame::CapturedFrame(const VideoFormat& format,
                             void* data,
                             uint32_t data_size)
    : width(format.width),
      height(format.height),
      fourcc(format.fourcc),
      pixel_width(1),
      pixel_height(1),
      elapsed_time(0),
      time_stamp(0),
      data_size(data_size),
      rotation(0),
      data(data),
      copy_out(false) {}

CapturedFrame::CapturedFrame(uint32_t fourcc,
                             int32_t width,
                             int32_t height,
                             int64_t capture_time_ms,
                             int32_t rotation,
                             void* data,
                             uint32_t data_size,
                             bool copy_out)
    : width(width),
      height(height),
      fourcc(fourcc),
      pixel_width(1),
      pixel_height(1),
      elapsed_time(capture_time_ms * 1000000),
      time_stamp(capture_time_ms * 1000000),
      data_size(data_size),
      rotation(rotation),
      data(data),
      copy_out(copy_out) {}

}  // namespace cricket
