#pragma once

// Text of the annotation windows with pango: the toolbar's captions, the
// highlight tag's name and the display window's warning, in the system's
// "Microsoft YaHei" face (fontconfig picks what stands for it).

#include <stdint.h>

#include <string>

typedef struct _cairo cairo_t;

namespace rtcimp {

// Draws UTF-8 |text| of |pixels| height in |argb|, centred in the box
// (x, y, width, height); a line too wide is cut at the box's edges.
void DrawCaption(cairo_t* cr,
                 const std::string& text,
                 double x,
                 double y,
                 double width,
                 double height,
                 int pixels,
                 uint32_t argb);

}  // namespace rtcimp
