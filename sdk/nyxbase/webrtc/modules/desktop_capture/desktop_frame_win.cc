#include "webrtc/modules/desktop_capture/desktop_frame_win.h"

#include <errno.h>
#include <stdint.h>

#include <new>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {
// The largest image a window system hands out (32767 pixels a side) bounds
// the bytes of one frame; anything larger is a bad size.
const int32_t kMaxSide = 32767;
}  // namespace

DesktopFrameWin::DesktopFrameWin(DesktopSize size, int32_t stride,
                                 uint8_t* data, SharedMemory* shared_memory,
                                 bool owns_data)
    : DesktopFrame(size, stride, data, shared_memory), owns_data_(owns_data) {}

DesktopFrameWin::~DesktopFrameWin() {
  if (owns_data_)
    delete[] data_;
  delete shared_memory_;
}

DesktopFrameWin* DesktopFrameWin::Create(DesktopSize size,
                                         SharedMemory* shared_memory,
                                         void* /*device_context*/) {
  int error = 0;
  uint8_t* data = nullptr;
  bool owns = false;
  if (size.is_empty() || size.width() > kMaxSide || size.height() > kMaxSide) {
    error = EINVAL;
  } else {
    size_t bytes = static_cast<size_t>(size.width()) * size.height() *
                   kBytesPerPixel;
    if (shared_memory) {
      if (shared_memory->size() < bytes || !shared_memory->data())
        error = EINVAL;
      else
        data = reinterpret_cast<uint8_t*>(shared_memory->data());
    } else {
      data = new (std::nothrow) uint8_t[bytes];
      owns = true;
      if (!data)
        error = ENOMEM;
    }
  }
  if (error) {
    LOG(LS_WARNING) << "Failed to allocate new window frame " << error;
    delete shared_memory;
    return nullptr;
  }
  return new DesktopFrameWin(size, kBytesPerPixel * size.width(), data,
                             shared_memory, owns);
}

}  // namespace webrtc
