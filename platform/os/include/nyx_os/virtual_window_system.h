#pragma once

// A headless desktop that tests fill with windows and monitors. Install it
// with SetWindowSystem (and a VirtualProcessTable with SetProcessTable) to
// drive code that lists windows without a display.
//
//   nyx_os::VirtualWindowSystem desktop;
//   nyx_os::WindowId w = desktop.AddWindow({u"Notes", u"NotesFrame", 42});
//   desktop.AddMonitor({0, 0, 1920, 1080}, true);
//   nyx_os::SetWindowSystem(&desktop);
//   ...
//   nyx_os::SetWindowSystem(nullptr);

#include <stdint.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx_os/window_system.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API VirtualWindowSystem : public WindowSystem {
 public:
  struct Window {
    std::u16string title;
    std::u16string class_name;
    uint32_t process_id = 0;
    bool visible = true;
    bool iconic = false;
    bool tool = false;
    WindowId owner = 0;
    Rect rect;
    // False for a handle that is still listed but no longer a window (it
    // was closed while the list was being read).
    bool exists = true;
    // The icon it names for itself; none when empty.
    WindowIcon icon;
  };

  struct Monitor {
    Rect rect;
    bool primary = false;
    // False for a monitor that is listed but whose details cannot be read.
    bool readable = true;
  };

  VirtualWindowSystem();
  ~VirtualWindowSystem() override;

  // Adds a window on top of the others; returns its handle.
  WindowId AddWindow(const Window& window);
  void RemoveWindow(WindowId window);
  // The window's state; false when there is no such handle.
  bool GetWindow(WindowId window, Window* state) const;
  bool SetWindow(WindowId window, const Window& state);

  MonitorId AddMonitor(const Rect& rect, bool primary);
  MonitorId AddMonitor(const Monitor& monitor);
  void RemoveMonitor(MonitorId monitor);

  // Makes the enumeration calls fail.
  void set_fail_window_enumeration(bool fail);
  void set_fail_monitor_enumeration(bool fail);
  // Whether SetForegroundWindow is granted (it is by default).
  void set_allow_foreground(bool allow);
  // The window last brought to the front, or 0.
  WindowId foreground_window() const;

  // WindowSystem
  bool EnumerateWindows(std::vector<WindowId>* windows) override;
  bool IsWindow(WindowId window) override;
  bool IsWindowVisible(WindowId window) override;
  bool IsIconic(WindowId window) override;
  bool IsToolWindow(WindowId window) override;
  WindowId GetOwner(WindowId window) override;
  uint32_t GetWindowProcessId(WindowId window) override;
  std::u16string GetWindowTitle(WindowId window) override;
  std::u16string GetWindowClass(WindowId window) override;
  bool GetWindowRect(WindowId window, Rect* rect) override;
  bool SetForegroundWindow(WindowId window) override;
  bool GetWindowIcon(WindowId window, WindowIcon* icon) override;
  // Shows the window (visible, not minimised) and brings it to the front.
  bool RestoreWindow(WindowId window) override;
  bool EnumerateMonitors(std::vector<MonitorId>* monitors) override;
  bool GetMonitorInfo(MonitorId monitor, MonitorInfo* info) override;

 private:
  // The window if it exists, else null; |mutex_| must be held.
  const Window* Find(WindowId window) const;

  mutable std::mutex mutex_;
  WindowId next_window_ = 0x10010;
  MonitorId next_monitor_ = 0x20010;
  // Stacking order, topmost first.
  std::vector<WindowId> order_;
  std::map<WindowId, Window> windows_;
  std::vector<MonitorId> monitor_order_;
  std::map<MonitorId, Monitor> monitors_;
  bool fail_window_enumeration_ = false;
  bool fail_monitor_enumeration_ = false;
  bool allow_foreground_ = true;
  WindowId foreground_ = 0;
};

}  // namespace nyx_os
