#pragma once

// Switches the current thread to another desktop and back to the one it
// started on when destroyed.

#include <memory>

#include "webrtc/modules/desktop_capture/desktop.h"

namespace webrtc {

class ScopedThreadDesktop {
 public:
  ScopedThreadDesktop();
  ~ScopedThreadDesktop();

  // Compares with the desktop switched to, or the initial one.
  bool IsSame(const Desktop& desktop);
  // Back to the initial desktop; the switched-to one is dropped.
  void Revert();
  // Takes |desktop| over and switches to it; false (and dropped) on
  // failure. The initial desktop itself needs no switch.
  bool SetThreadDesktop(Desktop* desktop);

 private:
  std::unique_ptr<Desktop> assigned_;
  std::unique_ptr<Desktop> initial_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ScopedThreadDesktop);
};

}  // namespace webrtc
