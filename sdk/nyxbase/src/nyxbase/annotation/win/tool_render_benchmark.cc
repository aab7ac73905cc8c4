// 500 free-hand strokes of 50 points painted through the tool rendering
// into a 1920 x 1080 surface, against cairo stroking the same paths bare
// (same pen: width 4, round caps and joins). Prints the ratio of the
// medians.

#include <cairo.h>
#include <stdio.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "nyx/nyx_common.h"
#include "src/nyxbase/annotation/toolrenderer.h"
#include "src/nyxbase/annotation/win/windowtoolrenderer.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace {

// Built once, on the first call, and shared by both benchmarks, so the two paint the very same
// points.
const std::vector<rtcimp::ToolShape>& Strokes() {
  static const std::vector<rtcimp::ToolShape> strokes = [] {
    std::vector<rtcimp::ToolShape> out;
    for (int s = 0; s < 500; ++s) {
      rtcimp::ToolShape shape;
      shape.tool_type = vexo::nyx::att_polyline;
      shape.line_color = rtcimp::tagColor(255, 0, 0, 255);
      shape.line_width = 4;
      shape.line_arrow = vexo::nyx::line_arrow_none;
      for (int p = 0; p < 50; ++p) {
        // The remainders keep points inside the 1920 x 1080 surface. A stroke that reaches the
        // edge wraps: in stroke 51, x goes from 1898 to 9, which gives one long segment across the
        // picture.
        shape.points.emplace_back((s * 37 + p * 11) % 1900,
                                  (s * 53 + p * 7 + (p % 5) * 9) % 1060);
      }
      out.push_back(shape);
    }
    return out;
  }();
  return strokes;
}

void BM_ToolRendering(benchmark::State& state) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
  rtcimp::SurfaceToolRenderer renderer(surface);
  for (auto _ : state) {
    // The surface is not cleared between rounds. The paint is opaque red, so later rounds repeat
    // the same work over the same pixels.
    for (const rtcimp::ToolShape& s : Strokes())
      renderer.PaintDisplay(s, false);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
}
// The unit has to stay milliseconds here and below, because main prints the figure as ms.
BENCHMARK(BM_ToolRendering)->Unit(benchmark::kMillisecond);

void BM_CairoBare(benchmark::State& state) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
  for (auto _ : state) {
    for (const rtcimp::ToolShape& s : Strokes()) {
      // A fresh context for each stroke puts its creation and release into the baseline's time as
      // well.
      cairo_t* cr = cairo_create(surface);
      cairo_set_source_rgba(cr, 1, 0, 0, 1);
      cairo_set_line_width(cr, 4);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_move_to(cr, s.points[0].x, s.points[0].y);
      for (size_t i = 1; i < s.points.size(); ++i)
        cairo_line_to(cr, s.points[i].x, s.points[i].y);
      cairo_stroke(cr);
      cairo_destroy(cr);
    }
    // Completes pending drawing before the pixel pointer is taken, so that it is part of the
    // measured time.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoBare)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours = reporter.Find("BM_ToolRendering");
  const rtc::MedianReporter::Figures* bare = reporter.Find("BM_CairoBare");
  // Either result can be absent, for example when a filter on the command line leaves a benchmark
  // out. The ratio is then skipped, as it is for a baseline time of 0.
  if (ours && bare && bare->real_time > 0) {
    printf("tool rendering: %.2f ms for 500 strokes of 50 points, %.2f times "
           "cairo bare\n",
           ours->real_time, ours->real_time / bare->real_time);
  }
  return 0;
}
