/*
 * Paints one annotation shape with cairo. PaintToolShape puts the two corners in order, builds the
 * path for the shape's type and hands it to Stroke or Fill, which set the colour themselves. Both
 * use the path up, so shapes with an outline and a filling build it twice. The filling goes on
 * second and covers the inner half of the outline. Pen settings made on the way are undone at the
 * end, so the caller's context keeps its own.
 */
#include "src/nyxbase/annotation/win/toolpainter.h"

#include <cairo.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "nyx/nyx_common.h"
#include "src/nyxbase/annotation/annotationregion.h"

namespace rtcimp {

namespace {

void Stroke(cairo_t* cr, const ToolShape& shape) {
  SetSourceColor(cr, shape.line_color);
  cairo_set_line_width(cr, static_cast<double>(shape.line_width));
  cairo_stroke(cr);
}

void Fill(cairo_t* cr, const ToolShape& shape) {
  SetSourceColor(cr, shape.fill_color);
  cairo_fill(cr);
}

// Closing the path gives the last corner a proper join, where Polyline below leaves its two ends
// open for caps.
void Polygon(cairo_t* cr, const std::vector<tagPoint>& points) {
  for (size_t i = 0; i < points.size(); ++i) {
    if (i == 0)
      cairo_move_to(cr, points[i].x, points[i].y);
    else
      cairo_line_to(cr, points[i].x, points[i].y);
  }
  cairo_close_path(cr);
}

void Polyline(cairo_t* cr, const std::vector<tagPoint>& points) {
  for (size_t i = 0; i < points.size(); ++i) {
    if (i == 0)
      cairo_move_to(cr, points[i].x, points[i].y);
    else
      cairo_line_to(cr, points[i].x, points[i].y);
  }
}

// The arrowhead at |tip_end| of the segment from |from|, in the cap's own
// units scaled by the pen width: notch (0, -3), wings (+-3, -7), tip
// (0, 2), y running along the segment past its end.
void Arrowhead(cairo_t* cr,
               const tagPoint& from,
               const tagPoint& tip_end,
               const ToolShape& shape) {
  const double dx = tip_end.x - from.x;
  const double dy = tip_end.y - from.y;
  const double len = sqrt(dx * dx + dy * dy);
  // Two equal points have no direction, and dividing by the length would fail, so no head is
  // drawn.
  if (len == 0)
    return;
  const double w = shape.line_width;
  const double ux = dx / len, uy = dy / len;  // along the line
  const double nx = -uy, ny = ux;             // across it
  // Each corner is (across, along). For a line from (0, 0) to (100, 0) with width 4 the notch is
  // at (88, 0), the wings at (72, 12) and (72, -12), and the tip at (108, 0), 8 past the line's
  // end.
  const double cap[4][2] = {{0, -3}, {3, -7}, {0, 2}, {-3, -7}};
  for (int i = 0; i < 4; ++i) {
    const double x = tip_end.x + (ux * cap[i][1] + nx * cap[i][0]) * w;
    const double y = tip_end.y + (uy * cap[i][1] + ny * cap[i][0]) * w;
    if (i == 0)
      cairo_move_to(cr, x, y);
    else
      cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
  SetSourceColor(cr, shape.line_color);
  cairo_fill(cr);
}

// The none flag wins over the begin and end flags when they are set together.
bool WantsArrows(int32_t arrow) {
  return !(arrow & vexo::nyx::line_arrow_none);
}

// The ellipse in the box as four Bezier quarters, so that a box of zero
// width or height gives a flat path rather than a singular transform.
void Ellipse(cairo_t* cr, double x, double y, double w, double h) {
  // 4/3 * (sqrt(2) - 1), the usual handle length for drawing a quarter circle of radius 1 as one
  // Bezier curve.
  const double k = 0.5522847498;
  const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
  cairo_move_to(cr, cx + rx, cy);
  cairo_curve_to(cr, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
  cairo_curve_to(cr, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
  cairo_curve_to(cr, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
  cairo_curve_to(cr, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
  cairo_close_path(cr);
}

void PaintLine(cairo_t* cr, const ToolShape& shape) {
  const tagPoint& s = shape.start;
  const tagPoint& e = shape.end;
  // A line without length has no direction and paints nothing, not even a dot.
  if (s == e)
    return;
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, s.x, s.y);
  cairo_line_to(cr, e.x, e.y);
  Stroke(cr, shape);
  if (WantsArrows(shape.line_arrow)) {
    // The head points from the first argument to the second, so the one at the start is given the
    // end point first.
    if (shape.line_arrow & vexo::nyx::line_arrow_begin)
      Arrowhead(cr, e, s, shape);
    if (shape.line_arrow & vexo::nyx::line_arrow_end)
      Arrowhead(cr, s, e, shape);
  }
}

void PaintPolyline(cairo_t* cr, const ToolShape& shape) {
  const std::vector<tagPoint>& p = shape.points;
  if (p.size() < 2)
    return;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Polyline(cr, p);
  Stroke(cr, shape);
  if (WantsArrows(shape.line_arrow)) {
    // Direction comes from the outermost segment alone. If its two points are equal, that end gets
    // no head.
    if (shape.line_arrow & vexo::nyx::line_arrow_begin)
      Arrowhead(cr, p[1], p[0], shape);
    if (shape.line_arrow & vexo::nyx::line_arrow_end)
      Arrowhead(cr, p[p.size() - 2], p.back(), shape);
  }
}

}  // namespace

// Channels go from 0..255 to cairo's 0..1. The colour is passed with straight alpha, which is what
// cairo_set_source_rgba takes.
void SetSourceColor(cairo_t* cr, const tagColor& c) {
  cairo_set_source_rgba(cr, c.r() / 255.0, c.g() / 255.0, c.b() / 255.0,
                        c.a() / 255.0);
}

// A label with a pointed head on its right: the body takes the middle half of the height, the head
// all of it. For (0, 0, 100, 32), q is 8 and f is 84, so the body spans y 8 to 24 and the point is
// at (100, 16). The divisions round down.
std::vector<tagPoint> TagPoints(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t q = h / 4;
  const int32_t f = x + w - h / 2;
  return {tagPoint(x, y + q),     tagPoint(f, y + q), tagPoint(f, y),
          tagPoint(x + w, y + h / 2), tagPoint(f, y + h),
          tagPoint(f, y + 3 * q), tagPoint(x, y + 3 * q)};
}

// In a 30 x 30 box the stroke runs from (0, 20) down to (10, 30) and up to (30, 0).
std::vector<tagPoint> CheckMarkPoints(int32_t x, int32_t y, int32_t w,
                                      int32_t h) {
  return {tagPoint(x, y + (2 * h) / 3), tagPoint(x + w / 3, y + h),
          tagPoint(x + w, y)};
}

void PaintToolShape(cairo_t* cr, const ToolShape& shape) {
  // A drag may go in either direction, so the box is taken from the smaller coordinates and the
  // absolute differences.
  const int32_t x = std::min(shape.start.x, shape.end.x);
  const int32_t y = std::min(shape.start.y, shape.end.y);
  const int32_t w = abs(shape.start.x - shape.end.x);
  const int32_t h = abs(shape.start.y - shape.end.y);
  cairo_save(cr);
  // cairo_save does not cover the current path, so one left behind by the caller is dropped here
  // or it would be painted along.
  cairo_new_path(cr);
  switch (shape.tool_type) {
    case vexo::nyx::att_line:
      PaintLine(cr, shape);
      break;
    case vexo::nyx::att_rectangle:
      // With exactly one side 0 the rectangle is a line: it is stroked once from corner to corner,
      // and there is no area to fill.
      if ((w == 0) != (h == 0)) {
        cairo_move_to(cr, shape.start.x, shape.start.y);
        cairo_line_to(cr, shape.end.x, shape.end.y);
        Stroke(cr, shape);
        break;
      }
      cairo_rectangle(cr, x, y, w, h);
      Stroke(cr, shape);
      cairo_rectangle(cr, x, y, w, h);
      Fill(cr, shape);
      break;
    case vexo::nyx::att_ellipse:
      Ellipse(cr, x, y, w, h);
      Stroke(cr, shape);
      Ellipse(cr, x, y, w, h);
      Fill(cr, shape);
      break;
    case vexo::nyx::att_rhomb: {
      // The corners are kept in a variable because the path is built from them twice.
      const std::vector<tagPoint> p = RhombPoints(tagRect(x, y, x + w, y + h));
      Polygon(cr, p);
      Stroke(cr, shape);
      Polygon(cr, p);
      Fill(cr, shape);
      break;
    }
    case vexo::nyx::att_polyline:
      PaintPolyline(cr, shape);
      break;
    case vexo::nyx::att_arrow:
      // This shape has no outline: it is painted in the fill colour alone.
      Polygon(cr, BlockArrowPoints(x, y, w, h));
      Fill(cr, shape);
      break;
    case vexo::nyx::att_success:
      Polyline(cr, CheckMarkPoints(x, y, w, h));
      Stroke(cr, shape);
      break;
    case vexo::nyx::att_failure:
      // Both diagonals belong to one path with a single stroke, so a half-transparent colour does
      // not darken where they cross.
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + w, y + h);
      cairo_move_to(cr, x, y + h);
      cairo_line_to(cr, x + w, y);
      Stroke(cr, shape);
      break;
    default:
      // Highlights and the eraser have nothing to paint.
      break;
  }
  cairo_restore(cr);
}

}  // namespace rtcimp
