#pragma once

#include "webrtc/modules/desktop_capture/mouse_cursor_monitor.h"

namespace webrtc {

class MouseCursorMonitorWin : public MouseCursorMonitor {
 public:
  MouseCursorMonitorWin(WindowId window, ScreenId screen);
  ~MouseCursorMonitorWin() override;

  void Init(Callback* callback, Mode mode) override;
  void Capture() override;

 private:
  // The screen's rectangle on the desktop; empty when unknown.
  DesktopRect GetScreenRect();

  WindowId window_;
  ScreenId screen_;
  Callback* callback_ = nullptr;
  Mode mode_ = SHAPE_AND_POSITION;
  bool desktop_dc_ = false;
  uint64_t last_cursor_ = 0;
};

}  // namespace webrtc
