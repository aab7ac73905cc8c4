#pragma once

// Top-level windows and monitors of the desktop, as the SDK asks about them
// when it offers screens and windows for sharing.
//
// Handles are opaque non-zero integers; 0 is "no window" / "no monitor". A
// handle may stop naming anything at any time (the window was closed, the
// monitor unplugged); every query then fails or answers "no".
//
// The process uses one window system at a time: the real one of this machine
// (X11) unless a test has installed another, e.g. a VirtualWindowSystem.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "nyx_os_export.h"

namespace nyx_os {

typedef uint64_t WindowId;
typedef uint64_t MonitorId;

// A rectangle in desktop pixels; right and bottom are exclusive.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

// A window's own icon: |height| top-down rows of |width| pixels, each
// 0xAARRGGBB (not premultiplied).
struct WindowIcon {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> argb;
};

struct MonitorInfo {
  Rect rect;
  bool primary = false;
};

class NYX_OS_API WindowSystem {
 public:
  virtual ~WindowSystem();

  // Replaces |windows| with the top-level windows, topmost first where the
  // system knows the stacking order. False when the desktop cannot be read.
  virtual bool EnumerateWindows(std::vector<WindowId>* windows) = 0;

  // Whether |window| names an existing window.
  virtual bool IsWindow(WindowId window) = 0;
  // Shown: mapped on screen or minimised. Hidden (withdrawn) windows are not.
  virtual bool IsWindowVisible(WindowId window) = 0;
  // Minimised.
  virtual bool IsIconic(WindowId window) = 0;
  // A tool palette, menu, dock or other window kept out of the task bar.
  virtual bool IsToolWindow(WindowId window) = 0;
  // The window this one belongs to (a dialog's main window), or 0.
  virtual WindowId GetOwner(WindowId window) = 0;
  // The id of the process that created the window, or 0 when unknown.
  virtual uint32_t GetWindowProcessId(WindowId window) = 0;
  // The title; empty when the window has none or does not exist.
  virtual std::u16string GetWindowTitle(WindowId window) = 0;
  // The window's class (the program's own name for its kind of window);
  // empty when unknown.
  virtual std::u16string GetWindowClass(WindowId window) = 0;
  // The window's outer rectangle on the desktop.
  virtual bool GetWindowRect(WindowId window, Rect* rect) = 0;
  // Asks for |window| to become the active window; false when the system
  // refused or the window does not exist.
  virtual bool SetForegroundWindow(WindowId window) = 0;

  // The icon the window names for itself, of the size nearest 32 pixels
  // wide; false when it names none. Systems without window icons answer
  // false.
  virtual bool GetWindowIcon(WindowId window, WindowIcon* icon);
  // Shows a minimised or unmapped window again and asks for it to become
  // the active window; false when it does not exist or the system refused.
  virtual bool RestoreWindow(WindowId window);

  // Replaces |monitors| with the monitors of the desktop. False when they
  // cannot be read.
  virtual bool EnumerateMonitors(std::vector<MonitorId>* monitors) = 0;
  // False when |monitor| names no monitor.
  virtual bool GetMonitorInfo(MonitorId monitor, MonitorInfo* info) = 0;
};

// Picks from an icon property of 32-bit items (width, height, then
// width x height ARGB pixels, repeated for each size) the image whose width
// is nearest |wanted| (the larger one on a tie). Images that do not fit the
// items left, or have no pixels, end the list. False when none is whole.
NYX_OS_API bool PickWindowIcon(const unsigned long* items,
                               size_t count,
                               int32_t wanted,
                               WindowIcon* icon);

// The window system in use; never null.
NYX_OS_API WindowSystem* CurrentWindowSystem();
// Makes |system| the one in use (null restores the real one) and returns the
// previous one. The caller keeps ownership and must restore before deleting
// it; meant for tests.
NYX_OS_API WindowSystem* SetWindowSystem(WindowSystem* system);

// A window system over the X display |display_name| (null: $DISPLAY). It
// connects on first use and again after the connection was lost; calls
// fail while no display can be reached.
NYX_OS_API std::unique_ptr<WindowSystem> CreateX11WindowSystem(
    const char* display_name);

}  // namespace nyx_os
