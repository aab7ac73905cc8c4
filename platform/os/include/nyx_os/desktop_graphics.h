#pragma once

// Pixels of the desktop, beside the window system's lists: what screen and
// window sharing copies (screens, windows, the cursor) and the few desktop
// states around it (display devices, the input desktop, idle timers, the
// screen magnifier).
//
// Images are top-down rows of 4-byte pixels, blue, green, red, alpha, with
// the alpha byte of screen and window copies set to 255. Rectangles are in
// desktop pixels (the virtual screen may begin at negative coordinates).
//
// The process uses one at a time: the real one (X11) unless a test has
// installed another, e.g. a VirtualDesktop.

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nyx_os/window_system.h"
#include "nyx_os_export.h"

namespace nyx_os {

// What a screen copy can tell about the screen since the previous copy of
// the same rectangle: the parts (relative to the image's top-left) that may
// differ. |known| is false when it cannot tell (all may differ).
struct ScreenChanges {
  bool known = false;
  std::vector<Rect> rects;
};

// Where a copy writes: |height| rows of |width| pixels, |stride| bytes
// apart. |window| names the window the image shows (0 for the screen); the
// annotation layer draws into such a target as it is handed out.
struct DrawingTarget {
  WindowId window = 0;
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  // Screen copies only. Nonzero: the caller vouches that the buffer still
  // holds what the last screen copy with this id wrote, so a system that
  // tracks changes may rewrite only what changed since. 0: written whole.
  uint64_t content_id = 0;
  // Screen copies only: when set, filled with the screen's changes since
  // the copy into the buffer of |previous_content_id| (the caller's
  // previous copy of the same rectangle).
  ScreenChanges* changes = nullptr;
  uint64_t previous_content_id = 0;
};

// A display device as the system numbers them from 0.
struct DisplayDevice {
  // The device's own key; stays the same while the device does.
  std::string key;
  // Part of the desktop.
  bool attached = false;
  // Its place on the desktop; false when the device has no current mode.
  bool has_settings = false;
  Rect rect;
};

// A cursor shape as the system keeps it.
struct CursorBitmaps {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotspot_x = 0;
  int32_t hotspot_y = 0;
  // Mask pixels (4 bytes each, as in images): with |has_color|, |width| x
  // |height| of AND mask; without, 2 x |height| rows, the AND mask above
  // the XOR mask.
  std::vector<uint8_t> mask;
  bool has_color = false;
  // |width| x |height| colour pixels.
  std::vector<uint8_t> color;
  // The colour pixels already carry premultiplied alpha and are used as
  // they are.
  bool premultiplied = false;
};

struct CursorState {
  // Changes whenever the shape does; 0 when no cursor exists.
  uint64_t shape_id = 0;
  bool showing = false;
  int32_t x = 0;
  int32_t y = 0;
};

// Shape of a window's clipping region.
enum class WindowRegionKind { kNone, kEmpty, kSimple, kComplex };

// The image the magnifier hands to its callback, with the header it comes
// with.
struct MagnifierImage {
  const uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  uint32_t size = 0;
  bool rgba32 = false;
};

class NYX_OS_API DesktopGraphics {
 public:
  virtual ~DesktopGraphics();

  // What this system does on its own, where the behaviour of capturers
  // depends on it.
  struct Capabilities {
    // CopyScreen leaves the windows it is given to exclude out of the image
    // by itself; otherwise the capturer removes them after the copy.
    bool copy_excludes_windows = false;
    // Windows draw their own image on request at any time, so it is asked
    // for on every window capture, not only after a size change.
    bool window_print_always = false;
    // Window capture may crop a screen copy when nothing covers the window.
    bool screen_cropping = false;
  };
  virtual Capabilities GetCapabilities() = 0;

  // Display devices by index; false past the last one.
  virtual bool GetDisplayDevice(int index, DisplayDevice* device) = 0;
  // The rectangle around every monitor.
  virtual Rect GetVirtualScreenRect() = 0;
  virtual int GetMonitorCount() = 0;
  // Dots per inch of the screen; false when unknown.
  virtual bool GetDpi(int32_t* x, int32_t* y) = 0;

  // Copies |rect| of the desktop into |target| (of |rect|'s size). Layered
  // (translucent, override) windows are part of the image only with
  // |include_layered|; with |excluded| and copy_excludes_windows, those
  // windows are not. False when nothing was copied.
  virtual bool CopyScreen(const Rect& rect,
                          bool include_layered,
                          const std::vector<WindowId>& excluded,
                          const DrawingTarget& target) = 0;
  // Copies the window's own image, from (|x|, |y|) of its outer rectangle,
  // into |target|. With |print| the window is asked to draw itself (what a
  // covered window shows); else its area of the screen is read.
  virtual bool CopyWindow(WindowId window,
                          int32_t x,
                          int32_t y,
                          bool print,
                          const DrawingTarget& target) = 0;

  // Window states the capturers decide by.
  virtual bool IsLayered(WindowId window) = 0;
  // Translucency of a layered window: whether a colour key is used and the
  // constant alpha. False when it cannot be read.
  virtual bool GetLayeredAttributes(WindowId window,
                                    bool* color_key,
                                    uint8_t* alpha) = 0;
  // The window's region, relative to its top-left, when kSimple.
  virtual WindowRegionKind GetWindowRegion(WindowId window, Rect* box) = 0;
  virtual bool IsMaximized(WindowId window) = 0;
  virtual bool IsEnabled(WindowId window) = 0;
  virtual bool IsChild(WindowId window) = 0;
  // The topmost owner of |window| (itself when it has none).
  virtual WindowId GetRootOwner(WindowId window) = 0;
  // The top-level window at the desktop point, or 0.
  virtual WindowId WindowFromPoint(int32_t x, int32_t y) = 0;
  // Border widths of a sizeable window frame; false when unknown.
  virtual bool GetFrameSize(int32_t* width, int32_t* height) = 0;

  virtual bool GetCursorState(CursorState* state) = 0;
  virtual bool GetCursorBitmaps(uint64_t shape_id, CursorBitmaps* shape) = 0;

  // The desktop that receives input (a log-on or elevation prompt runs on
  // another), the one this thread works on, and switching this thread.
  // Empty when unreadable.
  virtual std::string GetInputDesktopName() = 0;
  virtual std::string GetThreadDesktopName() = 0;
  virtual bool SetThreadDesktop(const std::string& name) = 0;

  // Keeps the display on and the system awake for a while; false when
  // refused.
  virtual bool ResetIdleTimers() = 0;

  // The screen magnifier, where the system has one. Load fails when it is
  // missing, Initialize when it cannot be started; CreateWindows makes its
  // host and control windows. SetSource shows |rect| and hands the image to
  // |callback| before it returns.
  virtual bool LoadMagnifier() = 0;
  virtual bool InitializeMagnifier() = 0;
  virtual void UninitializeMagnifier() = 0;
  virtual bool CreateMagnifierWindows() = 0;
  virtual void DestroyMagnifierWindows() = 0;
  virtual bool SetMagnifierFilterList(
      const std::vector<WindowId>& excluded) = 0;
  virtual bool MoveMagnifierWindow(const Rect& rect) = 0;
  virtual bool SetMagnifierSource(
      const Rect& rect,
      const std::function<void(const MagnifierImage&)>& callback) = 0;

  // The error code of the last failed call on this thread (0 when none).
  virtual int GetLastError() = 0;
};

// The one in use; never null.
NYX_OS_API DesktopGraphics* CurrentDesktopGraphics();
// Makes |graphics| the one in use (null restores the real one) and returns
// the previous one. The caller keeps ownership; meant for tests.
NYX_OS_API DesktopGraphics* SetDesktopGraphics(DesktopGraphics* graphics);

// Desktop graphics of the X display |display_name| (null: $DISPLAY).
NYX_OS_API std::unique_ptr<DesktopGraphics> CreateX11DesktopGraphics(
    const char* display_name);

}  // namespace nyx_os
