/*
 * Supplies the do-nothing base behaviour of a window presenter, picks the presenter the process
 * uses, and scales pixel pictures. An operation that a presenter doesn't provide reports failure
 * through false or 0, so callers need no separate capability check. One atomic pointer holds the
 * installed presenter; while it is null, lookups fall back to a real X11 presenter built on first
 * need.
 */
#include "nyx_os/window_presenter.h"

#include <atomic>

#include "stretch.h"

namespace nyx_os {

namespace {

// Not owned: whoever installs a presenter must keep it alive until another one, or null, takes its
// place.
std::atomic<WindowPresenter*> g_installed{nullptr};

WindowPresenter* RealWindowPresenter() {
  // Never destroyed: other libraries may still ask during process exit.
  static WindowPresenter* real = CreateX11WindowPresenter(nullptr).release();
  return real;
}

}  // namespace

WindowPresenter::~WindowPresenter() = default;

WindowId WindowPresenter::CreateChild(WindowId, const Rect&, const std::string&) {
  return 0;
}
void WindowPresenter::DestroyChild(WindowId) {}
bool WindowPresenter::MoveChild(WindowId, const Rect&) {
  return false;
}
bool WindowPresenter::ShowChild(WindowId) {
  return false;
}
bool WindowPresenter::FocusChild(WindowId) {
  return false;
}
bool WindowPresenter::SetChildArrowCursor(WindowId) {
  return false;
}
bool WindowPresenter::PaintChild(WindowId,
                                 const uint8_t*,
                                 int,
                                 int,
                                 int,
                                 const Rect&) {
  return false;
}
bool WindowPresenter::PostToForeignWindow(WindowId, uint32_t, uint64_t, int64_t) {
  return false;
}
void WindowPresenter::WakeInput() {}
WindowId WindowPresenter::CreateTopLevel(WindowId,
                                         const Rect&,
                                         const std::string&,
                                         uint32_t) {
  return 0;
}
uint32_t WindowPresenter::GetExStyle(WindowId) {
  return 0;
}
bool WindowPresenter::SetExStyle(WindowId, uint32_t) {
  return false;
}
bool WindowPresenter::UpdateLayered(WindowId,
                                    const Rect&,
                                    const uint8_t*,
                                    int) {
  return false;
}
// Falls back to updating the whole window and ignores the last rectangle, so the pixels must cover
// all of |rect|, not just the changed part.
bool WindowPresenter::UpdateLayeredPart(WindowId window,
                                        const Rect& rect,
                                        const uint8_t* pixels,
                                        int stride,
                                        const Rect&) {
  return UpdateLayered(window, rect, pixels, stride);
}
// On false the output is left unwritten, so callers must test the result before reading it.
bool WindowPresenter::GetScreenRect(WindowId, Rect*) {
  return false;
}
bool WindowPresenter::HideChild(WindowId) {
  return false;
}
bool WindowPresenter::GetCursorPos(int*, int*) {
  return false;
}
bool WindowPresenter::SetCursorShape(WindowId, PointerShape) {
  return false;
}
bool WindowPresenter::RaiseTopLevel(WindowId) {
  return false;
}
bool WindowPresenter::SetTitle(WindowId, const std::string&) {
  return false;
}
bool WindowPresenter::SetIcon(WindowId, const uint32_t*, int, int) {
  return false;
}

WindowPresenter* CurrentWindowPresenter() {
  // Read once into a local, so a swap to null on another thread can't slip in between the test and
  // the return.
  WindowPresenter* installed = g_installed.load();
  return installed ? installed : RealWindowPresenter();
}

// Null brings the real presenter back. The result is never the null marker: with nothing installed
// before, it is the real presenter, which this call creates if need be.
WindowPresenter* SetWindowPresenter(WindowPresenter* presenter) {
  WindowPresenter* previous = g_installed.exchange(presenter);
  return previous ? previous : RealWindowPresenter();
}

void StretchPixels(const uint8_t* src,
                   int src_width,
                   int src_height,
                   int src_stride,
                   uint32_t* dst,
                   int dst_width,
                   int dst_height) {
  // Nearest pixel: the centre of each destination pixel mapped back.
  for (int y = 0; y < dst_height; ++y) {
    // Doubling keeps the half-pixel centre in integers: going from 2 rows to 4, y = 0, 1, 2, 3
    // gives 2/8, 6/8, 10/8, 14/8, so rows 0, 0, 1, 1. The result stays below src_height, and the
    // 64-bit product avoids overflow.
    const int sy = static_cast<int>((2 * static_cast<int64_t>(y) + 1) *
                                    src_height / (2 * dst_height));
    // The source stride counts bytes, while the destination is packed with dst_width pixels to a
    // row.
    const uint32_t* row =
        reinterpret_cast<const uint32_t*>(src + static_cast<size_t>(sy) * src_stride);
    uint32_t* out = dst + static_cast<size_t>(y) * dst_width;
    for (int x = 0; x < dst_width; ++x) {
      const int sx = static_cast<int>((2 * static_cast<int64_t>(x) + 1) *
                                      src_width / (2 * dst_width));
      out[x] = row[sx];
    }
  }
}

}  // namespace nyx_os
