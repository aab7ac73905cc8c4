#include "src/nyxbase/annotation/win/windowtoolrenderer.h"

#include <cairo.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx_os/window_messages.h"
#include "src/nyxbase/annotation/win/toolpainter.h"
#include "src/nyxbase/annotation/win/transparentwindow.h"

namespace rtcimp {

namespace {

void Prepare(cairo_t* cr) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
}

}  // namespace

WindowToolRenderer::WindowToolRenderer(TransparentWindowWTL* display,
                                       TransparentWindowWTL* draw)
    : display_(display), draw_(draw) {}

WindowToolRenderer::~WindowToolRenderer() = default;

void WindowToolRenderer::ShowInDrawWindow(const ToolShape& shape) {
  nyx_os::Rect client;
  if (!draw_ || !draw_->IsWindow() ||
      !nyx_os::GetClientRect(draw_->hwnd(), &client) || client.width() <= 0 ||
      client.height() <= 0)
    return;
  // The client size is taken at each preview, so a resized window is
  // covered whole.
  cairo_surface_t* picture =
      CreateArgbSurface(client.width(), client.height());
  cairo_t* cr = cairo_create(picture);
  Prepare(cr);
  PaintToolShape(cr, shape);
  cairo_destroy(cr);
  draw_->ShowPicture(picture);
}

void WindowToolRenderer::PaintDisplay(const ToolShape& shape, bool present) {
  if (!display_)
    return;
  display_->PaintOnSurface([&shape](cairo_t* cr) {
    Prepare(cr);
    PaintToolShape(cr, shape);
  });
  if (present)
    display_->PresentFromAnyThread();
}

nyx_os::Rect ShapeBounds(const ToolShape& shape) {
  std::vector<tagPoint> corners;
  if (shape.tool_type == vexo::nyx::att_polyline)
    corners = shape.points;
  else
    corners = {shape.start, shape.end};
  if (corners.empty())
    return nyx_os::Rect();
  int64_t left = corners[0].x, right = corners[0].x;
  int64_t top = corners[0].y, bottom = corners[0].y;
  for (const tagPoint& p : corners) {
    left = std::min<int64_t>(left, p.x);
    right = std::max<int64_t>(right, p.x);
    top = std::min<int64_t>(top, p.y);
    bottom = std::max<int64_t>(bottom, p.y);
  }
  // Arrowheads reach seven pen widths past their tip.
  const int64_t width =
      std::min<int64_t>(std::max<int32_t>(shape.line_width, 1), 1 << 20);
  const int64_t margin = 8 * width + 4;
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(
        std::max<int64_t>(INT32_MIN / 2, std::min<int64_t>(INT32_MAX / 2, v)));
  };
  return nyx_os::Rect{clamp(left - margin), clamp(top - margin),
                      clamp(right + margin + 1), clamp(bottom + margin + 1)};
}

void WindowToolRenderer::ShowInDrawWindowLater(const ToolShape& shape) {
  if (!draw_ || !draw_->IsWindow())
    return;
  TransparentWindowWTL* const draw = draw_;
  draw_->ShowLater([draw, shape]() -> cairo_surface_t* {
    nyx_os::Rect client;
    if (!nyx_os::GetClientRect(draw->hwnd(), &client) || client.width() <= 0 ||
        client.height() <= 0)
      return nullptr;
    cairo_surface_t* picture =
        CreateArgbSurface(client.width(), client.height());
    cairo_t* cr = cairo_create(picture);
    Prepare(cr);
    PaintToolShape(cr, shape);
    cairo_destroy(cr);
    return picture;
  });
}

void WindowToolRenderer::PaintDisplayLater(const ToolShape& shape) {
  if (!display_)
    return;
  display_->PaintOnSurface([&shape](cairo_t* cr) {
    Prepare(cr);
    PaintToolShape(cr, shape);
  });
  display_->PresentPartLater(ShapeBounds(shape));
}

void SurfaceToolRenderer::PaintDisplay(const ToolShape& shape, bool) {
  if (!surface_ || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
    return;
  cairo_t* cr = cairo_create(surface_);
  Prepare(cr);
  PaintToolShape(cr, shape);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
}

}  // namespace rtcimp
