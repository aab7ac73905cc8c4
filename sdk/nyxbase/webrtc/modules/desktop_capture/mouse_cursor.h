#pragma once

// A cursor image (premultiplied BGRA) and its hot spot.

#include <memory>

#include "webrtc/modules/desktop_capture/desktop_frame.h"
#include "webrtc/modules/desktop_capture/desktop_geometry.h"

namespace webrtc {

class MouseCursor {
 public:
  MouseCursor();
  // Takes over |image|.
  MouseCursor(DesktopFrame* image, const DesktopVector& hotspot);
  ~MouseCursor();

  static MouseCursor* CopyOf(const MouseCursor& cursor);

  const DesktopFrame* image() const { return image_.get(); }
  const DesktopVector& hotspot() const { return hotspot_; }

 private:
  std::unique_ptr<DesktopFrame> image_;
  DesktopVector hotspot_;

  RTC_DISALLOW_COPY_AND_ASSIGN(MouseCursor);
};

}  // namespace webrtc
