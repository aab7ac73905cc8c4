#pragma once

// What the presenters use of the window registry: handing a child window's
// input to its owner thread, and the pointer tracking behind hover and
// leave notices, timed by each presenter's own clock.

#include <stdint.h>

#include "nyx_os/window_messages.h"

namespace nyx_os {

class WindowPresenter;

namespace internal {

// Posts an input message with the modifiers that were down; false when the
// window is not a registered child.
bool PostInput(WindowId window,
               uint32_t message,
               uint64_t wparam,
               int64_t lparam,
               uint32_t modifiers);
void InvalidateFromPresenter(WindowId window);

// The pointer moved inside |window| at |now_ms|.
void NotePointerMotion(WindowId window, int64_t now_ms);
// The pointer left |window|: a tracked leave is posted.
void NotePointerLeave(WindowId window);
// Posts the hover notices due at |now_ms| for windows of |presenter|;
// returns the next due time, or -1 when none is pending.
int64_t FireDueHovers(WindowPresenter* presenter, int64_t now_ms);

// Registers a window the presenter made with the calling thread as owner.
void RegisterWindow(WindowId window,
                    WindowPresenter* presenter,
                    WindowHandler* handler);
// The presenter of a registered window, or null.
WindowPresenter* PresenterOfWindow(WindowId window);

// Sends waiting in the queue of |window|'s thread for it; for tests.
int PendingSends(WindowId window);

}  // namespace internal
}  // namespace nyx_os
