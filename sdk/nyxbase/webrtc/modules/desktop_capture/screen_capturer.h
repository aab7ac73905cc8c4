#pragma once

// Captures the whole virtual screen or one display device.

#include "webrtc/modules/desktop_capture/desktop_capture_options.h"
#include "webrtc/modules/desktop_capture/desktop_capturer.h"

namespace webrtc {

class ScreenCapturer : public DesktopCapturer {
 public:
  typedef std::vector<ScreenId> ScreenList;

  // A GDI-style capturer with |options|, wrapped in the magnifier capturer
  // when the options allow the magnifier. Null when none can be made.
  static ScreenCapturer* Create(const DesktopCaptureOptions& options);

  ~ScreenCapturer() override {}

  // The display device indices that are part of the desktop.
  virtual bool GetScreenList(ScreenList* screens) = 0;
  // kFullDesktopScreenId or a display device index; false (the old
  // selection kept) when no such device exists.
  virtual bool SelectScreen(ScreenId id) = 0;
};

}  // namespace webrtc
