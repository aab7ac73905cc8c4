/*
 * Checks the geometry, hit testing, display rectangles and eraser lists of annotation shapes
 * against worked pixel values. Most cases fill a source object, copy its data into the shape under
 * test, set width or fill afterwards, and then ask HitTest about a table of pixels. The
 * display-rectangle cases hand a shape a first rectangle and then a second, and compare its points
 * and object rectangle with the moved or scaled ones. The eraser case follows two objects that
 * outlive the eraser listing them.
 */
#include "src/nyxbase/annotation/annotationobject.h"

#include <memory>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

using vexo::nyx::AnnotationToolType;

// Given to a closed shape, this turns its hollow middle from a miss into a hit.
const tagColor kOpaqueFill(10, 20, 30, 255);

struct HitCase {
  tagPoint point;
  bool hit;
};

void ExpectHits(AnnotationObject* object, const std::vector<HitCase>& cases) {
  for (const HitCase& c : cases) {
    // EXPECT rather than ASSERT: a wrong pixel is printed with its coordinates and the rest of the
    // table still runs.
    EXPECT_EQ(c.hit, object->HitTest(c.point))
        << "(" << c.point.x << ", " << c.point.y << ")";
  }
}

// A two-point shape drawn from |start| to |end| the way the tools make one.
template <class Shape>
Shape Made(tagPoint start, tagPoint end, int width) {
  // A line serves as source for every two-point shape. The width is set after the copy, so a width
  // brought along by the source cannot replace it.
  AnnotationLine source;
  source.SetPoints(start, end);
  Shape shape;
  shape.CopyDataFrom(&source);
  shape.SetLineWidth(width);
  return shape;
}

TEST(AnnotationGeometryTest, RectanglesAndPoints) {
  const tagPoint p(10, 20), q(5, 40);
  // Smaller coordinates are 5 and 20, larger ones 10 and 40; the right and bottom go one past
  // these, to 11 and 41.
  EXPECT_EQ(tagRect(5, 20, 11, 41), RectFromTwoPoints(p, q));
  EXPECT_EQ(tagRect(100000, 100000, -100000, -100000),
            BoundingRectOfPoints({}));
  // No + 1 here: the largest x, 7, and the largest y, 9, are themselves the right and bottom.
  EXPECT_EQ(tagRect(-3, 2, 7, 9),
            BoundingRectOfPoints({{7, 2}, {-3, 9}, {0, 5}}));

  EXPECT_TRUE(tagRect(3, 1, 3, 9).IsEmpty());
  EXPECT_TRUE(tagRect(0, 4, 9, 4).IsEmpty());
  // Only a zero width or height makes a rectangle empty; an inverted one, here -100 by -50, does
  // not count as empty.
  EXPECT_FALSE(tagRect(100, 50, 0, 0).IsEmpty());
  tagRect r(100, 50, 0, 0);
  r.MoveTo(10, 20);
  // MoveTo keeps the signed size: 10 - 100 = -90 and 20 - 50 = -30.
  EXPECT_EQ(tagRect(10, 20, -90, -30), r);
  // Contains takes in the right and bottom edges, unlike the region tests, which leave them out.
  EXPECT_TRUE(tagRect(0, 0, 10, 10).Contains(10, 10));
  EXPECT_FALSE(tagRect(0, 0, 10, 10).Contains(11, 10));

  tagPoint scaled(101, 51);
  scaled.ScaleAbout(0, 0, 0.5, 0.5);
  // Halves round up: 101 * 0.5 = 50.5 gives 51 and 51 * 0.5 = 25.5 gives 26.
  EXPECT_EQ(tagPoint(51, 26), scaled);
  tagPoint unscaled(7, 9);
  unscaled.ScaleAbout(100, 100, 1.0, 2.0);
  // 100 + (9 - 100) * 2 = -82, and the half added for rounding makes it -81.5.
  EXPECT_EQ(tagPoint(7, -81), unscaled);  // -81.5 truncates to -81
  // Coordinates from elsewhere may be anything: the result stays in range.
  tagPoint huge(INT32_MAX, INT32_MIN);
  huge.ScaleAbout(0, 0, 4.0, 4.0);
  EXPECT_EQ(tagPoint(INT32_MAX, INT32_MIN), huge);
}

TEST(AnnotationGeometryTest, ColourPacking) {
  tagColor c(1, 2, 3, 4);
  // Red sits in the lowest byte and alpha in the highest, so setting green below changes only the
  // second byte from the right.
  EXPECT_EQ(0x04030201u, c.value);
  c.set_g(0xAA);
  EXPECT_EQ(0x0403AA01u, c.value);
  EXPECT_EQ(1, c.r());
  EXPECT_EQ(0xAA, c.g());
  EXPECT_EQ(3, c.b());
  EXPECT_EQ(4, c.a());
}

TEST(AnnotationObjectTest, DefaultsAndTypes) {
  AnnotationObject base;
  EXPECT_EQ(1, base.ToolType());
  EXPECT_EQ(1, base.line_arrow());
  EXPECT_EQ(1, base.line_width());
  EXPECT_TRUE(base.IsEnable());
  // A bare base object has been given no geometry and still reports a hit.
  EXPECT_TRUE(base.HitTest(tagPoint(5, 5)));

  struct Case {
    std::unique_ptr<AnnotationObject> object;
    int type;
  };
  Case cases[] = {
      {std::make_unique<AnnotationLine>(), 2},
      {std::make_unique<AnnotationRectangle>(), 4},
      {std::make_unique<AnnotationEllipse>(), 8},
      {std::make_unique<AnnotationPolyline>(), 16},
      {std::make_unique<AnnotationHighlightPoint>(), 64},
      {std::make_unique<AnnotationEraser>(), 256},
      {std::make_unique<AnnotationRhomb>(), 1024},
      {std::make_unique<AnnotationArrow>(), 2048},
      {std::make_unique<AnnotationSuccess>(), 4096},
      {std::make_unique<AnnotationFailure>(), 8192},
      {std::make_unique<Annotation2Point>(), 1},
      {std::make_unique<AnnotationMultiPoint>(), 1},
  };
  // 6 is 2 + 4, so a bit test would accept it for the line and the rectangle; the last check in
  // the loop rules that out.
  for (Case& c : cases) {
    EXPECT_EQ(c.type, c.object->ToolType());
    EXPECT_TRUE(c.object->Is(static_cast<AnnotationToolType>(c.type)));
    // Is compares the whole value, not bits.
    EXPECT_FALSE(c.object->Is(static_cast<AnnotationToolType>(6)));
  }
}

// Width and the enabled flag are moved off their defaults of 1 and true first, so a copy that
// skipped them would show.
TEST(AnnotationObjectTest, CopiesEveryMember) {
  AnnotationLine line = Made<AnnotationLine>({1, 2}, {3, 4}, 7);
  line.SetObjectId("o");
  line.SetUserId("u");
  line.SetAnnotationId("a");
  line.setSeqNum(9);
  line.SetEnable(false);
  AnnotationLine copy(line);
  EXPECT_EQ("o", copy.GetObjectId());
  EXPECT_EQ("u", copy.GetUserId());
  EXPECT_EQ("a", copy.GetAnnotationId());
  EXPECT_EQ(9u, copy.getSeqNum());
  EXPECT_FALSE(copy.IsEnable());
  EXPECT_EQ(7, copy.line_width());
  EXPECT_EQ(tagPoint(3, 4), copy.end());
}

TEST(AnnotationHitTest, Line) {
  // The object rectangle (0, 0, 101, 1) widened by 2 becomes (-2, -2, 103, 3) with its right and
  // bottom edges outside, which is why x 102 hits and 103 misses.
  AnnotationLine line = Made<AnnotationLine>({0, 0}, {100, 0}, 5);
  // (50, 3) is within (5 + 1) / 2 of the line but outside the box widened
  // by 5 / 2.
  ExpectHits(&line, {{{50, 2}, true},
                     {{50, 3}, false},
                     {{-2, 0}, true},
                     {{-3, 0}, false},
                     {{102, 1}, true},
                     {{103, 0}, false}});
  AnnotationLine vertical = Made<AnnotationLine>({10, 0}, {10, 100}, 3);
  ExpectHits(&vertical, {{{11, 50}, true}, {{12, 50}, false}});
  // Both pixels lie well inside the box, so distance alone decides: (50, 51) is about 0.7 from the
  // line, (50, 53) about 2.1, and the reach is (3 + 1) / 2 = 2.
  AnnotationLine diagonal = Made<AnnotationLine>({0, 0}, {100, 100}, 3);
  ExpectHits(&diagonal, {{{50, 51}, true}, {{50, 53}, false}});
}

TEST(AnnotationHitTest, RectangleBorderAndFill) {
  AnnotationRectangle rect;
  AnnotationLine corners;
  corners.SetPoints({0, 0}, {99, 99});  // object rect (0, 0, 100, 100)
  rect.CopyDataFrom(&corners);
  rect.SetLineWidth(4);
  // The border reaches to both sides of the box edge: x 1 lies inside it and x 101 outside it, and
  // both hit.
  ExpectHits(&rect, {{{1, 50}, true},
                     {{101, 50}, true},
                     {{50, 50}, false},
                     {{103, 50}, false}});
  rect.SetFillColor(kOpaqueFill);
  ExpectHits(&rect, {{{50, 50}, true}, {{103, 50}, false}});
}

TEST(AnnotationHitTest, Ellipse) {
  AnnotationEllipse ellipse = Made<AnnotationEllipse>({0, 0}, {199, 99}, 4);
  ExpectHits(&ellipse, {{{100, 1}, true},     // top of the border
                        {{1, 50}, true},      // left of the border
                        {{100, 50}, false},   // the hollow middle
                        {{5, 5}, false},      // the box's corner
                        {{100, 110}, false}});
  // Filling does not bring in the corner: in the box (0, 0, 200, 100), pixel (5, 5) gives (5.5 -
  // 100) / 100 squared plus (5.5 - 50) / 50 squared, about 1.69, which is over 1.
  ellipse.SetFillColor(kOpaqueFill);
  ExpectHits(&ellipse, {{{100, 50}, true}, {{5, 5}, false}});
}

TEST(AnnotationHitTest, Rhomb) {
  // The vertices are (50, 0), (100, 50), (50, 100) and (0, 50). The upper left edge is x + y = 50,
  // so (25, 25) is on it and (5, 5) lies outside.
  AnnotationRhomb rhomb = Made<AnnotationRhomb>({0, 0}, {99, 99}, 4);
  ExpectHits(&rhomb, {{{50, 2}, true},     // top vertex
                      {{25, 25}, true},    // middle of an edge
                      {{50, 50}, false},   // the hollow middle
                      {{5, 5}, false},     // outside the rhomb
                      {{50, 120}, false}});
  rhomb.SetFillColor(kOpaqueFill);
  ExpectHits(&rhomb, {{{50, 50}, true}, {{5, 5}, false}});

  // A received rhomb without width (or height) has no slope: it is never
  // hit.
  AnnotationRhomb flat, thin;
  // Made cannot build these: its rectangle ends one past the larger corner and is at least 1 wide.
  // JSON brings its own rectangle, so left and right can be equal.
  ASSERT_TRUE(flat.CopyDataFromJson(
      "{\"annotationbase\":{\"line_width_\":4,\"fill_color_\":{\"a\":255},"
      "\"object_rect_\":{\"left\":10,\"right\":10,\"top\":0,\"bottom\":100}},"
      "\"points\":[{\"x\":10},{\"x\":10,\"y\":100}]}"));
  ASSERT_TRUE(thin.CopyDataFromJson(
      "{\"annotationbase\":{\"line_width_\":4,"
      "\"object_rect_\":{\"left\":0,\"right\":100,\"top\":10,\"bottom\":10}},"
      "\"points\":[{\"y\":10},{\"x\":100,\"y\":10}]}"));
  // (10, 50) lies right between the two points of the shape and the fill is opaque, yet it still
  // misses.
  ExpectHits(&flat, {{{10, 50}, false}, {{11, 50}, false}, {{9, 0}, false}});
  ExpectHits(&thin, {{{50, 10}, false}});
}

TEST(AnnotationHitTest, ArrowTickAndCross) {
  // Arrow box (0, 0, 91, 61): shaft from y 20 to 40 up to x 60, head to 91.
  AnnotationArrow arrow = Made<AnnotationArrow>({0, 0}, {90, 60}, 1);
  // The upper edge of the head runs from (60, 0) to (91, 30). At y 10.5 it is at x 70.85, so the
  // centre 70.5 of pixel (70, 10) is just inside. The lower edge is at x 65.5 for y 55.5, which
  // leaves (70, 55) out.
  ExpectHits(&arrow, {{{10, 30}, true},
                      {{10, 10}, false},
                      {{70, 10}, true},
                      {{70, 55}, false},
                      {{95, 30}, false}});

  // Tick in (0, 0, 91, 91): (0, 60), (30, 91), (91, 0).
  AnnotationSuccess tick = Made<AnnotationSuccess>({0, 0}, {90, 90}, 3);
  // The short stroke is at y 75.5 for x 15, and the long one at about y 46 for x 60, so the first
  // two pixels are within reach of a width of 3.
  ExpectHits(&tick, {{{15, 75}, true}, {{60, 45}, true}, {{20, 20}, false}});

  AnnotationFailure cross = Made<AnnotationFailure>({0, 0}, {99, 99}, 3);
  ExpectHits(&cross, {{{50, 50}, true},
                      {{20, 80}, true},
                      {{50, 20}, false},
                      {{101, 101}, false}});
}

TEST(AnnotationHitTest, PolylineAndTransientShapes) {
  AnnotationPolyline one;
  one.AddPoint({10, 10});
  AnnotationPolyline source;
  source.AddPoint({10, 10});
  one.CopyDataFrom(&source);
  one.SetLineWidth(20);
  // All points are in one place, so there is no segment to hit, and even a width of 20 does not
  // make up for it.
  ExpectHits(&one, {{{10, 10}, false}});

  AnnotationPolyline line;
  for (tagPoint p : {tagPoint(0, 0), tagPoint(50, 0), tagPoint(50, 50)})
    source.AddPoint(p);
  AnnotationPolyline bent;
  AnnotationPolyline points;
  points.AddPoint({0, 0});
  points.AddPoint({50, 0});
  points.AddPoint({50, 50});
  bent.CopyDataFrom(&points);  // object rect (0, 0, 50, 50): no widening
  bent.SetLineWidth(5);
  // Here the box cuts the stroke off: a straight line of the same width was hit 2 pixels outside
  // its end, while this one misses at 1 pixel outside.
  ExpectHits(&bent, {{{25, 1}, true},
                     {{49, 25}, true},
                     {{25, 25}, false},
                     {{25, -1}, false},  // near the segment, outside the box
                     {{51, 25}, false}});

  AnnotationHighlightPoint mark;
  AnnotationEraser eraser;
  // Unlike the bare base object, these two miss when they have no geometry.
  EXPECT_FALSE(mark.HitTest({0, 0}));
  EXPECT_FALSE(eraser.HitTest({0, 0}));
}

// Has no general body: each type in Shapes needs its own specialisation, because a line takes
// SetPoints and a polyline AddPoint.
template <class Shape>
void AddShape(Shape* shape);

template <>
void AddShape(AnnotationLine* line) {
  AnnotationLine source;
  // Odd coordinates, so that halving them in the zoom test has to round.
  source.SetPoints({101, 51}, {201, 151});
  line->CopyDataFrom(&source);
}

template <>
void AddShape(AnnotationPolyline* line) {
  AnnotationPolyline source;
  source.AddPoint({101, 51});
  source.AddPoint({201, 151});
  line->CopyDataFrom(&source);
}

template <class Shape>
class AnnotationDisplayRectTest : public testing::Test {};
using Shapes = testing::Types<AnnotationLine, AnnotationPolyline>;
TYPED_TEST_SUITE(AnnotationDisplayRectTest, Shapes);

TYPED_TEST(AnnotationDisplayRectTest, FollowsMovesAndZoom) {
  struct Case {
    tagRect moved_to;
    bool zoom;
    tagRect object_rect;  // after the move
  } const cases[] = {
      // The first rectangle is only stored, an empty one is ignored.
      {tagRect(0, 0, 800, 600), false, tagRect()},
      {tagRect(100, 50, 900, 650), false, tagRect()},
      {tagRect(100, 0, 900, 600), false, tagRect()},
      {tagRect(0, 0, 400, 300), true, tagRect()},
  };
  for (const Case& c : cases) {
    // A fresh shape for each case, since the first non-empty rectangle a shape receives is treated
    // differently from later ones.
    TypeParam shape;
    AddShape(&shape);
    const tagRect before = shape.object_rect();
    shape.SetDisplayRect(tagRect());  // first: an empty one stays empty
    shape.SetDisplayRect(tagRect(0, 0, 800, 600));
    EXPECT_EQ(before, shape.object_rect());
    shape.SetZoomMode(c.zoom);
    shape.SetDisplayRect(tagRect(5, 5, 5, 5));  // empty: ignored
    EXPECT_EQ(tagRect(0, 0, 800, 600), shape.display_rect());
    shape.SetDisplayRect(c.moved_to);
    EXPECT_EQ(c.moved_to, shape.display_rect());
    // The stored rectangle starts at (0, 0), so the new corner is itself the distance moved.
    const int dx = c.moved_to.left, dy = c.moved_to.top;
    std::string json;
    // With zoom on, only the stored display rectangle is checked in this loop; the scaled
    // coordinates have their own test.
    if (!c.zoom) {
      tagRect moved = before;
      moved.Offset(dx, dy);
      EXPECT_EQ(moved, shape.object_rect());
    }
  }
}

TEST(AnnotationDisplayRectTest, ZoomScalesAboutTheNewCorner) {
  AnnotationLine line;
  AddShape(&line);
  line.SetZoomMode(true);
  line.SetDisplayRect(tagRect(0, 0, 800, 600));
  line.SetDisplayRect(tagRect(0, 0, 400, 300));
  // 800 by 600 shrinks to 400 by 300, a scale of 0.5: 101 and 51 become 51 and 26, 201 and 151
  // become 101 and 76.
  EXPECT_EQ(tagPoint(51, 26), line.start());
  EXPECT_EQ(tagPoint(101, 76), line.end());
  // The box is one past the scaled points. Scaling the old right edge instead, 202 * 0.5, would
  // give 101 and not 102.
  EXPECT_EQ(tagRect(51, 26, 102, 77), line.object_rect());

  AnnotationPolyline free;
  AddShape(&free);
  free.SetZoomMode(true);
  free.SetDisplayRect(tagRect(0, 0, 800, 600));
  free.SetDisplayRect(tagRect(0, 0, 400, 300));
  EXPECT_EQ(tagPoint(51, 26), free.points()[0]);
  EXPECT_EQ(tagRect(51, 26, 101, 76), free.object_rect());

  // Moved without zoom: points and box shift together.
  AnnotationLine moved;
  AddShape(&moved);
  moved.SetDisplayRect(tagRect(0, 0, 800, 600));
  moved.SetDisplayRect(tagRect(100, 50, 900, 650));
  EXPECT_EQ(tagPoint(201, 101), moved.start());
  EXPECT_EQ(tagRect(201, 101, 302, 202), moved.object_rect());
}

TEST(AnnotationEraserTest, ListsIdsInOrderAndRestores) {
  AnnotationLine a, b;
  a.SetObjectId("a");
  b.SetObjectId("b");
  // Disabled is the state ReapplyErase leaves objects in, so RestoreErased has something to
  // change.
  a.SetEnable(false);
  b.SetEnable(false);
  std::vector<std::string> ids;
  {
    AnnotationEraser eraser({&a, &b});
    EXPECT_FALSE(eraser.IsEnable());
    EXPECT_EQ(256, eraser.ToolType());
    eraser.GetErasedIds(ids);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), ids);
    eraser.RestoreErased();
    EXPECT_TRUE(a.IsEnable());
    EXPECT_TRUE(b.IsEnable());
    eraser.ReapplyErase();
    EXPECT_FALSE(a.IsEnable());
    // An object about to be freed is dropped; its id stays.
    eraser.ForgetErased(&a);
    // Only b is still known to the eraser, so a stays disabled as ReapplyErase left it.
    eraser.RestoreErased();
    EXPECT_FALSE(a.IsEnable());
    EXPECT_TRUE(b.IsEnable());
    // ids already holds two entries from the first call; a size of 2 shows that the list is
    // replaced and not added to.
    eraser.GetErasedIds(ids);
    EXPECT_EQ(2u, ids.size());
  }
  // Deleting the eraser leaves both objects alive and as they were.
  EXPECT_EQ("a", a.GetObjectId());
  EXPECT_TRUE(b.IsEnable());
}

}  // namespace
}  // namespace rtcimp
