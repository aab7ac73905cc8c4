/*
 * Holds the style and geometry of drawn shapes, decides whether a point touches one, and records
 * which objects an erase hid. A new display rectangle moves the points of a shape, scales them too
 * in zoom mode, and then brings object_rect_ into line with them. The hit tests work on that
 * stored geometry together with the line width and, for closed outlines, the fill alpha. Erasers
 * keep plain pointers to other objects and switch them on and off through SetEnable. Their lists
 * are guarded by a lock, while the shapes take none here.
 */
#include "src/nyxbase/annotation/annotationobject.h"

#include <cmath>
#include <cstdlib>

#include "src/nyxbase/annotation/annotationregion.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

namespace {

using vexo::nyx::AnnotationToolType;

// Works on a by-value copy, so the caller's rectangle keeps its size; negative amounts shrink the
// copy.
tagRect Inflated(tagRect r, int32_t dx, int32_t dy) {
  r.Inflate(dx, dy);
  return r;
}

// Measures to the endless line through |a| and |b|, not to the segment, with |kx - y + m| / sqrt(k
// * k + 1). For a (0,0), b (4,3) and p (4,0), k is 0.75 and the result is 3 / 1.25 = 2.4.
double DistanceToLine(const tagPoint& a, const tagPoint& b, const tagPoint& p) {
  // A vertical line has no finite slope; this branch also covers |a| equal to |b|, where the
  // division below would be by zero.
  if (a.x == b.x)
    return std::fabs(static_cast<double>(p.x) - a.x);
  const double k = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
  return std::fabs(p.x * k - p.y + (a.y - a.x * k)) / std::sqrt(k * k + 1);
}

bool SegmentHitTest(const tagPoint& a,
                    const tagPoint& b,
                    const tagPoint& p,
                    int32_t w) {
  tagRect r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
            std::max(a.y, b.y));
  // The widened box of the segment cuts off the endless line that DistanceToLine measures to;
  // without it, points far beyond either end would hit.
  r.Inflate(w / 2, w / 2);
  if (!r.Contains(p))
    return false;
  return DistanceToLine(a, b, p) <= (w + 1) / 2.0;
}

// Shifts (and, zooming, scales) |points| from the display rectangle |old|
// to |now|. Returns whether the shape was scaled.
bool FollowDisplayRect(const tagRect& old,
                       const tagRect& now,
                       bool zoom,
                       tagPoint* points,
                       size_t count) {
  // With |old| (0,0)-(100,50) and |now| (10,20)-(210,120), the point (30,10) first moves to
  // (40,30), then scales by 2 about (10,20) to (70,40). The move has to come first, because the
  // scaling is done about the corner of |now|.
  const int32_t dx = now.left - old.left;
  const int32_t dy = now.top - old.top;
  for (size_t i = 0; i < count; ++i)
    points[i].Offset(dx, dy);
  if (!zoom || (now.width() == old.width() && now.height() == old.height()))
    return false;
  // Divides by the old size, so |old| must not be empty; both SetDisplayRect callers return
  // earlier in that case.
  const double sx = static_cast<double>(now.width()) / old.width();
  const double sy = static_cast<double>(now.height()) / old.height();
  for (size_t i = 0; i < count; ++i)
    points[i].ScaleAbout(now.left, now.top, sx, sy);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// AnnotationObject

AnnotationObject::AnnotationObject()
    : tool_type_(vexo::nyx::att_mouse),
      line_arrow_(vexo::nyx::line_arrow_none),
      reserved_a_(false),
      reserved_b_(false),
      enable_(true),
      zoom_mode_(false),
      line_width_(1),
      seq_num_(0) {}

// Takes every member, ids and sequence number included, unlike CopyDataFrom of the shapes, which
// takes geometry alone.
AnnotationObject::AnnotationObject(const AnnotationObject& other) = default;
AnnotationObject& AnnotationObject::operator=(const AnnotationObject& other) =
    default;
AnnotationObject::~AnnotationObject() = default;

void AnnotationObject::SetLineWidth(int width) {
  line_width_ = width;
}
void AnnotationObject::SetLineColor(tagColor color) {
  line_color_ = color;
}
void AnnotationObject::SetFillColor(tagColor color) {
  fill_color_ = color;
}
void AnnotationObject::SetLineArrow(const vexo::nyx::LineArrowType& arrow) {
  line_arrow_ = arrow;
}
void AnnotationObject::SetEnable(bool enable) {
  enable_ = enable;
}
void AnnotationObject::SetDisplayRect(const tagRect& rect) {
  display_rect_ = rect;
}
void AnnotationObject::SetAnnotationRect(const tagRect& rect) {
  annotation_rect_ = rect;
}
// Only stored: points already placed stay as they are until the next SetDisplayRect of a point
// shape reads the mode.
void AnnotationObject::SetZoomMode(bool zoom) {
  zoom_mode_ = zoom;
}
bool AnnotationObject::IsEnable() {
  return enable_;
}
bool AnnotationObject::Is(AnnotationToolType type) {
  return tool_type_ == type;
}
// The stored value is a plain integer that a JSON text can set to any number from 0 up, so the
// result need not be a named enumerator.
AnnotationToolType AnnotationObject::ToolType() {
  return static_cast<AnnotationToolType>(tool_type_);
}
bool AnnotationObject::Draw(const NYXContext&, bool) {
  return true;
}
bool AnnotationObject::CopyDataFrom(AnnotationObject*) {
  return true;
}
bool AnnotationObject::HitTest(const tagPoint&) {
  return true;
}

// ---------------------------------------------------------------------------
// Two-point shapes

Annotation2Point::Annotation2Point() = default;

void Annotation2Point::SetDisplayRect(const tagRect& rect) {
  const tagRect old = display_rect_;
  // With no earlier frame there is nothing to measure a shift from, so the points are taken as
  // already lying in |rect|.
  if (old.IsEmpty()) {
    display_rect_ = rect;
    return;
  }
  // An empty rectangle is ignored and the last usable one kept, so the next real one is still
  // followed from there.
  if (rect.IsEmpty() || rect == old)
    return;
  tagPoint points[2] = {start_, end_};
  const bool scaled = FollowDisplayRect(old, rect, zoom_mode_, points, 2);
  start_ = points[0];
  end_ = points[1];
  // Scaled points need a rebuilt bounding rectangle; after a pure move, the same shift keeps it in
  // step with them.
  if (scaled)
    object_rect_ = RectFromTwoPoints(start_, end_);
  else
    object_rect_.Offset(rect.left - old.left, rect.top - old.top);
  display_rect_ = rect;
}

// Any two-point shape will do as the source, so a line can take the points of a rectangle. Null or
// another kind fails the cast and changes nothing.
bool Annotation2Point::CopyDataFrom(AnnotationObject* other) {
  Annotation2Point* shape = dynamic_cast<Annotation2Point*>(other);
  if (!shape)
    return false;
  start_ = shape->start_;
  end_ = shape->end_;
  // Rebuilt from the points, not copied. Passing the object itself therefore refreshes
  // object_rect_ after SetPoints, which leaves it alone.
  object_rect_ = RectFromTwoPoints(start_, end_);
  return true;
}

AnnotationLine::AnnotationLine() {
  tool_type_ = vexo::nyx::att_line;
}
bool AnnotationLine::HitTest(const tagPoint& p) {
  return SegmentHitTest(start_, end_, p, line_width_);
}

AnnotationRectangle::AnnotationRectangle() {
  tool_type_ = vexo::nyx::att_rectangle;
}
bool AnnotationRectangle::HitTest(const tagPoint& p) {
  const int32_t half = line_width_ / 2;
  if (!Inflated(object_rect_, half, half).Contains(p))
    return false;
  // Any nonzero fill alpha makes the whole interior count, not just the border.
  if (Filled())
    return true;
  return !Inflated(object_rect_, -half, -half).Contains(p);
}

AnnotationEllipse::AnnotationEllipse() {
  tool_type_ = vexo::nyx::att_ellipse;
}
bool AnnotationEllipse::HitTest(const tagPoint& p) {
  const int32_t w = line_width_;
  const tagRect& r = object_rect_;
  tagRect outer(r.left, r.top, r.right + 1, r.bottom + 1);
  outer.Inflate(w / 2, w / 2);
  if (p.x < outer.left || p.x >= outer.right || p.y < outer.top ||
      p.y >= outer.bottom) {
    return false;
  }
  if (!PointInEllipseRegion(
          tagRect(outer.left, outer.top, outer.right + 1, outer.bottom + 1), p))
    return false;
  if (Filled())
    return true;
  // The border leaves a hole only if the rectangle is at least one line width across both ways;
  // otherwise the whole ellipse counts. For (0,0)-(100,60) and width 4, the outer rectangle is
  // (-2,-2)-(103,63) and the inner one (3,3)-(98,58).
  if (r.right - w >= r.left && r.bottom - w >= r.top) {
    tagRect inner(r.left + 1, r.top + 1, r.right, r.bottom);
    inner.Inflate(-(w / 2), -(w / 2));
    return !PointInEllipseRegion(inner, p);
  }
  return true;
}

AnnotationHighlightPoint::AnnotationHighlightPoint() {
  tool_type_ = vexo::nyx::att_hlight_point;
}
bool AnnotationHighlightPoint::Draw(const NYXContext&, bool) {
  return false;
}
bool AnnotationHighlightPoint::HitTest(const tagPoint&) {
  return false;
}

AnnotationRhomb::AnnotationRhomb() {
  tool_type_ = vexo::nyx::att_rhomb;
}
bool AnnotationRhomb::HitTest(const tagPoint& p) {
  const tagRect& r = object_rect_;
  // A flat rhomb has no slope to widen its border by: nothing to hit.
  if (r.width() == 0 || r.height() == 0)
    return false;
  // The sides have slope k, so moving one outwards by half the line width, measured square to it,
  // shifts it by dy vertically and dy / k horizontally. A rhomb 40 wide and 30 high with width 4
  // gives k 0.75, dy 2.5 and dx about 3.33.
  const double k = static_cast<double>(r.height()) / r.width();
  const double dy = std::sqrt(k * k + 1) * 0.5 * line_width_;
  const double dx = dy / k;
  // A very flat rhomb makes dx huge and a very steep one dy, hence the clamp before they become
  // integers.
  const int32_t ix = ClampToInt32(dx);
  const int32_t iy = ClampToInt32(dy);
  tagRect outer(r.left, r.top, r.right + 1, r.bottom + 1);
  outer.Inflate(ix, iy);
  if (p.x < outer.left || p.x >= outer.right || p.y < outer.top ||
      p.y >= outer.bottom) {
    return false;
  }
  if (!PointInPolygonRegion(RhombPoints(outer), p))
    return false;
  if (Filled())
    return true;
  if (r.left <= r.right - 2 * dx && r.top <= r.bottom - 2 * dy) {
    tagRect inner(r.left + 1, r.top + 1, r.right, r.bottom);
    inner.Inflate(-ix, -iy);
    return !PointInPolygonRegion(RhombPoints(inner), p);
  }
  return true;
}

AnnotationArrow::AnnotationArrow() {
  tool_type_ = vexo::nyx::att_arrow;
}
// The whole arrow polygon counts as hit; neither fill nor line width is looked at.
bool AnnotationArrow::HitTest(const tagPoint& p) {
  const tagRect& r = object_rect_;
  if (!r.Contains(p))
    return false;
  return PointInPolygonRegion(
      BlockArrowPoints(std::min(r.left, r.right), std::min(r.top, r.bottom),
                       std::abs(r.width()), std::abs(r.height())),
      p);
}

AnnotationSuccess::AnnotationSuccess() {
  tool_type_ = vexo::nyx::att_success;
}
bool AnnotationSuccess::HitTest(const tagPoint& p) {
  const tagRect& r = object_rect_;
  if (!r.Contains(p))
    return false;
  const int32_t l = std::min(r.left, r.right);
  const int32_t t = std::min(r.top, r.bottom);
  const int32_t w = std::abs(r.width());
  const int32_t h = std::abs(r.height());
  // The corners of a tick: in a 30 by 30 rectangle at (0,0) they are (0,20), (10,30) and (30,0).
  // The two strokes are tested as separate segments.
  const tagPoint p0(l, t + h * 2 / 3), p1(l + w / 3, t + h), p2(l + w, t);
  return SegmentHitTest(p0, p1, p, line_width_) ||
         SegmentHitTest(p1, p2, p, line_width_);
}

AnnotationFailure::AnnotationFailure() {
  tool_type_ = vexo::nyx::att_failure;
}
bool AnnotationFailure::HitTest(const tagPoint& p) {
  const tagRect& r = object_rect_;
  if (!r.Contains(p))
    return false;
  return SegmentHitTest(tagPoint(r.left, r.top), tagPoint(r.right, r.bottom), p,
                        line_width_) ||
         SegmentHitTest(tagPoint(r.right, r.top), tagPoint(r.left, r.bottom), p,
                        line_width_);
}

// ---------------------------------------------------------------------------
// Multi-point shapes

AnnotationMultiPoint::AnnotationMultiPoint() = default;
AnnotationMultiPoint::~AnnotationMultiPoint() = default;

void AnnotationMultiPoint::SetDisplayRect(const tagRect& rect) {
  const tagRect old = display_rect_;
  if (old.IsEmpty()) {
    display_rect_ = rect;
    return;
  }
  if (rect.IsEmpty() || rect == old)
    return;
  // An empty vector passes a count of 0, so no point is touched.
  if (FollowDisplayRect(old, rect, zoom_mode_, points_.data(), points_.size()))
    object_rect_ = BoundingRectOfPoints(points_);
  else
    object_rect_.Offset(rect.left - old.left, rect.top - old.top);
  display_rect_ = rect;
}

// Accepts any multi-point shape; passing the object itself just rebuilds object_rect_, for
// instance after AddPoint.
bool AnnotationMultiPoint::CopyDataFrom(AnnotationObject* other) {
  AnnotationMultiPoint* shape = dynamic_cast<AnnotationMultiPoint*>(other);
  if (!shape)
    return false;
  if (shape != this)
    points_ = shape->points_;
  object_rect_ = BoundingRectOfPoints(points_);
  return true;
}

AnnotationPolyline::AnnotationPolyline() {
  tool_type_ = vexo::nyx::att_polyline;
}
bool AnnotationPolyline::HitTest(const tagPoint& p) {
  // A single point forms no segment and is never hit. The rectangle check spares the walk over all
  // segments, but relies on object_rect_ matching the points.
  if (points_.size() < 2 || !object_rect_.Contains(p))
    return false;
  for (size_t i = 1; i < points_.size(); ++i) {
    if (SegmentHitTest(points_[i - 1], points_[i], p, line_width_))
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Eraser records

AnnotationEraser::AnnotationEraser() : lock_(new rtc::CriticalSection()) {
  tool_type_ = vexo::nyx::att_eraser_line;
}

// Delegates to the default constructor first, because SetErasedObjects needs lock_ to exist.
AnnotationEraser::AnnotationEraser(const std::vector<AnnotationObject*>& objects)
    : AnnotationEraser() {
  SetErasedObjects(objects);
  enable_ = false;
}

AnnotationEraser::~AnnotationEraser() {
  {
    // The inner block releases the lock before it is deleted; otherwise the scope would unlock
    // freed memory. The erased objects are not owned and not freed.
    rtc::CritScope scope(lock_);
    erased_objects_.clear();
  }
  delete lock_;
}

bool AnnotationEraser::Draw(const NYXContext&, bool) {
  return false;
}
bool AnnotationEraser::HitTest(const tagPoint&) {
  return false;
}

void AnnotationEraser::RestoreErased() {
  // Held over the whole loop, so ForgetErased cannot drop an object from the list midway.
  rtc::CritScope scope(lock_);
  for (AnnotationObject* object : erased_objects_)
    object->SetEnable(true);
}

void AnnotationEraser::ReapplyErase() {
  rtc::CritScope scope(lock_);
  for (AnnotationObject* object : erased_objects_)
    object->SetEnable(false);
}

// Every pointer must be non-null, as its id is read here. The ids are stored apart so that they
// outlast the pointers.
void AnnotationEraser::SetErasedObjects(
    const std::vector<AnnotationObject*>& objects) {
  rtc::CritScope scope(lock_);
  erased_objects_ = objects;
  erased_ids_.clear();
  for (AnnotationObject* object : objects)
    erased_ids_.push_back(object->GetObjectId());
}

// May name more objects than ErasedObjects returns, since ForgetErased leaves the ids in place.
void AnnotationEraser::GetErasedIds(std::vector<std::string>& out) {
  rtc::CritScope scope(lock_);
  out = erased_ids_;
}

// Must run before |object| is freed, or a later undo or redo would call through a dangling
// pointer. The loop goes on after a match, so duplicates are removed too.
void AnnotationEraser::ForgetErased(AnnotationObject* object) {
  rtc::CritScope scope(lock_);
  for (auto it = erased_objects_.begin(); it != erased_objects_.end();) {
    if (*it == object)
      it = erased_objects_.erase(it);
    else
      ++it;
  }
}

// Returns a copy that can be walked without the lock; it does not keep the objects alive.
std::vector<AnnotationObject*> AnnotationEraser::ErasedObjects() {
  rtc::CritScope scope(lock_);
  return erased_objects_;
}

}  // namespace rtcimp
