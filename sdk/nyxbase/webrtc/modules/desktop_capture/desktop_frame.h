#pragma once

// A captured desktop image: 4-byte pixels (blue, green, red, alpha) with the
// region that changed since the previous capture, the screen's dots per inch
// and how long the capture took.

#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/desktop_capture/desktop_geometry.h"
#include "webrtc/modules/desktop_capture/desktop_region.h"
#include "webrtc/modules/desktop_capture/shared_memory.h"

namespace webrtc {

class DesktopFrame {
 public:
  static const int kBytesPerPixel = 4;

  virtual ~DesktopFrame();

  const DesktopSize& size() const { return size_; }
  int32_t stride() const { return stride_; }
  uint8_t* data() const { return data_; }
  SharedMemory* shared_memory() const { return shared_memory_; }

  const DesktopRegion& updated_region() const { return updated_region_; }
  DesktopRegion* mutable_updated_region() { return &updated_region_; }

  const DesktopVector& dpi() const { return dpi_; }
  void set_dpi(const DesktopVector& dpi) { dpi_ = dpi; }

  int64_t capture_time_ms() const { return capture_time_ms_; }
  void set_capture_time_ms(int64_t time_ms) { capture_time_ms_ = time_ms; }

  // The first byte of the pixel at |pos|.
  uint8_t* GetFrameDataAtPos(const DesktopVector& pos) const;

  // Copies rows of 4 x |dest_rect|.width() bytes from |src_buffer| (rows
  // |src_stride| apart) into |dest_rect| of this frame, which must lie
  // inside the frame.
  void CopyPixelsFrom(const uint8_t* src_buffer, int src_stride,
                      const DesktopRect& dest_rect);
  // The same from |src_frame|, starting at |src_pos| there.
  void CopyPixelsFrom(const DesktopFrame& src_frame,
                      const DesktopVector& src_pos,
                      const DesktopRect& dest_rect);

 protected:
  DesktopFrame(DesktopSize size, int32_t stride, uint8_t* data,
               SharedMemory* shared_memory);

  const DesktopSize size_;
  const int32_t stride_;
  // Owned by the subclass.
  uint8_t* const data_;
  SharedMemory* const shared_memory_;

 private:
  DesktopRegion updated_region_;
  DesktopVector dpi_;
  int64_t capture_time_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(DesktopFrame);
};

// A frame that holds its own pixels, rows packed (stride 4 x width).
class BasicDesktopFrame : public DesktopFrame {
 public:
  explicit BasicDesktopFrame(DesktopSize size);
  ~BasicDesktopFrame() override;

  // A new frame with the pixels, dpi, capture time and updated region of
  // |frame|.
  static DesktopFrame* CopyOf(const DesktopFrame& frame);

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(BasicDesktopFrame);
};

// A frame whose pixels are the data of a shared memory block it owns.
class SharedMemoryDesktopFrame : public DesktopFrame {
 public:
  SharedMemoryDesktopFrame(DesktopSize size, int32_t stride,
                           SharedMemory* shared_memory);
  ~SharedMemoryDesktopFrame() override;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(SharedMemoryDesktopFrame);
};

}  // namespace webrtc
