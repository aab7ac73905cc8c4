#pragma once

// For benchmarks of the window renderer: a window and screen of one size
// that take every picture and show none of it, so that what putting the
// picture on a screen costs (the display system's part) stays out of the
// figure. Counts the pictures. Header-only.

#include <stdint.h>

#include <atomic>

#include "nyx_os/window_presenter.h"

namespace webrtc {
namespace test {

class NullWindowPresenter : public nyx_os::WindowPresenter {
 public:
  NullWindowPresenter(int width, int height) : width_(width), height_(height) {}

  bool GetClientSize(nyx_os::WindowId, int* w, int* h) override {
    *w = width_;
    *h = height_;
    return true;
  }
  bool GetScreenSize(int* w, int* h) override {
    *w = width_;
    *h = height_;
    return true;
  }
  int RefreshRate() override { return 60; }
  bool Present(nyx_os::WindowId, const uint8_t*, int, int, int) override {
    ++presented;
    return true;
  }

  std::atomic<int64_t> presented{0};

 private:
  const int width_;
  const int height_;
};

}  // namespace test
}  // namespace webrtc
