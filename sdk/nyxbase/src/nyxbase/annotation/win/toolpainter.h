#pragma once

// Painting of the annotation shapes with cairo, in display pixels: lines
// with arrowheads, rectangles, ellipses, rhombs, free-hand lines, the
// arrow stamp and the success and failure marks. The highlight tools and
// the eraser have no shape and paint nothing.

#include <vector>

#include "src/nyxbase/annotation/annotationtypes.h"
#include "src/nyxbase/annotation/toolrenderer.h"

typedef struct _cairo cairo_t;

namespace rtcimp {

// Paints |shape| with its pen (line colour and width) and brush (fill
// colour) into |cr|.
void PaintToolShape(cairo_t* cr, const ToolShape& shape);

// |color| (red, green, blue, alpha) as the source of |cr|.
void SetSourceColor(cairo_t* cr, const tagColor& color);

// The tag pointing right behind a highlight text, in the box of x, y,
// width, height: 7 points.
std::vector<tagPoint> TagPoints(int32_t x, int32_t y, int32_t width,
                                int32_t height);
// The check mark of a success stamp: 3 points.
std::vector<tagPoint> CheckMarkPoints(int32_t x, int32_t y, int32_t width,
                                      int32_t height);

}  // namespace rtcimp
