#pragma once

// The floating annotation toolbar: tools, pens, colours, undo, redo,
// clear and save, turned into calls on a room's annotation module.

#include <vector>

#include "nyx/nyx_types.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IMAnnotation;

class IToolbar {
 public:
  // The module the toolbar drives (not owned); until one is set, choices
  // change only the toolbar's own look. Returns 0.
  virtual int setAnnotation(IMAnnotation* annotation) = 0;
  // Appends the toolbar's window, then those of its boxes (pen, colour,
  // highlight) once they exist. Returns 0.
  virtual int getWindowIds(std::vector<WindowId>& windows) = 0;
  // Makes the window on the first call, moves its top-left corner to
  // (x, y) on the desktop, selects the mouse tool and shows it. Returns 0.
  virtual int showAt(int x, int y) = 0;

  // A toolbar with every button, the laser pointer's included.
  NYXBASE_API static IToolbar* create();

  virtual ~IToolbar() {}
};

}  // namespace nyx
}  // namespace vexo
