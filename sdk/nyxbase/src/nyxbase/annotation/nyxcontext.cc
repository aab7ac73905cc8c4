#include "src/nyxbase/annotation/nyxcontext.h"

namespace rtcimp {

namespace {
const uint32_t kOpaqueBlack = 0xFF000000u;
}  // namespace

NYXContext::NYXContext()
    : line_arrow_(vexo::nyx::line_arrow_none),
      line_width_(1),
      line_color_(kOpaqueBlack),
      fill_color_(kOpaqueBlack),
      zoom_mode_(false),
      renderer_(nullptr) {}

void NYXContext::SetDrawWindow(const vexo::nyx::WindowId& window) {
  draw_window_ = window;
}
void NYXContext::SetDisplayWindow(const vexo::nyx::WindowId& window) {
  display_window_ = window;
}
void NYXContext::SetLineWidth(int width) {
  line_width_ = width;
}
void NYXContext::SetLineColor(const tagColor& color) {
  line_color_ = color;
}
void NYXContext::SetFillColor(const tagColor& color) {
  fill_color_ = color;
}
void NYXContext::SetLineArrow(const vexo::nyx::LineArrowType& arrow) {
  line_arrow_ = arrow;
}
void NYXContext::SetDisplayRect(const tagRect& rect) {
  display_rect_ = rect;
}
void NYXContext::SetAnnotationRect(const tagRect& rect) {
  annotation_rect_ = rect;
}
void NYXContext::SetZoomMode(bool zoom) {
  zoom_mode_ = zoom;
}

void NYXContext::Reset() {
  line_arrow_ = vexo::nyx::line_arrow_none;
  line_width_ = 1;
  display_window_ = vexo::nyx::WindowId();
  draw_window_ = vexo::nyx::WindowId();
  line_color_ = tagColor(kOpaqueBlack);
  fill_color_ = tagColor(kOpaqueBlack);
  display_rect_ = tagRect();
  annotation_rect_ = tagRect();
}

int NYXContext::GetDisplayLineWidth() const {
  // With no annotation size to scale from, the stroke keeps the width the
  // user chose rather than collapsing to a hairline.
  double scaled = line_width_;
  if (annotation_rect_.width() != 0) {
    scaled = static_cast<double>(line_width_) * display_rect_.width() /
                 annotation_rect_.width() +
             0.5;
  } else if (annotation_rect_.height() != 0) {
    scaled = static_cast<double>(line_width_) * display_rect_.height() /
                 annotation_rect_.height() +
             0.5;
  }
  const int width = ClampToInt32(scaled);
  return width == 0 ? 1 : width;
}

}  // namespace rtcimp
