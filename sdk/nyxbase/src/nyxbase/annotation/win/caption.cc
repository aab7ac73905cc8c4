/*
 * Lays out a text with pango and paints it centred in a box, with the clip and colour confined to
 * the call.
 */
#include "src/nyxbase/annotation/win/caption.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace rtcimp {

void DrawCaption(cairo_t* cr,
                 const std::string& text,
                 double x,
                 double y,
                 double width,
                 double height,
                 int pixels,
                 uint32_t argb) {
  if (text.empty() || width <= 0 || height <= 0)
    return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font =
      pango_font_description_from_string("Microsoft YaHei,WenQuanYi Micro Hei");
  // The size is in Pango units, 1024 to a pixel: 13 pixels are 13312, whatever the screen's
  // resolution.
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0,
                        ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
  // Text wider than the box loses the same on both sides: 140 pixels in a box of 100 start at x -
  // 20.
  cairo_move_to(cr, x + (width - w) / 2, y + (height - h) / 2);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_restore(cr);
}

}  // namespace rtcimp
