/*
 * Reads a window's rectangle and, for a maximised window, trims the borders by the system's frame
 * size.
 */
#include "webrtc/modules/desktop_capture/window_capture_utils.h"

#include "nyx_os/desktop_graphics.h"

namespace webrtc {

bool GetCroppedWindowRect(WindowId window, DesktopRect* cropped_rect,
                          DesktopRect* window_rect) {
  nyx_os::Rect rect;
  // On failure both outputs are left untouched.
  if (!nyx_os::CurrentWindowSystem()->GetWindowRect(
          static_cast<nyx_os::WindowId>(window), &rect))
    return false;
  *window_rect = DesktopRect::MakeLTRB(rect.left, rect.top, rect.right,
                                       rect.bottom);
  *cropped_rect = *window_rect;
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  if (graphics->IsMaximized(static_cast<nyx_os::WindowId>(window))) {
    int32_t frame_width = 0, frame_height = 0;
    // With a 4 by 3 frame, (10, 10, 110, 60) becomes (14, 10, 106, 57), which is 92 x 47. Without
    // a frame size the full rectangle stands.
    if (graphics->GetFrameSize(&frame_width, &frame_height)) {
      // The top stays: a maximised window's caption is on the screen.
      *cropped_rect = DesktopRect::MakeLTRB(
          window_rect->left() + frame_width, window_rect->top(),
          window_rect->right() - frame_width,
          window_rect->bottom() - frame_height);
    }
  }
  return true;
}

}  // namespace webrtc
