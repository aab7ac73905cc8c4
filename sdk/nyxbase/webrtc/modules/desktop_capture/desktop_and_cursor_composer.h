#pragma once

// Draws the mouse cursor into each frame of a desktop capturer while the
// cursor is over what it captures. The frame's own pixels are restored when
// the consumer deletes it, so the capturer's next comparison sees the
// screen, not the cursor.

#include <memory>

#include "webrtc/modules/desktop_capture/desktop_capturer.h"
#include "webrtc/modules/desktop_capture/mouse_cursor.h"
#include "webrtc/modules/desktop_capture/mouse_cursor_monitor.h"

namespace webrtc {

// A frame over another frame's pixels with the cursor blended in.
class DesktopFrameWithCursor : public DesktopFrame {
 public:
  // Takes over |frame|; |position| is the cursor's place in the frame.
  DesktopFrameWithCursor(DesktopFrame* frame, const MouseCursor& cursor,
                         const DesktopVector& position);
  ~DesktopFrameWithCursor() override;

 private:
  std::unique_ptr<DesktopFrame> original_frame_;
  DesktopVector restore_position_;
  std::unique_ptr<DesktopFrame> restore_frame_;

  RTC_DISALLOW_COPY_AND_ASSIGN(DesktopFrameWithCursor);
};

class DesktopAndCursorComposer : public DesktopCapturer,
                                 public DesktopCapturer::Callback,
                                 public MouseCursorMonitor::Callback {
 public:
  // Takes over both; |mouse_monitor| may be null (no cursor drawn).
  DesktopAndCursorComposer(DesktopCapturer* desktop_capturer,
                           MouseCursorMonitor* mouse_monitor);
  ~DesktopAndCursorComposer() override;

  // DesktopCapturer
  void Start(DesktopCapturer::Callback* callback) override;
  void Capture(const DesktopRegion& region) override;
  void SetExcludedWindows(const WindowIdList& windows) override;
  void SetCaptureLayered(bool capture_layered) override;

  DesktopCapturer* desktop_capturer() const { return desktop_capturer_.get(); }

 private:
  // DesktopCapturer::Callback
  SharedMemory* CreateSharedMemory(size_t size) override;
  void OnWindowImage(WindowId window, void* device_context) override;
  void OnCaptureCompleted(DesktopFrame* frame) override;

  // MouseCursorMonitor::Callback
  void OnMouseCursor(MouseCursor* cursor) override;
  void OnMouseCursorPosition(MouseCursorMonitor::CursorState state,
                             const DesktopVector& position) override;

  std::unique_ptr<DesktopCapturer> desktop_capturer_;
  std::unique_ptr<MouseCursorMonitor> mouse_monitor_;
  DesktopCapturer::Callback* callback_ = nullptr;
  std::unique_ptr<MouseCursor> cursor_;
  MouseCursorMonitor::CursorState cursor_state_ = MouseCursorMonitor::OUTSIDE;
  DesktopVector cursor_position_;

  RTC_DISALLOW_COPY_AND_ASSIGN(DesktopAndCursorComposer);
};

}  // namespace webrtc
