#pragma once

// The panels and highlights of the toolbar: rounded rectangles with a
// soft glow all round or a drop shadow, filled top to bottom with a
// gradient, and swatches that fade out at their edges.

#include <stdint.h>

typedef struct _cairo cairo_t;

namespace rtcimp {

struct BoxRect {
  double x, y, w, h;
};

void RoundedRectPath(cairo_t* cr, const BoxRect& r, double radius);

// The ring of |glow| pixels around the box fades from |glow_argb| at the
// box to transparent; then the 1-pixel border; then the gradient fill.
void DrawGlowingBox(cairo_t* cr,
                    const BoxRect& r,
                    double radius,
                    uint32_t border_argb,
                    uint32_t top_argb,
                    uint32_t bottom_argb,
                    uint32_t glow_argb,
                    int glow);
// The same with a shadow moved |offset| pixels right and down in place of
// the glow.
void DrawShadowedBox(cairo_t* cr,
                     const BoxRect& r,
                     double radius,
                     uint32_t border_argb,
                     uint32_t top_argb,
                     uint32_t bottom_argb,
                     uint32_t shadow_argb,
                     int offset);
// A rounded swatch: |argb| over the inner |focus| share of each side,
// fading to transparent at the edge.
void FillFadingRoundRect(cairo_t* cr,
                         const BoxRect& r,
                         double radius,
                         uint32_t argb,
                         double focus);

void SetSourceArgb(cairo_t* cr, uint32_t argb);

}  // namespace rtcimp
