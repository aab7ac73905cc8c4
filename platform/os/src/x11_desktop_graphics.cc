// Desktop pixels of an X11 display: XRandR monitors, screen copies with
// XShmGetImage (XGetImage where shared memory is missing), window images
// through XComposite, the cursor through XFixes. Our own connection, used
// only under |mutex_|.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <errno.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "nyx_os/desktop_graphics.h"
#include "x11_error_trap.h"

namespace nyx_os {

namespace {

thread_local int t_last_error = 0;
using ErrorTrap = XErrorTrap;

// Largest side the protocol allows; sizes beyond are never trusted.
constexpr int32_t kMaxSide = 32767;
constexpr WindowId kMaxXid = 0x1FFFFFFF;

bool Empty(const Rect& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top),
         std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return Empty(r) ? Rect() : r;
}

// |pieces| less |cut|.
void Subtract(std::vector<Rect>* pieces, const Rect& cut) {
  std::vector<Rect> out;
  for (const Rect& p : *pieces) {
    Rect i = Intersect(p, cut);
    if (Empty(i)) {
      out.push_back(p);
      continue;
    }
    if (p.top < i.top)
      out.push_back(Rect{p.left, p.top, p.right, i.top});
    if (i.bottom < p.bottom)
      out.push_back(Rect{p.left, i.bottom, p.right, p.bottom});
    if (p.left < i.left)
      out.push_back(Rect{p.left, i.top, i.left, i.bottom});
    if (i.right < p.right)
      out.push_back(Rect{i.right, i.top, p.right, i.bottom});
  }
  pieces->swap(out);
}

void FillTarget(const DrawingTarget& target, const Rect& r, uint32_t value) {
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* row = target.data + static_cast<intptr_t>(y) * target.stride +
                   static_cast<intptr_t>(r.left) * 4;
    for (int32_t x = r.left; x < r.right; ++x, row += 4)
      memcpy(row, &value, 4);
  }
}

class X11DesktopGraphics : public DesktopGraphics {
 public:
  explicit X11DesktopGraphics(const char* name)
      : has_name_(name != nullptr), name_(name ? name : "") {}

  ~X11DesktopGraphics() override {
    if (display_) {
      if (damage_)
        XDamageDestroy(display_, damage_);
      FreeShm();
      XCloseDisplay(display_);
    }
  }

  Capabilities GetCapabilities() override {
    Capabilities caps;
    caps.copy_excludes_windows = true;
    caps.window_print_always = true;
    caps.screen_cropping = true;
    return caps;
  }

  bool GetDisplayDevice(int index, DisplayDevice* device) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<DisplayDevice> devices;
    if (!Devices(&devices) || index < 0 ||
        index >= static_cast<int>(devices.size())) {
      t_last_error = EINVAL;
      return false;
    }
    *device = devices[index];
    return true;
  }

  Rect GetVirtualScreenRect() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d)
      return Rect();
    return Rect{0, 0, DisplayWidth(d, DefaultScreen(d)),
                DisplayHeight(d, DefaultScreen(d))};
  }

  int GetMonitorCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<DisplayDevice> devices;
    return Devices(&devices) ? static_cast<int>(devices.size()) : 0;
  }

  bool GetDpi(int32_t* x, int32_t* y) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d)
      return false;
    int screen = DefaultScreen(d);
    int mm_w = DisplayWidthMM(d, screen), mm_h = DisplayHeightMM(d, screen);
    if (mm_w <= 0 || mm_h <= 0)
      return false;
    *x = static_cast<int32_t>(DisplayWidth(d, screen) * 254 / (mm_w * 10));
    *y = static_cast<int32_t>(DisplayHeight(d, screen) * 254 / (mm_h * 10));
    return true;
  }

  bool CopyScreen(const Rect& rect,
                  bool /*include_layered*/,
                  const std::vector<WindowId>& excluded,
                  const DrawingTarget& target) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d)
      return false;
    if (target.changes) {
      target.changes->known = false;
      target.changes->rects.clear();
    }
    // Composed areas change unseen by XDamage: such copies are not kept.
    if (!CopyRootThroughShadow(rect, excluded.empty(), target)) {
      Forget(target.content_id);
      if (!CopyDrawable(DefaultRootWindow(d), rect, target))
        return false;
    }
    // What the excluded windows show is never shared. With XComposite the
    // screen under them is put back from the windows below (and the root's
    // background); without it their visible part is blacked out.
    for (WindowId window : excluded) {
      std::vector<Rect> visible;
      ::Window top = 0;
      std::vector<::Window> below;
      if (!VisibleArea(window, rect, &visible, &top, &below))
        continue;
      if (!has_composite_ ||
          !ComposeUnder(visible, below, excluded, rect, target)) {
        for (const Rect& r : visible)
          FillTarget(target, Shifted(r, rect), 0xff000000);
      }
    }
    return true;
  }

  bool CopyWindow(WindowId window,
                  int32_t x,
                  int32_t y,
                  bool print,
                  const DrawingTarget& target) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    Rect outer;
    if (!d || !Valid(window) || !OuterRect(window, &outer)) {
      t_last_error = EINVAL;
      return false;
    }
    if (print) {
      // A redirected window keeps its whole image off screen, so covered
      // parts read back as the window drew them.
      if (has_composite_ && !redirected_.count(window)) {
        ErrorTrap trap(d);
        XCompositeRedirectWindow(d, window, CompositeRedirectAutomatic);
        if (trap.Sync())
          redirected_.insert(window);
      }
      return CopyDrawable(
          window, Rect{x, y, x + target.width, y + target.height}, target);
    }
    Rect area{outer.left + x, outer.top + y, outer.left + x + target.width,
              outer.top + y + target.height};
    return CopyDrawable(DefaultRootWindow(d), area, target);
  }

  bool IsLayered(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    unsigned long opacity;
    return Connect() && Valid(window) &&
           ReadCardinal(window, "_NET_WM_WINDOW_OPACITY", &opacity);
  }

  bool GetLayeredAttributes(WindowId window,
                            bool* color_key,
                            uint8_t* alpha) override {
    std::lock_guard<std::mutex> lock(mutex_);
    *color_key = false;
    *alpha = 255;
    unsigned long opacity;
    if (Connect() && Valid(window) &&
        ReadCardinal(window, "_NET_WM_WINDOW_OPACITY", &opacity))
      *alpha = static_cast<uint8_t>((opacity & 0xffffffffu) >> 24);
    return true;
  }

  WindowRegionKind GetWindowRegion(WindowId, Rect*) override {
    return WindowRegionKind::kNone;
  }

  bool IsMaximized(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d || !Valid(window))
      return false;
    std::vector<unsigned long> states;
    if (!ReadLongs(window, Atom_("_NET_WM_STATE"), XA_ATOM, &states))
      return false;
    Atom vert = Atom_("_NET_WM_STATE_MAXIMIZED_VERT");
    Atom horz = Atom_("_NET_WM_STATE_MAXIMIZED_HORZ");
    return std::count(states.begin(), states.end(), vert) &&
           std::count(states.begin(), states.end(), horz);
  }

  bool IsEnabled(WindowId) override { return true; }
  bool IsChild(WindowId) override { return false; }

  WindowId GetRootOwner(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    WindowId current = window;
    if (!d)
      return current;
    for (int i = 0; i < 64 && Valid(current); ++i) {
      ErrorTrap trap(d);
      ::Window owner = 0;
      if (!XGetTransientForHint(d, current, &owner) || !owner ||
          owner == DefaultRootWindow(d))
        break;
      current = owner;
    }
    return current;
  }

  WindowId WindowFromPoint(int32_t x, int32_t y) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d)
      return 0;
    ErrorTrap trap(d);
    ::Window root = DefaultRootWindow(d), root_return, parent;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &root_return, &parent, &children, &count))
      return 0;
    WindowId found = 0;
    for (unsigned int i = count; i-- > 0 && !found;) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) &&
          a.map_state == IsViewable && !a.override_redirect && x >= a.x &&
          x < a.x + a.width + 2 * a.border_width && y >= a.y &&
          y < a.y + a.height + 2 * a.border_width)
        found = ClientOf(children[i]);
    }
    if (children)
      XFree(children);
    return found;
  }

  bool GetFrameSize(int32_t*, int32_t*) override { return false; }

  bool GetCursorState(CursorState* state) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d || !has_fixes_) {
      t_last_error = ENOTSUP;
      return false;
    }
    ErrorTrap trap(d);
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (!image) {
      t_last_error = EIO;
      return false;
    }
    state->shape_id = image->cursor_serial ? image->cursor_serial : 1;
    state->showing = true;
    state->x = image->x;
    state->y = image->y;
    XFree(image);
    return true;
  }

  bool GetCursorBitmaps(uint64_t, CursorBitmaps* shape) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d || !has_fixes_) {
      t_last_error = ENOTSUP;
      return false;
    }
    ErrorTrap trap(d);
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (!image) {
      t_last_error = EIO;
      return false;
    }
    bool ok = image->width > 0 && image->height > 0 && image->width <= 1024 &&
              image->height <= 1024;
    if (ok) {
      shape->width = image->width;
      shape->height = image->height;
      shape->hotspot_x = std::min<int32_t>(image->xhot, image->width - 1);
      shape->hotspot_y = std::min<int32_t>(image->yhot, image->height - 1);
      size_t n = static_cast<size_t>(image->width) * image->height;
      shape->has_color = true;
      shape->premultiplied = true;
      shape->mask.assign(n * 4, 0);
      shape->color.resize(n * 4);
      // One unsigned long a pixel, ARGB in its low 32 bits.
      for (size_t i = 0; i < n; ++i) {
        uint32_t v = static_cast<uint32_t>(image->pixels[i] & 0xffffffffu);
        memcpy(&shape->color[i * 4], &v, 4);
      }
    } else {
      t_last_error = EINVAL;
    }
    XFree(image);
    return ok;
  }

  std::string GetInputDesktopName() override { return "Default"; }
  std::string GetThreadDesktopName() override { return "Default"; }
  bool SetThreadDesktop(const std::string& name) override {
    return name == "Default";
  }

  bool ResetIdleTimers() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d)
      return false;
    XResetScreenSaver(d);
    XFlush(d);
    return true;
  }

  // No screen magnifier on X11.
  bool LoadMagnifier() override {
    t_last_error = ENOENT;
    return false;
  }
  bool InitializeMagnifier() override { return false; }
  void UninitializeMagnifier() override {}
  bool CreateMagnifierWindows() override { return false; }
  void DestroyMagnifierWindows() override {}
  bool SetMagnifierFilterList(const std::vector<WindowId>&) override {
    return false;
  }
  bool MoveMagnifierWindow(const Rect&) override { return false; }
  bool SetMagnifierSource(
      const Rect&,
      const std::function<void(const MagnifierImage&)>&) override {
    return false;
  }

  int GetLastError() override { return t_last_error; }

 private:
  static bool Valid(WindowId window) {
    return window != 0 && window <= kMaxXid;
  }

  Display* Connect() {
    if (display_)
      return display_;
    InstallXErrorHandler();
    display_ = XOpenDisplay(has_name_ ? name_.c_str() : nullptr);
    if (!display_) {
      t_last_error = ECONNREFUSED;
      return nullptr;
    }
    int major = 0, minor = 0, event_base = 0, error_base = 0;
    Bool pixmaps = False;
    has_shm_ = XShmQueryVersion(display_, &major, &minor, &pixmaps);
    has_randr_ = XRRQueryExtension(display_, &event_base, &error_base) &&
                 XRRQueryVersion(display_, &major, &minor) &&
                 (major > 1 || (major == 1 && minor >= 5));
    has_composite_ =
        XCompositeQueryExtension(display_, &event_base, &error_base) &&
        XCompositeQueryVersion(display_, &major, &minor);
    // Regions (XFixes 2) and damage reports come only to clients that
    // announced the version they speak.
    has_fixes_ = XFixesQueryExtension(display_, &event_base, &error_base);
    has_regions_ = has_fixes_ && XFixesQueryVersion(display_, &major, &minor) &&
                   major >= 2;
    has_damage_ =
        XDamageQueryExtension(display_, &damage_event_base_, &error_base) &&
        XDamageQueryVersion(display_, &major, &minor);
    return display_;
  }

  Atom Atom_(const char* name) { return XInternAtom(display_, name, False); }

  bool ReadLongs(::Window window,
                 Atom property,
                 Atom type,
                 std::vector<unsigned long>* values) {
    values->clear();
    ErrorTrap trap(display_);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, type,
                           &actual, &format, &count, &after, &data) != Success)
      return false;
    bool ok = data && actual == type && format == 32;
    if (ok) {
      const unsigned long* items = reinterpret_cast<unsigned long*>(data);
      values->assign(items, items + count);
    }
    if (data)
      XFree(data);
    return ok;
  }

  bool ReadCardinal(::Window window, const char* name, unsigned long* value) {
    std::vector<unsigned long> values;
    if (!ReadLongs(window, Atom_(name), XA_CARDINAL, &values) || values.empty())
      return false;
    *value = values[0];
    return true;
  }

  bool Devices(std::vector<DisplayDevice>* devices) {
    Display* d = Connect();
    if (!d)
      return false;
    devices->clear();
    ErrorTrap trap(d);
    if (has_randr_) {
      int count = 0;
      XRRMonitorInfo* monitors =
          XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
      for (int i = 0; i < count; ++i) {
        DisplayDevice device;
        char* name = XGetAtomName(d, monitors[i].name);
        device.key = name ? name : std::to_string(monitors[i].name);
        if (name)
          XFree(name);
        device.attached = true;
        device.has_settings = true;
        device.rect = Rect{monitors[i].x, monitors[i].y,
                           monitors[i].x + monitors[i].width,
                           monitors[i].y + monitors[i].height};
        devices->push_back(device);
      }
      if (monitors)
        XRRFreeMonitors(monitors);
    }
    if (devices->empty()) {
      DisplayDevice device;
      device.key = "screen";
      device.attached = true;
      device.has_settings = true;
      device.rect = Rect{0, 0, DisplayWidth(d, DefaultScreen(d)),
                         DisplayHeight(d, DefaultScreen(d))};
      devices->push_back(device);
    }
    return true;
  }

  bool OuterRect(WindowId window, Rect* rect) {
    ErrorTrap trap(display_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a))
      return false;
    int x = 0, y = 0;
    ::Window child;
    if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0,
                               0, &x, &y, &child))
      return false;
    *rect = Rect{x, y, x + a.width, y + a.height};
    return trap.Sync();
  }

  // The client window (the one with WM_STATE) of a root child, or itself.
  WindowId ClientOf(::Window frame) {
    Atom wm_state = Atom_("WM_STATE");
    std::vector<::Window> queue{frame};
    for (size_t i = 0; i < queue.size() && i < 64; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, queue[i], wm_state, 0, 0, False,
                             AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success) {
        if (data)
          XFree(data);
        if (type != None)
          return queue[i];
      }
      ::Window root, parent, *children = nullptr;
      unsigned int n = 0;
      if (XQueryTree(display_, queue[i], &root, &parent, &children, &n)) {
        queue.insert(queue.end(), children, children + n);
        if (children)
          XFree(children);
      }
    }
    return frame;
  }

  // The root child that holds |window|, or 0.
  ::Window TopLevelOf(::Window window) {
    ::Window root_window = DefaultRootWindow(display_);
    ::Window current = window;
    for (int i = 0; i < 64; ++i) {
      ::Window root, parent, *children = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(display_, current, &root, &parent, &children, &n))
        return 0;
      if (children)
        XFree(children);
      if (parent == root_window)
        return current;
      current = parent;
    }
    return 0;
  }

  static Rect Shifted(const Rect& r, const Rect& origin) {
    return Rect{r.left - origin.left, r.top - origin.top, r.right - origin.left,
                r.bottom - origin.top};
  }

  // The part of |window| that shows on screen within |rect|, in desktop
  // pixels, with its top-level and the root children stacked below that,
  // the nearest first. False when nothing of it shows.
  bool VisibleArea(WindowId window,
                   const Rect& rect,
                   std::vector<Rect>* visible,
                   ::Window* top,
                   std::vector<::Window>* below) {
    if (!Valid(window))
      return false;
    ErrorTrap trap(display_);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(display_, window, &wa) ||
        wa.map_state != IsViewable)
      return false;
    Rect outer;
    if (!OuterRect(window, &outer))
      return false;
    *top = TopLevelOf(window);
    if (!*top)
      return false;
    visible->assign(1, Intersect(outer, rect));
    if (Empty((*visible)[0]))
      return false;
    // Everything stacked above the window's top-level covers it.
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent,
                   &children, &n)) {
      bool above = false;
      for (unsigned int i = 0; i < n; ++i) {
        if (children[i] == *top) {
          above = true;
          continue;
        }
        if (!above) {
          below->insert(below->begin(), children[i]);
          continue;
        }
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, children[i], &a) &&
            a.map_state == IsViewable) {
          int b = a.border_width;
          Subtract(visible, Rect{a.x, a.y, a.x + a.width + 2 * b,
                                 a.y + a.height + 2 * b});
        }
      }
      if (children)
        XFree(children);
    }
    return !visible->empty();
  }

  // Paints |pieces| of the screen (desktop pixels within |rect|) as they
  // would look without the windows above |below|: each lower window's own
  // image, kept whole off screen by redirecting it, then the root's
  // background picture, else black. Windows in |excluded| are passed
  // through. False when a lower window's image cannot be had (the caller
  // blacks the pieces out).
  bool ComposeUnder(std::vector<Rect> pieces,
                    const std::vector<::Window>& below,
                    const std::vector<WindowId>& excluded,
                    const Rect& rect,
                    const DrawingTarget& target) {
    Display* d = display_;
    ErrorTrap trap(d);
    std::set<::Window> skipped;
    for (WindowId w : excluded) {
      if (Valid(w)) {
        ::Window t = TopLevelOf(w);
        if (t)
          skipped.insert(t);
      }
    }
    for (::Window w : below) {
      if (pieces.empty())
        break;
      XWindowAttributes a;
      if (skipped.count(w) || !XGetWindowAttributes(d, w, &a) ||
          a.map_state != IsViewable || a.c_class != InputOutput)
        continue;
      int b = a.border_width;
      Rect inner{a.x + b, a.y + b, a.x + b + a.width, a.y + b + a.height};
      if (!redirected_.count(w)) {
        // The server paints what was covered with the window's background
        // and asks the window to draw it; from now on its image is whole.
        XCompositeRedirectWindow(d, w, CompositeRedirectAutomatic);
        if (!trap.Sync())
          return false;
        redirected_.insert(w);
      }
      for (const Rect& p : pieces) {
        Rect part = Intersect(p, inner);
        if (Empty(part))
          continue;
        if (!CopyPart(w, part, inner.left, inner.top, rect, target))
          return false;
      }
      // The border's colour is not readable: what it covers is left to the
      // background.
      Subtract(&pieces, inner);
    }
    if (pieces.empty())
      return true;
    unsigned long pixmap = 0;
    ::Window root = DefaultRootWindow(d);
    if (!ReadPixmapId(root, "_XROOTPMAP_ID", &pixmap) &&
        !ReadPixmapId(root, "ESETROOT_PMAP_ID", &pixmap))
      pixmap = 0;
    for (const Rect& p : pieces) {
      if (!pixmap || !CopyPart(pixmap, p, 0, 0, rect, target))
        FillTarget(target, Shifted(p, rect), 0xff000000);
    }
    return true;
  }

  bool ReadPixmapId(::Window window, const char* name, unsigned long* id) {
    std::vector<unsigned long> values;
    if (!ReadLongs(window, Atom_(name), XA_PIXMAP, &values) || values.empty() ||
        !values[0] || values[0] > kMaxXid)
      return false;
    *id = values[0];
    return true;
  }

  // Copies |part| (desktop pixels) of |drawable|, whose pixel (0, 0) sits
  // at (|x0|, |y0|) on the desktop, to where it belongs in |target|, the
  // copy of |rect|.
  bool CopyPart(Drawable drawable,
                const Rect& part,
                int x0,
                int y0,
                const Rect& rect,
                const DrawingTarget& target) {
    ErrorTrap trap(display_);
    XImage* image = XGetImage(display_, drawable, part.left - x0, part.top - y0,
                              part.width(), part.height(), AllPlanes, ZPixmap);
    if (!image || !trap.Sync() || image->width != part.width() ||
        image->height != part.height()) {
      if (image)
        XDestroyImage(image);
      return false;
    }
    Rect to = Shifted(part, rect);
    DrawingTarget sub = target;
    sub.data = target.data + static_cast<intptr_t>(to.top) * target.stride +
               static_cast<intptr_t>(to.left) * 4;
    sub.width = to.width();
    sub.height = to.height();
    Convert(image, 0, 0, sub);
    XDestroyImage(image);
    return true;
  }

  // The root through a shared-memory image of the whole screen that is
  // read again only when XDamage reports a change: a still screen costs
  // one round trip. A target that still holds an earlier copy (its
  // |content_id|) gets only the damaged parts converted again, unless it is
  // to be changed afterwards (|keep| false). False when damage tracking is
  // not available (the caller copies directly).
  bool CopyRootThroughShadow(const Rect& rect,
                             bool keep,
                             const DrawingTarget& target) {
    Display* d = display_;
    if (!has_damage_ || !has_shm_)
      return false;
    ::Window root = DefaultRootWindow(d);
    int width = DisplayWidth(d, DefaultScreen(d));
    int height = DisplayHeight(d, DefaultScreen(d));
    if (Empty(rect) || rect.left < 0 || rect.top < 0 || rect.right > width ||
        rect.bottom > height || target.width != rect.width() ||
        target.height != rect.height() || !target.data ||
        target.stride < target.width * 4)
      return false;
    const Rect screen{0, 0, width, height};
    ErrorTrap trap(d);
    if (!damage_) {
      damage_ = XDamageCreate(d, root, XDamageReportNonEmpty);
      if (!trap.Sync()) {
        damage_ = 0;
        has_damage_ = false;
        return false;
      }
      shadow_valid_ = false;
    }
    // Every event the server sent before now is in after the round trip.
    XSync(d, False);
    XEvent event;
    bool damaged = false;
    while (XCheckTypedEvent(d, damage_event_base_ + XDamageNotify, &event))
      damaged = true;
    XImage* image = ShmImage(width, height);
    if (!image)
      return false;
    if (damaged || !shadow_valid_) {
      // Cleared first: what changes during the copy is reported again.
      std::vector<Rect> rects;
      // Always taken: a report comes only once the damage was cleared.
      bool parts = TakeDamage(&rects) && shadow_valid_;
      if (!parts)
        rects.assign(1, screen);
      NoteDamage(rects, screen);
      // A few small changes are read on their own; else the whole screen.
      if ((!parts || !ReadParts(rects, screen)) &&
          (!XShmGetImage(d, root, image, 0, 0, AllPlanes) || trap.error())) {
        t_last_error = trap.error() ? trap.error() : EIO;
        shadow_valid_ = false;
        return false;
      }
      shadow_valid_ = true;
    }
    // The screen's changes since the copy the caller compares with.
    if (keep && target.changes && target.previous_content_id) {
      for (const Kept& k : kept_) {
        if (k.id != target.previous_content_id || !SameRect(k.rect, rect))
          continue;
        target.changes->known = true;
        for (const Rect& r : k.pending) {
          Rect i = Intersect(r, rect);
          if (!Empty(i))
            target.changes->rects.push_back(Shifted(i, rect));
        }
      }
    }
    Kept* kept = nullptr;
    if (target.content_id) {
      for (Kept& k : kept_) {
        if (k.id == target.content_id)
          kept = &k;
      }
    }
    if (kept && keep && kept->data == target.data &&
        kept->stride == target.stride && SameRect(kept->rect, rect)) {
      for (const Rect& r : kept->pending) {
        Rect part = Intersect(r, rect);
        if (Empty(part))
          continue;
        Rect to = Shifted(part, rect);
        DrawingTarget sub = target;
        sub.data = target.data + static_cast<intptr_t>(to.top) * target.stride +
                   static_cast<intptr_t>(to.left) * 4;
        sub.width = to.width();
        sub.height = to.height();
        Convert(image, part.left, part.top, sub);
      }
      kept->pending.clear();
      return true;
    }
    Convert(image, rect.left, rect.top, target);
    Forget(target.content_id);
    if (keep && target.content_id) {
      // A few buffers at a time (a capturer alternates two).
      if (kept_.size() >= 4)
        kept_.erase(kept_.begin());
      kept_.push_back(
          Kept{target.content_id, target.data, target.stride, rect, {}});
    }
    return true;
  }

  // Moves the damage the server has gathered into |rects| and clears it.
  // False when it cannot be read as rectangles.
  bool TakeDamage(std::vector<Rect>* rects) {
    if (!has_regions_) {
      XDamageSubtract(display_, damage_, 0, 0);
      return false;
    }
    XserverRegion region = XFixesCreateRegion(display_, nullptr, 0);
    XDamageSubtract(display_, damage_, 0, region);
    int count = 0;
    XRectangle* list = XFixesFetchRegion(display_, region, &count);
    XFixesDestroyRegion(display_, region);
    if (!list)
      return false;
    for (int i = 0; i < count; ++i) {
      rects->push_back(Rect{list[i].x, list[i].y, list[i].x + list[i].width,
                            list[i].y + list[i].height});
    }
    XFree(list);
    return true;
  }

  // Adds changed parts of the screen to what every kept buffer must
  // cover. Long lists become their bounding box:
  // more pixels converted, never fewer.
  void NoteDamage(const std::vector<Rect>& rects, const Rect& screen) {
    auto add = [&](std::vector<Rect>* to) {
      for (const Rect& r : rects) {
        Rect i = Intersect(r, screen);
        if (!Empty(i))
          to->push_back(i);
      }
      if (to->size() > 64) {
        Rect box = (*to)[0];
        for (const Rect& r : *to) {
          box = Rect{std::min(box.left, r.left), std::min(box.top, r.top),
                     std::max(box.right, r.right),
                     std::max(box.bottom, r.bottom)};
        }
        to->assign(1, box);
      }
    };
    for (Kept& k : kept_)
      add(&k.pending);
  }

  void Forget(uint64_t id) {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                               [id](const Kept& k) { return k.id == id; }),
                kept_.end());
  }

  // Reads |rects| of the root into the shadow through a scratch segment
  // (the server writes an image of the rectangle's own width). False when
  // they are too many or too large to be worth it, or a read fails.
  bool ReadParts(const std::vector<Rect>& rects, const Rect& screen) {
    Display* d = display_;
    XImage* shadow = shm_image_;
    if (rects.size() > 16 || shadow->bits_per_pixel != 32)
      return false;
    int64_t area = 0;
    for (const Rect& r : rects) {
      Rect i = Intersect(r, screen);
      area += static_cast<int64_t>(i.width()) * i.height();
    }
    if (area * 2 > static_cast<int64_t>(screen.width()) * screen.height())
      return false;
    size_t bytes = static_cast<size_t>(shadow->bytes_per_line) * shadow->height;
    if (!scratch_.shmaddr || scratch_bytes_ != bytes) {
      FreeScratch();
      if (!Attach(&scratch_, bytes))
        return false;
      scratch_bytes_ = bytes;
    }
    int screen_number = DefaultScreen(d);
    ErrorTrap trap(d);
    for (const Rect& r : rects) {
      Rect i = Intersect(r, screen);
      if (Empty(i))
        continue;
      XImage* part = XShmCreateImage(
          d, DefaultVisual(d, screen_number), DefaultDepth(d, screen_number),
          ZPixmap, scratch_.shmaddr, &scratch_, i.width(), i.height());
      if (!part)
        return false;
      bool ok = part->bits_per_pixel == 32 &&
                static_cast<size_t>(part->bytes_per_line) * i.height() <=
                    scratch_bytes_ &&
                XShmGetImage(d, DefaultRootWindow(d), part, i.left, i.top,
                             AllPlanes) &&
                trap.error() == 0;
      if (ok) {
        for (int y = 0; y < i.height(); ++y) {
          memcpy(shadow->data +
                     static_cast<intptr_t>(i.top + y) * shadow->bytes_per_line +
                     static_cast<intptr_t>(i.left) * 4,
                 part->data + static_cast<intptr_t>(y) * part->bytes_per_line,
                 static_cast<size_t>(i.width()) * 4);
        }
      }
      part->data = nullptr;
      XDestroyImage(part);
      if (!ok)
        return false;
    }
    return true;
  }

  // A shared segment of |bytes| attached to the server, or false.
  bool Attach(XShmSegmentInfo* info, size_t bytes) {
    *info = XShmSegmentInfo();
    info->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info->shmid < 0)
      return false;
    info->shmaddr = static_cast<char*>(shmat(info->shmid, nullptr, 0));
    // Marked for removal at once: it goes with the last detach.
    shmctl(info->shmid, IPC_RMID, nullptr);
    if (info->shmaddr == reinterpret_cast<char*>(-1)) {
      info->shmaddr = nullptr;
      return false;
    }
    info->readOnly = False;
    ErrorTrap trap(display_);
    XShmAttach(display_, info);
    if (!trap.Sync()) {
      shmdt(info->shmaddr);
      info->shmaddr = nullptr;
      return false;
    }
    return true;
  }

  void FreeScratch() {
    if (scratch_.shmaddr) {
      XShmDetach(display_, &scratch_);
      shmdt(scratch_.shmaddr);
      scratch_.shmaddr = nullptr;
    }
  }

  void FreeShm() {
    shadow_valid_ = false;
    FreeScratch();
    // Without the shadow nothing is known about what buffers hold.
    kept_.clear();
    if (shm_image_) {
      XShmDetach(display_, &shm_info_);
      XDestroyImage(shm_image_);
      shmdt(shm_info_.shmaddr);
      shm_image_ = nullptr;
    }
  }

  // A shared-memory image of |width| x |height|, kept between copies.
  XImage* ShmImage(int width, int height) {
    if (shm_image_ && shm_image_->width == width &&
        shm_image_->height == height)
      return shm_image_;
    FreeShm();
    Display* d = display_;
    int screen = DefaultScreen(d);
    XImage* image =
        XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen),
                        ZPixmap, nullptr, &shm_info_, width, height);
    if (!image)
      return nullptr;
    size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
    shm_info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shm_info_.shmid < 0) {
      XDestroyImage(image);
      return nullptr;
    }
    shm_info_.shmaddr = image->data =
        static_cast<char*>(shmat(shm_info_.shmid, nullptr, 0));
    shm_info_.readOnly = False;
    // Marked for removal at once: it goes with the last detach, even if we
    // crash.
    shmctl(shm_info_.shmid, IPC_RMID, nullptr);
    if (shm_info_.shmaddr == reinterpret_cast<char*>(-1)) {
      image->data = nullptr;
      XDestroyImage(image);
      return nullptr;
    }
    ErrorTrap trap(d);
    XShmAttach(d, &shm_info_);
    if (!trap.Sync()) {
      shmdt(shm_info_.shmaddr);
      image->data = nullptr;
      XDestroyImage(image);
      return nullptr;
    }
    shm_image_ = image;
    return shm_image_;
  }

  // Copies |rect| of |drawable| into |target| as BGRA with opaque alpha.
  bool CopyDrawable(Drawable drawable,
                    const Rect& rect,
                    const DrawingTarget& target) {
    Display* d = display_;
    if (Empty(rect) || rect.width() > kMaxSide || rect.height() > kMaxSide ||
        target.width != rect.width() || target.height != rect.height() ||
        !target.data || target.stride < target.width * 4) {
      t_last_error = EINVAL;
      return false;
    }
    ErrorTrap trap(d);
    XImage* image = nullptr;
    bool shared = false;
    if (has_shm_ && !has_damage_ && drawable == DefaultRootWindow(d)) {
      image = ShmImage(rect.width(), rect.height());
      // XShmGetImage waits for its reply: errors are in by then.
      if (image &&
          XShmGetImage(d, drawable, image, rect.left, rect.top, AllPlanes) &&
          trap.error() == 0) {
        shared = true;
      } else {
        image = nullptr;
      }
    }
    if (!image) {
      image = XGetImage(d, drawable, rect.left, rect.top, rect.width(),
                        rect.height(), AllPlanes, ZPixmap);
      if (!image || !trap.Sync()) {
        if (image)
          XDestroyImage(image);
        t_last_error = trap.error() ? trap.error() : EIO;
        return false;
      }
    }
    bool ok = image->width == rect.width() && image->height == rect.height();
    if (ok)
      Convert(image, 0, 0, target);
    if (!shared)
      XDestroyImage(image);
    if (!ok)
      t_last_error = EIO;
    return ok;
  }

  // |target| from (|x|, |y|) of |image|.
  static void Convert(XImage* image,
                      int x0,
                      int y0,
                      const DrawingTarget& target) {
    bool packed = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                  image->green_mask == 0xff00 && image->blue_mask == 0xff &&
                  image->byte_order == LSBFirst;
    for (int y = 0; y < target.height; ++y) {
      uint8_t* out = target.data + static_cast<intptr_t>(y) * target.stride;
      if (packed) {
        const uint8_t* in =
            reinterpret_cast<const uint8_t*>(image->data) +
            static_cast<intptr_t>(y + y0) * image->bytes_per_line +
            static_cast<intptr_t>(x0) * 4;
        // Copied and made opaque in one pass, a word at a time.
        uint32_t* out_words = reinterpret_cast<uint32_t*>(out);
        for (int x = 0; x < target.width; ++x) {
          uint32_t v;
          memcpy(&v, in + x * 4, 4);
          out_words[x] = v | 0xff000000u;
        }
        continue;
      }
      // Other visuals: slow, but right.
      for (int x = 0; x < target.width; ++x) {
        unsigned long p = XGetPixel(image, x + x0, y + y0);
        auto channel = [p](unsigned long mask) -> uint8_t {
          if (!mask)
            return 0;
          int shift = __builtin_ctzl(mask);
          unsigned long max = mask >> shift;
          return static_cast<uint8_t>(((p & mask) >> shift) * 255 / max);
        };
        out[x * 4 + 0] = channel(image->blue_mask);
        out[x * 4 + 1] = channel(image->green_mask);
        out[x * 4 + 2] = channel(image->red_mask);
        out[x * 4 + 3] = 0xff;
      }
    }
  }

  const bool has_name_;
  const std::string name_;
  std::mutex mutex_;
  Display* display_ = nullptr;
  bool has_shm_ = false;
  bool has_randr_ = false;
  bool has_composite_ = false;
  bool has_fixes_ = false;
  bool has_regions_ = false;
  // Where changed parts of the screen are read before they go into the
  // shadow.
  XShmSegmentInfo scratch_ = {};
  size_t scratch_bytes_ = 0;
  bool has_damage_ = false;
  int damage_event_base_ = 0;
  Damage damage_ = 0;
  // Whether the shared-memory image holds the screen as it is.
  bool shadow_valid_ = false;
  XShmSegmentInfo shm_info_ = {};
  XImage* shm_image_ = nullptr;
  std::set<WindowId> redirected_;
  // Buffers whose content the last tracked copy wrote, with the parts of
  // the screen changed since.
  struct Kept {
    uint64_t id;
    uint8_t* data;
    int32_t stride;
    Rect rect;
    std::vector<Rect> pending;
  };
  std::vector<Kept> kept_;
};

}  // namespace

std::unique_ptr<DesktopGraphics> CreateX11DesktopGraphics(
    const char* display_name) {
  return std::make_unique<X11DesktopGraphics>(display_name);
}

}  // namespace nyx_os
