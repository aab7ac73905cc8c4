#include "nyx_os/virtual_window_system.h"

#include <algorithm>

namespace nyx_os {

VirtualWindowSystem::VirtualWindowSystem() = default;
VirtualWindowSystem::~VirtualWindowSystem() = default;

WindowId VirtualWindowSystem::AddWindow(const Window& window) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Handles advance by more than one so that an off-by-one handle names
  // nothing.
  WindowId id = next_window_;
  next_window_ += 0x10;
  windows_[id] = window;
  order_.insert(order_.begin(), id);
  return id;
}

void VirtualWindowSystem::RemoveWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(window);
  order_.erase(std::remove(order_.begin(), order_.end(), window), order_.end());
  if (foreground_ == window)
    foreground_ = 0;
}

bool VirtualWindowSystem::GetWindow(WindowId window, Window* state) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  *state = it->second;
  return true;
}

bool VirtualWindowSystem::SetWindow(WindowId window, const Window& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  it->second = state;
  return true;
}

MonitorId VirtualWindowSystem::AddMonitor(const Rect& rect, bool primary) {
  Monitor monitor;
  monitor.rect = rect;
  monitor.primary = primary;
  return AddMonitor(monitor);
}

MonitorId VirtualWindowSystem::AddMonitor(const Monitor& monitor) {
  std::lock_guard<std::mutex> lock(mutex_);
  MonitorId id = next_monitor_;
  next_monitor_ += 0x10;
  monitors_[id] = monitor;
  monitor_order_.push_back(id);
  return id;
}

void VirtualWindowSystem::RemoveMonitor(MonitorId monitor) {
  std::lock_guard<std::mutex> lock(mutex_);
  monitors_.erase(monitor);
  monitor_order_.erase(
      std::remove(monitor_order_.begin(), monitor_order_.end(), monitor),
      monitor_order_.end());
}

void VirtualWindowSystem::set_fail_window_enumeration(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  fail_window_enumeration_ = fail;
}

void VirtualWindowSystem::set_fail_monitor_enumeration(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  fail_monitor_enumeration_ = fail;
}

void VirtualWindowSystem::set_allow_foreground(bool allow) {
  std::lock_guard<std::mutex> lock(mutex_);
  allow_foreground_ = allow;
}

WindowId VirtualWindowSystem::foreground_window() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return foreground_;
}

const VirtualWindowSystem::Window* VirtualWindowSystem::Find(
    WindowId window) const {
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.exists)
    return nullptr;
  return &it->second;
}

bool VirtualWindowSystem::EnumerateWindows(std::vector<WindowId>* windows) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows->clear();
  if (fail_window_enumeration_)
    return false;
  *windows = order_;
  return true;
}

bool VirtualWindowSystem::IsWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Find(window) != nullptr;
}

bool VirtualWindowSystem::IsWindowVisible(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Window* w = Find(window);
  return w && w->visible;
}

bool VirtualWindowSystem::IsIconic(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Window* w = Find(window);
  return w && w->iconic;
}

bool VirtualWindowSystem::IsToolWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Window* w = Find(window);
  return w && w->tool;
}

WindowId VirtualWindowSystem::GetOwner(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Window* w = Find(window);
  return w ? w->owner : 0;
}

uint32_t VirtualWindowSystem::GetWindowProcessId(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Window* w = Find(window);
  return w ? w->process_id : 0;
}

std::u16string VirtualWindowSystem::GetWindowTitle(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Window* w = Find(window);
  return w ? w->title : std::u16string();
}

std::u16string VirtualWindowSystem::GetWindowClass(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Window* w = Find(window);
  return w ? w->class_name : std::u16string();
}

bool VirtualWindowSystem::GetWindowRect(WindowId window, Rect* rect) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Window* w = Find(window);
  if (!w)
    return false;
  *rect = w->rect;
  return true;
}

bool VirtualWindowSystem::SetForegroundWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!allow_foreground_ || !Find(window))
    return false;
  foreground_ = window;
  return true;
}

bool VirtualWindowSystem::GetWindowIcon(WindowId window, WindowIcon* icon) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Window* w = Find(window);
  if (!w || w->icon.argb.empty())
    return false;
  *icon = w->icon;
  return true;
}

bool VirtualWindowSystem::RestoreWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.exists)
    return false;
  it->second.iconic = false;
  it->second.visible = true;
  if (allow_foreground_)
    foreground_ = window;
  return true;
}

bool VirtualWindowSystem::EnumerateMonitors(std::vector<MonitorId>* monitors) {
  std::lock_guard<std::mutex> lock(mutex_);
  monitors->clear();
  if (fail_monitor_enumeration_)
    return false;
  *monitors = monitor_order_;
  return true;
}

bool VirtualWindowSystem::GetMonitorInfo(MonitorId monitor, MonitorInfo* info) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = monitors_.find(monitor);
  if (it == monitors_.end() || !it->second.readable)
    return false;
  info->rect = it->second.rect;
  info->primary = it->second.primary;
  return true;
}

}  // namespace nyx_os
