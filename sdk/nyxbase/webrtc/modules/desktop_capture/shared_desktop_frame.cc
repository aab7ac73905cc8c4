/*
 * Sharers are separate frame objects over one counted core, so each can carry its own dpi, time
 * and updated region.
 */
#include "webrtc/modules/desktop_capture/shared_desktop_frame.h"

namespace webrtc {

// The base is initialised before core_, so it reads the pointer before the move empties it.
SharedDesktopFrame::SharedDesktopFrame(std::shared_ptr<DesktopFrame> core)
    : DesktopFrame(core->size(), core->stride(), core->data(),
                   core->shared_memory()),
      core_(std::move(core)) {}

SharedDesktopFrame::~SharedDesktopFrame() {}

SharedDesktopFrame* SharedDesktopFrame::Wrap(DesktopFrame* desktop_frame) {
  return new SharedDesktopFrame(std::shared_ptr<DesktopFrame>(desktop_frame));
}

SharedDesktopFrame* SharedDesktopFrame::Share() {
  SharedDesktopFrame* result = new SharedDesktopFrame(core_);
  result->set_dpi(dpi());
  result->set_capture_time_ms(capture_time_ms());
  *result->mutable_updated_region() = updated_region();
  return result;
}

bool SharedDesktopFrame::IsShared() const {
  return core_.use_count() > 1;
}

}  // namespace webrtc
