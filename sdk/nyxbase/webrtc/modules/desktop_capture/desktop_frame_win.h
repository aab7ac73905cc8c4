#pragma once

// The frame a capturer draws a screen or window image into: top-down
// 32-bit pixels, stride 4 x width, held in the given shared memory when
// there is one. The drawing context names the surface it belongs to; the
// pixels are what matters here.

#include "webrtc/modules/desktop_capture/desktop_frame.h"

namespace webrtc {

class DesktopFrameWin : public DesktopFrame {
 public:
  ~DesktopFrameWin() override;

  // Null, with |shared_memory| deleted, when the size is empty or too large,
  // the shared memory is too small, or the pixels cannot be allocated.
  static DesktopFrameWin* Create(DesktopSize size, SharedMemory* shared_memory,
                                 void* device_context);

 private:
  DesktopFrameWin(DesktopSize size, int32_t stride, uint8_t* data,
                  SharedMemory* shared_memory, bool owns_data);

  const bool owns_data_;

  RTC_DISALLOW_COPY_AND_ASSIGN(DesktopFrameWin);
};

}  // namespace webrtc
