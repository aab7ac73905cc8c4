#pragma once

// Watches the mouse cursor: its shape whenever it changes, and where it is
// relative to a window or screen.

#include "webrtc/modules/desktop_capture/desktop_capture_options.h"
#include "webrtc/modules/desktop_capture/desktop_capture_types.h"
#include "webrtc/modules/desktop_capture/desktop_geometry.h"

namespace nyx_os {
struct CursorBitmaps;
}

namespace webrtc {

class MouseCursor;

class MouseCursorMonitor {
 public:
  enum CursorState {
    INSIDE = 0,
    OUTSIDE = 1,
  };
  enum Mode {
    SHAPE_ONLY = 0,
    SHAPE_AND_POSITION = 1,
  };

  class Callback {
   public:
    // Takes over |cursor|.
    virtual void OnMouseCursor(MouseCursor* cursor) = 0;
    virtual void OnMouseCursorPosition(CursorState state,
                                       const DesktopVector& position) = 0;

   protected:
    virtual ~Callback() {}
  };

  virtual ~MouseCursorMonitor() {}

  static MouseCursorMonitor* CreateForWindow(
      const DesktopCaptureOptions& options, WindowId window);
  static MouseCursorMonitor* CreateForScreen(
      const DesktopCaptureOptions& options, ScreenId screen);

  virtual void Init(Callback* callback, Mode mode) = 0;
  // Polls once and reports through the callback.
  virtual void Capture() = 0;
};

// The cursor of the system's shape |shape_id|, or null (logged).
MouseCursor* CreateMouseCursorFromHCursor(void* device_context,
                                          uint64_t shape_id);
// The cursor built from its AND mask and colour (or XOR) bitmaps; null when
// their sizes do not agree.
MouseCursor* CreateMouseCursorFromBitmaps(const nyx_os::CursorBitmaps& bitmaps);

}  // namespace webrtc
