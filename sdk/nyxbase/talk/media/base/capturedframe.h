#pragma once

// The state of a video capturer, and a raw frame as a concrete capturer
// hands it to the capturer base.

#include <stdint.h>

#include "talk/media/base/videocommon.h"

namespace cricket {

enum CaptureState : int32_t {
  CS_STOPPED = 0,
  CS_STARTING = 1,
  CS_RUNNING = 2,
  CS_PAUSED = 3,
  CS_FAILED = 4,
  CS_NO_DEVICE = 5,
};

struct CapturedFrame {
  static const uint32_t kFrameHeaderSize = 40;

  // Every field 0.
  CapturedFrame();
  // The screen capturer's frame: size and FourCC from |format|, times 0,
  // square pixels.
  CapturedFrame(const VideoFormat& format, void* data, uint32_t data_size);
  // An application-fed frame; both times become |capture_time_ms| in
  // nanoseconds.
  CapturedFrame(uint32_t fourcc,
                int32_t width,
                int32_t height,
                int64_t capture_time_ms,
                int32_t rotation,
                void* data,
                uint32_t data_size,
                bool copy_out);

  int32_t GetRotation() const { return rotation; }

  int32_t width;
  int32_t height;  // Negative for a bottom-up image.
  uint32_t fourcc;
  uint32_t pixel_width;
  uint32_t pixel_height;
  int64_t elapsed_time;  // Nanoseconds.
  int64_t time_stamp;    // Nanoseconds.
  uint32_t data_size;
  int32_t rotation;  // Clockwise degrees still to apply: 0, 90, 180, 270.
  void* data;        // Not owned; valid while the frame is handled.
  bool copy_out;
};

}  // namespace cricket
