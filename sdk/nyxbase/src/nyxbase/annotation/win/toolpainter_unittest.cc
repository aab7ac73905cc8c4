// The painting of each tool's shape, probed pixel by pixel on a surface.

#include "src/nyxbase/annotation/win/toolpainter.h"

#include <cairo.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_common.h"

namespace rtcimp {
namespace {

using vexo::nyx::att_arrow;
using vexo::nyx::att_ellipse;
using vexo::nyx::att_eraser_line;
using vexo::nyx::att_failure;
using vexo::nyx::att_hlight_point;
using vexo::nyx::att_hlight_texttag;
using vexo::nyx::att_line;
using vexo::nyx::att_polyline;
using vexo::nyx::att_rectangle;
using vexo::nyx::att_rhomb;
using vexo::nyx::att_success;

// Outline red and fill blue let a single pixel tell one from the other. The clear colour keeps
// green at 255 with alpha 0, so a painter that ignored alpha would leave ink.
const tagColor kRed(255, 0, 0, 255);
const tagColor kBlue(0, 0, 255, 255);
const tagColor kClear(0, 255, 0, 0);

// Premultiplied 0xAARRGGBB of a pixel after painting |shape| on a clear
// 300 x 200 surface.
class Canvas {
 public:
  explicit Canvas(const ToolShape& shape)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 200)) {
    cairo_t* cr = cairo_create(surface_);
    PaintToolShape(cr, shape);
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(cr));
    cairo_destroy(cr);
    // The context is closed and pending drawing flushed first, because At reads the pixel memory
    // directly.
    cairo_surface_flush(surface_);
  }
  ~Canvas() { cairo_surface_destroy(surface_); }
  uint32_t At(int x, int y) const {
    // ARGB32 pixels are native-endian words, so the value reads the same on any byte order. The
    // row offset is in bytes and is added before the cast. Nothing checks x < 300 and y < 200; the
    // caller keeps to them.
    const uint8_t* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const uint32_t*>(data + y * stride)[x];
  }
  // Any nonzero pixel counts, however faint, which is stricter than Ink: a pixel of alpha 0x2F is
  // '-' there but adds one here.
  int Painted() const {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x)
        n += At(x, y) != 0;
    return n;
  }

 private:
  cairo_surface_t* surface_;
};

ToolShape Shape(int type, tagPoint s, tagPoint e, int width = 2,
                int arrow = vexo::nyx::line_arrow_none) {
  ToolShape shape;
  shape.tool_type = type;
  shape.start = s;
  shape.end = e;
  shape.line_color = kRed;
  shape.fill_color = kBlue;
  shape.line_width = width;
  shape.line_arrow = arrow;
  return shape;
}

// What a probed pixel shows, with room for anti-aliased edges: 'R' or
// 'B' mostly covered in that colour, '-' untouched or nearly, '?' else.
char Ink(uint32_t pixel) {
  // Premultiplied channels shrink with coverage: solid red is 0xFFFF0000 and gives 'R', while red
  // at half coverage is 0x80800000 and gives '?'.
  const uint32_t a = pixel >> 24, r = (pixel >> 16) & 0xFF, b = pixel & 0xFF;
  if (a < 0x30)
    return '-';
  if (a >= 0xA0 && r >= 0xA0 && b < 0x30)
    return 'R';
  if (a >= 0xA0 && b >= 0xA0 && r < 0x30)
    return 'B';
  return '?';
}

struct Probe {
  int x, y;
  char ink;
};

struct Case {
  std::string name;
  ToolShape shape;
  std::vector<Probe> probes;
};

TEST(ToolPainterTest, ShapesPaintWhereTheirGeometrySays) {
  const char red = 'R', blue = 'B', none = '-';
  // A horizontal line (50,100)-(250,100), width 2: a head reaches 3 px
  // across the line 8 px behind its point.
  const tagPoint a(50, 100), b(250, 100);
  // Coordinates lie on pixel corners, so a pen of 4 on the edge x = 20 covers columns 18 to 21.
  // The fill starts at 20 and goes over the outline, hence red at 18 and blue at 21; on the right
  // the pen ends at 82 and 83 stays clear. A pen of 4 instead of 2 doubles the head: the probe 8
  // px behind and 3 px across moves to 16 and 6, at (234,106).
  const Case cases[] = {
      {"plain line", Shape(att_line, a, b), {{150, 100, red}, {242, 103, none},
                                             {58, 103, none}}},
      {"bit 1 wins over the others", Shape(att_line, a, b, 2, 7),
       {{242, 103, none}, {58, 103, none}}},
      {"head at the start", Shape(att_line, a, b, 2, 2),
       {{58, 103, red}, {58, 97, red}, {242, 103, none}}},
      {"head at the end", Shape(att_line, a, b, 2, 4),
       {{242, 103, red}, {242, 97, red}, {58, 103, none}}},
      {"heads at both ends", Shape(att_line, a, b, 2, 6),
       {{242, 103, red}, {58, 103, red}}},
      {"wider pens get larger heads", Shape(att_line, a, b, 4, 4),
       {{234, 106, red}}},
      {"rectangle: outline, fill over its inner half",
       Shape(att_rectangle, {20, 20}, {80, 60}, 4),
       {{18, 40, red}, {21, 40, blue}, {50, 40, blue}, {83, 40, none}}},
      {"rectangle of width 0 is a line",
       Shape(att_rectangle, {100, 20}, {100, 60}, 4),
       {{100, 40, red}, {101, 40, red}, {103, 40, none}}},
      {"rectangle corners given backwards",
       Shape(att_rectangle, {80, 60}, {20, 20}, 2), {{50, 40, blue}}},
      {"ellipse", Shape(att_ellipse, {20, 20}, {120, 80}),
       {{70, 50, blue}, {19, 50, red}, {21, 50, blue}, {22, 22, none}}},
      {"rhomb", Shape(att_rhomb, {20, 20}, {120, 80}, 6),
       {{70, 50, blue}, {22, 22, none}, {18, 50, red}}},
      {"arrow stamp is fill only", Shape(att_arrow, {20, 20}, {110, 80}),
       {{40, 50, blue}, {40, 35, none}, {100, 50, blue}}},
      {"success mark in the line colour",
       Shape(att_success, {20, 20}, {110, 110}, 4),
       {{20, 80, red}, {50, 110, red}, {110, 20, red}, {60, 60, none}}},
      {"failure mark in the line colour",
       Shape(att_failure, {20, 20}, {120, 120}, 4),
       {{70, 70, red}, {30, 30, red}, {30, 110, red}, {70, 30, none}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(c.shape);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(p.ink, Ink(canvas.At(p.x, p.y)))
          << p.x << "," << p.y << " 0x" << std::hex << canvas.At(p.x, p.y);
    }
  }
}

TEST(ToolPainterTest, ShapesWithNothingToPaint) {
  ToolShape invisible = Shape(att_arrow, {20, 20}, {110, 80});
  // The arrow stamp uses the fill colour alone, so the opaque red line colour still in the shape
  // must not show either.
  invisible.fill_color = kClear;
  ToolShape one_point = Shape(att_polyline, {}, {});
  one_point.points = {{40, 40}};
  const Case cases[] = {
      {"line from a point to itself", Shape(att_line, {40, 40}, {40, 40}, 4, 6),
       {}},
      {"arrow stamp with a clear fill", invisible, {}},
      {"free-hand line of one point", one_point, {}},
      {"highlight point", Shape(att_hlight_point, {20, 20}, {80, 80}), {}},
      {"highlight text", Shape(att_hlight_texttag, {20, 20}, {80, 80}), {}},
      {"eraser line", Shape(att_eraser_line, {20, 20}, {80, 80}), {}},
      {"unknown tool", Shape(0x4000, {20, 20}, {80, 80}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, Canvas(c.shape).Painted());
  }
  // A rectangle of no size goes the outline-and-fill way: a dot at most.
  EXPECT_LE(Canvas(Shape(att_rectangle, {40, 40}, {40, 40}, 2)).Painted(), 4);
}

TEST(ToolPainterTest, FreeHandLineIsRoundAndTakesArrowheads) {
  // A pen of 6 reaches 3 px from the points. At the corner (150,50) the centre of pixel (151,48)
  // is 2.1 px away and covered; that of (152,47) is 3.5 px away, where only a mitre would reach.
  // The line's own edge is at 153, so red in column 154 comes from the head.
  ToolShape s = Shape(att_polyline, {}, {}, 6, 4);
  s.points = {{50, 50}, {150, 50}, {150, 150}};
  Canvas canvas(s);
  EXPECT_EQ('R', Ink(canvas.At(100, 50)));
  EXPECT_EQ('R', Ink(canvas.At(48, 50)));   // round cap past the start
  EXPECT_EQ('R', Ink(canvas.At(151, 48)));  // round join outside
  EXPECT_EQ('-', Ink(canvas.At(152, 47)));  // but no mitre
  EXPECT_EQ('R', Ink(canvas.At(154, 130)));  // head at the end
  EXPECT_EQ('-', Ink(canvas.At(60, 56)));    // none at the start
}

TEST(ToolPainterTest, StampPointRules) {
  // In the box from (10,20) to (80,40) the body takes the middle half of the height, y 25 to 35;
  // the head opens to the full height at x = 70 and ends at (80,30).
  EXPECT_EQ((std::vector<tagPoint>{{10, 25}, {70, 25}, {70, 20}, {80, 30},
                                   {70, 40}, {70, 35}, {10, 35}}),
            TagPoints(10, 20, 70, 20));
  // The mark starts two thirds down the left edge, touches the bottom a third across and ends in
  // the top right corner. The success probes above follow from it: the box (20,20) to (110,110)
  // gives (20,80), (50,110) and (110,20).
  EXPECT_EQ((std::vector<tagPoint>{{0, 60}, {30, 90}, {90, 0}}),
            CheckMarkPoints(0, 0, 90, 90));
}

}  // namespace
}  // namespace rtcimp
