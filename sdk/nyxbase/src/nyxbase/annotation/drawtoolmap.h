#pragma once

// One drawing tool per tool bit, made when annotation starts, and the tool
// currently selected.

#include <map>

#include "webrtc/base/criticalsection.h"

namespace rtcimp {

class DrawTool;

class DrawToolMap {
 public:
  DrawToolMap();
  virtual ~DrawToolMap();

  // The tools of every bit from 2 to 8192; the mouse gets none. Bits that
  // already have a tool keep it.
  void initDrawTools();
  void addDrawTool(int type);
  bool hasDrawTool(int type);
  // The tool of |type| becomes current; null (the current tool kept) when
  // the map has none for it.
  DrawTool* setCurrentType(int type);
  DrawTool* currentTool();

  // "annotation_tool_line" and so on; "err" for a value that is no tool.
  static const char* ToolName(int type);

 private:
  DrawToolMap(const DrawToolMap&) = delete;
  DrawToolMap& operator=(const DrawToolMap&) = delete;

  DrawTool* current_;
  std::map<int, DrawTool*> tools_;
  rtc::CriticalSection lock_;
};

}  // namespace rtcimp
