#pragma once

// Showing pictures in a window: a renderer hands over a back buffer of 32-bit
// pixels (B, G, R, A in memory), which is stretched over the window's client
// area, as a presented swap chain is.
//
// The process uses one presenter at a time: the real one of this machine
// (X11) unless a test has installed another, e.g. a VirtualWindowPresenter.

#include <stdint.h>

#include <memory>

#include "nyx_os/window_system.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API WindowPresenter {
 public:
  virtual ~WindowPresenter();

  // The client area of |window|; false when it is not a window.
  virtual bool GetClientSize(WindowId window, int* width, int* height) = 0;
  // The primary screen's size; false when there is no screen.
  virtual bool GetScreenSize(int* width, int* height) = 0;
  // The display's refresh rate in Hz; 0 when unknown.
  virtual int RefreshRate() = 0;
  // Shows |width| x |height| pixels, rows |stride| bytes apart, stretched
  // over the client area of |window|. False when the window is gone or the
  // display cannot be reached.
  virtual bool Present(WindowId window,
                       const uint8_t* pixels,
                       int width,
                       int height,
                       int stride) = 0;
};

// The presenter in use; never null.
NYX_OS_API WindowPresenter* CurrentWindowPresenter();
// Makes |presenter| the one in use (null restores the real one) and returns
// the previous one. The caller keeps ownership and must restore before
// deleting it; meant for tests.
NYX_OS_API WindowPresenter* SetWindowPresenter(WindowPresenter* presenter);

// A presenter over the X display |display_name| (null: $DISPLAY); window
// ids are X window ids. It connects on first use.
NYX_OS_API std::unique_ptr<WindowPresenter> CreateX11WindowPresenter(
    const char* display_name);

}  // namespace nyx_os
