#include "webrtc/modules/desktop_capture/desktop_frame.h"

#include <string.h>

namespace webrtc {

DesktopFrame::DesktopFrame(DesktopSize size, int32_t stride, uint8_t* data,
                           SharedMemory* shared_memory)
    : size_(size),
      stride_(stride),
      data_(data),
      shared_memory_(shared_memory),
      capture_time_ms_(0) {}

DesktopFrame::~DesktopFrame() {}

uint8_t* DesktopFrame::GetFrameDataAtPos(const DesktopVector& pos) const {
  return data_ + static_cast<intptr_t>(stride_) * pos.y() +
         static_cast<intptr_t>(kBytesPerPixel) * pos.x();
}

void DesktopFrame::CopyPixelsFrom(const uint8_t* src_buffer, int src_stride,
                                  const DesktopRect& dest_rect) {
  if (dest_rect.is_empty())
    return;
  uint8_t* dest = GetFrameDataAtPos(dest_rect.top_left());
  size_t row_bytes = static_cast<size_t>(kBytesPerPixel) * dest_rect.width();
  for (int32_t y = 0; y < dest_rect.height(); ++y) {
    memcpy(dest, src_buffer, row_bytes);
    src_buffer += src_stride;
    dest += stride_;
  }
}

void DesktopFrame::CopyPixelsFrom(const DesktopFrame& src_frame,
                                  const DesktopVector& src_pos,
                                  const DesktopRect& dest_rect) {
  CopyPixelsFrom(src_frame.GetFrameDataAtPos(src_pos), src_frame.stride(),
                 dest_rect);
}

BasicDesktopFrame::BasicDesktopFrame(DesktopSize size)
    : DesktopFrame(size, kBytesPerPixel * size.width(),
                   new uint8_t[static_cast<size_t>(kBytesPerPixel) *
                               size.width() * size.height()],
                   nullptr) {}

BasicDesktopFrame::~BasicDesktopFrame() {
  delete[] data_;
}

DesktopFrame* BasicDesktopFrame::CopyOf(const DesktopFrame& frame) {
  DesktopFrame* result = new BasicDesktopFrame(frame.size());
  for (int32_t y = 0; y < frame.size().height(); ++y) {
    memcpy(result->data() + static_cast<intptr_t>(y) * result->stride(),
           frame.data() + static_cast<intptr_t>(y) * frame.stride(),
           static_cast<size_t>(frame.size().width()) * kBytesPerPixel);
  }
  result->set_dpi(frame.dpi());
  result->set_capture_time_ms(frame.capture_time_ms());
  *result->mutable_updated_region() = frame.updated_region();
  return result;
}

SharedMemoryDesktopFrame::SharedMemoryDesktopFrame(DesktopSize size,
                                                   int32_t stride,
                                                   SharedMemory* shared_memory)
    : DesktopFrame(size, stride,
                   reinterpret_cast<uint8_t*>(shared_memory->data()),
                   shared_memory) {}

SharedMemoryDesktopFrame::~SharedMemoryDesktopFrame() {
  delete shared_memory_;
}

}  // namespace webrtc
