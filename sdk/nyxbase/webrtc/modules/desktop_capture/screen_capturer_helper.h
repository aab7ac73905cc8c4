#pragma once

// Collects the region that changed between captures. Another thread may
// invalidate parts of the screen while the capture thread takes the region.

#include <memory>

#include "webrtc/modules/desktop_capture/desktop_geometry.h"
#include "webrtc/modules/desktop_capture/desktop_region.h"
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"

namespace webrtc {

class ScreenCapturerHelper {
 public:
  ScreenCapturerHelper();
  ~ScreenCapturerHelper();

  void ClearInvalidRegion();
  void InvalidateRegion(const DesktopRegion& invalid_region);
  void InvalidateScreen(const DesktopSize& size);
  // |invalid_region| becomes the collected region, which is emptied.
  void TakeInvalidRegion(DesktopRegion* invalid_region);

  const DesktopSize& size_most_recent() const { return size_most_recent_; }
  void set_size_most_recent(const DesktopSize& size) {
    size_most_recent_ = size;
  }

 private:
  std::unique_ptr<RWLockWrapper> invalid_region_lock_;
  DesktopRegion invalid_region_;
  DesktopSize size_most_recent_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ScreenCapturerHelper);
};

}  // namespace webrtc
