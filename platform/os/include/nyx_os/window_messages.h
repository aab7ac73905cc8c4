#pragma once

// Child windows that belong to a thread, and the per-thread message queue
// that runs them, with the message numbers and input values that peers of
// the meeting system exchange (a remote-control peer replays them as they
// stand):
//
//   class Video : public nyx_os::WindowHandler { ... OnMessage ... };
//   // on the window thread:
//   nyx_os::WindowId w = nyx_os::CreateChildWindow(parent, rect, "Video", &v);
//   nyx_os::WindowMessage m;
//   while (nyx_os::GetWindowMessage(&m))
//     nyx_os::DispatchWindowMessage(m);
//   // from any thread:
//   nyx_os::SendWindowMessage(w, nyx_os::kMsgUser, 0, size);  // waits
//   nyx_os::PostWindowMessage(w, nyx_os::kMsgUser + 1, 1, 0);
//
// A window is created, moved, painted and destroyed on the thread that owns
// it; posting and sending work from every thread. Sending to a window that
// is gone, or that goes while the sender waits, returns false at once.
// Windows are made by the window presenter in use (X11, or a test's
// VirtualWindowPresenter), which also feeds their input.

#include <stdint.h>

#include <string>

#include "nyx_os/window_system.h"
#include "nyx_os_export.h"

namespace nyx_os {

enum : uint32_t {
  kMsgSize = 0x0005,
  kMsgSetFocus = 0x0007,
  kMsgKillFocus = 0x0008,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,
  kMsgMouseMove = 0x0200,
  kMsgLButtonDown = 0x0201,
  kMsgLButtonUp = 0x0202,
  kMsgLButtonDblClk = 0x0203,
  kMsgRButtonDown = 0x0204,
  kMsgRButtonUp = 0x0205,
  kMsgMButtonDown = 0x0207,
  kMsgMButtonUp = 0x0208,
  kMsgMouseWheel = 0x020A,
  kMsgMouseHover = 0x02A1,
  kMsgMouseLeave = 0x02A3,
  kMsgUser = 0x0400,
};

// Virtual-key codes of the keys that have a meaning of their own here;
// letters and digits are their upper-case ASCII codes.
enum : int {
  kVkShift = 16,
  kVkControl = 17,
  kVkMenu = 18,  // Alt
  kVkLeft = 37,
};

// Button and modifier flags of a mouse message's wParam.
enum : uint32_t {
  kMkLButton = 0x01,
  kMkRButton = 0x02,
  kMkShift = 0x04,
  kMkControl = 0x08,
  kMkMButton = 0x10,
};

// The packed client position of a mouse message's lParam.
inline int64_t MakePointParam(int x, int y) {
  return static_cast<int64_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                              static_cast<uint32_t>(x & 0xFFFF));
}
inline int PointParamX(int64_t lparam) {
  return static_cast<int16_t>(lparam & 0xFFFF);
}
inline int PointParamY(int64_t lparam) {
  return static_cast<int16_t>((lparam >> 16) & 0xFFFF);
}

struct WindowMessage {
  WindowId window = 0;
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  // Modifier keys down when an input message was made (kModShift ...).
  uint32_t modifiers = 0;
};

enum : uint32_t { kModShift = 1, kModControl = 2, kModAlt = 4 };

// The procedure of a window, run on its owner thread.
class NYX_OS_API WindowHandler {
 public:
  // True when the message was handled; unhandled ones get the default
  // treatment (kMsgClose destroys the window).
  virtual bool OnMessage(WindowId window,
                         uint32_t message,
                         uint64_t wparam,
                         int64_t lparam) = 0;
  // After the window is gone; the id names nothing any more.
  virtual void OnFinalMessage(WindowId window);

 protected:
  virtual ~WindowHandler();
};

// A child of |parent| at |rect| (parent client coordinates), hidden, owned
// by the calling thread. 0 when the parent is not a window or the presenter
// makes no windows.
NYX_OS_API WindowId CreateChildWindow(WindowId parent,
                                      const Rect& rect,
                                      const std::string& title,
                                      WindowHandler* handler);
// On the owner thread: removes the window, drops what was queued for it,
// releases its waiting senders and calls OnFinalMessage.
NYX_OS_API bool DestroyWindow(WindowId window);
// Whether |window| is a live window made by CreateChildWindow.
NYX_OS_API bool IsChildWindow(WindowId window);
// On the owner thread: moves and sizes the window; kMsgSize reaches the
// handler at once when the size changed.
NYX_OS_API bool MoveWindow(WindowId window, const Rect& rect);
NYX_OS_API bool ShowWindow(WindowId window);
// The client rectangle, (0, 0) to the size; works for every window the
// presenter knows, parents included.
NYX_OS_API bool GetClientRect(WindowId window, Rect* rect);
NYX_OS_API bool SetFocus(WindowId window);
NYX_OS_API bool SetArrowCursor(WindowId window);
// Asks for one kMsgMouseHover when the pointer rests |hover_ms| in the
// window and one kMsgMouseLeave when it leaves; both end the tracking.
NYX_OS_API bool TrackMouseEvent(WindowId window, int hover_ms);
// Fills the client area black and draws the |width| x |height| picture
// (32-bit B, G, R, x pixels, rows |stride| bytes apart) scaled into |dest|.
NYX_OS_API bool PaintPicture(WindowId window,
                             const uint8_t* pixels,
                             int width,
                             int height,
                             int stride,
                             const Rect& dest);
// Marks the window for one kMsgPaint, which comes after everything posted.
NYX_OS_API bool InvalidateWindow(WindowId window);

// To a window of another toolkit (the application's), a button press goes
// as that system's own event at the same position.
NYX_OS_API bool PostWindowMessage(WindowId window,
                                  uint32_t message,
                                  uint64_t wparam,
                                  int64_t lparam);
// Runs the window's handler with the message on its owner thread and
// returns when it has run: true. False at once when the window is gone or
// goes before its thread got to the message. While waiting, the sender's
// own windows keep receiving what is sent to them.
NYX_OS_API bool SendWindowMessage(WindowId window,
                                  uint32_t message,
                                  uint64_t wparam,
                                  int64_t lparam);
// Ends the calling thread's loop: GetWindowMessage returns false once the
// messages posted before are taken.
NYX_OS_API void PostQuitWindowMessage(int code);
// Waits for the next message of the calling thread's windows (sent ones are
// run inside); false for the quit message.
NYX_OS_API bool GetWindowMessage(WindowMessage* message);
NYX_OS_API void DispatchWindowMessage(const WindowMessage& message);
// 0x8000 when |virtual_key| (kVkShift, kVkControl, kVkMenu) was down at
// the last message this thread took, else 0.
NYX_OS_API int GetKeyState(int virtual_key);

}  // namespace nyx_os
