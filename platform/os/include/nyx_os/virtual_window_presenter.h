#pragma once

// Headless windows that keep what was presented into them, for tests:
//
//   nyx_os::VirtualWindowPresenter screen(1280, 720);
//   nyx_os::WindowId w = screen.AddWindow(640, 480);
//   nyx_os::SetWindowPresenter(&screen);
//   ... render into w ...
//   uint32_t argb = screen.GetPixel(w, 10, 10);
//   nyx_os::SetWindowPresenter(nullptr);

#include <stdint.h>

#include <map>
#include <mutex>
#include <vector>

#include "nyx_os/window_presenter.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API VirtualWindowPresenter : public WindowPresenter {
 public:
  VirtualWindowPresenter(int screen_width, int screen_height);
  ~VirtualWindowPresenter() override;

  WindowId AddWindow(int width, int height);
  void ResizeWindow(WindowId window, int width, int height);
  void RemoveWindow(WindowId window);
  void set_refresh_rate(int hz);

  // The pixel at (x, y) of the window's last picture as 0xAARRGGBB; 0 when
  // nothing was presented or the point lies outside.
  uint32_t GetPixel(WindowId window, int x, int y);
  // Pictures presented into the window so far.
  int PresentCount(WindowId window);

  // WindowPresenter
  bool GetClientSize(WindowId window, int* width, int* height) override;
  bool GetScreenSize(int* width, int* height) override;
  int RefreshRate() override;
  bool Present(WindowId window,
               const uint8_t* pixels,
               int width,
               int height,
               int stride) override;

 private:
  struct Window {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width x height once presented
    int presents = 0;
  };

  std::mutex mutex_;
  const int screen_width_;
  const int screen_height_;
  int refresh_rate_ = 0;
  WindowId next_ = 0x30010;
  std::map<WindowId, Window> windows_;
};

}  // namespace nyx_os
