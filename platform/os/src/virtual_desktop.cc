#include "nyx_os/virtual_desktop.h"

#include <string.h>

#include <algorithm>

namespace nyx_os {

namespace {

// Error codes of failures, as the system would give them.
constexpr int kErrorInvalidHandle = 6;
constexpr int kErrorAccessDenied = 5;
constexpr int kErrorNotSupported = 50;

thread_local int t_last_error = 0;

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r;
  r.left = std::max(a.left, b.left);
  r.top = std::max(a.top, b.top);
  r.right = std::min(a.right, b.right);
  r.bottom = std::min(a.bottom, b.bottom);
  if (r.left >= r.right || r.top >= r.bottom)
    return Rect();
  return r;
}

bool Empty(const Rect& r) {
  return r.left >= r.right || r.top >= r.bottom;
}

// Fills the part of |area| (desktop coordinates) inside the target, whose
// top-left pixel is desktop point |origin|.
void Fill(const DrawingTarget& target, int32_t origin_x, int32_t origin_y,
          const Rect& area, uint32_t value) {
  Rect bounds{origin_x, origin_y, origin_x + target.width,
              origin_y + target.height};
  Rect r = Intersect(area, bounds);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* row = target.data +
                   static_cast<intptr_t>(y - origin_y) * target.stride +
                   static_cast<intptr_t>(r.left - origin_x) * 4;
    for (int32_t x = r.left; x < r.right; ++x, row += 4)
      memcpy(row, &value, 4);
  }
}

}  // namespace

VirtualDesktop::VirtualDesktop() = default;
VirtualDesktop::~VirtualDesktop() = default;

int VirtualDesktop::AddDisplay(const Rect& rect, bool attached) {
  std::lock_guard<std::mutex> lock(mutex_);
  DisplayDevice device;
  device.key = "\\Registry\\Machine\\Video\\" +
               std::to_string(0x4D10 + displays_.size());
  device.attached = attached;
  device.has_settings = true;
  device.rect = rect;
  displays_.push_back(device);
  return static_cast<int>(displays_.size()) - 1;
}

void VirtualDesktop::SetDisplay(int index, const DisplayDevice& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= 0 && index < static_cast<int>(displays_.size()))
    displays_[index] = device;
}

void VirtualDesktop::RemoveDisplay(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= 0 && index < static_cast<int>(displays_.size()))
    displays_.erase(displays_.begin() + index);
}

void VirtualDesktop::SetPixel(int32_t x, int32_t y, uint32_t value) {
  FillRect(Rect{x, y, x + 1, y + 1}, value);
}

void VirtualDesktop::FillRect(const Rect& rect, uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  paint_.push_back({rect, value});
}

uint32_t VirtualDesktop::background() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return background_;
}

void VirtualDesktop::set_background(uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  background_ = value;
  paint_.clear();
}

void VirtualDesktop::SetWindowLook(WindowId window, const WindowLook& look) {
  std::lock_guard<std::mutex> lock(mutex_);
  looks_[window] = look;
}

VirtualDesktop::WindowLook VirtualDesktop::GetWindowLook(
    WindowId window) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = looks_.find(window);
  return it == looks_.end() ? WindowLook() : it->second;
}

void VirtualDesktop::set_capabilities(const Capabilities& caps) {
  std::lock_guard<std::mutex> lock(mutex_);
  capabilities_ = caps;
}

void VirtualDesktop::set_dpi(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(mutex_);
  dpi_x_ = x;
  dpi_y_ = y;
}

void VirtualDesktop::set_frame_size(int32_t width, int32_t height) {
  std::lock_guard<std::mutex> lock(mutex_);
  frame_width_ = width;
  frame_height_ = height;
}

void VirtualDesktop::set_fail_screen_copy(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  fail_screen_copy_ = fail;
}

void VirtualDesktop::set_fail_idle_reset(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  fail_idle_reset_ = fail;
}

void VirtualDesktop::set_input_desktop(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  input_desktop_ = name;
}

void VirtualDesktop::set_fail_thread_desktop(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  fail_thread_desktop_ = fail;
}

void VirtualDesktop::set_magnifier(const Magnifier& magnifier) {
  std::lock_guard<std::mutex> lock(mutex_);
  magnifier_ = magnifier;
}

void VirtualDesktop::SetCursor(uint64_t shape_id, const CursorBitmaps& shape) {
  std::lock_guard<std::mutex> lock(mutex_);
  cursors_[shape_id] = shape;
}

void VirtualDesktop::SetCursorState(const CursorState& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  cursor_ = state;
}

int VirtualDesktop::screen_copies() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return screen_copies_;
}

int VirtualDesktop::window_prints() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_prints_;
}

int VirtualDesktop::window_blits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return window_blits_;
}

int VirtualDesktop::idle_resets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_resets_;
}

int VirtualDesktop::desktop_switches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return desktop_switches_;
}

int VirtualDesktop::magnifier_captures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return magnifier_captures_;
}

std::vector<WindowId> VirtualDesktop::magnifier_filter() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return magnifier_filter_;
}

bool VirtualDesktop::magnifier_initialized() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return magnifier_initialized_;
}

void VirtualDesktop::Fail(int error) {
  t_last_error = error;
}

DesktopGraphics::Capabilities VirtualDesktop::GetCapabilities() {
  std::lock_guard<std::mutex> lock(mutex_);
  return capabilities_;
}

bool VirtualDesktop::GetDisplayDevice(int index, DisplayDevice* device) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < 0 || index >= static_cast<int>(displays_.size())) {
    Fail(kErrorInvalidHandle);
    return false;
  }
  *device = displays_[index];
  return true;
}

Rect VirtualDesktop::GetVirtualScreenRect() {
  std::lock_guard<std::mutex> lock(mutex_);
  Rect all;
  bool any = false;
  for (const DisplayDevice& d : displays_) {
    if (!d.attached || !d.has_settings || Empty(d.rect))
      continue;
    if (!any) {
      all = d.rect;
      any = true;
    } else {
      all.left = std::min(all.left, d.rect.left);
      all.top = std::min(all.top, d.rect.top);
      all.right = std::max(all.right, d.rect.right);
      all.bottom = std::max(all.bottom, d.rect.bottom);
    }
  }
  return all;
}

int VirtualDesktop::GetMonitorCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const DisplayDevice& d : displays_)
    count += (d.attached && d.has_settings && !Empty(d.rect)) ? 1 : 0;
  return count;
}

bool VirtualDesktop::GetDpi(int32_t* x, int32_t* y) {
  std::lock_guard<std::mutex> lock(mutex_);
  *x = dpi_x_;
  *y = dpi_y_;
  return true;
}

void VirtualDesktop::Compose(const Rect& rect,
                             bool include_layered,
                             const std::vector<WindowId>& excluded,
                             const DrawingTarget& target) {
  // Outside every display the screen is black.
  Fill(target, rect.left, rect.top, rect, 0xff000000);
  for (const DisplayDevice& d : displays_) {
    if (d.attached && d.has_settings)
      Fill(target, rect.left, rect.top, d.rect, background_ | 0xff000000);
  }
  for (const auto& paint : paint_)
    Fill(target, rect.left, rect.top, paint.first, paint.second | 0xff000000);
  // Windows from the bottom of the stack up.
  std::vector<WindowId> order;
  VirtualWindowSystem::EnumerateWindows(&order);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window w;
    if (!GetWindow(*it, &w) || !w.exists || !w.visible || w.iconic)
      continue;
    auto look_it = looks_.find(*it);
    WindowLook look = look_it == looks_.end() ? WindowLook() : look_it->second;
    if (look.layered && !include_layered)
      continue;
    if (std::find(excluded.begin(), excluded.end(), *it) != excluded.end())
      continue;
    Fill(target, rect.left, rect.top, w.rect, look.color | 0xff000000);
  }
}

bool VirtualDesktop::CopyScreen(const Rect& rect,
                                bool include_layered,
                                const std::vector<WindowId>& excluded,
                                const DrawingTarget& target) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fail_screen_copy_ || Empty(rect) || target.width != rect.width() ||
      target.height != rect.height() || !target.data) {
    Fail(kErrorInvalidHandle);
    return false;
  }
  ++screen_copies_;
  static const std::vector<WindowId> kNone;
  Compose(rect, include_layered,
          capabilities_.copy_excludes_windows ? excluded : kNone, target);
  return true;
}

bool VirtualDesktop::CopyWindow(WindowId window,
                                int32_t x,
                                int32_t y,
                                bool print,
                                const DrawingTarget& target) {
  std::lock_guard<std::mutex> lock(mutex_);
  Window w;
  if (!GetWindow(window, &w) || !w.exists || !target.data) {
    Fail(kErrorInvalidHandle);
    return false;
  }
  WindowLook look = looks_.count(window) ? looks_[window] : WindowLook();
  if (print) {
    if (look.print_fails) {
      Fail(kErrorNotSupported);
      return false;
    }
    ++window_prints_;
    // The window draws itself, whatever covers it.
    Fill(target, 0, 0, Rect{0, 0, target.width, target.height},
         look.color | 0xff000000);
    return true;
  }
  if (look.blit_fails) {
    Fail(kErrorAccessDenied);
    return false;
  }
  ++window_blits_;
  // Reading the window's area of the screen shows whatever lies over it.
  Rect area{w.rect.left + x, w.rect.top + y, w.rect.left + x + target.width,
            w.rect.top + y + target.height};
  static const std::vector<WindowId> kNone;
  Compose(area, true, kNone, target);
  return true;
}

bool VirtualDesktop::IsLayered(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = looks_.find(window);
  return it != looks_.end() && it->second.layered;
}

bool VirtualDesktop::GetLayeredAttributes(WindowId window,
                                          bool* color_key,
                                          uint8_t* alpha) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = looks_.find(window);
  WindowLook look = it == looks_.end() ? WindowLook() : it->second;
  if (!look.attributes_readable) {
    Fail(kErrorAccessDenied);
    return false;
  }
  *color_key = look.color_key;
  *alpha = look.alpha;
  return true;
}

WindowRegionKind VirtualDesktop::GetWindowRegion(WindowId window, Rect* box) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = looks_.find(window);
  if (it == looks_.end())
    return WindowRegionKind::kNone;
  *box = it->second.region_box;
  return it->second.region;
}

bool VirtualDesktop::IsMaximized(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = looks_.find(window);
  return it != looks_.end() && it->second.maximized;
}

bool VirtualDesktop::IsEnabled(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = looks_.find(window);
  return it == looks_.end() || it->second.enabled;
}

bool VirtualDesktop::IsChild(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = looks_.find(window);
  return it != looks_.end() && it->second.child;
}

WindowId VirtualDesktop::GetRootOwner(WindowId window) {
  WindowId current = window;
  // Owner chains are short; the bound guards against a scripted cycle.
  for (int i = 0; i < 64; ++i) {
    WindowId owner = GetOwner(current);
    if (!owner)
      break;
    current = owner;
  }
  return current;
}

WindowId VirtualDesktop::WindowFromPoint(int32_t x, int32_t y) {
  std::vector<WindowId> order;
  VirtualWindowSystem::EnumerateWindows(&order);
  for (WindowId id : order) {
    Window w;
    if (GetWindow(id, &w) && w.exists && w.visible && !w.iconic &&
        x >= w.rect.left && x < w.rect.right && y >= w.rect.top &&
        y < w.rect.bottom)
      return id;
  }
  return 0;
}

bool VirtualDesktop::GetFrameSize(int32_t* width, int32_t* height) {
  std::lock_guard<std::mutex> lock(mutex_);
  *width = frame_width_;
  *height = frame_height_;
  return true;
}

bool VirtualDesktop::GetCursorState(CursorState* state) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cursor_.shape_id == 0) {
    Fail(kErrorInvalidHandle);
    return false;
  }
  *state = cursor_;
  return true;
}

bool VirtualDesktop::GetCursorBitmaps(uint64_t shape_id, CursorBitmaps* shape) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cursors_.find(shape_id);
  if (it == cursors_.end()) {
    Fail(kErrorInvalidHandle);
    return false;
  }
  *shape = it->second;
  return true;
}

std::string VirtualDesktop::GetInputDesktopName() {
  std::lock_guard<std::mutex> lock(mutex_);
  return input_desktop_;
}

std::string VirtualDesktop::GetThreadDesktopName() {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = thread_desktops_.find(std::this_thread::get_id());
  return it == thread_desktops_.end() ? std::string("Default") : it->second;
}

bool VirtualDesktop::SetThreadDesktop(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fail_thread_desktop_ || name.empty()) {
    Fail(kErrorAccessDenied);
    return false;
  }
  thread_desktops_[std::this_thread::get_id()] = name;
  ++desktop_switches_;
  return true;
}

bool VirtualDesktop::ResetIdleTimers() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fail_idle_reset_) {
    Fail(kErrorAccessDenied);
    return false;
  }
  ++idle_resets_;
  return true;
}

bool VirtualDesktop::LoadMagnifier() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!magnifier_.present)
    Fail(126);  // module not found
  return magnifier_.present;
}

bool VirtualDesktop::InitializeMagnifier() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (magnifier_.init_fails) {
    Fail(kErrorNotSupported);
    return false;
  }
  magnifier_initialized_ = true;
  return true;
}

void VirtualDesktop::UninitializeMagnifier() {
  std::lock_guard<std::mutex> lock(mutex_);
  magnifier_initialized_ = false;
}

bool VirtualDesktop::CreateMagnifierWindows() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (magnifier_.windows_fail) {
    Fail(kErrorAccessDenied);
    return false;
  }
  magnifier_windows_ = true;
  return true;
}

void VirtualDesktop::DestroyMagnifierWindows() {
  std::lock_guard<std::mutex> lock(mutex_);
  magnifier_windows_ = false;
}

bool VirtualDesktop::SetMagnifierFilterList(
    const std::vector<WindowId>& excluded) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (magnifier_.filter_fails) {
    Fail(kErrorAccessDenied);
    return false;
  }
  magnifier_filter_ = excluded;
  return true;
}

bool VirtualDesktop::MoveMagnifierWindow(const Rect& rect) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (magnifier_.move_fails || !magnifier_windows_) {
    Fail(kErrorInvalidHandle);
    return false;
  }
  magnifier_rect_ = rect;
  return true;
}

bool VirtualDesktop::SetMagnifierSource(
    const Rect& rect,
    const std::function<void(const MagnifierImage&)>& callback) {
  std::vector<uint8_t> pixels;
  MagnifierImage image;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (magnifier_.source_fails || !magnifier_initialized_ || Empty(rect)) {
      Fail(kErrorNotSupported);
      return false;
    }
    ++magnifier_captures_;
    // The magnifier leaves its filtered windows out, layered ones stay.
    int32_t width = rect.width();
    if (magnifier_.wrong_format)
      width += 1;
    pixels.resize(static_cast<size_t>(width) * rect.height() * 4);
    DrawingTarget target;
    target.data = pixels.data();
    target.width = width;
    target.height = rect.height();
    target.stride = width * 4;
    Rect area{rect.left, rect.top, rect.left + width, rect.bottom};
    Compose(area, true, magnifier_filter_, target);
    image.data = pixels.data();
    image.width = width;
    image.height = rect.height();
    image.stride = width * 4;
    image.size = static_cast<uint32_t>(pixels.size());
    image.rgba32 = true;
  }
  // Called outside the lock: the capturer asks the desktop again from there.
  callback(image);
  return true;
}

int VirtualDesktop::GetLastError() {
  return t_last_error;
}

}  // namespace nyx_os
