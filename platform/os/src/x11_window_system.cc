// The window system of an X11 desktop. Windows are the clients a window
// manager lists through the EWMH root properties; monitors come from RandR.
// The process's windows may live on another connection (a toolkit's); this
// one is our own and only used under |mutex_|.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "nyx_os/window_system.h"
#include "text.h"
#include "x11_error_trap.h"

namespace nyx_os {

namespace {

// Losing the display is no reason to end the process either. Xlib's default
// for that, too, ends it; ours lets Xlib go on to the connection's exit
// handler (which returns) for our connections and keeps the default for the
// others.
XIOErrorHandler g_previous_io_error_handler = nullptr;
// Held while a connection opens or closes, so that a freed Display address
// is never taken for ours. Recursive: closing a lost connection may report
// the loss again, on the same thread.
std::recursive_mutex g_connections_mutex;
std::set<Display*> g_connections;

int OnXIOError(Display* display) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_connections_mutex);
    if (g_connections.count(display))
      return 0;
  }
  return g_previous_io_error_handler ? g_previous_io_error_handler(display) : 0;
}

void InstallErrorHandlers() {
  InstallXErrorHandler();
  static std::once_flag once;
  std::call_once(once, [] {
    g_previous_io_error_handler = XSetIOErrorHandler(&OnXIOError);
  });
}

Display* OpenConnection(const char* name) {
  InstallErrorHandlers();
  std::lock_guard<std::recursive_mutex> lock(g_connections_mutex);
  Display* display = XOpenDisplay(name);
  if (display)
    g_connections.insert(display);
  return display;
}

void CloseConnection(Display* display) {
  std::lock_guard<std::recursive_mutex> lock(g_connections_mutex);
  XCloseDisplay(display);
  g_connections.erase(display);
}

}  // namespace

Display* OpenXConnection(const char* name) {
  return OpenConnection(name);
}

void CloseXConnection(Display* display) {
  CloseConnection(display);
}

namespace {

using ErrorTrap = XErrorTrap;

// Resource ids of the X protocol have 29 bits; anything else names nothing.
constexpr WindowId kMaxXid = 0x1FFFFFFF;
// The whole screen as one monitor, when RandR cannot list monitors. Atoms
// (the ids of RandR monitors) never reach this value.
constexpr MonitorId kWholeScreen = 0x100000000ull;
// Upper bound of a property read, in 32-bit units.
constexpr long kMaxPropertyLength = 1 << 16;
// ICCCM WM_STATE value of a minimised window.
constexpr unsigned long kIconicState = 3;

enum AtomIndex {
  kNetClientList,
  kNetClientListStacking,
  kNetSupported,
  kNetActiveWindow,
  kNetWmName,
  kUtf8String,
  kCompoundText,
  kNetWmPid,
  kNetWmState,
  kNetWmStateHidden,
  kNetWmStateSkipTaskbar,
  kNetWmWindowType,
  kNetFrameExtents,
  kWmState,
  // Window types, those of ordinary windows first.
  kTypeNormal,
  kTypeDialog,
  kFirstToolType,
  kTypeUtility = kFirstToolType,
  kTypeToolbar,
  kTypeMenu,
  kTypeDock,
  kTypeDesktop,
  kTypeSplash,
  kTypeDropdownMenu,
  kTypePopupMenu,
  kTypeTooltip,
  kTypeNotification,
  kTypeCombo,
  kTypeDnd,
  kNetWmIcon,
  kAtomCount
};

const char* const kAtomNames[kAtomCount] = {
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_SUPPORTED",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_WINDOW_TYPE",
    "_NET_FRAME_EXTENTS",
    "WM_STATE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
    "_NET_WM_ICON",
};

class X11WindowSystem : public WindowSystem {
 public:
  explicit X11WindowSystem(const char* display_name)
      : has_name_(display_name != nullptr),
        name_(display_name ? display_name : "") {}

  ~X11WindowSystem() override {
    if (display_)
      CloseConnection(display_);
  }

  bool EnumerateWindows(std::vector<WindowId>* windows) override {
    std::lock_guard<std::mutex> lock(mutex_);
    windows->clear();
    Display* d = Connect();
    if (!d)
      return false;
    ErrorTrap trap(d);
    Window root = DefaultRootWindow(d);
    std::vector<unsigned long> list;
    if (ReadLongs(root, atoms_[kNetClientListStacking], XA_WINDOW, &list)) {
      // Bottom to top; callers get the topmost first.
      windows->assign(list.rbegin(), list.rend());
      return true;
    }
    if (ReadLongs(root, atoms_[kNetClientList], XA_WINDOW, &list)) {
      windows->assign(list.begin(), list.end());
      return true;
    }
    // Without a window manager there is no EWMH client list: the top-level
    // windows are then the mapped children of the root, less the
    // override-redirect ones (menus, tooltips) a manager would not list.
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &root_return, &parent_return, &children, &count))
      return false;
    for (unsigned int i = count; i-- > 0;) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(d, children[i], &attributes) &&
          attributes.map_state != IsUnmapped && !attributes.override_redirect)
        windows->push_back(children[i]);
    }
    if (children)
      XFree(children);
    return true;
  }

  bool IsWindow(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    XWindowAttributes attributes;
    return Attributes(window, &attributes);
  }

  bool IsWindowVisible(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    XWindowAttributes attributes;
    if (!Attributes(window, &attributes))
      return false;
    // A window manager unmaps minimised windows; they still count as shown.
    return attributes.map_state != IsUnmapped || Iconic(window);
  }

  bool IsIconic(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    XWindowAttributes attributes;
    return Attributes(window, &attributes) && Iconic(window);
  }

  bool IsToolWindow(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    XWindowAttributes attributes;
    if (!Attributes(window, &attributes))
      return false;
    std::vector<unsigned long> states;
    if (ReadLongs(window, atoms_[kNetWmState], XA_ATOM, &states) &&
        std::count(states.begin(), states.end(),
                   atoms_[kNetWmStateSkipTaskbar]) > 0)
      return true;
    // The first type this code knows decides, as it does for a window
    // manager reading the list in order of preference.
    std::vector<unsigned long> types;
    ReadLongs(window, atoms_[kNetWmWindowType], XA_ATOM, &types);
    for (unsigned long type : types) {
      for (int i = kTypeNormal; i < kAtomCount; ++i) {
        if (atoms_[i] == type)
          return i >= kFirstToolType;
      }
    }
    return false;
  }

  WindowId GetOwner(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d || !Valid(window))
      return 0;
    ErrorTrap trap(d);
    Window owner = None;
    if (!XGetTransientForHint(d, window, &owner))
      return 0;
    return owner;
  }

  uint32_t GetWindowProcessId(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<unsigned long> pid;
    if (!Connect() || !Valid(window) ||
        !ReadLongs(window, atoms_[kNetWmPid], XA_CARDINAL, &pid) || pid.empty())
      return 0;
    return static_cast<uint32_t>(pid[0]);
  }

  std::u16string GetWindowTitle(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Display* d = Connect();
    if (!d || !Valid(window))
      return std::u16string();
    Atom type = None;
    std::string bytes;
    if (ReadBytes(window, atoms_[kNetWmName], &type, &bytes) &&
        type == atoms_[kUtf8String])
      return Utf8ToUtf16(bytes);
    if (!ReadBytes(window, XA_WM_NAME, &type, &bytes))
      return std::u16string();
    if (type == XA_STRING)
      return Latin1ToUtf16(bytes.data(), bytes.size());
    if (type == atoms_[kUtf8String])
      return Utf8ToUtf16(bytes);
    if (type == atoms_[kCompoundText])
      return CompoundTextToUtf16(bytes);
    return std::u16string();
  }

  std::u16string GetWindowClass(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Atom type = None;
    std::string bytes;
    if (!Connect() || !Valid(window) ||
        !ReadBytes(window, XA_WM_CLASS, &type, &bytes) || type != XA_STRING)
      return std::u16string();
    // "instance\0class\0": the second name is the program's class.
    size_t end = bytes.find('\0');
    if (end != std::string::npos && end + 1 < bytes.size())
      bytes.erase(0, end + 1);
    bytes = bytes.substr(0, bytes.find('\0'));
    return Latin1ToUtf16(bytes.data(), bytes.size());
  }

  bool GetWindowRect(WindowId window, Rect* rect) override {
    std::lock_guard<std::mutex> lock(mutex_);
    XWindowAttributes attributes;
    if (!Attributes(window, &attributes))
      return false;
    ErrorTrap trap(display_);
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(display_, window, attributes.root, 0, 0, &x, &y,
                               &child))
      return false;
    Rect r;
    r.left = x;
    r.top = y;
    r.right = x + attributes.width;
    r.bottom = y + attributes.height;
    // The manager's frame belongs to the window as the user sees it.
    std::vector<unsigned long> frame;
    if (ReadLongs(window, atoms_[kNetFrameExtents], XA_CARDINAL, &frame) &&
        frame.size() == 4) {
      r.left -= static_cast<int32_t>(frame[0]);
      r.right += static_cast<int32_t>(frame[1]);
      r.top -= static_cast<int32_t>(frame[2]);
      r.bottom += static_cast<int32_t>(frame[3]);
    }
    *rect = r;
    return true;
  }

  bool SetForegroundWindow(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    XWindowAttributes attributes;
    if (!Attributes(window, &attributes))
      return false;
    Display* d = display_;
    ErrorTrap trap(d);
    Window root = attributes.root;
    std::vector<unsigned long> supported;
    ReadLongs(root, atoms_[kNetSupported], XA_ATOM, &supported);
    if (std::count(supported.begin(), supported.end(),
                   atoms_[kNetActiveWindow]) > 0) {
      // Only the manager may activate a window; asked as a pager would on a
      // user's choice. Whether it complies is not reported back.
      XEvent event = {};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = atoms_[kNetActiveWindow];
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(d, root, False,
                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
      return trap.Sync();
    }
    if (attributes.map_state != IsViewable)
      return false;
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    return trap.Sync();
  }

  bool GetWindowIcon(WindowId window, WindowIcon* icon) override {
    std::lock_guard<std::mutex> lock(mutex_);
    XWindowAttributes attributes;
    if (!Attributes(window, &attributes))
      return false;
    // Icons carry several sizes; up to 4 MiB of them are read.
    std::vector<unsigned long> items;
    if (!ReadLongs(window, atoms_[kNetWmIcon], XA_CARDINAL, &items,
                   1 << 20))
      return false;
    return PickWindowIcon(items.data(), items.size(), 32, icon);
  }

  bool RestoreWindow(WindowId window) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      XWindowAttributes attributes;
      if (!Attributes(window, &attributes))
        return false;
      ErrorTrap trap(display_);
      // Mapping a minimised (or withdrawn) window shows it again.
      XMapWindow(display_, window);
      if (!trap.Sync())
        return false;
    }
    return SetForegroundWindow(window);
  }

  bool EnumerateMonitors(std::vector<MonitorId>* monitors) override {
    std::lock_guard<std::mutex> lock(mutex_);
    monitors->clear();
    std::vector<Monitor> list;
    if (!Monitors(&list))
      return false;
    for (const Monitor& monitor : list)
      monitors->push_back(monitor.id);
    return true;
  }

  bool GetMonitorInfo(MonitorId monitor, MonitorInfo* info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Monitor> list;
    if (!Monitors(&list))
      return false;
    for (const Monitor& m : list) {
      if (m.id == monitor) {
        *info = m.info;
        return true;
      }
    }
    return false;
  }

 private:
  struct Monitor {
    MonitorId id;
    MonitorInfo info;
  };

  static void OnConnectionLost(Display*, void* self) {
    // Returning (instead of exiting, Xlib's default) leaves the connection
    // unusable; the next call opens a new one.
    static_cast<X11WindowSystem*>(self)->lost_ = true;
  }

  // The open connection, opened if need be; null when there is no display.
  Display* Connect() {
    if (display_ && lost_) {
      CloseConnection(display_);
      display_ = nullptr;
    }
    if (display_)
      return display_;
    display_ = OpenConnection(has_name_ ? name_.c_str() : nullptr);
    if (!display_)
      return nullptr;
    lost_ = false;
    XSetIOErrorExitHandler(display_, &OnConnectionLost, this);
    XInternAtoms(display_, const_cast<char**>(kAtomNames), kAtomCount, False,
                 atoms_);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    has_monitors_ = XRRQueryExtension(display_, &event_base, &error_base) &&
                    XRRQueryVersion(display_, &major, &minor) &&
                    (major > 1 || (major == 1 && minor >= 5));
    return display_;
  }

  // Whether |window| can name an X window at all.
  static bool Valid(WindowId window) {
    return window != 0 && window <= kMaxXid;
  }

  bool Attributes(WindowId window, XWindowAttributes* attributes) {
    Display* d = Connect();
    if (!d || !Valid(window))
      return false;
    ErrorTrap trap(d);
    return XGetWindowAttributes(d, window, attributes) != 0;
  }

  bool Iconic(WindowId window) {
    std::vector<unsigned long> values;
    if (ReadLongs(window, atoms_[kNetWmState], XA_ATOM, &values) &&
        std::count(values.begin(), values.end(), atoms_[kNetWmStateHidden]) > 0)
      return true;
    return ReadLongs(window, atoms_[kWmState], atoms_[kWmState], &values) &&
           !values.empty() && values[0] == kIconicState;
  }

  // Reads a property of 32-bit items of |type|; false when it is missing or
  // of another kind. Xlib hands such items over as longs.
  bool ReadLongs(Window window,
                 Atom property,
                 Atom type,
                 std::vector<unsigned long>* values,
                 long max_length = kMaxPropertyLength) {
    values->clear();
    ErrorTrap trap(display_);
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, max_length, False,
                           type, &actual_type, &format, &count, &after,
                           &data) != Success)
      return false;
    bool ok = data && actual_type == type && format == 32;
    if (ok) {
      const unsigned long* items = reinterpret_cast<unsigned long*>(data);
      values->assign(items, items + count);
    }
    if (data)
      XFree(data);
    return ok;
  }

  // Reads a property of 8-bit items of any type.
  bool ReadBytes(Window window, Atom property, Atom* type, std::string* bytes) {
    bytes->clear();
    ErrorTrap trap(display_);
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, kMaxPropertyLength,
                           False, AnyPropertyType, type, &format, &count,
                           &after, &data) != Success)
      return false;
    bool ok = data && *type != None && format == 8;
    if (ok)
      bytes->assign(reinterpret_cast<const char*>(data), count);
    if (data)
      XFree(data);
    return ok;
  }

  std::u16string CompoundTextToUtf16(const std::string& bytes) {
    XTextProperty property;
    property.value =
        reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    property.encoding = atoms_[kCompoundText];
    property.format = 8;
    property.nitems = bytes.size();
    char** list = nullptr;
    int count = 0;
    std::u16string text;
    if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) >=
            Success &&
        list) {
      for (int i = 0; i < count; ++i)
        text += Utf8ToUtf16(list[i]);
      XFreeStringList(list);
    }
    return text;
  }

  bool Monitors(std::vector<Monitor>* list) {
    Display* d = Connect();
    if (!d)
      return false;
    ErrorTrap trap(d);
    list->clear();
    if (has_monitors_) {
      int count = 0;
      XRRMonitorInfo* monitors =
          XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
      for (int i = 0; i < count; ++i) {
        Monitor m;
        m.id = monitors[i].name;
        m.info.rect.left = monitors[i].x;
        m.info.rect.top = monitors[i].y;
        m.info.rect.right = monitors[i].x + monitors[i].width;
        m.info.rect.bottom = monitors[i].y + monitors[i].height;
        m.info.primary = monitors[i].primary != 0;
        list->push_back(m);
      }
      if (monitors)
        XRRFreeMonitors(monitors);
    }
    if (list->empty()) {
      Monitor m;
      m.id = kWholeScreen;
      m.info.rect.right = DisplayWidth(d, DefaultScreen(d));
      m.info.rect.bottom = DisplayHeight(d, DefaultScreen(d));
      list->push_back(m);
    }
    // The desktop always has a primary monitor; without a chosen output
    // RandR flags none, and the first one takes the part.
    bool any_primary = false;
    for (const Monitor& m : *list)
      any_primary = any_primary || m.info.primary;
    if (!any_primary)
      (*list)[0].info.primary = true;
    return true;
  }

  const bool has_name_;
  const std::string name_;
  std::mutex mutex_;
  Display* display_ = nullptr;
  std::atomic<bool> lost_{false};
  bool has_monitors_ = false;
  Atom atoms_[kAtomCount] = {};
};

}  // namespace

std::unique_ptr<WindowSystem> CreateX11WindowSystem(const char* display_name) {
  return std::make_unique<X11WindowSystem>(display_name);
}

}  // namespace nyx_os
