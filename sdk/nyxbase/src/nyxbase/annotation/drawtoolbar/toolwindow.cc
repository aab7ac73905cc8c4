/*
 * Lays items out on a grid, draws them on a panel and turns the window's pointer messages into
 * presses, releases and hover changes. ProcessWindowMessage finds the item under the pointer and
 * calls its state methods, which post the item's own commands; presses and leaves are also posted
 * under the window's control id. items_ owns the items, while pressed_, released_, selected_ and
 * hovered_ only point at them and must be cleared when an item goes. Set the grid and item size
 * before adding items.
 */
#include "src/nyxbase/annotation/drawtoolbar/toolwindow.h"

#include <cairo.h>

#include "nyx_os/layered_window.h"
#include "src/nyxbase/annotation/drawtoolbar/boxpainter.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// Measured from the window's left edge. The hit test and the pointer shape share it, so the shape
// shows where a drag can start.
constexpr int kDragStrip = 20;

}  // namespace

ToolWindow::ToolWindow() : layout_(new ToolLayout) {}

ToolWindow::~ToolWindow() {
  // The window goes first, so no message can reach an item that is already deleted.
  DestroyWindow();
  clearItems();
}

void ToolWindow::setMargins(int left, int top, int right, int bottom) {
  layout_->setMargins(left, top, right, bottom);
}
void ToolWindow::setGrid(int rows, int columns) {
  layout_->setGrid(rows, columns);
}
void ToolWindow::setItemSize(int width, int height) {
  layout_->setItemSize(width, height);
}
void ToolWindow::setSpacing(int spacing) {
  layout_->setSpacing(spacing);
}

// Takes over both item and image, and frees them when the grid has no room. Without an image,
// layout_after decides whether the item is live: swatches get their id and notify window, while a
// picture item stays inert but keeps its cell.
ToolItem* ToolWindow::Add(ToolItem* item, int id, nyx_os::WindowId notify,
                          cairo_surface_t* image, bool layout_after) {
  tagRect cell;
  if (!layout_->place(id, &cell)) {
    delete item;
    if (image)
      cairo_surface_destroy(image);
    return nullptr;
  }
  if (image)
    item->init(notify, id, cell.left, cell.top, image);
  else if (layout_after)
    item->SetIdentity(notify, id);
  // Must follow init, which sizes the item to its picture.
  item->setRect(cell.left, cell.top, cell.right, cell.bottom);
  auto it = items_.find(id);
  if (it != items_.end()) {
    // An item added under an existing id replaces the old one, so no pointer to the old one may
    // survive its deletion.
    if (pressed_ == it->second) pressed_ = nullptr;
    if (released_ == it->second) released_ = nullptr;
    if (selected_ == it->second) selected_ = nullptr;
    if (hovered_ == it->second) hovered_ = nullptr;
    delete it->second;
  }
  items_[id] = item;
  if (layout_after)
    updateLayout();
  return item;
}

ToolItem* ToolWindow::addImageItem(nyx_os::WindowId notify, int id,
                                   cairo_surface_t* image) {
  return Add(new ToolItem, id, notify, image, false);
}

ToolItem* ToolWindow::addColorItem(nyx_os::WindowId notify, int id,
                                   uint32_t argb) {
  ToolItem* item = new ToolItem1Color;
  item->setColor(argb);
  return Add(item, id, notify, nullptr, true);
}

ToolItem* ToolWindow::addColorTextItem(nyx_os::WindowId notify, int id,
                                       uint32_t argb,
                                       const std::string& caption) {
  ToolItem* item = new ToolItem1ColorText;
  item->setColor(argb);
  item->setText(caption);
  return Add(item, id, notify, nullptr, true);
}

ToolItem* ToolWindow::addImageTextItem(nyx_os::WindowId notify, int id,
                                       cairo_surface_t* image,
                                       const std::string& caption) {
  ToolItem* item = new ToolItem2Text;
  item->setText(caption);
  // Passes false even though the layout is updated below: with true, an item whose picture is
  // absent would be given an identity and start reporting.
  ToolItem* added = Add(item, id, notify, image, false);
  if (added)
    updateLayout();
  return added;
}

bool ToolWindow::getItemRect(int id, tagRect* rect) const {
  return layout_->cellRect(id, rect);
}

ToolItem* ToolWindow::findItem(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

int ToolWindow::getPressedId() const {
  return pressed_ ? pressed_->getId() : -1;
}

void ToolWindow::clearItems() {
  // Items added afterwards start again at the first cell; the grid setting stays.
  layout_->reset();
  for (auto& [id, item] : items_)
    delete item;
  items_.clear();
  pressed_ = released_ = selected_ = hovered_ = nullptr;
}

bool ToolWindow::createWindow(int control_id, nyx_os::WindowId parent, int x,
                              int y, const std::string& title, bool visible,
                              uint32_t ex_style) {
  control_id_ = control_id;
  // A notify window that is already set is kept; otherwise the parent receives the reports.
  if (!notify_window_)
    notify_window_ = parent;
  // The window needs its size before it is created. A fixed grid has its full size even with no
  // items, so items may still be added in OnCreate.
  updateLayout();
  // Has to come after updateLayout, which puts the rectangle back at the client origin.
  window_rect_.MoveTo(x, y);
  cursor_ = nyx_os::PointerShape::kArrow;  // a new window starts with it
  if (!CreateWindowAt(parent,
                      {window_rect_.left, window_rect_.top, window_rect_.right,
                       window_rect_.bottom},
                      title, ex_style))
    return false;
  if (visible && IsWindow())
    nyx_os::ShowWindow(hwnd());
  redraw();
  return IsWindow();
}

// Style 1 has a shadow on all four sides, so the grid is moved in by its size. The other styles
// have it only on the right and bottom: a 205 by 117 grid with a shadow of 5 gives a 210 by 122
// window.
void ToolWindow::updateLayout() {
  if (background_style_ == 1) {
    layout_->setOrigin(shadow_size_, shadow_size_);
    grid_rect_ = layout_->gridRect();
    background_rect_ = grid_rect_;
    window_rect_ = tagRect(grid_rect_.left - shadow_size_,
                           grid_rect_.top - shadow_size_,
                           grid_rect_.right + shadow_size_,
                           grid_rect_.bottom + shadow_size_);
  } else {
    layout_->setOrigin(0, 0);
    grid_rect_ = layout_->gridRect();
    background_rect_ = grid_rect_;
    window_rect_ = tagRect(0, 0, grid_rect_.right + shadow_size_,
                           grid_rect_.bottom + shadow_size_);
  }
  // Items placed before an origin change follow their cells.
  for (auto& [id, item] : items_) {
    tagRect cell;
    if (layout_->cellRect(id, &cell))
      item->setRect(cell.left, cell.top, cell.right, cell.bottom);
  }
}

ToolItem* ToolWindow::ItemAt(int x, int y) const {
  for (const auto& [id, item] : items_) {
    if (item->hitTest(x, y))
      return item;
  }
  return nullptr;
}

void ToolWindow::selectItem(int id) {
  ToolItem* item = findItem(id);
  // An unknown id leaves the current selection as it is.
  if (!item || item->isSelected())
    return;
  if (selected_)
    selected_->setSelected(false);
  item->setSelected(true);
  selected_ = item;
}

int ToolWindow::getSelectedId() const {
  return selected_ ? selected_->getId() : -1;
}

int ToolWindow::pressItemAt(int x, int y) {
  ToolItem* item = ItemAt(x, y);
  if (!item)
    return -1;
  item->LButtonDown();
  pressed_ = item;
  // An inert item gives 0, which callers still count as a hit; only -1 means that nothing was
  // there.
  return item->getId();
}

int ToolWindow::releaseItemAt(int x, int y) {
  ToolItem* item = ItemAt(x, y);
  if (!item)
    return -1;
  // The target gets a press of its own before its release, so its notify window sees pressed,
  // released and click in that order. pressed_ stays set afterwards, and getPressedId keeps
  // answering with the last item pressed.
  if (item != pressed_) {
    if (pressed_)
      pressed_->LButtonUp();
    item->LButtonDown();
    pressed_ = item;
  }
  item->LButtonUp();
  released_ = item;
  return item->getId();
}

int ToolWindow::hoverItemAt(int x, int y) {
  ToolItem* item = ItemAt(x, y);
  if (!item) {
    if (hovered_)
      hovered_->mouseLeave();
    hovered_ = nullptr;
    return -1;
  }
  // The exit of the old item is posted before the entry of the new one, so the receiver can close
  // what belongs to the old before opening the next.
  if (hovered_ && hovered_ != item)
    hovered_->mouseLeave();
  item->mouseEnter();
  hovered_ = item;
  return item->getId();
}

// Gives 2 inside the drag strip and 1 elsewhere, also when the window's place can't be read. The
// strip is as high as the grid and is moved to screen coordinates before the test.
int ToolWindow::HitTestAt(int screen_x, int screen_y) const {
  nyx_os::Rect place;
  if (!nyx_os::GetWindowScreenRect(hwnd(), &place))
    return 1;
  tagRect strip = grid_rect_;
  strip.right = kDragStrip;
  strip.Offset(place.left, place.top);
  return strip.Contains(screen_x, screen_y) ? 2 : 1;
}

void ToolWindow::SetCursorAt(int x, int y) {
  nyx_os::Rect client;
  nyx_os::PointerShape shape = nyx_os::PointerShape::kArrow;
  // During a drag the move shape stays wherever the pointer is.
  if (dragging_ || (nyx_os::GetClientRect(hwnd(), &client) &&
                    x >= client.left && x < kDragStrip && y >= client.top &&
                    y < client.bottom))
    shape = nyx_os::PointerShape::kSizeAll;
  // cursor_ changes only when the call succeeds, so a failed change is tried again on the next
  // move.
  if (shape != cursor_ && nyx_os::SetWindowCursor(hwnd(), shape))
    cursor_ = shape;
}

void ToolWindow::PostOwn(int code) {
  if (notify_window_) {
    // The window handle goes in the last parameter, where the items' own commands carry 0.
    nyx_os::PostWindowMessage(notify_window_, kMsgCommand,
                              MakeCommandParam(control_id_, code),
                              static_cast<int64_t>(hwnd()));
  }
}

int ToolWindow::OnCreate() {
  // The tool windows make their surface at the first redraw.
  return 0;
}

void ToolWindow::DrawInternal(cairo_t* cr) {
  const BoxRect panel{static_cast<double>(background_rect_.left),
                      static_cast<double>(background_rect_.top),
                      static_cast<double>(background_rect_.width()),
                      static_cast<double>(background_rect_.height())};
  // The panel is painted first, since the items lie on top of it.
  if (background_style_ == 1) {
    DrawGlowingBox(cr, panel, corner_radius_, 0xFF000000u, 0xFF343434u,
                   0xFF1B1B1Bu, 0x10000000u, shadow_size_);
  } else {
    DrawShadowedBox(cr, panel, corner_radius_, 0xFF000000u, 0xFF343434u,
                    0xFF1B1B1Bu, 0x10000000u, shadow_size_);
  }
  for (auto& [id, item] : items_)
    item->draw(cr);
}

bool ToolWindow::ProcessWindowMessage(uint32_t message,
                                      uint64_t wparam,
                                      int64_t lparam,
                                      int64_t* result) {
  const int x = nyx_os::PointParamX(lparam);
  const int y = nyx_os::PointParamY(lparam);
  switch (message) {
    case nyx_os::kMsgSize:
    case kMsgMove:
      *result = 0;
      return true;
    case nyx_os::kMsgLButtonDown:
    case nyx_os::kMsgLButtonDblClk: {
      // A quick second click presses the item again.
      RTLOG(LS_INFO) << "rtcimp::ToolWindow::OnLButtonDown";
      nyx_os::Rect place;
      // The message carries client coordinates, while the hit test wants screen ones.
      if (nyx_os::GetWindowScreenRect(hwnd(), &place) &&
          HitTestAt(place.left + x, place.top + y) == 2) {
        dragging_ = true;
        // The grabbed point is kept so that it stays under the pointer while the window moves.
        drag_dx_ = x;
        drag_dy_ = y;
        *result = 0;
        return true;
      }
      // Swatches without a notify window post nothing, so this command is how their press gets
      // reported; the receiver can then ask getPressedId which one it was.
      if (pressItemAt(x, y) >= 0) {
        PostOwn(kCodeClick);
        redraw();
      }
      *result = 0;
      return true;
    }
    case nyx_os::kMsgLButtonUp:
      RTLOG(LS_INFO) << "rtcimp::ToolWindow::OnLButtonUp";
      // The press that began a drag never reached an item, so its release must not reach one
      // either.
      if (dragging_) {
        dragging_ = false;
      } else if (releaseItemAt(x, y) >= 0) {
        redraw();
      }
      *result = 0;
      return true;
    case nyx_os::kMsgMouseMove: {
      SetCursorAt(x, y);
      if (dragging_) {
        nyx_os::Rect place;
        int cx = 0, cy = 0;
        // The screen position is used because client coordinates shift as the window moves.
        // Grabbed at 8, 10 with the pointer now at 308, 210, the window goes to 300, 200 with its
        // size unchanged.
        if (nyx_os::GetWindowScreenRect(hwnd(), &place) &&
            nyx_os::GetCursorPos(&cx, &cy)) {
          nyx_os::MoveWindow(hwnd(), {cx - drag_dx_, cy - drag_dy_,
                                      cx - drag_dx_ + place.width(),
                                      cy - drag_dy_ + place.height()});
          present();
        }
        *result = 0;
        return true;
      }
      // Leave tracking is requested once per arming. The flag returns on a move that finds no item
      // or the same one as before, and on a leave.
      if (tracking_armed_) {
        nyx_os::TrackMouseEvent(hwnd(), 300);
        tracking_armed_ = false;
      }
      // Taken before hoverItemAt replaces hovered_, so that entering a different item can be told
      // from moving within one.
      ToolItem* before = hovered_;
      const int id = hoverItemAt(x, y);
      if (id < 0 || hovered_ == before)
        tracking_armed_ = true;
      else
        redraw();
      *result = 0;
      return true;
    }
    case nyx_os::kMsgMouseLeave:
      // Coordinates outside the client area bring back the arrow, unless a drag is under way.
      SetCursorAt(-1, -1);
      tracking_armed_ = true;
      hoverItemAt(-1, -1);  // the pointer is outside: the item is left
      redraw();
      // Posted after the hovered item's own exit, so the receiver hears of the item first and then
      // of the whole window.
      PostOwn(kCodeLeft);
      *result = 0;
      return true;
    default:
      return TransparentWindowWTL::ProcessWindowMessage(message, wparam,
                                                        lparam, result);
  }
}

}  // namespace rtcimp
