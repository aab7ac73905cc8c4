#include "webrtc/modules/desktop_capture/screen_capture_utils.h"

#include "nyx_os/desktop_graphics.h"

namespace webrtc {

namespace {
// Display devices are few; the bound keeps a misbehaving system finite.
const int kMaxDisplayDevices = 64;
}  // namespace

bool GetScreenList(ScreenCapturer::ScreenList* screens) {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  nyx_os::DisplayDevice device;
  for (int i = 0; i < kMaxDisplayDevices && graphics->GetDisplayDevice(i, &device);
       ++i) {
    if (device.attached)
      screens->push_back(i);
  }
  return true;
}

bool IsScreenValid(ScreenId screen, std::string* device_key) {
  if (screen == kFullDesktopScreenId) {
    device_key->clear();
    return true;
  }
  if (screen < 0 || screen >= kMaxDisplayDevices)
    return false;
  nyx_os::DisplayDevice device;
  if (!nyx_os::CurrentDesktopGraphics()->GetDisplayDevice(
          static_cast<int>(screen), &device))
    return false;
  *device_key = device.key;
  return true;
}

DesktopRect GetScreenRect(ScreenId screen, const std::string& device_key) {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  nyx_os::Rect r;
  if (screen == kFullDesktopScreenId) {
    r = graphics->GetVirtualScreenRect();
  } else {
    nyx_os::DisplayDevice device;
    if (screen < 0 || screen >= kMaxDisplayDevices ||
        !graphics->GetDisplayDevice(static_cast<int>(screen), &device) ||
        device.key != device_key || !device.has_settings)
      return DesktopRect();
    r = device.rect;
  }
  DesktopRect rect = DesktopRect::MakeLTRB(r.left, r.top, r.right, r.bottom);
  return rect.is_empty() ? DesktopRect() : rect;
}

}  // namespace webrtc
