#pragma once

#include <X11/Xlib.h>

namespace nyx_os {

// X protocol errors on our connections are expected (a window closes between
// two requests) and must not reach Xlib's default handler, which ends the
// process. The handler is process-wide and installed once for every X11
// backend of this library: it answers for the connection the current thread
// traps and hands everything else to the handler it replaced.
void InstallXErrorHandler();

// A connection whose loss Xlib reports to its exit handler (which returns)
// instead of ending the process; null when there is no display. Opened and
// closed only through these two.
Display* OpenXConnection(const char* name);
void CloseXConnection(Display* display);

// Collects the errors of |display| on this thread while alive; nests.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits until the server has answered every request sent so far; true
  // when none of them failed.
  bool Sync();
  // The first error code seen, 0 for none.
  int error() const;

 private:
  Display* const display_;
  Display* const outer_display_;
  const int outer_error_;
};

}  // namespace nyx_os
