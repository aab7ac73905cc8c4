// Presents pictures into X11 windows with XPutImage on a connection of our
// own. Protocol errors (a window closed under us) are trapped for this
// connection only and turn into failed calls.
//
// Child windows made here get their input from an event thread that owns
// the reading side of the connection: every use of the connection holds
// one lock, and after each the thread is woken, since a round trip of
// another thread may have read events into Xlib's queue.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compose_picture.h"
#include "nyx_os/crash_guard.h"
#include "nyx_os/layered_window.h"
#include "nyx_os/window_presenter.h"
#include "stretch.h"
#include "text.h"
#include "window_input.h"
#include "window_registry.h"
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
    if (events_.joinable()) {
      stop_ = true;
      WakeInput();
      events_.join();
    }
    if (wake_fd_ >= 0)
      close(wake_fd_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (display_) {
      if (gc_)
        XFreeGC(display_, gc_);
      if (gc32_)
        XFreeGC(display_, gc32_);
      if (arrow_)
        XFreeCursor(display_, arrow_);
      if (size_all_)
        XFreeCursor(display_, size_all_);
      XCloseDisplay(display_);
    }
  }

  bool GetClientSize(WindowId window, int* width, int* height) override {
    Locked lock(this);
    XWindowAttributes attributes;
    if (!Connect() || !Attributes(window, &attributes))
      return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
  }

  bool GetScreenSize(int* width, int* height) override {
    Locked lock(this);
    if (!Connect())
      return false;
    *width = DisplayWidth(display_, DefaultScreen(display_));
    *height = DisplayHeight(display_, DefaultScreen(display_));
    return true;
  }

  int RefreshRate() override {
    Locked lock(this);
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
    Locked lock(this);
    if (!pixels || width <= 0 || height <= 0 || !Connect())
      return false;
    XWindowAttributes attributes;
    if (!Attributes(window, &attributes))
      return false;
    ErrorTrap trap(display_);
    if (attributes.width <= 0 || attributes.height <= 0)
      return true;
    if (attributes.depth != 24 && attributes.depth != 32)
      return false;
    scratch_.resize(static_cast<size_t>(attributes.width) * attributes.height);
    StretchPixels(pixels, width, height, stride, scratch_.data(),
                  attributes.width, attributes.height);
    return PutScratch(static_cast<Window>(window), attributes) &&
           !trap.Failed(display_);
  }

  WindowId CreateChild(WindowId parent,
                       const Rect& rect,
                       const std::string& title) override {
    Locked lock(this);
    if (!Connect() || !StartEvents())
      return 0;
    ErrorTrap trap(display_);
    XSetWindowAttributes attributes;
    // No background: the paint covers the whole window, and a cleared
    // background would flash black between frames.
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask | FocusChangeMask;
    const Window child = XCreateWindow(
        display_, static_cast<Window>(parent), rect.left, rect.top,
        std::max(1, rect.width()), std::max(1, rect.height()), 0,
        CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixmap | CWEventMask, &attributes);
    XStoreName(display_, child, title.c_str());
    if (trap.Failed(display_) || !child)
      return 0;
    children_[child] = parent;
    return child;
  }

  void DestroyChild(WindowId window) override {
    Locked lock(this);
    if (!display_ || !children_.erase(static_cast<Window>(window)))
      return;
    top_levels_.erase(static_cast<Window>(window));
    owners_.erase(static_cast<Window>(window));
    ErrorTrap trap(display_);
    XDestroyWindow(display_, static_cast<Window>(window));
    trap.Failed(display_);
  }

  bool MoveChild(WindowId window, const Rect& rect) override {
    return OnChild(window, [&](Window w) {
      XMoveResizeWindow(display_, w, rect.left, rect.top,
                        std::max(1, rect.width()), std::max(1, rect.height()));
    });
  }

  bool ShowChild(WindowId window) override {
    return OnChild(window, [&](Window w) {
      XMapRaised(display_, w);
      RaiseOwned(w);
    });
  }

  bool FocusChild(WindowId window) override {
    return OnChild(window, [&](Window w) {
      XSetInputFocus(display_, w, RevertToParent, CurrentTime);
    });
  }

  bool SetChildArrowCursor(WindowId window) override {
    return OnChild(window, [&](Window w) {
      if (!arrow_)
        arrow_ = XCreateFontCursor(display_, XC_left_ptr);
      XDefineCursor(display_, w, arrow_);
    });
  }

  bool PaintChild(WindowId window,
                  const uint8_t* pixels,
                  int width,
                  int height,
                  int stride,
                  const Rect& dest) override {
    Locked lock(this);
    if (!IsChild(window))
      return false;
    XWindowAttributes attributes;
    if (!Attributes(window, &attributes))
      return false;
    ErrorTrap trap(display_);
    if (attributes.depth != 24 && attributes.depth != 32)
      return false;
    scratch_.resize(static_cast<size_t>(attributes.width) * attributes.height);
    ComposePicture(pixels, width, height, stride, scratch_.data(),
                   attributes.width, attributes.height, dest);
    return PutScratch(static_cast<Window>(window), attributes) &&
           !trap.Failed(display_);
  }

  bool PostToForeignWindow(WindowId window,
                           uint32_t message,
                           uint64_t wparam,
                           int64_t lparam) override {
    unsigned int button;
    switch (message) {
      case kMsgLButtonDown:
      case kMsgLButtonDblClk:
        button = Button1;
        break;
      case kMsgRButtonDown:
        button = Button3;
        break;
      default:
        return false;
    }
    Locked lock(this);
    if (!Connect())
      return false;
    XEvent event = {};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = display_;
    event.xbutton.window = static_cast<Window>(window);
    event.xbutton.root = DefaultRootWindow(display_);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = PointParamX(lparam);
    event.xbutton.y = PointParamY(lparam);
    event.xbutton.button = button;
    event.xbutton.state = (wparam & kMkShift ? ShiftMask : 0) |
                          (wparam & kMkControl ? ControlMask : 0);
    event.xbutton.same_screen = True;
    ErrorTrap trap(display_);
    XSendEvent(display_, static_cast<Window>(window), True, ButtonPressMask,
               &event);
    return !trap.Failed(display_);
  }

  void WakeInput() override {
    const int fd = wake_fd_.load();
    if (fd >= 0) {
      const uint64_t one = 1;
      ssize_t written = write(fd, &one, sizeof(one));
      (void)written;
    }
  }

  // Top-level windows: override-redirect, 32-bit ARGB (or input-only),
  // with an empty input shape while they let the pointer through.
  WindowId CreateTopLevel(WindowId owner,
                          const Rect& rect,
                          const std::string& title,
                          uint32_t ex_style) override {
    Locked lock(this);
    if (!Connect() || !StartEvents())
      return 0;
    ErrorTrap trap(display_);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask;
    const Window root = DefaultRootWindow(display_);
    Window w = 0;
    const unsigned width = std::max(1, rect.width());
    const unsigned height = std::max(1, rect.height());
    if (ex_style & kExInputOnly) {
      w = XCreateWindow(display_, root, rect.left, rect.top, width, height, 0,
                        0, InputOnly, CopyFromParent,
                        CWOverrideRedirect | CWEventMask, &attributes);
    } else {
      XVisualInfo info;
      if (!XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor,
                            &info))
        return 0;
      attributes.colormap =
          XCreateColormap(display_, root, info.visual, AllocNone);
      attributes.background_pixel = 0;
      attributes.border_pixel = 0;
      w = XCreateWindow(display_, root, rect.left, rect.top, width, height, 0,
                        32, InputOutput, info.visual,
                        CWOverrideRedirect | CWEventMask | CWColormap |
                            CWBackPixel | CWBorderPixel,
                        &attributes);
    }
    if (!w || trap.Failed(display_))
      return 0;
    StoreTitle(w, title);
    // The arrow until asked otherwise, not the root window's cursor.
    if (!arrow_)
      arrow_ = XCreateFontCursor(display_, XC_left_ptr);
    XDefineCursor(display_, w, arrow_);
    if (owner)
      XSetTransientForHint(display_, w, static_cast<Window>(owner));
    children_[w] = 0;
    top_levels_[w] = ex_style;
    if (owner)
      owners_[w] = static_cast<Window>(owner);
    ApplyStyle(w, ex_style);
    return trap.Failed(display_) ? 0 : w;
  }

  uint32_t GetExStyle(WindowId window) override {
    Locked lock(this);
    auto it = top_levels_.find(static_cast<Window>(window));
    return it == top_levels_.end() ? 0 : it->second;
  }

  bool SetExStyle(WindowId window, uint32_t ex_style) override {
    Locked lock(this);
    auto it = top_levels_.find(static_cast<Window>(window));
    if (it == top_levels_.end())
      return false;
    // What a window is made as stays.
    ex_style = (ex_style & ~kExInputOnly) | (it->second & kExInputOnly);
    it->second = ex_style;
    ErrorTrap trap(display_);
    ApplyStyle(it->first, ex_style);
    return !trap.Failed(display_);
  }

  bool UpdateLayered(WindowId window,
                     const Rect& rect,
                     const uint8_t* pixels,
                     int stride) override {
    Locked lock(this);
    auto it = top_levels_.find(static_cast<Window>(window));
    if (it == top_levels_.end() || (it->second & kExInputOnly))
      return false;
    ErrorTrap trap(display_);
    const Window w = it->first;
    XMoveResizeWindow(display_, w, rect.left, rect.top, rect.width(),
                      rect.height());
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, w, &attributes))
      return false;
    if (!gc32_)
      gc32_ = XCreateGC(display_, w, 0, nullptr);
    XImage* image = XCreateImage(display_, attributes.visual, 32, ZPixmap, 0,
                                 const_cast<char*>(
                                     reinterpret_cast<const char*>(pixels)),
                                 rect.width(), rect.height(), 32, stride);
    if (!image)
      return false;
    XPutImage(display_, w, gc32_, image, 0, 0, 0, 0, rect.width(),
              rect.height());
    image->data = nullptr;
    XDestroyImage(image);
    return !trap.Failed(display_);
  }

  bool UpdateLayeredPart(WindowId window,
                         const Rect& rect,
                         const uint8_t* pixels,
                         int stride,
                         const Rect& dirty) override {
    {
      Locked lock(this);
      auto it = top_levels_.find(static_cast<Window>(window));
      if (it == top_levels_.end() || (it->second & kExInputOnly))
        return false;
      ErrorTrap trap(display_);
      const Window w = it->first;
      XWindowAttributes attributes;
      Window child;
      int x = 0, y = 0;
      if (XGetWindowAttributes(display_, w, &attributes) &&
          XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0,
                                0, &x, &y, &child) &&
          x == rect.left && y == rect.top &&
          attributes.width == rect.width() &&
          attributes.height == rect.height()) {
        if (!gc32_)
          gc32_ = XCreateGC(display_, w, 0, nullptr);
        XImage* image = XCreateImage(
            display_, attributes.visual, 32, ZPixmap, 0,
            const_cast<char*>(reinterpret_cast<const char*>(pixels)),
            rect.width(), rect.height(), 32, stride);
        if (!image)
          return false;
        XPutImage(display_, w, gc32_, image, dirty.left, dirty.top, dirty.left,
                  dirty.top, dirty.width(), dirty.height());
        image->data = nullptr;
        XDestroyImage(image);
        return !trap.Failed(display_);
      }
      if (trap.Failed(display_))
        return false;
    }
    // Moved or resized: the whole picture.
    return UpdateLayered(window, rect, pixels, stride);
  }

  bool GetScreenRect(WindowId window, Rect* rect) override {
    Locked lock(this);
    if (!Connect())
      return false;
    XWindowAttributes attributes;
    if (!Attributes(window, &attributes))
      return false;
    ErrorTrap trap(display_);
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(display_, static_cast<Window>(window),
                          DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    if (trap.Failed(display_))
      return false;
    *rect = Rect{x, y, x + attributes.width, y + attributes.height};
    return true;
  }

  bool HideChild(WindowId window) override {
    return OnChild(window, [&](Window w) { XUnmapWindow(display_, w); });
  }

  bool GetCursorPos(int* x, int* y) override {
    Locked lock(this);
    if (!Connect())
      return false;
    Window root, child;
    int wx, wy;
    unsigned mask;
    return XQueryPointer(display_, DefaultRootWindow(display_), &root, &child,
                         x, y, &wx, &wy, &mask);
  }

  bool SetCursorShape(WindowId window, PointerShape shape) override {
    return OnChild(window, [&](Window w) {
      Cursor* cursor = shape == PointerShape::kSizeAll ? &size_all_ : &arrow_;
      if (!*cursor) {
        *cursor = XCreateFontCursor(
            display_, shape == PointerShape::kSizeAll ? XC_fleur : XC_left_ptr);
      }
      XDefineCursor(display_, w, *cursor);
    });
  }

  bool RaiseTopLevel(WindowId window) override {
    Locked lock(this);
    if (!display_ || !top_levels_.count(static_cast<Window>(window)))
      return false;
    ErrorTrap trap(display_);
    XRaiseWindow(display_, static_cast<Window>(window));
    RaiseOwned(static_cast<Window>(window));
    return !trap.Failed(display_);
  }

  bool SetTitle(WindowId window, const std::string& title) override {
    Locked lock(this);
    if (!Connect())
      return false;
    ErrorTrap trap(display_);
    StoreTitle(static_cast<Window>(window), title);
    return !trap.Failed(display_);
  }

  bool SetIcon(WindowId window,
               const uint32_t* argb,
               int width,
               int height) override {
    Locked lock(this);
    if (!Connect())
      return false;
    // Format-32 properties travel as longs on the client side.
    std::vector<unsigned long> data(2 + static_cast<size_t>(width) * height);
    data[0] = static_cast<unsigned long>(width);
    data[1] = static_cast<unsigned long>(height);
    std::copy(argb, argb + static_cast<size_t>(width) * height, data.begin() + 2);
    ErrorTrap trap(display_);
    XChangeProperty(display_, static_cast<Window>(window),
                    XInternAtom(display_, "_NET_WM_ICON", False), XA_CARDINAL,
                    32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
    return !trap.Failed(display_);
  }

 private:
  // Click-through as an empty input shape; topmost as the "above" state
  // a window manager reads. |mutex_| is held.
  void ApplyStyle(Window w, uint32_t ex_style) {
    int event_base, error_base;
    if (XFixesQueryExtension(display_, &event_base, &error_base)) {
      if (ex_style & kExTransparent) {
        XserverRegion empty = XFixesCreateRegion(display_, nullptr, 0);
        XFixesSetWindowShapeRegion(display_, w, ShapeInput, 0, 0, empty);
        XFixesDestroyRegion(display_, empty);
      } else if (!(ex_style & kExInputOnly)) {
        XFixesSetWindowShapeRegion(display_, w, ShapeInput, 0, 0, None);
      }
    }
    const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    if (ex_style & kExTopmost) {
      Atom above = XInternAtom(display_, "_NET_WM_STATE_ABOVE", False);
      XChangeProperty(display_, w, state, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&above), 1);
    } else {
      XDeleteProperty(display_, w, state);
    }
  }

  // Windows stay above the window that owns them, as tool palettes stay
  // over their main window: raised after it, theirs after them. |mutex_| is
  // held.
  void RaiseOwned(Window owner, int depth = 0) {
    if (depth > 8)  // owners never form a loop; a bound all the same
      return;
    for (const auto& [w, its_owner] : owners_) {
      if (its_owner == owner) {
        XRaiseWindow(display_, w);
        RaiseOwned(w, depth + 1);
      }
    }
  }

  // The title as the window manager's UTF-8 name and as the older name
  // (plain STRING when it is ASCII). |mutex_| is held.
  void StoreTitle(Window w, const std::string& title) {
    const std::string text = WellFormedUtf8(title);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    bool ascii = true;
    for (unsigned char c : text)
      ascii = ascii && c < 0x80;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    XChangeProperty(display_, w, XA_WM_NAME, ascii ? XA_STRING : utf8, 8,
                    PropModeReplace, bytes, static_cast<int>(text.size()));
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False),
                    utf8, 8, PropModeReplace, bytes,
                    static_cast<int>(text.size()));
  }

  // Holds the connection; on release wakes the event thread, which may
  // have events waiting in Xlib's queue that the socket no longer shows.
  class Locked {
   public:
    explicit Locked(X11WindowPresenter* p) : p_(p), lock_(p->mutex_) {}
    ~Locked() {
      lock_.unlock();
      p_->WakeInput();
    }

   private:
    X11WindowPresenter* const p_;
    std::unique_lock<std::mutex> lock_;
  };

  static int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }

  // Runs |request| for a child of ours; false when it is none or the server
  // refused.
  template <class Request>
  bool OnChild(WindowId window, Request request) {
    Locked lock(this);
    if (!IsChild(window))
      return false;
    ErrorTrap trap(display_);
    request(static_cast<Window>(window));
    return !trap.Failed(display_);
  }

  // |mutex_| is held.
  bool Attributes(WindowId window, XWindowAttributes* attributes) {
    ErrorTrap trap(display_);
    return XGetWindowAttributes(display_, static_cast<Window>(window),
                                attributes) &&
           !trap.Failed(display_);
  }

  bool IsChild(WindowId window) const {
    return display_ && children_.count(static_cast<Window>(window));
  }

  bool PutScratch(Window window, const XWindowAttributes& attributes) {
    // 32 bits per pixel, B, G, R, x in memory: a TrueColor ZPixmap on a
    // little-endian client. A 32-bit window (every native child of a
    // translucent top-level one) takes the x byte for alpha: the picture is
    // opaque. A GC serves drawables of its own depth only: the root's is
    // the 24-bit one.
    GC gc = gc_;
    if (attributes.depth == 32) {
      for (uint32_t& pixel : scratch_)
        pixel |= 0xFF000000u;
      if (!gc32_)
        gc32_ = XCreateGC(display_, window, 0, nullptr);
      gc = gc32_;
    }
    XImage* image = XCreateImage(
        display_, attributes.visual, attributes.depth, ZPixmap, 0,
        reinterpret_cast<char*>(scratch_.data()), attributes.width,
        attributes.height, 32, attributes.width * 4);
    if (!image)
      return false;
    XPutImage(display_, window, gc, image, 0, 0, 0, 0, attributes.width,
              attributes.height);
    // The pixels belong to |scratch_|, not to the image.
    image->data = nullptr;
    XDestroyImage(image);
    return true;
  }

  // Starts the event thread once; |mutex_| is held.
  bool StartEvents() {
    if (events_.joinable())
      return true;
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
      return false;
    wake_fd_ = fd;
    events_ = std::thread([this] {
      platform::prepareCrashStackForThisThread();
      EventLoop();
    });
    return true;
  }

  void EventLoop() {
    while (!stop_) {
      int fd;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        while (XPending(display_)) {
          XEvent event;
          XNextEvent(display_, &event);
          Handle(event);
        }
        fd = ConnectionNumber(display_);
      }
      const int64_t next = internal::FireDueHovers(this, NowMs());
      const int timeout =
          next < 0 ? -1
                   : static_cast<int>(std::max<int64_t>(0, next - NowMs()) + 1);
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      poll(fds, 2, timeout);
      if (fds[1].revents & POLLIN) {
        uint64_t count;
        ssize_t got = read(wake_fd_, &count, sizeof(count));
        (void)got;
      }
    }
  }

  // One event of a child window; |mutex_| is held.
  void Handle(XEvent& event) {
    const Window window = event.xany.window;
    if (!children_.count(window))
      return;
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0)
          internal::InvalidateFromPresenter(window);
        break;
      case KeyPress:
      case KeyRelease: {
        char text[8];
        KeySym typed = 0;
        const int n = XLookupString(&event.xkey, text, sizeof(text), &typed,
                                    nullptr);
        const int32_t character =
            n == 1 ? static_cast<int32_t>(static_cast<uint8_t>(text[0])) : -1;
        internal::DeliverKey(window,
                             static_cast<uint32_t>(XLookupKeysym(&event.xkey, 0)),
                             event.type == KeyPress, event.xkey.state,
                             event.xkey.keycode, character);
        break;
      }
      case ButtonPress:
      case ButtonRelease:
        internal::DeliverButton(window, static_cast<int>(event.xbutton.button),
                                event.type == ButtonPress, event.xbutton.x,
                                event.xbutton.y, event.xbutton.state,
                                static_cast<uint32_t>(event.xbutton.time));
        break;
      case MotionNotify:
        internal::DeliverMotion(window, event.xmotion.x, event.xmotion.y,
                                event.xmotion.state, NowMs());
        break;
      case EnterNotify:
        internal::DeliverMotion(window, event.xcrossing.x, event.xcrossing.y,
                                event.xcrossing.state, NowMs());
        break;
      case LeaveNotify:
        if (event.xcrossing.mode == NotifyNormal)
          internal::DeliverLeave(window);
        break;
      case FocusIn:
      case FocusOut:
        internal::DeliverFocus(window, event.type == FocusIn);
        break;
      default:
        break;
    }
  }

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
  // For the 32-bit windows.
  GC gc32_ = nullptr;
  Cursor arrow_ = 0;
  Cursor size_all_ = 0;
  // Top-level window -> its extended style.
  std::map<Window, uint32_t> top_levels_;
  // Top-level window -> the window it stays above.
  std::map<Window, Window> owners_;
  std::vector<uint32_t> scratch_;
  // Child window -> its parent.
  std::map<Window, WindowId> children_;
  std::thread events_;
  std::atomic<bool> stop_{false};
  std::atomic<int> wake_fd_{-1};
};

}  // namespace

std::unique_ptr<WindowPresenter> CreateX11WindowPresenter(
    const char* display_name) {
  return std::make_unique<X11WindowPresenter>(display_name);
}

}  // namespace nyx_os
