#include "src/nyxbase/annotation/drawtoolbar/boxpainter.h"

#include <cairo.h>
#include <math.h>

#include <algorithm>

namespace rtcimp {

void SetSourceArgb(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0,
                        ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

namespace {

uint32_t WithAlpha(uint32_t argb, double share) {
  const uint32_t a = static_cast<uint32_t>((argb >> 24) * share + 0.5);
  return (std::min<uint32_t>(a, 255) << 24) | (argb & 0xFFFFFF);
}

BoxRect Grow(const BoxRect& r, double by) {
  return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

// Rings of one pixel from |inner| outwards, |steps| of them, alpha going
// down linearly: the distance fade of a gradient from the box's edge.
void FadeRing(cairo_t* cr,
              const BoxRect& inner,
              double radius,
              uint32_t argb,
              int steps) {
  cairo_save(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (int i = 0; i < steps; ++i) {
    cairo_new_path(cr);
    RoundedRectPath(cr, Grow(inner, i + 1), radius + i + 1);
    RoundedRectPath(cr, Grow(inner, i), radius + i);
    SetSourceArgb(cr, WithAlpha(argb, 1.0 - (i + 0.5) / steps));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void BorderAndFill(cairo_t* cr,
                   const BoxRect& r,
                   double radius,
                   uint32_t border_argb,
                   uint32_t top_argb,
                   uint32_t bottom_argb) {
  cairo_new_path(cr);
  RoundedRectPath(cr, {r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1}, radius);
  SetSourceArgb(cr, border_argb);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
  auto stop = [gradient](double at, uint32_t c) {
    cairo_pattern_add_color_stop_rgba(
        gradient, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
        (c & 0xFF) / 255.0, (c >> 24) / 255.0);
  };
  stop(0, top_argb);
  stop(1, bottom_argb);
  RoundedRectPath(cr, {r.x + 1, r.y + 1, r.w - 2, r.h - 2},
                  std::max(0.0, radius - 1));
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

}  // namespace

void RoundedRectPath(cairo_t* cr, const BoxRect& r, double radius) {
  const double rr = std::max(0.0, std::min({radius, r.w / 2, r.h / 2}));
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.x + rr, r.y + rr, rr, M_PI, 1.5 * M_PI);
  cairo_arc(cr, r.x + r.w - rr, r.y + rr, rr, 1.5 * M_PI, 2 * M_PI);
  cairo_arc(cr, r.x + r.w - rr, r.y + r.h - rr, rr, 0, 0.5 * M_PI);
  cairo_arc(cr, r.x + rr, r.y + r.h - rr, rr, 0.5 * M_PI, M_PI);
  cairo_close_path(cr);
}

void DrawGlowingBox(cairo_t* cr,
                    const BoxRect& r,
                    double radius,
                    uint32_t border_argb,
                    uint32_t top_argb,
                    uint32_t bottom_argb,
                    uint32_t glow_argb,
                    int glow) {
  FadeRing(cr, r, radius, glow_argb, glow);
  BorderAndFill(cr, r, radius, border_argb, top_argb, bottom_argb);
}

void DrawShadowedBox(cairo_t* cr,
                     const BoxRect& r,
                     double radius,
                     uint32_t border_argb,
                     uint32_t top_argb,
                     uint32_t bottom_argb,
                     uint32_t shadow_argb,
                     int offset) {
  // The moved box, minus the box itself, fading towards its edge.
  cairo_save(cr);
  cairo_new_path(cr);
  RoundedRectPath(cr, r, radius);
  cairo_rectangle(cr, r.x - offset, r.y - offset, r.w + 4 * offset,
                  r.h + 4 * offset);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  const BoxRect moved{r.x + offset, r.y + offset, r.w, r.h};
  FillFadingRoundRect(cr, moved, radius, shadow_argb,
                      std::max(0.0, (moved.w - 3.0 * offset) / moved.w));
  cairo_restore(cr);
  BorderAndFill(cr, r, radius, border_argb, top_argb, bottom_argb);
}

void FillFadingRoundRect(cairo_t* cr,
                         const BoxRect& r,
                         double radius,
                         uint32_t argb,
                         double focus) {
  const double margin = std::min(r.w, r.h) * (1 - focus) / 2;
  const int steps = std::max(1, static_cast<int>(ceil(margin)));
  const BoxRect solid = Grow(r, -static_cast<double>(steps));
  cairo_save(cr);
  cairo_new_path(cr);
  if (solid.w > 0 && solid.h > 0) {
    RoundedRectPath(cr, solid, std::max(0.0, radius - steps));
    SetSourceArgb(cr, argb);
    cairo_fill(cr);
    FadeRing(cr, solid, std::max(0.0, radius - steps), argb, steps);
  } else {
    RoundedRectPath(cr, r, radius);
    SetSourceArgb(cr, WithAlpha(argb, 0.5));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace rtcimp
