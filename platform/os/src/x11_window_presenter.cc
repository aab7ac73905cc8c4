// Presents pictures into X11 windows with XPutImage on a connection of our
// own. Protocol errors (a window closed under us) are trapped for this
// connection only and turn into failed calls.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <mutex>
#include <string>
#include <vector>

#include "nyx_os/window_presenter.h"
#include "stretch.h"
#include "x11_error_trap.h"

namespace nyx_os {

namespace {

// Traps the errors of |display| on this thread while it lives.
class ErrorTrap : public XErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : XErrorTrap(display) {}
  // Whether an error came, after the server answered everything sent.
  bool Failed(Display*) { return !Sync(); }
};

class X11WindowPresenter : public WindowPresenter {
 public:
  explicit X11WindowPresenter(const char* display_name)
      : display_name_(display_name ? display_name : "") {}
  ~X11WindowPresenter() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (display_) {
      if (gc_)
        XFreeGC(display_, gc_);
      XCloseDisplay(display_);
    }
  }

  bool GetClientSize(WindowId window, int* width, int* height) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Connect())
      return false;
    ErrorTrap trap(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, static_cast<Window>(window),
                              &attributes) ||
        trap.Failed(display_))
      return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
  }

  bool GetScreenSize(int* width, int* height) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Connect())
      return false;
    *width = DisplayWidth(display_, DefaultScreen(display_));
    *height = DisplayHeight(display_, DefaultScreen(display_));
    return true;
  }

  int RefreshRate() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Connect())
      return 0;
    int event_base, error_base;
    if (!XRRQueryExtension(display_, &event_base, &error_base))
      return 0;
    XRRScreenConfiguration* config =
        XRRGetScreenInfo(display_, DefaultRootWindow(display_));
    if (!config)
      return 0;
    const int rate = XRRConfigCurrentRate(config);
    XRRFreeScreenConfigInfo(config);
    return rate > 0 ? rate : 0;
  }

  bool Present(WindowId window,
               const uint8_t* pixels,
               int width,
               int height,
               int stride) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pixels || width <= 0 || height <= 0 || !Connect())
      return false;
    ErrorTrap trap(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, static_cast<Window>(window),
                              &attributes) ||
        trap.Failed(display_))
      return false;
    if (attributes.width <= 0 || attributes.height <= 0)
      return true;
    if (attributes.depth != 24 && attributes.depth != 32)
      return false;
    scratch_.resize(static_cast<size_t>(attributes.width) * attributes.height);
    StretchPixels(pixels, width, height, stride, scratch_.data(),
                  attributes.width, attributes.height);
    // 32 bits per pixel, B, G, R, x in memory: a TrueColor ZPixmap on a
    // little-endian client.
    XImage* image = XCreateImage(
        display_, attributes.visual, attributes.depth, ZPixmap, 0,
        reinterpret_cast<char*>(scratch_.data()), attributes.width,
        attributes.height, 32, attributes.width * 4);
    if (!image)
      return false;
    XPutImage(display_, static_cast<Window>(window), gc_, image, 0, 0, 0, 0,
              attributes.width, attributes.height);
    // The pixels belong to |scratch_|, not to the image.
    image->data = nullptr;
    XDestroyImage(image);
    return !trap.Failed(display_);
  }

 private:
  // Opens the connection on first use; |mutex_| is held.
  bool Connect() {
    if (display_)
      return true;
    display_ = XOpenDisplay(display_name_.empty() ? nullptr
                                                  : display_name_.c_str());
    if (!display_)
      return false;
    gc_ = XCreateGC(display_, DefaultRootWindow(display_), 0, nullptr);
    return true;
  }

  const std::string display_name_;
  std::mutex mutex_;
  Display* display_ = nullptr;
  GC gc_ = nullptr;
  std::vector<uint32_t> scratch_;
};

}  // namespace

std::unique_ptr<WindowPresenter> CreateX11WindowPresenter(
    const char* display_name) {
  return std::make_unique<X11WindowPresenter>(display_name);
}

}  // namespace nyx_os
