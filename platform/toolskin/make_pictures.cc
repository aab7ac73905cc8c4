// Draws the placeholder pictures of the toolbar and pointer windows into
// the folder given: simple glyphs on the toolbar's dark ground, so that
// every id the windows ask for exists.
//
//   make_pictures OUT_FOLDER

#include <cairo.h>
#include <math.h>
#include <stdio.h>

#include <string>

namespace {

void Save(cairo_surface_t* s, const std::string& folder, int id) {
  const std::string file = folder + "/" + std::to_string(id) + ".png";
  if (cairo_surface_write_to_png(s, file.c_str()) != CAIRO_STATUS_SUCCESS)
    fprintf(stderr, "cannot write %s\n", file.c_str());
  cairo_surface_destroy(s);
}

// A glyph for |id| in the box (x, y, size), in the current colour.
void Glyph(cairo_t* cr, int id, double x, double y, double size) {
  const double m = size * 0.2, s = size - 2 * m;
  x += m;
  y += m;
  cairo_set_line_width(cr, size / 12);
  switch (id % 8) {
    case 0:
      cairo_rectangle(cr, x, y, s, s);
      break;
    case 1:
      cairo_arc(cr, x + s / 2, y + s / 2, s / 2, 0, 2 * M_PI);
      break;
    case 2:
      cairo_move_to(cr, x, y + s);
      cairo_line_to(cr, x + s, y);
      break;
    case 3:
      cairo_move_to(cr, x + s / 2, y);
      cairo_line_to(cr, x + s, y + s / 2);
      cairo_line_to(cr, x + s / 2, y + s);
      cairo_line_to(cr, x, y + s / 2);
      cairo_close_path(cr);
      break;
    case 4:
      cairo_move_to(cr, x, y + s * 2 / 3);
      cairo_line_to(cr, x + s / 3, y + s);
      cairo_line_to(cr, x + s, y);
      break;
    case 5:
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + s, y + s);
      cairo_move_to(cr, x, y + s);
      cairo_line_to(cr, x + s, y);
      break;
    case 6:
      cairo_move_to(cr, x, y + s / 2);
      cairo_curve_to(cr, x + s / 3, y, x + s * 2 / 3, y + s, x + s, y + s / 2);
      break;
    default:
      cairo_move_to(cr, x, y + s / 2);
      cairo_line_to(cr, x + s, y + s / 2);
      cairo_move_to(cr, x + s * 0.7, y + s * 0.3);
      cairo_line_to(cr, x + s, y + s / 2);
      cairo_line_to(cr, x + s * 0.7, y + s * 0.7);
      break;
  }
  cairo_stroke(cr);
}

// A two-state button strip: normal on the left, selected on the right.
void Button(const std::string& folder, int id) {
  const int half = 50;
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * half, half);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
  Glyph(cr, id, 0, 0, half);
  cairo_set_source_rgb(cr, 0.2, 0.6, 1.0);
  Glyph(cr, id, half, 0, half);
  cairo_destroy(cr);
  Save(s, folder, id);
}

void Cell(const std::string& folder, int id, int size) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
  Glyph(cr, id, 0, 0, size);
  cairo_destroy(cr);
  Save(s, folder, id);
}

// The laser pointer: a red dot in a soft ring (hover), a filled one (hit).
void Pointer(const std::string& folder, int id, bool hit) {
  const int size = 31;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 1, 0, 0, hit ? 0.9 : 0.35);
  cairo_arc(cr, size / 2.0, size / 2.0, size / 2.0 - 1, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_arc(cr, size / 2.0, size / 2.0, 4, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_destroy(cr);
  Save(s, folder, id);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_pictures OUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (int id : {101, 102, 103, 125, 126, 127, 136, 137, 2021})
    Button(folder, id);
  for (int id = 110; id <= 124; ++id)
    Cell(folder, id, 35);
  for (int id : {2025, 2026})
    Cell(folder, id, 30);
  Pointer(folder, 2027, false);
  Pointer(folder, 135, true);
  return 0;
}
