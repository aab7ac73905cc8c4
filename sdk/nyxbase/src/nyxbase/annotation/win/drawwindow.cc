#include "src/nyxbase/annotation/win/drawwindow.h"

namespace rtcimp {

DrawWindowWTL::DrawWindowWTL() = default;

DrawWindowWTL::~DrawWindowWTL() = default;

bool DrawWindowWTL::ProcessWindowMessage(uint32_t message,
                                         uint64_t wparam,
                                         int64_t lparam,
                                         int64_t* result) {
  switch (message) {
    case nyx_os::kMsgPaint:
      // The empty picture is pushed again; the request is answered by
      // taking it, so it does not come back by itself.
      ++paints_;
      render();
      *result = 0;
      return true;
    case nyx_os::kMsgSize:
      // The surface keeps its size until the controller rebuilds.
      *result = 0;
      return true;
    default:
      return TransparentWindowWTL::ProcessWindowMessage(message, wparam,
                                                        lparam, result);
  }
}

}  // namespace rtcimp
