#pragma once

// Screens as the display devices of the desktop number them.

#include <string>

#include "webrtc/modules/desktop_capture/desktop_geometry.h"
#include "webrtc/modules/desktop_capture/screen_capturer.h"

namespace webrtc {

// The attached display devices; always true.
bool GetScreenList(ScreenCapturer::ScreenList* screens);
// kFullDesktopScreenId is valid with an empty key; otherwise the device must
// exist and |device_key| receives its key.
bool IsScreenValid(ScreenId screen, std::string* device_key);
// The screen's rectangle on the desktop: the whole virtual screen for
// kFullDesktopScreenId, else that device's while its key is still
// |device_key|. Empty on any failure.
DesktopRect GetScreenRect(ScreenId screen, const std::string& device_key);

}  // namespace webrtc
