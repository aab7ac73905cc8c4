#pragma once

// Identifiers shared by the desktop capturers.

#include <stdint.h>

#include <vector>

namespace webrtc {

// A window handle as the window system gives it; 0 is none.
typedef intptr_t WindowId;
const WindowId kNullWindowId = 0;

// A display device index, or one of the two values below.
typedef intptr_t ScreenId;
// The whole virtual screen.
const ScreenId kFullDesktopScreenId = -1;
// No screen (the cursor monitor of a window).
const ScreenId kInvalidScreenId = -2;

typedef std::vector<WindowId> WindowIdList;

}  // namespace webrtc
