#pragma once

// Frames that share the pixels of one underlying frame. The capturer keeps
// one in its queue and hands another to the consumer; the pixels live until
// the last sharer is gone, so nothing is copied on the way out.

#include <memory>

#include "webrtc/modules/desktop_capture/desktop_frame.h"

namespace webrtc {

class SharedDesktopFrame : public DesktopFrame {
 public:
  ~SharedDesktopFrame() override;

  // Takes over |desktop_frame| and returns its first sharer.
  static SharedDesktopFrame* Wrap(DesktopFrame* desktop_frame);

  // Another sharer of the same pixels, with this one's dpi, capture time
  // and a copy of its updated region.
  SharedDesktopFrame* Share();

  // Whether another sharer of the pixels exists.
  bool IsShared() const;
  DesktopFrame* GetUnderlyingFrame() const { return core_.get(); }

 private:
  explicit SharedDesktopFrame(std::shared_ptr<DesktopFrame> core);

  // Counted atomically; the last sharer deletes the underlying frame.
  std::shared_ptr<DesktopFrame> core_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SharedDesktopFrame);
};

}  // namespace webrtc
