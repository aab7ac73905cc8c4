#pragma once

// The painting surfaces of the annotation: the drawing window, which shows
// the one shape being drawn, and the display picture, which accumulates
// every committed or redrawn shape. The windows of the annotation supply
// one; the tools and objects only describe what to paint.

#include <stdint.h>

#include <vector>

#include "src/nyxbase/annotation/annotationtypes.h"

namespace rtcimp {

// One shape with the style it is painted in. The highlight tools and the
// eraser have no shape to paint: a renderer paints nothing for them (and a
// drawing window then shows nothing).
struct ToolShape {
  int32_t tool_type = 0;  // An AnnotationToolType bit.
  tagPoint start;         // Two-point shapes.
  tagPoint end;
  std::vector<tagPoint> points;  // Free-hand lines.
  tagColor line_color;
  tagColor fill_color;
  int32_t line_width = 1;  // Display pixels.
  int32_t line_arrow = 1;  // A LineArrowType value.
};

class ToolRenderer {
 public:
  // Replaces the drawing window's content with |shape| alone.
  virtual void ShowInDrawWindow(const ToolShape& shape) = 0;
  // Paints |shape| into the display picture; |present| also refreshes the
  // display window from it.
  virtual void PaintDisplay(const ToolShape& shape, bool present) = 0;
  // For objects that arrive in batches (other participants'): the same
  // paintings, with the windows refreshed once per batch. By default at
  // once.
  virtual void ShowInDrawWindowLater(const ToolShape& shape) {
    ShowInDrawWindow(shape);
  }
  virtual void PaintDisplayLater(const ToolShape& shape) {
    PaintDisplay(shape, true);
  }

 protected:
  virtual ~ToolRenderer() {}
};

}  // namespace rtcimp
