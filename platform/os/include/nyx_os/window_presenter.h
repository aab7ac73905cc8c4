#pragma once

// Showing pictures in a window: a renderer hands over a back buffer of 32-bit
// pixels (B, G, R, A in memory), which is stretched over the window's client
// area, as a presented swap chain is.
//
// The process uses one presenter at a time: the real one of this machine
// (X11) unless a test has installed another, e.g. a VirtualWindowPresenter.

#include <stdint.h>

#include <memory>
#include <string>

#include "nyx_os/layered_window.h"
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

  // Child windows, for window_messages.h, which registers them with their
  // owner thread. The defaults make none.
  //
  // A hidden child of |parent| at |rect| (parent client coordinates); 0
  // when |parent| is not a window.
  virtual WindowId CreateChild(WindowId parent,
                               const Rect& rect,
                               const std::string& title);
  virtual void DestroyChild(WindowId window);
  virtual bool MoveChild(WindowId window, const Rect& rect);
  virtual bool ShowChild(WindowId window);
  virtual bool FocusChild(WindowId window);
  virtual bool SetChildArrowCursor(WindowId window);
  // Black client area with the picture scaled into |dest|.
  virtual bool PaintChild(WindowId window,
                          const uint8_t* pixels,
                          int width,
                          int height,
                          int stride,
                          const Rect& dest);
  // A message for a window that is not one of our children (the
  // application's own window), in the form that window understands; false
  // when the message has no such form.
  virtual bool PostToForeignWindow(WindowId window,
                                   uint32_t message,
                                   uint64_t wparam,
                                   int64_t lparam);
  // Pointer tracking changed: a presenter that times hover notices looks
  // again at when the next one is due.
  virtual void WakeInput();

  // Top-level windows, for layered_window.h. The defaults make none.
  //
  // A hidden window at |rect| (desktop pixels) above |owner|; 0 when it
  // cannot be made.
  virtual WindowId CreateTopLevel(WindowId owner,
                                  const Rect& rect,
                                  const std::string& title,
                                  uint32_t ex_style);
  virtual uint32_t GetExStyle(WindowId window);
  virtual bool SetExStyle(WindowId window, uint32_t ex_style);
  // Premultiplied B, G, R, A pixels of |rect|'s size; the window moves to
  // |rect|.
  virtual bool UpdateLayered(WindowId window,
                             const Rect& rect,
                             const uint8_t* pixels,
                             int stride);
  // Only |dirty| (inside |rect|'s size) changed since the last update at
  // |rect|; the default sends the whole picture.
  virtual bool UpdateLayeredPart(WindowId window,
                                 const Rect& rect,
                                 const uint8_t* pixels,
                                 int stride,
                                 const Rect& dirty);
  virtual bool GetScreenRect(WindowId window, Rect* rect);
  virtual bool HideChild(WindowId window);
  virtual bool GetCursorPos(int* x, int* y);
  virtual bool SetCursorShape(WindowId window, PointerShape shape);
  virtual bool RaiseTopLevel(WindowId window);
  // Any window the presenter can reach, ours or not.
  virtual bool SetTitle(WindowId window, const std::string& title);
  virtual bool SetIcon(WindowId window,
                       const uint32_t* argb,
                       int width,
                       int height);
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
