#pragma once

// One shape drawn over a shared screen or a whiteboard, with its style,
// the rectangles that place it, its hit test and its two outside forms (a
// JSON text and the room protocol's messages).

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx_export.h"
#include "src/nyxbase/annotation/annotationtypes.h"

namespace rtc {
class CriticalSection;
}  // namespace rtc

namespace room_pdu {
class AnnotationObject;
class Annotation2Point;
class AnnotationMultiPoint;
class AnnotationList;
}  // namespace room_pdu

namespace rtcimp {

class NYXContext;

class NYXBASE_API AnnotationObject {
 public:
  AnnotationObject();
  AnnotationObject(const AnnotationObject& other);
  AnnotationObject& operator=(const AnnotationObject& other);
  virtual ~AnnotationObject();

  virtual void SetLineWidth(int width);
  virtual void SetLineColor(tagColor color);
  virtual void SetFillColor(tagColor color);
  virtual void SetLineArrow(const vexo::nyx::LineArrowType& arrow);
  virtual void SetEnable(bool enable);
  virtual void SetDisplayRect(const tagRect& rect);
  virtual void SetAnnotationRect(const tagRect& rect);
  virtual void SetZoomMode(bool zoom);
  virtual bool IsEnable();
  // The whole value, not a bit test: Is(6) is never true.
  virtual bool Is(vexo::nyx::AnnotationToolType type);
  virtual vexo::nyx::AnnotationToolType ToolType();
  virtual bool Draw(const NYXContext& context, bool update);
  virtual bool CopyDataFrom(const room_pdu::AnnotationObject* message);
  // Takes the other object's shape (not its style, ids or rectangles).
  virtual bool CopyDataFrom(AnnotationObject* other);
  virtual bool CopyDataTo(room_pdu::AnnotationObject* message);
  // False, with the object unchanged, for a text that is not this form.
  virtual bool CopyDataFromJson(std::string text);
  virtual bool CopyDataToJson(std::string& out);
  virtual bool HitTest(const tagPoint& point);

  const std::string& GetUserId() const { return user_id_; }
  void SetUserId(const std::string& id) { user_id_ = id; }
  const std::string& GetAnnotationId() const { return annotation_id_; }
  void SetAnnotationId(const std::string& id) { annotation_id_ = id; }
  const std::string& GetObjectId() const { return object_id_; }
  void SetObjectId(const std::string& id) { object_id_ = id; }
  uint32_t getSeqNum() const { return seq_num_; }
  void setSeqNum(uint32_t seq) { seq_num_ = seq; }
  tagColor GetLineColor() const { return line_color_; }

  // The drawable object of one tool bit; null for any other value.
  static AnnotationObject* Create(vexo::nyx::AnnotationToolType type);
  // The tool bit of a nested (two-point or multi-point) text: 0 when the
  // text names none, 1 when it is not such a text.
  static vexo::nyx::AnnotationToolType checkToolType(std::string text);

  // Read-only views for the drawing code and tests.
  int32_t line_arrow() const { return line_arrow_; }
  int32_t line_width() const { return line_width_; }
  tagColor fill_color() const { return fill_color_; }
  bool zoom_mode() const { return zoom_mode_; }
  const tagRect& object_rect() const { return object_rect_; }
  const tagRect& display_rect() const { return display_rect_; }
  const tagRect& annotation_rect() const { return annotation_rect_; }

 protected:
  // The text and message forms read and write the members directly.
  friend class AnnotationJsonForm;
  friend class AnnotationPduForm;

  bool Filled() const { return fill_color_.a() != 0; }

  int32_t tool_type_;
  int32_t line_arrow_;
  bool reserved_a_;
  bool reserved_b_;
  bool enable_;
  bool zoom_mode_;
  int32_t line_width_;
  tagColor line_color_;
  tagColor fill_color_;
  tagRect object_rect_;
  tagRect display_rect_;
  tagRect annotation_rect_;
  std::string object_id_;
  std::string annotation_id_;
  std::string user_id_;
  uint32_t seq_num_;
};

class NYXBASE_API Annotation2Point : public AnnotationObject {
 public:
  Annotation2Point();

  using AnnotationObject::CopyDataFrom;
  using AnnotationObject::CopyDataTo;
  void SetDisplayRect(const tagRect& rect) override;
  bool CopyDataFrom(AnnotationObject* other) override;
  bool CopyDataFromJson(std::string text) override;
  bool CopyDataToJson(std::string& out) override;

  // Points as received, no mapping.
  virtual bool CopyDataFrom(const room_pdu::Annotation2Point* message);
  // Points mapped from the annotation rectangle to the display rectangle
  // (set both before the call).
  virtual bool CopyDataFromScaled(const room_pdu::Annotation2Point* message);
  // Points mapped from the display rectangle to the annotation rectangle.
  virtual bool CopyDataToScaled(room_pdu::Annotation2Point* message);

  const tagPoint& start() const { return start_; }
  const tagPoint& end() const { return end_; }
  void SetPoints(const tagPoint& start, const tagPoint& end) {
    start_ = start;
    end_ = end;
  }

 protected:
  tagPoint start_;
  tagPoint end_;
};

class NYXBASE_API AnnotationLine : public Annotation2Point {
 public:
  AnnotationLine();
  bool HitTest(const tagPoint& point) override;
};

class NYXBASE_API AnnotationRectangle : public Annotation2Point {
 public:
  AnnotationRectangle();
  bool HitTest(const tagPoint& point) override;
};

class NYXBASE_API AnnotationEllipse : public Annotation2Point {
 public:
  AnnotationEllipse();
  bool HitTest(const tagPoint& point) override;
};

// A transient pointer mark: never drawn into the picture, never hit.
class NYXBASE_API AnnotationHighlightPoint : public Annotation2Point {
 public:
  AnnotationHighlightPoint();
  bool Draw(const NYXContext& context, bool update) override;
  bool HitTest(const tagPoint& point) override;
};

class NYXBASE_API AnnotationRhomb : public Annotation2Point {
 public:
  AnnotationRhomb();
  bool HitTest(const tagPoint& point) override;
};

// A block arrow pointing right; also the shape of a highlight text tag.
class NYXBASE_API AnnotationArrow : public Annotation2Point {
 public:
  AnnotationArrow();
  bool HitTest(const tagPoint& point) override;
};

class NYXBASE_API AnnotationSuccess : public Annotation2Point {
 public:
  AnnotationSuccess();
  bool HitTest(const tagPoint& point) override;
};

class NYXBASE_API AnnotationFailure : public Annotation2Point {
 public:
  AnnotationFailure();
  bool HitTest(const tagPoint& point) override;
};

class NYXBASE_API AnnotationMultiPoint : public AnnotationObject {
 public:
  AnnotationMultiPoint();
  ~AnnotationMultiPoint() override;

  using AnnotationObject::CopyDataFrom;
  using AnnotationObject::CopyDataTo;
  void SetDisplayRect(const tagRect& rect) override;
  bool CopyDataFrom(AnnotationObject* other) override;
  bool CopyDataFromJson(std::string text) override;
  bool CopyDataToJson(std::string& out) override;

  virtual bool CopyDataFrom(const room_pdu::AnnotationMultiPoint* message);
  virtual bool CopyDataFromScaled(const room_pdu::AnnotationMultiPoint* message);
  virtual bool CopyDataToScaled(room_pdu::AnnotationMultiPoint* message);

  const std::vector<tagPoint>& points() const { return points_; }
  void AddPoint(const tagPoint& p) { points_.push_back(p); }

 protected:
  std::vector<tagPoint> points_;
};

class NYXBASE_API AnnotationPolyline : public AnnotationMultiPoint {
 public:
  AnnotationPolyline();
  bool HitTest(const tagPoint& point) override;
};

// The record of one erase: which objects it hid. The objects stay owned by
// the history, which unbinds an object from every eraser before freeing it.
class NYXBASE_API AnnotationEraser : public AnnotationObject {
 public:
  AnnotationEraser();
  // Hides nothing itself: the hit test that found |objects| disabled them.
  explicit AnnotationEraser(const std::vector<AnnotationObject*>& objects);
  ~AnnotationEraser() override;

  using AnnotationObject::CopyDataFrom;
  using AnnotationObject::CopyDataTo;
  bool Draw(const NYXContext& context, bool update) override;
  bool HitTest(const tagPoint& point) override;

  virtual bool CopyDataFrom(const room_pdu::AnnotationList* message);
  virtual bool CopyDataTo(room_pdu::AnnotationList* message);

  // Undo of the erase: shows the objects again; redo hides them again.
  void RestoreErased();
  void ReapplyErase();
  void SetErasedObjects(const std::vector<AnnotationObject*>& objects);
  void GetErasedIds(std::vector<std::string>& out);
  // Drops |object| from the erased list (its id stays): it is about to be
  // freed.
  void ForgetErased(AnnotationObject* object);
  std::vector<AnnotationObject*> ErasedObjects();

 private:
  AnnotationEraser(const AnnotationEraser&) = delete;
  AnnotationEraser& operator=(const AnnotationEraser&) = delete;

  std::vector<AnnotationObject*> erased_objects_;
  std::vector<std::string> erased_ids_;
  rtc::CriticalSection* lock_;
};

}  // namespace rtcimp
