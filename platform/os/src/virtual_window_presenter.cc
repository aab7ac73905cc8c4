#include "nyx_os/virtual_window_presenter.h"

#include "stretch.h"

namespace nyx_os {

VirtualWindowPresenter::VirtualWindowPresenter(int screen_width,
                                               int screen_height)
    : screen_width_(screen_width), screen_height_(screen_height) {}

VirtualWindowPresenter::~VirtualWindowPresenter() = default;

WindowId VirtualWindowPresenter::AddWindow(int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  const WindowId id = next_++;
  windows_[id].width = width;
  windows_[id].height = height;
  return id;
}

void VirtualWindowPresenter::ResizeWindow(WindowId window,
                                          int width,
                                          int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return;
  it->second.width = width;
  it->second.height = height;
  it->second.pixels.clear();
}

void VirtualWindowPresenter::RemoveWindow(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(window);
}

void VirtualWindowPresenter::set_refresh_rate(int hz) {
  std::lock_guard<std::mutex> lock(mutex_);
  refresh_rate_ = hz;
}

uint32_t VirtualWindowPresenter::GetPixel(WindowId window, int x, int y) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || it->second.pixels.empty() || x < 0 || y < 0 ||
      x >= it->second.width || y >= it->second.height)
    return 0;
  return it->second.pixels[static_cast<size_t>(y) * it->second.width + x];
}

int VirtualWindowPresenter::PresentCount(WindowId window) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.presents;
}

bool VirtualWindowPresenter::GetClientSize(WindowId window,
                                           int* width,
                                           int* height) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end())
    return false;
  *width = it->second.width;
  *height = it->second.height;
  return true;
}

bool VirtualWindowPresenter::GetScreenSize(int* width, int* height) {
  *width = screen_width_;
  *height = screen_height_;
  return screen_width_ > 0 && screen_height_ > 0;
}

int VirtualWindowPresenter::RefreshRate() {
  std::lock_guard<std::mutex> lock(mutex_);
  return refresh_rate_;
}

bool VirtualWindowPresenter::Present(WindowId window,
                                     const uint8_t* pixels,
                                     int width,
                                     int height,
                                     int stride) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(window);
  if (it == windows_.end() || !pixels || width <= 0 || height <= 0)
    return false;
  Window& w = it->second;
  w.pixels.assign(static_cast<size_t>(w.width) * w.height, 0);
  if (w.width > 0 && w.height > 0)
    StretchPixels(pixels, width, height, stride, w.pixels.data(), w.width,
                  w.height);
  ++w.presents;
  return true;
}

}  // namespace nyx_os
