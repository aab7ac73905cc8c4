/*
 * Turns a tool type number into a new drawing tool and hands it out through one of its two base
 * classes. Both Create functions use the same switch, so a type gives the same class either way.
 * The caller receives a raw pointer that nothing here keeps.
 */
#include "src/nyxbase/annotation/drawtool.h"

namespace rtcimp {

namespace {

// Both faces of one new tool object.
struct NewTool {
  AnnotationObject* object = nullptr;
  DrawTool* tool = nullptr;
};

template <class Tool>
NewTool Of() {
  Tool* t = new Tool();
  // Each member converts from Tool* to its own base, and the two addresses may differ, so one must
  // not be cast into the other.
  return {t, t};
}

NewTool MakeTool(int type) {
  switch (type) {
    case vexo::nyx::att_mouse:
    case vexo::nyx::att_polygon:
    case vexo::nyx::att_eraser_rectangle:
      return Of<DrawToolNothingWTL>();
    case vexo::nyx::att_line:
      return Of<DrawToolLineWTL>();
    case vexo::nyx::att_rectangle:
      return Of<DrawToolRectangleWTL>();
    case vexo::nyx::att_ellipse:
      return Of<DrawToolEllipseWTL>();
    case vexo::nyx::att_polyline:
      return Of<DrawToolPolylineWTL>();
    case vexo::nyx::att_hlight_point:
      return Of<DrawToolHighlightPointWTL>();
    case vexo::nyx::att_hlight_texttag:
      return Of<DrawToolHighlightTextWTL>();
    case vexo::nyx::att_eraser_line:
      return Of<DrawToolEraserLineWTL>();
    case vexo::nyx::att_rhomb:
      return Of<DrawToolRhombWTL>();
    case vexo::nyx::att_arrow:
      return Of<DrawToolArrowWTL>();
    case vexo::nyx::att_success:
      return Of<DrawToolSuccessWTL>();
    case vexo::nyx::att_failure:
      return Of<DrawToolFailureWTL>();
    default:
      // Unknown types, including combined bits, give null from both Create functions.
      return NewTool();
  }
}

}  // namespace

AnnotationObject* AnnotationObject::Create(vexo::nyx::AnnotationToolType type) {
  return MakeTool(type).object;
}

DrawTool* DrawTool::Create(int type) {
  return MakeTool(type).tool;
}

}  // namespace rtcimp
