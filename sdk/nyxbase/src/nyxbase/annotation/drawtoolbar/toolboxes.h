#pragma once

// The three pop-up boxes of the toolbar: fifteen pen styles, sixteen
// colours, and the two highlight tools. Each is made hidden.

#include "src/nyxbase/annotation/drawtoolbar/toolwindow.h"

namespace rtcimp {

enum : int {
  kPenBoxId = 2001,
  kColorBoxId = 2020,
  kHighlightBoxId = 2029,
};

class PenBox : public ToolWindow {
 public:
  PenBox();
  int OnCreate() override;
};

class ColorBox : public ToolWindow {
 public:
  ColorBox();
  int OnCreate() override;
  // The opaque colour of a swatch id as ARGB; opaque black for others.
  static uint32_t ColorOf(int id);
};

class HighlightBox : public ToolWindow {
 public:
  HighlightBox();
  int OnCreate() override;
};

}  // namespace rtcimp
