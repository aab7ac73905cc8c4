#pragma once

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/windowpicker.h"

namespace rtc {

// The picker of the desktop this process runs on (nyx_os's window system).
// It lists the windows a user would recognise as programs: shown, owned by
// no other window, not tool windows, titled, and neither this process's own
// windows nor those of the shell and a few programs that must not be shared.
class Win32WindowPicker : public WindowPicker {
 public:
  Win32WindowPicker();

  bool Init() override;
  bool IsVisible(const WindowId& id) override;
  bool MoveToFront(const WindowId& id) override;
  bool GetWindowList(WindowDescriptionList* descriptions) override;
  bool GetDesktopList(DesktopDescriptionList* descriptions) override;
  bool GetDesktopDimensions(const DesktopId& id,
                            int* width,
                            int* height) override;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(Win32WindowPicker);
};

}  // namespace rtc
