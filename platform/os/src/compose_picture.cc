/*
 * Scales one picture into a rectangle of another with cairo, working directly on the caller's
 * pixel memory: it paints the target opaque black, then draws the source over it, clipped to the
 * rectangle.
 */
#include "compose_picture.h"

#include <cairo.h>

namespace nyx_os {

void ComposePicture(const uint8_t* src,
                    int src_width,
                    int src_height,
                    int src_stride,
                    uint32_t* dst,
                    int dst_width,
                    int dst_height,
                    const Rect& dest) {
  if (dst_width <= 0 || dst_height <= 0)
    return;
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(dst), CAIRO_FORMAT_ARGB32, dst_width,
      dst_height, dst_width * 4);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  // Without a usable source or rectangle the result is the black picture alone.
  if (src && src_width > 0 && src_height > 0 && dest.width() > 0 &&
      dest.height() > 0) {
    // The x byte of the source is whatever the converter left: read the
    // pixels as opaque.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(src), CAIRO_FORMAT_RGB24, src_width,
        src_height, src_stride);
    cairo_rectangle(cr, dest.left, dest.top, dest.width(), dest.height());
    cairo_clip(cr);
    // The origin moves before the scale is set, so the offset stays in target pixels; a 640 wide
    // source in a 320 wide |dest| scales by 0.5.
    cairo_translate(cr, dest.left, dest.top);
    cairo_scale(cr, static_cast<double>(dest.width()) / src_width,
                static_cast<double>(dest.height()) / src_height);
    // Set after the transform, because cairo fixes a pattern to the user space in force at this
    // call.
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // Edge pixels repeat instead of fading into the black around them.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_surface_destroy(picture);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
}

}  // namespace nyx_os
