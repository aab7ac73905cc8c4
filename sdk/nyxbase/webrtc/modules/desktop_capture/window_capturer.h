#pragma once

// Captures one top-level window.

#include <string>
#include <vector>

#include "webrtc/modules/desktop_capture/desktop_capture_options.h"
#include "webrtc/modules/desktop_capture/desktop_capturer.h"
#include "webrtc/modules/desktop_capture/desktop_geometry.h"

namespace webrtc {

class WindowCapturer : public DesktopCapturer {
 public:
  struct Window {
    WindowId id;
    // UTF-8.
    std::string title;
  };
  typedef std::vector<Window> WindowList;

  // A new window capturer; the options are not used.
  static WindowCapturer* Create(const DesktopCaptureOptions& options);

  ~WindowCapturer() override {}

  // The windows a user may pick, topmost first.
  virtual bool GetWindowList(WindowList* windows) = 0;
  // The window must exist, be shown and not be minimised.
  virtual bool SelectWindow(WindowId id) = 0;
  virtual bool BringSelectedWindowToFront() = 0;
  // Only the cropping capturer answers these.
  virtual bool ShouldUseScreenCapturer() { return false; }
  virtual DesktopRect GetWindowRectInVirtualScreen() { return DesktopRect(); }
};

}  // namespace webrtc
