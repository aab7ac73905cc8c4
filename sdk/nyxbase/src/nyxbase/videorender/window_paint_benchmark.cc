// One 1280x720 picture painted into a 1920x1080 child window (the paint of
// a video window: black fill, halftone-like scale, hand-over to the
// presenter) against the same scale made with bare cairo calls into a
// buffer of the window's size.

#include <cairo.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "nyx_os/virtual_window_presenter.h"
#include "nyx_os/window_messages.h"

namespace {

// Both axes grow by the same factor, 1920 / 1280 = 1080 / 720 = 1.5, so the scaled picture fills
// the window exactly.
const int kSrcWidth = 1280;
const int kSrcHeight = 720;
const int kDstWidth = 1920;
const int kDstHeight = 1080;

// Opaque 0xAARRGGBB pixels whose channels wrap at 256: x = 300, y = 2 gives 0xFF2C022E.
std::vector<uint32_t> Picture() {
  std::vector<uint32_t> p(kSrcWidth * kSrcHeight);
  for (int y = 0; y < kSrcHeight; ++y)
    for (int x = 0; x < kSrcWidth; ++x)
      p[y * kSrcWidth + x] = 0xFF000000u | ((x & 0xFF) << 16) |
                             ((y & 0xFF) << 8) | ((x + y) & 0xFF);
  return p;
}

struct NoMessages : nyx_os::WindowHandler {
  bool OnMessage(nyx_os::WindowId, uint32_t, uint64_t, int64_t) override {
    return false;
  }
};

void BM_WindowPaint_1280x720_To_1920x1080(benchmark::State& state) {
  nyx_os::VirtualWindowPresenter screen(kDstWidth, kDstHeight);
  const nyx_os::WindowId parent = screen.AddWindow(kDstWidth, kDstHeight);
  // Installed before the child window is created, and outside the timed loop like the rest of the
  // setup.
  nyx_os::SetWindowPresenter(&screen);
  NoMessages handler;
  const nyx_os::WindowId window = nyx_os::CreateChildWindow(
      parent, nyx_os::Rect{0, 0, kDstWidth, kDstHeight}, "bench", &handler);
  const std::vector<uint32_t> picture = Picture();
  const nyx_os::Rect dest{0, 0, kDstWidth, kDstHeight};
  for (auto _ : state) {
    nyx_os::PaintPicture(window,
                         reinterpret_cast<const uint8_t*>(picture.data()),
                         kSrcWidth, kSrcHeight, kSrcWidth * 4, dest);
  }
  // The window goes while its presenter and handler still exist; the global pointer is then
  // cleared before the local screen ends, or it would dangle.
  nyx_os::DestroyWindow(window);
  nyx_os::SetWindowPresenter(nullptr);
}
BENCHMARK(BM_WindowPaint_1280x720_To_1920x1080)->Unit(benchmark::kMillisecond);

void BM_CairoScale_1280x720_To_1920x1080(benchmark::State& state) {
  std::vector<uint32_t> picture = Picture();
  std::vector<uint32_t> out(kDstWidth * kDstHeight);
  // Both surfaces borrow the vectors' memory, so the vectors must neither reallocate nor end
  // before the surfaces are destroyed. RGB24 still takes 4 bytes a pixel, hence the stride of
  // 5120.
  cairo_surface_t* src = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(picture.data()), CAIRO_FORMAT_RGB24,
      kSrcWidth, kSrcHeight, kSrcWidth * 4);
  cairo_surface_t* dst = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(out.data()), CAIRO_FORMAT_ARGB32,
      kDstWidth, kDstHeight, kDstWidth * 4);
  for (auto _ : state) {
    // A fresh context starts from the identity matrix; a reused one would compound the scale, 1.5
    // and then 2.25.
    cairo_t* cr = cairo_create(dst);
    // Must precede setting the source, which fixes the pattern to the matrix of that moment.
    cairo_scale(cr, static_cast<double>(kDstWidth) / kSrcWidth,
                static_cast<double>(kDstHeight) / kSrcHeight);
    cairo_set_source_surface(cr, src, 0, 0);
    // Filter and extend belong to the source pattern, so they are set after it is installed.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Edges padded, as the window's paint does (and pixman's fast path).
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Replaces the destination pixels instead of blending with the previous iteration's.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    benchmark::DoNotOptimize(out.data());
  }
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);
}
BENCHMARK(BM_CairoScale_1280x720_To_1920x1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
