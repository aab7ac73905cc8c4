#pragma once

// What the controller tells the tools and objects about how and where to
// paint: the style new objects take, the display and annotation rectangles,
// the zoom flag, the two windows and the surfaces that paint into them.

#include <stdint.h>

#include "nyx/nyx_common.h"
#include "nyx/nyx_types.h"
#include "nyx_export.h"
#include "src/nyxbase/annotation/annotationtypes.h"

namespace rtcimp {

class ToolRenderer;

class NYXBASE_API NYXContext {
 public:
  NYXContext();
  virtual ~NYXContext() {}

  virtual void SetDrawWindow(const vexo::nyx::WindowId& window);
  virtual void SetDisplayWindow(const vexo::nyx::WindowId& window);
  virtual void SetLineWidth(int width);
  virtual void SetLineColor(const tagColor& color);
  virtual void SetFillColor(const tagColor& color);
  virtual void SetLineArrow(const vexo::nyx::LineArrowType& arrow);
  virtual void SetDisplayRect(const tagRect& rect);
  virtual void SetAnnotationRect(const tagRect& rect);
  virtual void SetZoomMode(bool zoom);

  int32_t GetLineArrow() const { return line_arrow_; }
  int32_t GetLineWidth() const { return line_width_; }
  vexo::nyx::WindowId GetDisplayWindow() const { return display_window_; }
  vexo::nyx::WindowId GetDrawWindow() const { return draw_window_; }
  tagColor GetLineColor() const { return line_color_; }
  tagColor GetFillColor() const { return fill_color_; }
  tagRect GetDisplayRect() const { return display_rect_; }
  tagRect GetAnnotationRect() const { return annotation_rect_; }
  bool GetZoomMode() const { return zoom_mode_; }

  // Back to the construction values, except the zoom flag and the
  // renderer.
  void Reset();

  // The line width scaled from the annotation rectangle to the display
  // rectangle; at least 1.
  int GetDisplayLineWidth() const;

  // The surfaces the tools paint into (not owned); null: nothing to paint
  // on.
  void SetRenderer(ToolRenderer* renderer) { renderer_ = renderer; }
  ToolRenderer* GetRenderer() const { return renderer_; }

 private:
  int32_t line_arrow_;
  int32_t line_width_;
  vexo::nyx::WindowId display_window_;
  vexo::nyx::WindowId draw_window_;
  tagColor line_color_;
  tagColor fill_color_;
  tagRect display_rect_;
  tagRect annotation_rect_;
  bool zoom_mode_;
  ToolRenderer* renderer_;
};

}  // namespace rtcimp
