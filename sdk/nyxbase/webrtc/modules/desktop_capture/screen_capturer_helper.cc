#include "webrtc/modules/desktop_capture/screen_capturer_helper.h"

namespace webrtc {

ScreenCapturerHelper::ScreenCapturerHelper()
    : invalid_region_lock_(RWLockWrapper::CreateRWLock()) {}

ScreenCapturerHelper::~ScreenCapturerHelper() {}

void ScreenCapturerHelper::ClearInvalidRegion() {
  WriteLockScoped scoped(*invalid_region_lock_);
  invalid_region_.Clear();
}

void ScreenCapturerHelper::InvalidateRegion(
    const DesktopRegion& invalid_region) {
  WriteLockScoped scoped(*invalid_region_lock_);
  invalid_region_.AddRegion(invalid_region);
}

void ScreenCapturerHelper::InvalidateScreen(const DesktopSize& size) {
  WriteLockScoped scoped(*invalid_region_lock_);
  invalid_region_.AddRect(DesktopRect::MakeSize(size));
}

void ScreenCapturerHelper::TakeInvalidRegion(DesktopRegion* invalid_region) {
  invalid_region->Clear();
  WriteLockScoped scoped(*invalid_region_lock_);
  invalid_region->Swap(&invalid_region_);
}

}  // namespace webrtc
