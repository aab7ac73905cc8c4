#include "webrtc/modules/desktop_capture/cropped_desktop_frame.h"

#include <memory>

namespace webrtc {

namespace {

class CroppedDesktopFrame : public DesktopFrame {
 public:
  CroppedDesktopFrame(DesktopFrame* frame, const DesktopRect& rect)
      : DesktopFrame(rect.size(), frame->stride(),
                     frame->GetFrameDataAtPos(rect.top_left()),
                     frame->shared_memory()),
        frame_(frame) {}

 private:
  std::unique_ptr<DesktopFrame> frame_;

  RTC_DISALLOW_COPY_AND_ASSIGN(CroppedDesktopFrame);
};

}  // namespace

DesktopFrame* CreateCroppedDesktopFrame(DesktopFrame* frame,
                                        const DesktopRect& rect) {
  if (!DesktopRect::MakeSize(frame->size()).ContainsRect(rect)) {
    delete frame;
    return nullptr;
  }
  return new CroppedDesktopFrame(frame, rect);
}

}  // namespace webrtc
