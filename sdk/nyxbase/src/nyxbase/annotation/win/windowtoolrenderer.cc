#include "src/nyxbase/annotation/win/windowtoolrenderer.h"

#include <cairo.h>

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
