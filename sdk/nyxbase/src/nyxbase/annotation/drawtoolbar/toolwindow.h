#pragma once

// A frameless layered window that lays clickable items out in a grid,
// paints a rounded dark panel behind them and reports to its notify
// window: code 0 when one of its items is pressed, 1127 when the pointer
// leaves it. Its items report their own events (toolitem.h). The strip
// left of x = 20 drags the window.

#include <map>
#include <memory>
#include <string>

#include "nyx_os/layered_window.h"
#include "src/nyxbase/annotation/drawtoolbar/toolitem.h"
#include "src/nyxbase/annotation/drawtoolbar/toollayout.h"
#include "src/nyxbase/annotation/win/transparentwindow.h"

namespace rtcimp {

class ToolWindow : public TransparentWindowWTL {
 public:
  ToolWindow();
  ~ToolWindow() override;

  void setMargins(int left, int top, int right, int bottom);
  void setGrid(int rows, int columns);
  void setItemSize(int width, int height);
  void setSpacing(int spacing);
  void setBackgroundStyle(int style) { background_style_ = style; }
  void setNotifyWindow(nyx_os::WindowId window) { notify_window_ = window; }

  // Each returns the new item (kept by the window), or null when the grid
  // refuses a cell. Images are taken (and destroyed when refused).
  ToolItem* addImageItem(nyx_os::WindowId notify, int id,
                         cairo_surface_t* image);
  ToolItem* addColorItem(nyx_os::WindowId notify, int id, uint32_t argb);
  ToolItem* addColorTextItem(nyx_os::WindowId notify, int id, uint32_t argb,
                             const std::string& caption);
  ToolItem* addImageTextItem(nyx_os::WindowId notify, int id,
                             cairo_surface_t* image,
                             const std::string& caption);

  bool getItemRect(int id, tagRect* rect) const;
  ToolItem* findItem(int id) const;
  int getPressedId() const;
  void clearItems();

  // Makes the window with its top-left corner at (x, y) (desktop pixels),
  // sized by the layout; shown when |visible|.
  bool createWindow(int control_id, nyx_os::WindowId parent, int x, int y,
                    const std::string& title, bool visible,
                    uint32_t ex_style);

  virtual void selectItem(int id);
  virtual int getSelectedId() const;
  virtual void updateLayout();
  virtual int pressItemAt(int x, int y);
  virtual int releaseItemAt(int x, int y);
  virtual int hoverItemAt(int x, int y);

  const tagRect& windowRect() const { return window_rect_; }
  const tagRect& gridRect() const { return grid_rect_; }
  int controlId() const { return control_id_; }
  nyx_os::WindowId notifyWindow() const { return notify_window_; }
  // What a non-client hit test answers at a desktop point: 2 (caption,
  // the drag strip) or 1 (client).
  int HitTestAt(int screen_x, int screen_y) const;
  // The pointer's shape at client (x, y): the drag strip's over the strip,
  // the arrow elsewhere; set only when it changes.
  void SetCursorAt(int x, int y);

  void DrawInternal(cairo_t* cr) override;
  int OnCreate() override;

 protected:
  bool ProcessWindowMessage(uint32_t message,
                            uint64_t wparam,
                            int64_t lparam,
                            int64_t* result) override;

  std::map<int, ToolItem*> items_;

 private:
  ToolItem* ItemAt(int x, int y) const;
  ToolItem* Add(ToolItem* item, int id, nyx_os::WindowId notify,
                cairo_surface_t* image, bool layout_after);
  void PostOwn(int code);

  ToolItem* pressed_ = nullptr;
  ToolItem* released_ = nullptr;
  ToolItem* selected_ = nullptr;
  ToolItem* hovered_ = nullptr;
  std::unique_ptr<ToolLayout> layout_;
  tagRect window_rect_;
  tagRect background_rect_;
  tagRect grid_rect_;
  int control_id_ = 0;
  nyx_os::WindowId notify_window_ = 0;
  int shadow_size_ = 5;
  int corner_radius_ = 5;
  int background_style_ = 1;
  bool tracking_armed_ = true;
  // A drag by the strip: the pointer's offset from the window's corner.
  bool dragging_ = false;
  // The pointer shape last set: the drag strip's or the arrow.
  nyx_os::PointerShape cursor_ = nyx_os::PointerShape::kArrow;
  int drag_dx_ = 0, drag_dy_ = 0;
};

}  // namespace rtcimp
