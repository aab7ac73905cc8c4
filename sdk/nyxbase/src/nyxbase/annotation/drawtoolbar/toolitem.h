#pragma once

// The cells of a tool window: an image, a colour swatch, a swatch with a
// caption, a two-state image with a caption. An item posts its presses,
// releases (then a click) and pointer entries and exits to its notify
// window as command messages: the item id in the low word, the code in
// the high word.

#include <stdint.h>

#include <string>

#include "nyx_os/window_system.h"
#include "src/nyxbase/annotation/annotationtypes.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace rtcimp {

enum : int {
  kCodeClick = 0,
  kCodePressed = 1124,
  kCodeReleased = 1125,
  kCodeEntered = 1126,
  kCodeLeft = 1127,
};

// The command message's first parameter.
inline uint64_t MakeCommandParam(int id, int code) {
  return (static_cast<uint32_t>(code & 0xFFFF) << 16) |
         static_cast<uint32_t>(id & 0xFFFF);
}

class ToolItem {
 public:
  ToolItem();
  virtual ~ToolItem();

  virtual int getId() { return id_; }
  virtual void setSelected(bool selected) { selected_ = selected; }
  virtual bool isSelected() { return selected_; }
  // Takes |image|. Given none, nothing is stored: the item keeps id 0 and
  // no notify window, and is inert.
  virtual void init(nyx_os::WindowId notify, int id, int x, int y,
                    cairo_surface_t* image);
  virtual void setRect(int left, int top, int right, int bottom);
  virtual void LButtonDown();
  virtual void LButtonUp();
  virtual void mouseLeave();
  virtual void mouseEnter();
  virtual bool hitTest(int x, int y);
  virtual void setColor(uint32_t argb) { color_ = argb; }
  virtual void setText(const std::string& text) { text_ = text; }
  virtual void draw(cairo_t* cr);

  // For the swatch items, which have no picture.
  void SetIdentity(nyx_os::WindowId notify, int id) {
    notify_ = notify;
    id_ = id;
  }
  int state() const { return state_; }
  const tagRect& rect() const { return rect_; }
  uint32_t color() const { return color_; }
  cairo_surface_t* image() const { return image_; }

 protected:
  void Post(int code);
  void DrawOverlay(cairo_t* cr);
  void DrawCaptionIn(cairo_t* cr);
  // The caption's area, and the swatch or image area above it.
  tagRect CaptionArea() const;
  tagRect PictureArea() const;

  cairo_surface_t* image_ = nullptr;
  tagRect rect_;
  int id_ = 0;
  int state_ = 0;  // 0 normal, 1 pointer over it, 2 pressed
  bool pressed_ = false;
  bool selected_ = false;
  nyx_os::WindowId notify_ = 0;
  uint32_t color_ = 0xFF000000u;
  std::string text_;  // UTF-8
};

class ToolItem1Color : public ToolItem {
 public:
  void draw(cairo_t* cr) override;

 protected:
  void DrawSwatch(cairo_t* cr, const tagRect& area);
};

class ToolItem1ColorText : public ToolItem1Color {
 public:
  void draw(cairo_t* cr) override;
};

class ToolItem2Text : public ToolItem {
 public:
  void draw(cairo_t* cr) override;
};

}  // namespace rtcimp
