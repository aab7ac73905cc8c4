/*
 * Simulates a screen with windows held in memory, so that painting, stacking, focus and input can
 * be driven and inspected without a display. Windows come from AddWindow, CreateChild or
 * CreateTopLevel and share one id sequence and one map guarded by mutex_. Painting calls store
 * pixels and count presents, which GetPixel and PresentCount read back. The Inject calls and
 * AdvanceTime update cursor or clock under the lock where needed, then pass the event to the
 * shared input code with the lock released. ScreenOrigin and RaiseLocked expect the lock to be
 * held already.
 */
#include "nyx_os/virtual_window_presenter.h"

#include <algorithm>

#include "nyx_os/layered_window.h"

#include "compose_picture.h"
#include "stretch.h"
#include "text.h"
#include "window_input.h"
#include "window_registry.h"

namespace nyx_os {

VirtualWindowPresenter::VirtualWindowPresenter(int screen_width,
                                               int screen_height)
    : screen_width_(screen_width), screen_height_(screen_height) {}

VirtualWindowPresenter::~VirtualWindowPresenter() = default;

WindowId VirtualWindowPresenter::AddWindow(int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ids come from a running counter, so a removed window's id is not handed out again.
  const WindowId id = next_++;
  windows_[id].width = width;
  windows_[id].height = height;
  return id;
}

void VirtualWindowPresenter::ResizeWindow(WindowId window,
                                          int width,
                                          int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return;
  it->second.width = width;
  it->second.height = height;
  // Rows are laid out by the window's width, so old pixels would be misread at a new size.
  // GetPixel returns 0 until the next paint.
  it->second.pixels.clear();
}

void VirtualWindowPresenter::RemoveWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(window);
}

void VirtualWindowPresenter::set_refresh_rate(int hz) {
  std::lock_guard<std::mutex> lock(mutex_);
  refresh_rate_ = hz;
}

// Returns 0 for an unknown window, an unpainted one or a point outside it, so 0 alone does not
// tell these from a pixel whose value is 0.
uint32_t VirtualWindowPresenter::GetPixel(WindowId window, int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || it->second.pixels.empty() || x < 0 || y < 0 ||
      x >= it->second.width || y >= it->second.height)
    return 0;
  return it->second.pixels[static_cast<size_t>(y) * it->second.width + x];
}

int VirtualWindowPresenter::PresentCount(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.presents;
}

bool VirtualWindowPresenter::GetClientSize(WindowId window,
                                           int* width,
                                           int* height) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  *width = it->second.width;
  *height = it->second.height;
  return true;
}

// Needs no lock, as it reads only the size given to the constructor. Both values are written even
// when the result is false.
bool VirtualWindowPresenter::GetScreenSize(int* width, int* height) {
  *width = screen_width_;
  *height = screen_height_;
  return screen_width_ > 0 && screen_height_ > 0;
}

int VirtualWindowPresenter::RefreshRate() {
  std::lock_guard<std::mutex> lock(mutex_);
  return refresh_rate_;
}

// Fills the whole window with the picture, stretched from its own size to the window's. Contrast
// PaintChild, which places the picture in a rectangle and starts from the pixels already there.
bool VirtualWindowPresenter::Present(WindowId window,
                                     const uint8_t* pixels,
                                     int width,
                                     int height,
                                     int stride) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || !pixels || width <= 0 || height <= 0)
    return false;
  Window& w = it->second;
  w.pixels.assign(static_cast<size_t>(w.width) * w.height, 0);
  // A window without area has no pixels to fill, yet the call still succeeds and counts as a
  // present.
  if (w.width > 0 && w.height > 0)
    StretchPixels(pixels, width, height, stride, w.pixels.data(), w.width,
                  w.height);
  ++w.presents;
  return true;
}

}  // namespace nyx_os

namespace nyx_os {

WindowId VirtualWindowPresenter::ParentOf(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.parent;
}

// Gives the place relative to the parent, so a window without a parent has none and fails.
// GetScreenRect gives screen coordinates instead.
bool VirtualWindowPresenter::ChildRect(WindowId window, Rect* rect) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.parent)
    return false;
  rect->left = it->second.x;
  rect->top = it->second.y;
  rect->right = it->second.x + it->second.width;
  rect->bottom = it->second.y + it->second.height;
  return true;
}

bool VirtualWindowPresenter::IsShown(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.shown;
}

WindowId VirtualWindowPresenter::FocusedWindow() {
  std::lock_guard<std::mutex> lock(mutex_);
  return focused_;
}

bool VirtualWindowPresenter::HasArrowCursor(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.arrow_cursor;
}

// Takes x and y relative to the window, moves the simulated cursor there and delivers the event.
// The lock is confined to the inner block because handlers reached by the delivery may call this
// presenter again, which would deadlock on a held mutex.
void VirtualWindowPresenter::InjectButton(WindowId window,
                                          int button,
                                          bool press,
                                          int x,
                                          int y,
                                          uint32_t x_state) {
  uint32_t time_ms;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Writes the window's origin into the cursor fields, which x and y then turn into a screen
    // position: a window at (100, 50) clicked at (3, 4) puts the cursor at (103, 54).
    ScreenOrigin(window, &cursor_x_, &cursor_y_);
    cursor_x_ += x;
    cursor_y_ += y;
    cursor_known_ = true;
    // Presses of a test are a second apart unless the clock says otherwise.
    event_time_ms_ += 1000;
    // Releases move the event time as well as presses. Starting from zero with now_ms_ at 250, two
    // calls are stamped 1250 and 2250.
    time_ms = static_cast<uint32_t>(now_ms_) + event_time_ms_;
  }
  internal::DeliverButton(window, button, press, x, y, x_state, time_ms);
}

// Moves the cursor as InjectButton does, but stamps the event with the plain clock, so motion does
// not push event time forward and hover timing follows AdvanceTime alone.
void VirtualWindowPresenter::InjectMotion(WindowId window,
                                          int x,
                                          int y,
                                          uint32_t x_state) {
  int64_t now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now = now_ms_;
    ScreenOrigin(window, &cursor_x_, &cursor_y_);
    cursor_x_ += x;
    cursor_y_ += y;
    cursor_known_ = true;
  }
  internal::DeliverMotion(window, x, y, x_state, now);
}

void VirtualWindowPresenter::InjectLeave(WindowId window) {
  internal::DeliverLeave(window);
}

// No lock is taken, as nothing here is read or changed. The character is worked out from the
// keysym and the modifier state, so a test need not supply it.
void VirtualWindowPresenter::InjectKey(WindowId window,
                                       uint32_t keysym,
                                       bool press,
                                       uint32_t x_state) {
  internal::DeliverKey(window, keysym, press, x_state, 0,
                       internal::CharacterFromKeysym(keysym, x_state));
}

void VirtualWindowPresenter::AdvanceTime(int64_t ms) {
  int64_t now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ms_ += ms;
    // Copied while locked, because FireDueHovers runs after the release and may lead back into
    // this presenter.
    now = now_ms_;
  }
  internal::FireDueHovers(this, now);
}

// The rectangle is in the parent's coordinates. An unknown parent or a negative size gives 0, the
// id that stands for no window; an empty rectangle is accepted.
WindowId VirtualWindowPresenter::CreateChild(WindowId parent,
                                             const Rect& rect,
                                             const std::string&) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!windows_.count(parent) || rect.width() < 0 || rect.height() < 0)
    return 0;
  const WindowId id = next_++;
  Window& w = windows_[id];
  w.parent = parent;
  w.x = rect.left;
  w.y = rect.top;
  w.width = rect.width();
  w.height = rect.height();
  return id;
}

void VirtualWindowPresenter::DestroyChild(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(window);
  // Keeps FocusedWindow from naming a window that is gone.
  if (focused_ == window)
    focused_ = 0;
}

// Serves children and top-level windows; one made by AddWindow is neither and is refused.
bool VirtualWindowPresenter::MoveChild(WindowId window, const Rect& rect) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || (!it->second.parent && !it->second.top_level) ||
      rect.width() < 0 || rect.height() < 0)
    return false;
  Window& w = it->second;
  w.x = rect.left;
  w.y = rect.top;
  // Compared before the new size is stored, or a change could not be seen. A pure move keeps the
  // pixels, while a resize drops them because their row length no longer fits.
  if (w.width != rect.width() || w.height != rect.height())
    w.pixels.clear();
  w.width = rect.width();
  w.height = rect.height();
  return true;
}

bool VirtualWindowPresenter::ShowChild(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  it->second.shown = true;
  // Mapped raised, as an X window is.
  if (it->second.top_level)
    RaiseLocked(window);
  return true;
}

// Asks only that the window exists; it need not be shown.
bool VirtualWindowPresenter::FocusChild(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!windows_.count(window))
    return false;
  focused_ = window;
  return true;
}

bool VirtualWindowPresenter::SetChildArrowCursor(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  it->second.arrow_cursor = true;
  return true;
}

bool VirtualWindowPresenter::PaintChild(WindowId window,
                                        const uint8_t* pixels,
                                        int width,
                                        int height,
                                        int stride,
                                        const Rect& dest) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  Window& w = it->second;
  // Does nothing when the size is unchanged, so earlier contents stay as the base for
  // ComposePicture. After a resize has cleared the pixels, it gives a zeroed canvas.
  w.pixels.resize(static_cast<size_t>(w.width) * w.height);
  ComposePicture(pixels, width, height, stride, w.pixels.data(), w.width,
                 w.height, dest);
  ++w.presents;
  return true;
}

// Swapping empties the window's list, so each message is handed out once, in the order posted.
std::vector<WindowMessage> VirtualWindowPresenter::TakeForeignMessages(
    WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<WindowMessage> out;
  auto it = windows_.find(window);
  if (it != windows_.end())
    out.swap(it->second.foreign);
  return out;
}

// Only records the message on the target window; nothing is delivered until a test collects it
// with TakeForeignMessages.
bool VirtualWindowPresenter::PostToForeignWindow(WindowId window,
                                                 uint32_t message,
                                                 uint64_t wparam,
                                                 int64_t lparam) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  WindowMessage m;
  m.window = window;
  m.message = message;
  m.wparam = wparam;
  m.lparam = lparam;
  it->second.foreign.push_back(m);
  return true;
}

// Adds up offsets along the parent chain, with mutex_ held by the caller. A child at (10, 20)
// inside a child at (100, 50) of an unplaced parent gives (110, 70). An unknown window gives (0,
// 0), and a parent no longer in the map ends the walk with the sum so far.
void VirtualWindowPresenter::ScreenOrigin(WindowId window,
                                          int* x,
                                          int* y) const {
  *x = *y = 0;
  // Children lie in their parent's client area; the parents added by a
  // test have no place of their own.
  for (auto it = windows_.find(window); it != windows_.end();
       it = windows_.find(it->second.parent)) {
    *x += it->second.x;
    *y += it->second.y;
    if (!it->second.parent)
      break;
  }
}

// The rectangle is in screen coordinates, as there is no parent. The owner is only recorded here;
// it matters when RaiseLocked lifts owned windows along with their owner.
WindowId VirtualWindowPresenter::CreateTopLevel(WindowId owner,
                                                const Rect& rect,
                                                const std::string& title,
                                                uint32_t ex_style) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (rect.width() < 0 || rect.height() < 0)
    return 0;
  const WindowId id = next_++;
  Window& w = windows_[id];
  w.top_level = true;
  w.owner = owner;
  w.ex_style = ex_style;
  w.title = title;
  // The highest number so far, so a new window starts on top.
  w.stacking = ++next_stacking_;
  w.x = rect.left;
  w.y = rect.top;
  w.width = rect.width();
  w.height = rect.height();
  return id;
}

uint32_t VirtualWindowPresenter::GetExStyle(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.ex_style;
}

bool VirtualWindowPresenter::SetExStyle(WindowId window, uint32_t ex_style) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.top_level)
    return false;
  it->second.ex_style = ex_style;
  return true;
}

// Moves, resizes and repaints a top-level window in one step, replacing its whole picture.
// Input-only windows have no picture and are refused.
bool VirtualWindowPresenter::UpdateLayered(WindowId window,
                                           const Rect& rect,
                                           const uint8_t* pixels,
                                           int stride) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.top_level ||
      (it->second.ex_style & kExInputOnly))
    return false;
  Window& w = it->second;
  w.x = rect.left;
  w.y = rect.top;
  w.width = rect.width();
  w.height = rect.height();
  w.pixels.resize(static_cast<size_t>(w.width) * w.height);
  for (int y = 0; y < w.height; ++y) {
    // The stride counts bytes and may include padding: at width 3 and stride 16, 12 bytes of each
    // row are copied and 4 skipped.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(
        pixels + static_cast<size_t>(y) * stride);
    std::copy(row, row + w.width,
              w.pixels.begin() + static_cast<size_t>(y) * w.width);
  }
  ++w.presents;
  ++w.layered_updates;
  // Given in window coordinates, so it starts at 0, 0 wherever the window lies.
  w.last_layered = Rect{0, 0, w.width, w.height};
  return true;
}

// Copies only the dirty part when the window's place and size are unchanged, and otherwise falls
// back to a full update. The pixels argument is the complete picture in both cases, with dirty
// selecting from it in window coordinates, so dirty has to lie within the window.
bool VirtualWindowPresenter::UpdateLayeredPart(WindowId window,
                                               const Rect& rect,
                                               const uint8_t* pixels,
                                               int stride,
                                               const Rect& dirty) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end() || !it->second.top_level ||
        (it->second.ex_style & kExInputOnly))
      return false;
    Window& w = it->second;
    // The pixel count is compared too: a window never painted, or cleared by a resize, has no
    // earlier picture to patch.
    const bool same = w.x == rect.left && w.y == rect.top &&
                      w.width == rect.width() && w.height == rect.height() &&
                      w.pixels.size() == static_cast<size_t>(w.width) * w.height;
    if (same) {
      for (int y = dirty.top; y < dirty.bottom; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            pixels + static_cast<size_t>(y) * stride);
        std::copy(row + dirty.left, row + dirty.right,
                  w.pixels.begin() + static_cast<size_t>(y) * w.width +
                      dirty.left);
      }
      ++w.presents;
      ++w.layered_updates;
      w.last_layered = dirty;
      return true;
    }
  }
  // Reached only after the inner block has released mutex_, which UpdateLayered takes itself. It
  // looks the window up again, since the window may have changed or gone in between.
  return UpdateLayered(window, rect, pixels, stride);
}

// Tells whether the last update was partial: a full one reports the whole window, a partial one
// its dirty rectangle.
Rect VirtualWindowPresenter::LastLayeredUpdate(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? Rect() : it->second.last_layered;
}

bool VirtualWindowPresenter::GetScreenRect(WindowId window, Rect* rect) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  // Walks the parents, so a nested child also gets its true screen position, unlike in ChildRect.
  ScreenOrigin(window, &rect->left, &rect->top);
  rect->right = rect->left + it->second.width;
  rect->bottom = rect->top + it->second.height;
  return true;
}

bool VirtualWindowPresenter::HideChild(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  it->second.shown = false;
  return true;
}

// Returns false until a button or motion has been injected, since before that the cursor has no
// known place.
bool VirtualWindowPresenter::GetCursorPos(int* x, int* y) {
  std::lock_guard<std::mutex> lock(mutex_);
  *x = cursor_x_;
  *y = cursor_y_;
  return cursor_known_;
}

// Hidden top-level windows are listed as well, while children and windows from AddWindow are left
// out.
std::vector<WindowId> VirtualWindowPresenter::TopLevelWindows() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<WindowId> out;
  for (const auto& [id, w] : windows_) {
    if (w.top_level)
      out.push_back(id);
  }
  return out;
}

std::string VirtualWindowPresenter::TitleOf(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? std::string() : it->second.title;
}

WindowId VirtualWindowPresenter::OwnerOf(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.owner;
}

int VirtualWindowPresenter::LayeredUpdateCount(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.layered_updates;
}

// Lists top-level windows from the bottom up, hidden ones included. Raising gives a window a
// fresh, higher number, so sorting by that number puts the one raised last at the end.
std::vector<WindowId> VirtualWindowPresenter::StackingOrder() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<uint64_t, WindowId>> order;
  for (const auto& [id, w] : windows_) {
    if (w.top_level)
      order.emplace_back(w.stacking, id);
  }
  std::sort(order.begin(), order.end());
  std::vector<WindowId> out;
  for (const auto& entry : order)
    out.push_back(entry.second);
  return out;
}

// An unknown window reports an arrow too. The shape comes from SetCursorShape and is separate from
// the flag behind HasArrowCursor.
PointerShape VirtualWindowPresenter::CursorOf(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? PointerShape::kArrow : it->second.cursor;
}

// Returns a copy of the icon with its size; an unknown window gives an empty icon of size 0 by 0.
std::vector<uint32_t> VirtualWindowPresenter::IconOf(WindowId window,
                                                     int* width,
                                                     int* height) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end()) {
    *width = *height = 0;
    return {};
  }
  *width = it->second.icon_width;
  *height = it->second.icon_height;
  return it->second.icon;
}

bool VirtualWindowPresenter::SetCursorShape(WindowId window,
                                            PointerShape shape) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  it->second.cursor = shape;
  return true;
}

bool VirtualWindowPresenter::RaiseTopLevel(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || !it->second.top_level)
    return false;
  RaiseLocked(window);
  return true;
}

// Raises a window, then the windows it owns, each taking the next number. With owner 1, its dialog
// 2 and another window 3 stacked in that order, raising 1 gives it number 4 and the dialog 5, so
// the order becomes 3, 1, 2. The caller holds mutex_.
void VirtualWindowPresenter::RaiseLocked(WindowId window, int depth) {
  auto it = windows_.find(window);
  // The depth limit ends the recursion if windows own each other in a circle.
  if (it == windows_.end() || depth > 8)
    return;
  it->second.stacking = ++next_stacking_;
  // The windows it owns stay above it.
  for (const auto& [id, w] : windows_) {
    if (w.top_level && w.owner == window)
      RaiseLocked(id, depth + 1);
  }
}

bool VirtualWindowPresenter::SetTitle(WindowId window,
                                      const std::string& title) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  // TitleOf returns the result of this conversion, which may differ from the bytes passed in.
  it->second.title = WellFormedUtf8(title);
  return true;
}

// Copies width times height pixels, so argb must hold that many and may be freed afterwards. A
// later call replaces the icon and its size together.
bool VirtualWindowPresenter::SetIcon(WindowId window,
                                     const uint32_t* argb,
                                     int width,
                                     int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  it->second.icon_width = width;
  it->second.icon_height = height;
  it->second.icon.assign(argb, argb + static_cast<size_t>(width) * height);
  return true;
}

}  // namespace nyx_os
