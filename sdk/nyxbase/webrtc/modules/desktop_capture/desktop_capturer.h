#pragma once

// A source of desktop frames, asked for one frame at a time on the thread
// that drives it.

#include <stddef.h>

#include "webrtc/modules/desktop_capture/desktop_capture_types.h"
#include "webrtc/modules/desktop_capture/desktop_frame.h"
#include "webrtc/modules/desktop_capture/desktop_region.h"
#include "webrtc/modules/desktop_capture/shared_memory.h"

namespace webrtc {

class DesktopCapturer {
 public:
  class Callback {
   public:
    // Memory for the pixels of a new frame of |size| bytes; null lets the
    // capturer allocate its own.
    virtual SharedMemory* CreateSharedMemory(size_t size) = 0;
    // The image of |window| while it sits in |device_context| (a
    // nyx_os::DrawingTarget), right after a window copy.
    virtual void OnWindowImage(WindowId window, void* device_context) = 0;
    // The captured frame, owned by the callback from here; null on failure.
    virtual void OnCaptureCompleted(DesktopFrame* frame) = 0;

   protected:
    virtual ~Callback() {}
  };

  virtual ~DesktopCapturer() {}

  virtual void Start(Callback* callback) = 0;
  // Captures one frame and reports it before returning. |region| is not
  // used by these capturers.
  virtual void Capture(const DesktopRegion& region) = 0;
  // Windows to leave out of the image.
  virtual void SetExcludedWindows(const WindowIdList& windows) = 0;
  virtual void SetCaptureLayered(bool capture_layered) = 0;
};

}  // namespace webrtc
