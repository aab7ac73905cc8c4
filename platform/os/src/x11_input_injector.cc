// Input injection through the XTest extension: the X server treats the
// events as if they came from the real devices.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <math.h>

#include <atomic>
#include <mutex>
#include <string>

#include "nyx_os/input_injector.h"
#include "window_input.h"
#include "x11_error_trap.h"

namespace nyx_os {

namespace {

class XTestInputInjector : public InputInjector {
 public:
  explicit XTestInputInjector(const char* display_name)
      : has_name_(display_name != nullptr),
        name_(display_name ? display_name : "") {}

  ~XTestInputInjector() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (display_)
      CloseXConnection(display_);
  }

  bool MoveTo(int x, int y) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* display = Connect();
    if (!display)
      return false;
    // The root window spans every monitor: the whole desktop.
    const int screen = DefaultScreen(display);
    const int px = ToPixels(x, DisplayWidth(display, screen));
    const int py = ToPixels(y, DisplayHeight(display, screen));
    return Deliver(display, XTestFakeMotionEvent(display, screen, px, py,
                                                 CurrentTime));
  }

  bool Button(MouseButton button, bool down) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* display = Connect();
    if (!display)
      return false;
    const unsigned int number = button == MouseButton::kLeft ? 1 : 3;
    return Deliver(display, XTestFakeButtonEvent(display, number,
                                                 down ? True : False,
                                                 CurrentTime));
  }

  bool Key(int virtual_key, bool down) override {
    const uint32_t keysym = internal::KeysymFromVirtualKey(virtual_key);
    if (keysym == 0)
      return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Display* display = Connect();
    if (!display)
      return false;
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0)
      return false;
    return Deliver(display, XTestFakeKeyEvent(display, code,
                                              down ? True : False,
                                              CurrentTime));
  }

 private:
  static void OnConnectionLost(Display*, void* self) {
    // Returning leaves the connection unusable; the next call opens anew.
    static_cast<XTestInputInjector*>(self)->lost_ = true;
  }

  // A normalised coordinate as a pixel of a span of |size| pixels,
  // rounded, so that the middle of the span lands on its middle pixel.
  static int ToPixels(int normalised, int size) {
    if (normalised < 0)
      normalised = 0;
    if (normalised > kInputCoordinateSpan)
      normalised = kInputCoordinateSpan;
    const int px = static_cast<int>(
        lround(static_cast<double>(normalised) * size / kInputCoordinateSpan));
    return px < size ? px : size - 1;
  }

  bool Deliver(Display* display, int sent) {
    XFlush(display);
    return sent != 0 && !lost_;
  }

  Display* Connect() {
    if (display_ && lost_) {
      CloseXConnection(display_);
      display_ = nullptr;
    }
    if (display_)
      return display_;
    Display* display = OpenXConnection(has_name_ ? name_.c_str() : nullptr);
    if (!display)
      return nullptr;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major,
                             &minor)) {
      CloseXConnection(display);
      return nullptr;
    }
    lost_ = false;
    XSetIOErrorExitHandler(display, &OnConnectionLost, this);
    display_ = display;
    return display_;
  }

  const bool has_name_;
  const std::string name_;
  std::mutex mutex_;
  Display* display_ = nullptr;
  std::atomic<bool> lost_{false};
};

}  // namespace

std::unique_ptr<InputInjector> CreateXTestInputInjector(
    const char* display_name) {
  return std::unique_ptr<InputInjector>(new XTestInputInjector(display_name));
}

}  // namespace nyx_os
