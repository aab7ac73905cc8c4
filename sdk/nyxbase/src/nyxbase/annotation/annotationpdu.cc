// The room protocol forms of annotation objects: the base fields, the
// two-point and multi-point shapes with their coordinate mapping between
// display and annotation rectangles, and eraser lists.

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/annotation/annotationobject.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

namespace {

// The protocol numbers the shape tools 2 to 14 where the SDK gives them
// bits 2 to 8192.
const int kFirstShape = room_pdu::annotation_tool_line;
const int kLastShape = room_pdu::annotation_tool_failure;

const int kMaxPoints = 65536;

// Looks for the n whose bit equals the tool: 2048 is 1 << 11, so n is 12. The whole value must
// match, so a combination such as 6 finds nothing and travels as the mouse.
room_pdu::AnnotationType ToMessageType(int32_t tool) {
  for (int n = kFirstShape; n <= kLastShape; ++n) {
    if (tool == (1 << (n - 1)))
      return static_cast<room_pdu::AnnotationType>(n);
  }
  return room_pdu::annotation_tool_mouse;
}

int32_t FromMessageType(int type) {
  // The range check also guards the shift: a received 0 would otherwise shift by -1. The last
  // shape, 14, gives 1 << 13 = 8192.
  if (type >= kFirstShape && type <= kLastShape)
    return 1 << (type - 1);
  return vexo::nyx::att_mouse;
}

// A value outside the four arrow kinds travels as none: the message has no
// value for it.
room_pdu::LineArrow ToMessageArrow(int32_t arrow) {
  switch (arrow) {
    case vexo::nyx::line_arrow_begin:
      return room_pdu::begin;
    case vexo::nyx::line_arrow_end:
      return room_pdu::end;
    case vexo::nyx::line_arrow_both:
      return room_pdu::arrow2;
    default:
      return room_pdu::none;
  }
}

int32_t FromMessageArrow(int arrow) {
  switch (arrow) {
    case room_pdu::none:
      return vexo::nyx::line_arrow_none;
    case room_pdu::begin:
      return vexo::nyx::line_arrow_begin;
    case room_pdu::end:
      return vexo::nyx::line_arrow_end;
    case room_pdu::arrow2:
      return vexo::nyx::line_arrow_both;
    default:
      return 0;
  }
}

void WriteColor(const tagColor& c, room_pdu::color* out) {
  out->set_a(c.a());
  out->set_r(c.r());
  out->set_g(c.g());
  out->set_b(c.b());
}

// The casts keep the low eight bits of each channel, so a received 300 becomes 44. The constructor
// takes alpha last.
tagColor ReadColor(const room_pdu::color& c) {
  return tagColor(static_cast<uint8_t>(c.r()), static_cast<uint8_t>(c.g()),
                  static_cast<uint8_t>(c.b()), static_cast<uint8_t>(c.a()));
}

tagPoint ReadPoint(const room_pdu::Point& p) {
  return tagPoint(p.x(), p.y());
}

void WritePoint(const tagPoint& p, room_pdu::Point* out) {
  out->set_x(p.x);
  out->set_y(p.y);
}

// Maps points of the rectangle |from| to the rectangle |to|, about the
// top-left corner of |to|. A rectangle without extent leaves points as they
// are: it gives no scale to divide by, or one that would fold every point
// onto one line.
class PointMapping {
 public:
  PointMapping(const tagRect& from, const tagRect& to)
      : active_(from != to && !from.IsEmpty() && !to.IsEmpty()),
        ox_(to.left),
        oy_(to.top),
        sx_(active_ ? static_cast<double>(to.width()) / from.width() : 1),
        sy_(active_ ? static_cast<double>(to.height()) / from.height() : 1) {}

  // Only the two sizes and the corner of |to| matter. From (0, 0, 800, 600) to (0, 0, 400, 300)
  // the scale is 0.5 and x 101 becomes 51. Equal rectangles skip the arithmetic altogether.
  tagPoint operator()(tagPoint p) const {
    if (active_)
      p.ScaleAbout(ox_, oy_, sx_, sy_);
    return p;
  }

 private:
  // Must stay declared before the scales: members are initialised in declaration order, and sx_
  // and sy_ read this flag to avoid dividing by a zero extent.
  const bool active_;
  const int32_t ox_;
  const int32_t oy_;
  const double sx_;
  const double sy_;
};

}  // namespace

// Translates the fields shared by all shapes, working on the members of AnnotationObject directly.
// A new field has to be added to both methods to survive the trip. The sequence number and the
// enabled flag do not travel.
class AnnotationPduForm {
 public:
  static void Write(const AnnotationObject& o, room_pdu::AnnotationObject* m) {
    m->set_objectid(o.object_id_);
    m->set_annotationid(o.annotation_id_);
    // Constant, and ignored by Read: the owner is identified by the user id alone.
    m->set_ownernodeid(0);
    m->set_owneruserid(o.user_id_);
    m->set_type(ToMessageType(o.tool_type_));
    m->set_arrow(ToMessageArrow(o.line_arrow_));
    m->set_linewidth(o.line_width_);
    WriteColor(o.line_color_, m->mutable_linecolor());
    WriteColor(o.fill_color_, m->mutable_fillcolor());
    room_pdu::Rect* r = m->mutable_objectrect();
    r->set_left(o.object_rect_.left);
    r->set_right(o.object_rect_.right);
    r->set_top(o.object_rect_.top);
    r->set_bottom(o.object_rect_.bottom);
  }

  static void Read(const room_pdu::AnnotationObject& m, AnnotationObject* o) {
    o->object_id_ = m.objectid();
    o->annotation_id_ = m.annotationid();
    o->user_id_ = m.owneruserid();
    // The type in the message replaces the one the object had, and a number outside the shape
    // range makes it the mouse type.
    o->tool_type_ = FromMessageType(m.type());
    o->line_arrow_ = FromMessageArrow(m.arrow());
    o->line_width_ = m.linewidth();
    o->line_color_ = ReadColor(m.linecolor());
    o->fill_color_ = ReadColor(m.fillcolor());
    const room_pdu::Rect& r = m.objectrect();
    // The constructor wants left, top, right, bottom, an order different from the one in which
    // Write sets the fields.
    o->object_rect_ = tagRect(r.left(), r.top(), r.right(), r.bottom());
  }
};

bool AnnotationObject::CopyDataTo(room_pdu::AnnotationObject* message) {
  if (!message)
    return false;
  AnnotationPduForm::Write(*this, message);
  return true;
}

bool AnnotationObject::CopyDataFrom(const room_pdu::AnnotationObject* message) {
  if (!message)
    return false;
  AnnotationPduForm::Read(*message, this);
  return true;
}

// Takes the points as they are in the message. A null message returns false before anything in the
// object has changed.
bool Annotation2Point::CopyDataFrom(const room_pdu::Annotation2Point* message) {
  if (!message)
    return false;
  start_ = ReadPoint(message->start());
  end_ = ReadPoint(message->end());
  return AnnotationObject::CopyDataFrom(&message->objectbase());
}

// Maps from annotation to display coordinates, so both rectangles must be set on the object before
// the call; while either is empty, the points arrive unscaled.
bool Annotation2Point::CopyDataFromScaled(
    const room_pdu::Annotation2Point* message) {
  if (!message)
    return false;
  const PointMapping map(annotation_rect_, display_rect_);
  start_ = map(ReadPoint(message->start()));
  end_ = map(ReadPoint(message->end()));
  return AnnotationObject::CopyDataFrom(&message->objectbase());
}

// The reverse mapping, from display to annotation coordinates. Rounding can shift a point on a
// round trip: 101 halved is stored as 51, and doubled again goes out as 102.
bool Annotation2Point::CopyDataToScaled(room_pdu::Annotation2Point* message) {
  if (!message)
    return false;
  const PointMapping map(display_rect_, annotation_rect_);
  WritePoint(map(start_), message->mutable_start());
  WritePoint(map(end_), message->mutable_end());
  return AnnotationObject::CopyDataTo(message->mutable_objectbase());
}

namespace {

bool ReadPoints(const room_pdu::AnnotationMultiPoint& message,
                const PointMapping& map,
                size_t have,
                std::vector<tagPoint>* points) {
  // The limit covers the points already held plus the new ones: with 65000 held, 536 more are
  // accepted and 537 refused. Checking before the first push keeps a refused message from leaving
  // part of its points behind.
  if (have + message.points_size() > static_cast<size_t>(kMaxPoints)) {
    RTLOG(LS_WARNING) << "annotation message with " << message.points_size()
                      << " points refused.";
    return false;
  }
  for (const room_pdu::Point& p : message.points())
    points->push_back(map(ReadPoint(p)));
  return true;
}

}  // namespace

bool AnnotationMultiPoint::CopyDataFrom(
    const room_pdu::AnnotationMultiPoint* message) {
  // Two equal rectangles switch the mapping off, so the points are read unchanged. They are added
  // after those already held, so reading a second message extends the shape. On refusal the base
  // fields stay untouched as well.
  if (!message ||
      !ReadPoints(*message, PointMapping(tagRect(), tagRect()), points_.size(),
                  &points_)) {
    return false;
  }
  return AnnotationObject::CopyDataFrom(&message->objectbase());
}

bool AnnotationMultiPoint::CopyDataFromScaled(
    const room_pdu::AnnotationMultiPoint* message) {
  if (!message ||
      !ReadPoints(*message, PointMapping(annotation_rect_, display_rect_),
                  points_.size(), &points_)) {
    return false;
  }
  return AnnotationObject::CopyDataFrom(&message->objectbase());
}

bool AnnotationMultiPoint::CopyDataToScaled(
    room_pdu::AnnotationMultiPoint* message) {
  if (!message)
    return false;
  // Points are appended to the message, so one that already contains points keeps them in front.
  const PointMapping map(display_rect_, annotation_rect_);
  for (const tagPoint& p : points_)
    WritePoint(map(p), message->add_points());
  return AnnotationObject::CopyDataTo(message->mutable_objectbase());
}

bool AnnotationEraser::CopyDataFrom(const room_pdu::AnnotationList* message) {
  if (!message)
    return false;
  {
    // The lock covers the id list only and is released before the base fields are read. Ids are
    // added behind the existing ones without looking for duplicates.
    rtc::CritScope scope(lock_);
    for (const std::string& id : message->eraserids())
      erased_ids_.push_back(id);
  }
  return AnnotationObject::CopyDataFrom(&message->objectbase());
}

bool AnnotationEraser::CopyDataTo(room_pdu::AnnotationList* message) {
  if (!message)
    return false;
  {
    // Held for the whole loop, so the list cannot change under the iteration through other code
    // that takes this lock.
    rtc::CritScope scope(lock_);
    for (const std::string& id : erased_ids_)
      message->add_eraserids(id);
  }
  return AnnotationObject::CopyDataTo(message->mutable_objectbase());
}

}  // namespace rtcimp
