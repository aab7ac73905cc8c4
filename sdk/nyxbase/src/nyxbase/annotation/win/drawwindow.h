#pragma once

// The window over the display window that shows the shape being drawn
// (the rubber band). It has no content of its own: the tool rendering
// replaces its whole picture on each preview, and every redraw of the
// window itself (creation, a paint request, the controller's full
// repaint) leaves it fully transparent.

#include "src/nyxbase/annotation/win/transparentwindow.h"

namespace rtcimp {

class DrawWindowWTL : public TransparentWindowWTL {
 public:
  DrawWindowWTL();
  ~DrawWindowWTL() override;

  // Paint requests answered so far.
  int paints() const { return paints_; }

 protected:
  bool ProcessWindowMessage(uint32_t message,
                            uint64_t wparam,
                            int64_t lparam,
                            int64_t* result) override;

 private:
  int paints_ = 0;
};

}  // namespace rtcimp
