#pragma once

// The tool rendering over the annotation windows: previews replace the
// drawing window's whole picture with a fresh transparent surface holding
// one shape; committed and redrawn shapes accumulate in the display
// window's surface, which is then shown. Callable from any thread: the
// painters take turns on the display surface, and a thread that does not
// own a window hands its picture to the window's thread.

#include "nyx_os/window_system.h"
#include "src/nyxbase/annotation/toolrenderer.h"

typedef struct _cairo_surface cairo_surface_t;

namespace rtcimp {

class TransparentWindowWTL;

class WindowToolRenderer : public ToolRenderer {
 public:
  // Either window may be null (then nothing is painted there); neither is
  // owned.
  WindowToolRenderer(TransparentWindowWTL* display, TransparentWindowWTL* draw);
  ~WindowToolRenderer() override;

  void ShowInDrawWindow(const ToolShape& shape) override;
  void PaintDisplay(const ToolShape& shape, bool present) override;
  // The drawing window's picture is made once, for the batch's last shape;
  // the display window shows the part the batch's shapes cover.
  void ShowInDrawWindowLater(const ToolShape& shape) override;
  void PaintDisplayLater(const ToolShape& shape) override;

 private:
  TransparentWindowWTL* const display_;
  TransparentWindowWTL* const draw_;
};

// The pixels |shape| may paint, in its own coordinates: its points
// widened by the pen, the round caps, arrowheads (which grow with the
// pen) and anti-aliasing.
nyx_os::Rect ShapeBounds(const ToolShape& shape);

// The tool rendering into a picture of someone else's (a captured frame):
// no drawing window, the display picture is |surface| (not owned).
class SurfaceToolRenderer : public ToolRenderer {
 public:
  explicit SurfaceToolRenderer(cairo_surface_t* surface) : surface_(surface) {}
  ~SurfaceToolRenderer() override {}

  void ShowInDrawWindow(const ToolShape&) override {}
  void PaintDisplay(const ToolShape& shape, bool present) override;

 private:
  cairo_surface_t* const surface_;
};

}  // namespace rtcimp
