#pragma once

// Top-level windows that float over the desktop and show a picture with
// per-pixel alpha as their whole content: the overlays, tool palettes and
// input catchers of the annotation layer. They join the window registry of
// window_messages.h (owner thread, posted and sent messages, pointer
// tracking, MoveWindow, ShowWindow, DestroyWindow).
//
//   nyx_os::WindowId w = nyx_os::CreateTopLevelWindow(
//       0, {100, 100, 900, 700}, "Overlay",
//       nyx_os::kExLayered | nyx_os::kExTopmost, &handler);
//   nyx_os::ShowWindow(w);
//   nyx_os::UpdateLayeredWindow(w, {100, 100, 900, 700}, argb, stride);
//
// Pictures are 32-bit premultiplied B, G, R, A pixels (cairo's ARGB32).
// Under X11 a window is override-redirect with a 32-bit visual; a
// click-through or input-only window has an empty input shape, or no
// picture at all.

#include <stdint.h>

#include <string>

#include "nyx_os/window_messages.h"
#include "nyx_os/window_system.h"
#include "nyx_os_export.h"

namespace nyx_os {

// Extended style bits, with the values the meeting system's windows are
// described by.
enum : uint32_t {
  kExTopmost = 0x00000008,
  // Pointer input falls through to the windows below.
  kExTransparent = 0x00000020,
  kExToolWindow = 0x00000080,
  kExLayered = 0x00080000,
  // Takes pointer input over its rectangle and shows nothing (no picture
  // is ever presented).
  kExInputOnly = 0x40000000,
};

// A hidden top-level window at |rect| (desktop pixels) owned by the
// calling thread; |owner| (0: none) is the window it stays above. 0 when
// |handler| is null, the rectangle is negative or the presenter makes no
// such windows.
NYX_OS_API WindowId CreateTopLevelWindow(WindowId owner,
                                         const Rect& rect,
                                         const std::string& title,
                                         uint32_t ex_style,
                                         WindowHandler* handler);
// 0 for a window that is not a top-level window of ours.
NYX_OS_API uint32_t GetWindowExStyle(WindowId window);
NYX_OS_API bool SetWindowExStyle(WindowId window, uint32_t ex_style);
// Replaces the window's whole content with |rect|'s size of pixels, rows
// |stride| bytes apart, and moves it to |rect| (desktop pixels). False
// for a window that is gone, input-only or not ours.
NYX_OS_API bool UpdateLayeredWindow(WindowId window,
                                    const Rect& rect,
                                    const uint8_t* pixels,
                                    int stride);
// The same picture, of which only |dirty| (window pixels) changed since
// the window's last update at this |rect|: only that part is sent. A
// window elsewhere or of another size, or a presenter without partial
// updates, gets the whole picture.
NYX_OS_API bool UpdateLayeredWindowPart(WindowId window,
                                        const Rect& rect,
                                        const uint8_t* pixels,
                                        int stride,
                                        const Rect& dirty);
// The window's rectangle on the desktop (a child's: its parent's place
// plus its own).
NYX_OS_API bool GetWindowScreenRect(WindowId window, Rect* rect);
NYX_OS_API bool HideWindow(WindowId window);
// Where the pointer is, in desktop pixels; false when unknown.
NYX_OS_API bool GetCursorPos(int* x, int* y);

enum class PointerShape { kArrow, kSizeAll };
// The pointer's shape while it is over |window| (a window of ours).
NYX_OS_API bool SetWindowCursor(WindowId window, PointerShape shape);
// Puts |window| (a top-level window of ours) above all its siblings, and
// the windows it owns above it. Showing a window raises it the same way.
NYX_OS_API bool RaiseWindow(WindowId window);

// The title a window manager shows for |window|, any window of the desktop.
// |title| is UTF-8; bytes that are not are shown as U+FFFD.
NYX_OS_API bool SetWindowTitle(WindowId window, const std::string& title);
// The icon a window manager shows for |window|: |width| x |height|
// 0xAARRGGBB pixels, not premultiplied, rows packed. Sides from 1 to
// kMaxIconSide.
constexpr int kMaxIconSide = 1024;
NYX_OS_API bool SetWindowIcon(WindowId window,
                              const uint32_t* argb,
                              int width,
                              int height);

// The program's icon, a PNG file the windows a user sees show: a setting;
// by default "<program file>.png" beside the program when there is one,
// else empty.
NYX_OS_API std::string ProgramIconFile();
// Sets the file (empty: back to the default).
NYX_OS_API void SetProgramIconFile(const std::string& path);

}  // namespace nyx_os
