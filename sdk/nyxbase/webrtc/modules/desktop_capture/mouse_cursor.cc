/*
 * Pairs an owned cursor image with its hot spot; copying a cursor that has no image yields a
 * default-constructed one, so its hot spot is dropped.
 */
#include "webrtc/modules/desktop_capture/mouse_cursor.h"

namespace webrtc {

MouseCursor::MouseCursor() {}

MouseCursor::MouseCursor(DesktopFrame* image, const DesktopVector& hotspot)
    : image_(image), hotspot_(hotspot) {}

MouseCursor::~MouseCursor() {}

MouseCursor* MouseCursor::CopyOf(const MouseCursor& cursor) {
  return cursor.image()
             ? new MouseCursor(BasicDesktopFrame::CopyOf(*cursor.image()),
                               cursor.hotspot())
             : new MouseCursor();
}

}  // namespace webrtc
