/*
 * Draws the cells of a tool window and turns pointer events into state and posted commands. The
 * window calls the press, release, enter and leave methods, which update state_ and then post to
 * notify_. Drawing reads state_ and selected_ to choose the overlay, caption colour or image half;
 * the subclasses differ only in how they draw. rect_ is in client coordinates and serves both hit
 * testing and painting.
 */
#include "src/nyxbase/annotation/drawtoolbar/toolitem.h"

#include <cairo.h>

#include "nyx_os/window_messages.h"
#include "src/nyxbase/annotation/drawtoolbar/boxpainter.h"
#include "src/nyxbase/annotation/win/caption.h"
#include "src/nyxbase/annotation/win/transparentwindow.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

BoxRect Box(const tagRect& r) {
  return {static_cast<double>(r.left), static_cast<double>(r.top),
          static_cast<double>(r.width()), static_cast<double>(r.height())};
}

// Scales the |src| part of |image| into |dest|.
void PaintImage(cairo_t* cr,
                cairo_surface_t* image,
                double sx,
                double sy,
                double sw,
                double sh,
                const tagRect& dest) {
  // An empty source would divide by zero in the scale below.
  if (sw <= 0 || sh <= 0 || dest.width() <= 0 || dest.height() <= 0)
    return;
  cairo_save(cr);
  cairo_rectangle(cr, dest.left, dest.top, dest.width(), dest.height());
  cairo_clip(cr);
  cairo_translate(cr, dest.left, dest.top);
  cairo_scale(cr, dest.width() / sw, dest.height() / sh);
  // The offset is in source pixels because the scale is already applied. With a 96-wide image, sx
  // 48 and a 24-wide target, the scale is 0.5 and source column 48 lands on the target's left
  // edge; the clip hides the other half.
  cairo_set_source_surface(cr, image, -sx, -sy);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

ToolItem::ToolItem() = default;

ToolItem::~ToolItem() {
  if (image_)
    cairo_surface_destroy(image_);
}

void ToolItem::init(nyx_os::WindowId notify, int id, int x, int y,
                    cairo_surface_t* image) {
  if (!image)
    return;
  image_ = image;
  id_ = id;
  notify_ = notify;
  // The picture's natural size is only a start: ToolWindow::Add replaces it with the cell.
  setRect(x, y, x + cairo_image_surface_get_width(image),
          y + cairo_image_surface_get_height(image));
}

void ToolItem::setRect(int left, int top, int right, int bottom) {
  rect_ = tagRect(left, top, right, bottom);
}

void ToolItem::Post(int code) {
  // An item without a notify window still changes state but reports nothing.
  if (notify_)
    nyx_os::PostWindowMessage(notify_, kMsgCommand,
                              MakeCommandParam(id_, code), 0);
}

void ToolItem::LButtonDown() {
  state_ = 2;
  pressed_ = true;
  RTLOG(LS_INFO) << "LButtonDown id=" << id_ << ", code=" << kCodePressed;
  Post(kCodePressed);
}

// The state returns to 0 although the pointer may still be over the item, so the next move over it
// counts as a new entry. The release is posted before the click.
void ToolItem::LButtonUp() {
  state_ = 0;
  pressed_ = false;
  RTLOG(LS_INFO) << "LButtonUp id=" << id_ << ", code=" << kCodeReleased;
  Post(kCodeReleased);
  Post(kCodeClick);
}

void ToolItem::mouseEnter() {
  // Repeated moves over the same item post a single entry.
  if (state_ == 1)
    return;
  state_ = 1;
  Post(kCodeEntered);
}

void ToolItem::mouseLeave() {
  // Only an item in the hover state reports an exit; one that is pressed, or was released without
  // a further move, goes back to normal silently.
  const bool was_over = state_ == 1;
  state_ = 0;
  if (was_over)
    Post(kCodeLeft);
}

bool ToolItem::hitTest(int x, int y) {
  return rect_.Contains(x, y);
}

tagRect ToolItem::CaptionArea() const {
  // The caption is 13 high and ends 3 above the bottom: in a cell with bottom 60 it spans 44 to
  // 57.
  return tagRect(rect_.left, rect_.bottom - 16, rect_.right,
                 rect_.bottom - 16 + 13);
}

tagRect ToolItem::PictureArea() const {
  tagRect area(rect_.left, rect_.top, rect_.right, rect_.bottom - 19);
  const int w = area.width(), h = area.height();
  // A wide area is narrowed to a centred square. An odd difference leaves it one pixel wider: 50
  // by 31 loses 9 on each side and becomes 32 by 31.
  if (w > h) {
    area.left += (w - h) / 2;
    area.right -= (w - h) / 2;
  }
  return area;
}

void ToolItem::DrawOverlay(cairo_t* cr) {
  DrawGlowingBox(cr, Box(rect_), 3, 0x20000000u, 0x402B2B2Bu, 0x402B2B2Bu,
                 0x40000000u, 3);
}

void ToolItem::DrawCaptionIn(cairo_t* cr) {
  const tagRect c = CaptionArea();
  DrawCaption(cr, text_, c.left, c.top, c.width(), c.height(), 13,
              selected_ ? 0xFF0000FFu : 0xFFFFFFFFu);
}

void ToolItem::draw(cairo_t* cr) {
  if (!image_)
    return;
  PaintImage(cr, image_, 0, 0, cairo_image_surface_get_width(image_),
             cairo_image_surface_get_height(image_), rect_);
  if (state_ != 0 || selected_)
    DrawOverlay(cr);
}

void ToolItem1Color::DrawSwatch(cairo_t* cr, const tagRect& area) {
  FillFadingRoundRect(cr, Box(area), 3, color_, 0.9);
}

void ToolItem1Color::draw(cairo_t* cr) {
  // Only the left and top of this rectangle are used. In a 30-pixel cell the 22-pixel swatch
  // starts 4 pixels in.
  const tagRect square(rect_.left + (rect_.width() - 22) / 2,
                       rect_.top + (rect_.height() - 22) / 2, 0, 0);
  DrawSwatch(cr, tagRect(square.left, square.top, square.left + 22,
                         square.top + 22));
  if (state_ != 0 || selected_)
    DrawOverlay(cr);
}

void ToolItem1ColorText::draw(cairo_t* cr) {
  DrawSwatch(cr, PictureArea());
  DrawCaptionIn(cr);
  if (state_ != 0 || selected_)
    DrawOverlay(cr);
}

void ToolItem2Text::draw(cairo_t* cr) {
  // An item without its picture is inert and shows nothing.
  if (!image_)
    return;
  // The picture holds two states side by side, normal on the left and selected on the right.
  // Selection therefore needs no overlay here, only hover and press do.
  const double half = cairo_image_surface_get_width(image_) / 2.0;
  PaintImage(cr, image_, selected_ ? half : 0, 0, half,
             cairo_image_surface_get_height(image_), PictureArea());
  DrawCaptionIn(cr);
  if (state_ != 0)
    DrawOverlay(cr);
}

}  // namespace rtcimp
