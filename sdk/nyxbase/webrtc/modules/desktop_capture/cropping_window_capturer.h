#pragma once

// Captures a window by cropping a screen capture while the window is on top
// and uncovered (what the user sees, cheaply), else from the window's own
// image.

#include <memory>

#include "webrtc/modules/desktop_capture/desktop_capture_options.h"
#include "webrtc/modules/desktop_capture/screen_capturer.h"
#include "webrtc/modules/desktop_capture/window_capturer.h"

namespace webrtc {

class CroppingWindowCapturer : public WindowCapturer,
                               public DesktopCapturer::Callback {
 public:
  // A new cropping capturer of this system; null when none can be made.
  static WindowCapturer* Create(const DesktopCaptureOptions& options);
  ~CroppingWindowCapturer() override;

  // DesktopCapturer
  void Start(DesktopCapturer::Callback* callback) override;
  void Capture(const DesktopRegion& region) override;
  void SetExcludedWindows(const WindowIdList& windows) override;
  void SetCaptureLayered(bool) override {}

  // WindowCapturer
  bool GetWindowList(WindowList* windows) override;
  bool SelectWindow(WindowId id) override;
  bool BringSelectedWindowToFront() override;

  // DesktopCapturer::Callback, from the screen capturer.
  SharedMemory* CreateSharedMemory(size_t size) override;
  void OnWindowImage(WindowId window, void* device_context) override;
  void OnCaptureCompleted(DesktopFrame* frame) override;

  ScreenCapturer* screen_capturer() const { return screen_capturer_.get(); }

 protected:
  explicit CroppingWindowCapturer(const DesktopCaptureOptions& options);

  WindowId selected_window() const { return selected_window_; }
  const WindowIdList& excluded_windows() const { return excluded_windows_; }
  WindowCapturer* window_capturer() const { return window_capturer_.get(); }

 private:
  DesktopCaptureOptions options_;
  DesktopCapturer::Callback* callback_ = nullptr;
  std::unique_ptr<WindowCapturer> window_capturer_;
  std::unique_ptr<ScreenCapturer> screen_capturer_;
  WindowId selected_window_ = kNullWindowId;
  WindowIdList excluded_windows_;

  RTC_DISALLOW_COPY_AND_ASSIGN(CroppingWindowCapturer);
};

// The state of one top-window test: the selected window, a copy of the
// excluded windows, whether the window was reached uncovered, its process
// and the rectangle that must stay uncovered.
struct TopWindowVerifierContext {
  TopWindowVerifierContext(WindowId selected_window,
                           const WindowIdList& excluded_windows)
      : selected_window(selected_window), excluded_windows(excluded_windows) {}

  WindowId selected_window;
  WindowIdList excluded_windows;
  bool is_top_window = false;
  uint32_t selected_process_id = 0;
  DesktopRect window_region_rect;
};

// Walks the windows from the top down to the selected one; false as soon
// as one covers the context's rectangle.
bool VerifyTopWindow(TopWindowVerifierContext* context);

class CroppingWindowCapturerWin : public CroppingWindowCapturer {
 public:
  explicit CroppingWindowCapturerWin(const DesktopCaptureOptions& options);

  bool ShouldUseScreenCapturer() override;
  DesktopRect GetWindowRectInVirtualScreen() override;

  const DesktopRect& window_region_rect() const { return window_region_rect_; }

 private:
  DesktopRect window_region_rect_;
};

}  // namespace webrtc
