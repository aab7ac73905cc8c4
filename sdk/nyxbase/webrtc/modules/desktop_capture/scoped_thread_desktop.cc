#include "webrtc/modules/desktop_capture/scoped_thread_desktop.h"

namespace webrtc {

ScopedThreadDesktop::ScopedThreadDesktop()
    : initial_(Desktop::GetThreadDesktop()) {}

ScopedThreadDesktop::~ScopedThreadDesktop() {
  Revert();
}

bool ScopedThreadDesktop::IsSame(const Desktop& desktop) {
  if (assigned_)
    return assigned_->IsSame(desktop);
  return initial_ && initial_->IsSame(desktop);
}

void ScopedThreadDesktop::Revert() {
  if (assigned_) {
    if (initial_)
      initial_->SetThreadDesktop();
    assigned_.reset();
  }
}

bool ScopedThreadDesktop::SetThreadDesktop(Desktop* desktop) {
  Revert();
  std::unique_ptr<Desktop> scoped(desktop);
  if (initial_ && initial_->IsSame(*desktop))
    return true;
  if (!desktop->SetThreadDesktop())
    return false;
  assigned_ = std::move(scoped);
  return true;
}

}  // namespace webrtc
