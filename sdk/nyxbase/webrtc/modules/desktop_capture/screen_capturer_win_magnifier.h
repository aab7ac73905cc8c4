#pragma once

// Captures through the screen magnifier, whose hidden window leaves the
// excluded windows out of its image. Whenever the magnifier cannot be used
// (missing, more than one monitor, a failed image) the capture goes to the
// fall-back capturer it owns; after a failed magnifier image, for good.

#include <memory>
#include <string>

#include "nyx_os/desktop_graphics.h"
#include "webrtc/modules/desktop_capture/differ.h"
#include "webrtc/modules/desktop_capture/screen_capture_frame_queue.h"
#include "webrtc/modules/desktop_capture/screen_capturer.h"
#include "webrtc/modules/desktop_capture/screen_capturer_helper.h"
#include "webrtc/modules/desktop_capture/scoped_thread_desktop.h"

namespace webrtc {

class ScreenCapturerWinMagnifier : public ScreenCapturer {
 public:
  // Owns |fallback_capturer|.
  explicit ScreenCapturerWinMagnifier(ScreenCapturer* fallback_capturer);
  ~ScreenCapturerWinMagnifier() override;

  void Start(Callback* callback) override;
  void Capture(const DesktopRegion& region) override;
  void SetExcludedWindows(const WindowIdList& windows) override;
  void SetCaptureLayered(bool capture_layered) override;
  bool GetScreenList(ScreenList* screens) override;
  bool SelectScreen(ScreenId id) override;

  ScreenCapturer* fallback_capturer() const { return fallback_.get(); }
  bool fallback_started() const { return fallback_started_; }
  bool magnifier_initialized() const { return magnifier_initialized_; }

 private:
  bool InitializeMagnifier();
  bool CaptureImage(const DesktopRect& rect);
  // The magnifier's image, handed over inside CaptureImage.
  static void OnMagImageScalingCallback(const nyx_os::MagnifierImage& image);
  void OnCaptured(const nyx_os::MagnifierImage& image);
  void StartFallbackCapturer();

  std::unique_ptr<ScreenCapturer> fallback_;
  bool fallback_started_ = false;
  Callback* callback_ = nullptr;
  ScreenId current_screen_id_ = kFullDesktopScreenId;
  std::string current_device_key_;
  WindowIdList excluded_windows_;
  ScopedThreadDesktop desktop_;
  bool has_desktop_dc_ = false;
  ScreenCaptureFrameQueue queue_;
  std::unique_ptr<Differ> differ_;
  ScreenCapturerHelper helper_;
  bool set_thread_execution_state_failed_ = false;
  bool magnifier_loaded_ = false;
  bool magnifier_windows_ = false;
  bool magnifier_initialized_ = false;
  bool magnifier_capture_succeeded_ = true;

  RTC_DISALLOW_COPY_AND_ASSIGN(ScreenCapturerWinMagnifier);
};

}  // namespace webrtc
