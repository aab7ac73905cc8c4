#pragma once

#include "webrtc/modules/desktop_capture/desktop_capture_types.h"
#include "webrtc/modules/desktop_capture/desktop_geometry.h"

namespace webrtc {

// |window_rect| becomes the window's rectangle; |cropped_rect| the same,
// less the frame borders on the left, right and bottom of a maximised
// window (which the system pushes off the screen). False when the window's
// rectangle cannot be read.
bool GetCroppedWindowRect(WindowId window, DesktopRect* cropped_rect,
                          DesktopRect* window_rect);

}  // namespace webrtc
