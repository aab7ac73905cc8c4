// Decodes outside bytes as a whiteboard background: none may crash, and a
// picture that decodes stays within the size limit.

#include <cairo.h>
#include <stddef.h>
#include <stdint.h>

#include "src/nyxbase/annotation/win/backgroundimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cairo_surface_t* s = rtcimp::DecodeBackgroundImage(data, size);
  if (!s)
    return 0;
  if (cairo_image_surface_get_width(s) > rtcimp::kMaxBackgroundSide ||
      cairo_image_surface_get_height(s) > rtcimp::kMaxBackgroundSide)
    __builtin_trap();
  cairo_surface_destroy(s);
  return 0;
}
