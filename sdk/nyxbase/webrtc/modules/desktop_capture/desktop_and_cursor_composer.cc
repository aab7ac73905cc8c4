#include "webrtc/modules/desktop_capture/desktop_and_cursor_composer.h"

namespace webrtc {

namespace {

// Blends the premultiplied cursor |src| over |dest|, |width| x |height|.
void AlphaBlend(uint8_t* dest, int dest_stride, const uint8_t* src,
                int src_stride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* s = src + x * 4;
      uint8_t* d = dest + x * 4;
      int alpha = s[3];
      if (alpha == 0)
        continue;
      if (alpha == 255) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = s[3];
        continue;
      }
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<uint8_t>(d[c] * (255 - alpha) / 255 + s[c]);
    }
    src += src_stride;
    dest += dest_stride;
  }
}

}  // namespace

DesktopFrameWithCursor::DesktopFrameWithCursor(DesktopFrame* frame,
                                               const MouseCursor& cursor,
                                               const DesktopVector& position)
    : DesktopFrame(frame->size(), frame->stride(), frame->data(),
                   frame->shared_memory()),
      original_frame_(frame) {
  *mutable_updated_region() = frame->updated_region();
  set_dpi(frame->dpi());
  set_capture_time_ms(frame->capture_time_ms());

  const DesktopFrame* image = cursor.image();
  if (!image)
    return;
  DesktopVector origin = position.subtract(cursor.hotspot());
  DesktopRect target_rect = DesktopRect::MakeOriginSize(origin, image->size());
  target_rect.IntersectWith(DesktopRect::MakeSize(size()));
  if (target_rect.is_empty())
    return;

  // What the cursor covers, to put back when the frame goes.
  restore_position_ = target_rect.top_left();
  restore_frame_.reset(new BasicDesktopFrame(target_rect.size()));
  restore_frame_->CopyPixelsFrom(*this, target_rect.top_left(),
                                 DesktopRect::MakeSize(target_rect.size()));

  DesktopVector offset = target_rect.top_left().subtract(origin);
  AlphaBlend(GetFrameDataAtPos(target_rect.top_left()), stride(),
             image->GetFrameDataAtPos(offset), image->stride(),
             target_rect.width(), target_rect.height());
}

DesktopFrameWithCursor::~DesktopFrameWithCursor() {
  if (restore_frame_) {
    DesktopRect rect =
        DesktopRect::MakeOriginSize(restore_position_, restore_frame_->size());
    CopyPixelsFrom(*restore_frame_, DesktopVector(), rect);
  }
}

DesktopAndCursorComposer::DesktopAndCursorComposer(
    DesktopCapturer* desktop_capturer, MouseCursorMonitor* mouse_monitor)
    : desktop_capturer_(desktop_capturer), mouse_monitor_(mouse_monitor) {}

DesktopAndCursorComposer::~DesktopAndCursorComposer() {}

void DesktopAndCursorComposer::Start(DesktopCapturer::Callback* callback) {
  callback_ = callback;
  if (mouse_monitor_)
    mouse_monitor_->Init(this, MouseCursorMonitor::SHAPE_AND_POSITION);
  desktop_capturer_->Start(this);
}

void DesktopAndCursorComposer::Capture(const DesktopRegion& region) {
  if (mouse_monitor_)
    mouse_monitor_->Capture();
  desktop_capturer_->Capture(region);
}

void DesktopAndCursorComposer::SetExcludedWindows(const WindowIdList& windows) {
  desktop_capturer_->SetExcludedWindows(windows);
}

void DesktopAndCursorComposer::SetCaptureLayered(bool capture_layered) {
  desktop_capturer_->SetCaptureLayered(capture_layered);
}

SharedMemory* DesktopAndCursorComposer::CreateSharedMemory(size_t size) {
  return callback_->CreateSharedMemory(size);
}

void DesktopAndCursorComposer::OnWindowImage(WindowId window,
                                             void* device_context) {
  callback_->OnWindowImage(window, device_context);
}

void DesktopAndCursorComposer::OnCaptureCompleted(DesktopFrame* frame) {
  if (frame && cursor_ && cursor_state_ == MouseCursorMonitor::INSIDE)
    frame = new DesktopFrameWithCursor(frame, *cursor_, cursor_position_);
  callback_->OnCaptureCompleted(frame);
}

void DesktopAndCursorComposer::OnMouseCursor(MouseCursor* cursor) {
  cursor_.reset(cursor);
}

void DesktopAndCursorComposer::OnMouseCursorPosition(
    MouseCursorMonitor::CursorState state, const DesktopVector& position) {
  cursor_state_ = state;
  cursor_position_ = position;
}

}  // namespace webrtc
