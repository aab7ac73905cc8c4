#pragma once

// For tests of the annotation windows: a headless 1920 x 1080 desktop
// installed as the window presenter, a way to run what was posted to the
// test thread's windows, and probes of the pictures windows show.

#include <stdint.h>

#include "gtest/gtest.h"
#include "nyx_os/virtual_window_presenter.h"
#include "nyx_os/window_messages.h"

namespace rtcimp {

class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture() : screen_(1920, 1080) {
    nyx_os::SetWindowPresenter(&screen_);
  }
  ~WindowFixture() override { nyx_os::SetWindowPresenter(nullptr); }

  // Runs the messages posted to the test thread's windows so far (paint
  // requests excepted: they come only when nothing else waits).
  static void Drain() {
    nyx_os::PostQuitWindowMessage(0);
    nyx_os::WindowMessage m;
    while (nyx_os::GetWindowMessage(&m))
      nyx_os::DispatchWindowMessage(m);
  }

  // Alpha of a shown pixel.
  uint32_t Alpha(nyx_os::WindowId w, int x, int y) {
    return screen_.GetPixel(w, x, y) >> 24;
  }
  // The shown pixel without alpha, for opaque paint.
  uint32_t Rgb(nyx_os::WindowId w, int x, int y) {
    return screen_.GetPixel(w, x, y) & 0xFFFFFF;
  }

  nyx_os::VirtualWindowPresenter screen_;
};

}  // namespace rtcimp
