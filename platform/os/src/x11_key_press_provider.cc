// Typing detection's key state from the X server's keymap.

#include <atomic>
#include <memory>
#include <mutex>

#include "nyx_os/audio_system.h"
#include "x11_error_trap.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace nyx_os {

namespace {

// The keys that count as typing: space, the paging, arrow and editing keys,
// digits, letters, the system keys, the numeric pad and the function keys.
const KeySym kTypingKeys[] = {
    XK_space,    XK_Prior,       XK_Next,     XK_End,          XK_Home,
    XK_Left,     XK_Up,          XK_Right,    XK_Down,         XK_Select,
    XK_Print,    XK_Execute,     XK_Insert,   XK_Delete,       XK_Help,
    XK_Super_L,  XK_Super_R,     XK_Menu,     XK_KP_Multiply,  XK_KP_Add,
    XK_KP_Separator, XK_KP_Subtract, XK_KP_Decimal, XK_KP_Divide};

class X11KeyPressProvider : public KeyPressProvider {
 public:
  explicit X11KeyPressProvider(const char* display_name)
      : display_(OpenXConnection(display_name)) {
    if (!display_)
      return;
    XSetIOErrorExitHandler(display_, &OnConnectionLost, this);
    for (KeySym key : kTypingKeys)
      Mark(key);
    for (KeySym key = XK_0; key <= XK_9; ++key)
      Mark(key);
    for (KeySym key = XK_a; key <= XK_z; ++key)
      Mark(key);
    for (KeySym key = XK_KP_0; key <= XK_KP_9; ++key)
      Mark(key);
    for (KeySym key = XK_F1; key <= XK_F24; ++key)
      Mark(key);
  }

  ~X11KeyPressProvider() override {
    if (display_)
      CloseXConnection(display_);
  }

  bool KeyPressedSinceLastQuery() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!display_ || lost_)
      return false;
    // The keymap is looked at and dropped: which key it was is never kept.
    char keys[32] = {0};
    XQueryKeymap(display_, keys);
    if (lost_)
      return false;
    for (int i = 0; i < 32; ++i) {
      if (keys[i] & typing_[i])
        return true;
    }
    return false;
  }

 private:
  static void OnConnectionLost(Display*, void* self) {
    // Returning leaves the connection unusable: no key is pressed any more.
    static_cast<X11KeyPressProvider*>(self)->lost_ = true;
  }

  void Mark(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (code != 0)
      typing_[code / 8] = static_cast<char>(typing_[code / 8] | (1 << (code % 8)));
  }

  std::mutex mutex_;
  Display* const display_;
  std::atomic<bool> lost_{false};
  // Bit per key code, as XQueryKeymap reports them.
  char typing_[32] = {0};
};

}  // namespace

std::unique_ptr<KeyPressProvider> CreateX11KeyPressProvider(
    const char* display_name) {
  return std::unique_ptr<KeyPressProvider>(
      new X11KeyPressProvider(display_name));
}

}  // namespace nyx_os
