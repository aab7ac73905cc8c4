#pragma once

// Copies the screen, or one display, straight from the desktop; compares
// each copy with the previous one to report what changed; leaves the
// excluded windows out.

#include <map>
#include <memory>
#include <string>

#include "nyx_os/desktop_graphics.h"
#include "webrtc/modules/desktop_capture/desktop_capture_options.h"
#include "webrtc/modules/desktop_capture/differ.h"
#include "webrtc/modules/desktop_capture/scoped_thread_desktop.h"
#include "webrtc/modules/desktop_capture/screen_capture_frame_queue.h"
#include "webrtc/modules/desktop_capture/screen_capturer.h"
#include "webrtc/modules/desktop_capture/screen_capturer_helper.h"

namespace webrtc {

class ScreenCapturerWinGdi : public ScreenCapturer {
 public:
  explicit ScreenCapturerWinGdi(const DesktopCaptureOptions& options);
  ~ScreenCapturerWinGdi() override;

  void Start(Callback* callback) override;
  void Capture(const DesktopRegion& region) override;
  void SetExcludedWindows(const WindowIdList& windows) override;
  void SetCaptureLayered(bool capture_layered) override;
  bool GetScreenList(ScreenList* screens) override;
  bool SelectScreen(ScreenId id) override;

  bool capture_layered_windows() const { return capture_layered_windows_; }
  // Whether the options asked for desktop effects off while capturing.
  bool controls_composition() const { return controls_composition_; }

 private:
  // Follows the input desktop and the virtual screen's size; a change
  // drops the frames and the contexts.
  void PrepareCaptureResources();
  bool CaptureImage();
  // The changed blocks between |last| and |current| where only
  // |changed| (frame pixels) can differ.
  void DiffChangedParts(const DesktopFrame& last,
                        const DesktopFrame& current,
                        const std::vector<nyx_os::Rect>& changed,
                        DesktopRegion* region);
  // Copies the screen under each excluded window again without layered
  // windows, then the layered windows over it from their own images.
  void RemoveExcludedWindows(const DesktopRect& screen_rect,
                             DesktopFrame* frame);

  Callback* callback_ = nullptr;
  ScreenId current_screen_id_ = kFullDesktopScreenId;
  std::string current_device_key_;
  WindowIdList excluded_windows_;
  ScreenCapturerHelper helper_;
  ScopedThreadDesktop desktop_;
  // Stands for the screen and memory contexts: made on the first capture,
  // released when the desktop or the screen layout changes.
  bool has_contexts_ = false;
  ScreenCaptureFrameQueue queue_;
  DesktopRect desktop_dc_rect_;
  std::unique_ptr<Differ> differ_;
  // Names the queue's frames for the desktop graphics, which may then
  // rewrite only what changed in a frame and report what changed since
  // the previous one; fresh for every new frame.
  std::map<const DesktopFrame*, uint64_t> frame_ids_;
  uint64_t next_frame_id_ = 1;
  nyx_os::ScreenChanges changes_;
  bool set_thread_execution_state_failed_ = false;
  bool capture_layered_windows_;
  bool controls_composition_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ScreenCapturerWinGdi);
};

}  // namespace webrtc
