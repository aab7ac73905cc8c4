#pragma once

// The drawing tools: each is an annotation object of its tool type that
// follows the pointer (press, moves, release) and, once a shape is done,
// hands out a copy of it in the context's style.

#include <type_traits>

#include "src/nyxbase/annotation/annotationobject.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/annotation/toolrenderer.h"

namespace rtcimp {

class DrawTool {
 public:
  virtual ~DrawTool() {}
  // A new object (owned by the caller) with this tool's shape and the
  // context's style; null for tools that draw nothing.
  virtual AnnotationObject* Clone(const NYXContext& context) = 0;
  // True when the tool took the event; for TouchUp, a shape is ready.
  virtual bool TouchDown(const tagPoint& point, const NYXContext& context) = 0;
  virtual bool TouchUp(const tagPoint& point, const NYXContext& context) = 0;
  virtual bool MoveTo(const tagPoint& point, const NYXContext& context) = 0;
  virtual bool IsDrawing() = 0;

  // The tool of one tool bit (owned by the caller); null for any other
  // value.
  static DrawTool* Create(int type);
};

// An object class O that is also a tool and can copy itself.
template <class O>
class CloneFuncImp : public O, public DrawTool {
 public:
  AnnotationObject* Clone(const NYXContext& context) override {
    AnnotationObject* copy = AnnotationObject::Create(this->ToolType());
    if (!copy)
      return nullptr;
    copy->SetLineWidth(context.GetLineWidth());
    copy->SetLineColor(context.GetLineColor());
    copy->SetLineArrow(
        static_cast<vexo::nyx::LineArrowType>(context.GetLineArrow()));
    copy->SetFillColor(context.GetFillColor());
    copy->SetDisplayRect(context.GetDisplayRect());
    copy->SetAnnotationRect(context.GetAnnotationRect());
    copy->SetZoomMode(context.GetZoomMode());
    copy->CopyDataFrom(static_cast<AnnotationObject*>(this));
    return copy;
  }
  bool TouchDown(const tagPoint&, const NYXContext&) override { return true; }
  bool TouchUp(const tagPoint&, const NYXContext&) override { return true; }
  bool MoveTo(const tagPoint&, const NYXContext&) override { return true; }
  bool IsDrawing() override { return true; }
};

using DrawToolLine = CloneFuncImp<AnnotationLine>;
using DrawToolRectangle = CloneFuncImp<AnnotationRectangle>;
using DrawToolEllipse = CloneFuncImp<AnnotationEllipse>;
using DrawToolRhomb = CloneFuncImp<AnnotationRhomb>;
using DrawToolArrow = CloneFuncImp<AnnotationArrow>;
using DrawToolPolyline = CloneFuncImp<AnnotationPolyline>;
using DrawToolEraserLine = CloneFuncImp<AnnotationEraser>;
using DrawToolSuccess = CloneFuncImp<AnnotationSuccess>;
using DrawToolFailure = CloneFuncImp<AnnotationFailure>;
using DrawToolHighlightPoint = CloneFuncImp<AnnotationHighlightPoint>;
using DrawToolHighlightText = CloneFuncImp<AnnotationArrow>;

// The input handling shared by the tools: a press inside the display
// rectangle arms the tool, moves and the release are pinned to that
// rectangle, and the shape is painted through the context's renderer.
template <class T>
class DrawToolHandleWTL : public T {
 public:
  bool TouchDown(const tagPoint& p, const NYXContext& context) override {
    if (pressed_ || !context.GetDisplayRect().Contains(p))
      return false;
    OnTouchDown(p);
    last_point_ = p;
    pressed_ = true;
    DrawPreview(context);
    return true;
  }

  bool MoveTo(const tagPoint& p, const NYXContext& context) override {
    tagPoint q = p;
    ClampToDisplay(q, context);
    if (!pressed_ || q == last_point_)
      return false;
    last_point_ = q;
    OnMoveTo(q);
    DrawPreview(context);
    return true;
  }

  bool TouchUp(const tagPoint& p, const NYXContext& context) override {
    if (!pressed_)
      return false;
    pressed_ = false;
    tagPoint q = p;
    ClampToDisplay(q, context);
    OnTouchUp(q);
    DrawPreview(context);
    CommitToDisplay(context);
    last_point_ = tagPoint();
    return true;
  }

  bool IsDrawing() override { return pressed_; }

  bool Draw(const NYXContext& context, bool update) override {
    if (!this->IsEnable())
      return true;
    ToolRenderer* renderer = context.GetRenderer();
    if (update && renderer) {
      // An object from another participant: the windows show it with the
      // others of its batch.
      const ToolShape shape = OwnShape();
      if (context.GetDrawWindow().IsValid())
        renderer->ShowInDrawWindowLater(shape);
      renderer->PaintDisplayLater(shape);
      return true;
    }
    ShowInDrawWindow(context);
    if (renderer)
      renderer->PaintDisplay(OwnShape(), update);
    return true;
  }

 protected:
  virtual void ClampToDisplay(tagPoint& q, const NYXContext& context) {
    const tagRect r = context.GetDisplayRect();
    if (r.Contains(q))
      return;
    if (q.x < r.left)
      q.x = r.left;
    else if (q.x > r.right)
      q.x = r.right;
    if (q.y < r.top)
      q.y = r.top;
    else if (q.y > r.bottom)
      q.y = r.bottom;
  }
  virtual void OnTouchDown(const tagPoint& p) = 0;
  virtual void OnTouchUp(const tagPoint& p) = 0;
  virtual void OnMoveTo(const tagPoint& p) = 0;
  // The bare geometry of the shape.
  virtual void DrawShape(ToolShape* shape) {
    shape->tool_type = this->tool_type_;
    if constexpr (std::is_base_of<Annotation2Point, T>::value) {
      shape->start = this->start_;
      shape->end = this->end_;
    } else if constexpr (std::is_base_of<AnnotationMultiPoint, T>::value) {
      shape->points = this->points_;
    }
  }
  // The shape in the context's style, alone in the drawing window.
  virtual void DrawPreview(const NYXContext& context) {
    if (context.GetRenderer() && context.GetDrawWindow().IsValid())
      context.GetRenderer()->ShowInDrawWindow(ContextShape(context));
  }
  // The same in the object's own style.
  virtual void ShowInDrawWindow(const NYXContext& context) {
    if (context.GetRenderer() && context.GetDrawWindow().IsValid())
      context.GetRenderer()->ShowInDrawWindow(OwnShape());
  }
  // The shape in the context's style, into the display picture.
  virtual void CommitToDisplay(const NYXContext& context) {
    if (context.GetRenderer())
      context.GetRenderer()->PaintDisplay(ContextShape(context), true);
  }

  ToolShape ContextShape(const NYXContext& context) {
    ToolShape shape;
    DrawShape(&shape);
    shape.line_color = context.GetLineColor();
    shape.fill_color = context.GetFillColor();
    shape.line_width = context.GetDisplayLineWidth();
    shape.line_arrow = context.GetLineArrow();
    return shape;
  }
  ToolShape OwnShape() {
    ToolShape shape;
    DrawShape(&shape);
    shape.line_color = this->line_color_;
    shape.fill_color = this->fill_color_;
    shape.line_width = this->line_width_;
    shape.line_arrow = this->line_arrow_;
    return shape;
  }

  // Places a W x H box whose right edge is at p.x and whose vertical middle
  // is at p.y (stamps and the highlight text tag).
  void PlaceBox(const tagPoint& p, int32_t w, int32_t h) {
    this->end_ = tagPoint(p.x, p.y + h / 2);
    this->start_ = tagPoint(this->end_.x - w, this->end_.y - h);
  }

  bool pressed_ = false;
  tagPoint last_point_;
};

// Line, rectangle, ellipse and rhomb: from the press to the pointer.
template <class T>
class DrawToolHandle2PointWTL : public DrawToolHandleWTL<T> {
 protected:
  void OnTouchDown(const tagPoint& p) override {
    this->start_ = p;
    this->end_ = p;
  }
  void OnTouchUp(const tagPoint& p) override { this->end_ = p; }
  void OnMoveTo(const tagPoint& p) override { this->end_ = p; }
};

class DrawToolLineWTL : public DrawToolHandle2PointWTL<DrawToolLine> {};
class DrawToolRectangleWTL
    : public DrawToolHandle2PointWTL<DrawToolRectangle> {};
class DrawToolEllipseWTL : public DrawToolHandle2PointWTL<DrawToolEllipse> {};
class DrawToolRhombWTL : public DrawToolHandle2PointWTL<DrawToolRhomb> {};

class DrawToolPolylineWTL : public DrawToolHandleWTL<DrawToolPolyline> {
 protected:
  void OnTouchDown(const tagPoint& p) override {
    points_.clear();
    points_.push_back(p);
  }
  void OnTouchUp(const tagPoint& p) override { points_.push_back(p); }
  void OnMoveTo(const tagPoint& p) override { points_.push_back(p); }
};

// A stamp of a fixed size, placed where the button is released.
template <class T, int32_t W, int32_t H>
class DrawToolStampWTL : public DrawToolHandleWTL<T> {
 public:
  bool MoveTo(const tagPoint&, const NYXContext&) override { return false; }

 protected:
  void OnTouchDown(const tagPoint&) override {}
  void OnTouchUp(const tagPoint& p) override { this->PlaceBox(p, W, H); }
  void OnMoveTo(const tagPoint&) override {}
  void DrawPreview(const NYXContext&) override {}
};

class DrawToolArrowWTL : public DrawToolStampWTL<DrawToolArrow, 24, 18> {};
class DrawToolSuccessWTL : public DrawToolStampWTL<DrawToolSuccess, 18, 15> {};
class DrawToolFailureWTL : public DrawToolStampWTL<DrawToolFailure, 16, 16> {};

// The highlight tools show their marks in windows of their own: nothing is
// painted into the drawing or display surfaces.
template <class T>
class DrawToolHighlightWTL : public DrawToolHandleWTL<T> {
 public:
  bool MoveTo(const tagPoint&, const NYXContext&) override { return false; }

 protected:
  void OnTouchUp(const tagPoint&) override {}
  void OnMoveTo(const tagPoint&) override {}
  void DrawPreview(const NYXContext&) override {}
  void CommitToDisplay(const NYXContext&) override {}
};

class DrawToolHighlightPointWTL
    : public DrawToolHighlightWTL<DrawToolHighlightPoint> {
 protected:
  void OnTouchDown(const tagPoint& p) override {
    start_ = p;
    end_ = p;
  }
};

class DrawToolHighlightTextWTL
    : public DrawToolHighlightWTL<DrawToolHighlightText> {
 public:
  DrawToolHighlightTextWTL() { tool_type_ = vexo::nyx::att_hlight_texttag; }

 protected:
  void OnTouchDown(const tagPoint& p) override { PlaceBox(p, 80, 32); }
};

// Only tracks the button: the controller erases while it is held.
class DrawToolEraserLineWTL : public DrawToolHandleWTL<DrawToolEraserLine> {
 protected:
  void OnTouchDown(const tagPoint&) override {}
  void OnTouchUp(const tagPoint&) override {}
  void OnMoveTo(const tagPoint&) override {}
  void DrawPreview(const NYXContext&) override {}
  void CommitToDisplay(const NYXContext&) override {}
};

// The tools that draw nothing (mouse, polygon, eraser rectangle).
class DrawToolNothingWTL : public AnnotationObject, public DrawTool {
 public:
  AnnotationObject* Clone(const NYXContext&) override { return nullptr; }
  bool TouchDown(const tagPoint&, const NYXContext&) override { return false; }
  bool TouchUp(const tagPoint&, const NYXContext&) override { return false; }
  bool MoveTo(const tagPoint&, const NYXContext&) override { return false; }
  bool IsDrawing() override { return false; }
  bool Draw(const NYXContext&, bool) override { return false; }
  bool HitTest(const tagPoint&) override { return false; }
};

}  // namespace rtcimp
