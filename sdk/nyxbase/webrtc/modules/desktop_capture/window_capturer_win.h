#pragma once

// Captures a window from its own image. Every 32 captures it looks for
// another shown top-level window of the same program (a slide show started
// from the shared window) and captures that one while it exists.

#include "webrtc/modules/desktop_capture/window_capturer.h"

namespace webrtc {

class WindowCapturerWin : public WindowCapturer {
 public:
  static const int kSameProcessSearchInterval = 32;

  WindowCapturerWin();
  ~WindowCapturerWin() override;

  void Start(Callback* callback) override;
  void Capture(const DesktopRegion& region) override;
  void SetExcludedWindows(const WindowIdList&) override {}
  void SetCaptureLayered(bool) override {}
  bool GetWindowList(WindowList* windows) override;
  bool SelectWindow(WindowId id) override;
  bool BringSelectedWindowToFront() override;

  // The topmost other listed window of |window|'s process.
  static bool FindSameProcessWindow(WindowId window, WindowId* found);

 private:
  Callback* callback_ = nullptr;
  WindowId window_ = kNullWindowId;
  DesktopSize previous_size_;
  WindowId same_process_window_ = kNullWindowId;
  bool same_process_found_ = false;
  int capture_counter_ = kSameProcessSearchInterval;

  RTC_DISALLOW_COPY_AND_ASSIGN(WindowCapturerWin);
};

}  // namespace webrtc
