#include "src/nyxbase/annotation/drawtoolmap.h"

#include "src/nyxbase/annotation/annotationcapture.h"
#include "src/nyxbase/annotation/drawtool.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

DrawToolMap::DrawToolMap() : current_(nullptr) {}

DrawToolMap::~DrawToolMap() {
  rtc::CritScope scope(&lock_);
  for (auto& entry : tools_)
    delete entry.second;
  tools_.clear();
  current_ = nullptr;
}

void DrawToolMap::initDrawTools() {
  rtc::CritScope scope(&lock_);
  for (int type = vexo::nyx::att_line; type <= vexo::nyx::att_failure;
       type <<= 1) {
    addDrawTool(type);
  }
}

void DrawToolMap::addDrawTool(int type) {
  rtc::CritScope scope(&lock_);
  if (!AnnotationCapture::isSupported(type) || tools_.count(type))
    return;
  DrawTool* tool = DrawTool::Create(type);
  if (!tool) {
    RTLOG(LS_ERROR) << "DrawToolMap::initDrawTools " << ToolName(type)
                    << " not implement." << " this=" << this;
    return;
  }
  tools_[type] = tool;
}

bool DrawToolMap::hasDrawTool(int type) {
  rtc::CritScope scope(&lock_);
  return tools_.count(type) != 0;
}

DrawTool* DrawToolMap::setCurrentType(int type) {
  rtc::CritScope scope(&lock_);
  auto found = tools_.find(type);
  if (found == tools_.end())
    return nullptr;
  current_ = found->second;
  return current_;
}

DrawTool* DrawToolMap::currentTool() {
  rtc::CritScope scope(&lock_);
  return current_;
}

const char* DrawToolMap::ToolName(int type) {
  switch (type) {
    case vexo::nyx::att_mouse:
      return "annotation_tool_mouse";
    case vexo::nyx::att_line:
      return "annotation_tool_line";
    case vexo::nyx::att_rectangle:
      return "annotation_tool_rectangle";
    case vexo::nyx::att_ellipse:
      return "annotation_tool_ellipse";
    case vexo::nyx::att_polyline:
      return "annotation_tool_polyline";
    case vexo::nyx::att_polygon:
      return "annotation_tool_polygon";
    case vexo::nyx::att_hlight_point:
      return "annotation_tool_hlight_point";
    case vexo::nyx::att_hlight_texttag:
      return "annotation_tool_hlight_texttag";
    case vexo::nyx::att_eraser_line:
      return "annotation_tool_eraser_line";
    case vexo::nyx::att_eraser_rectangle:
      return "annotation_tool_eraser_rectangle";
    default:
      return "err";
  }
}

}  // namespace rtcimp
