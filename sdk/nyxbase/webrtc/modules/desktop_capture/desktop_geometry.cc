#include "webrtc/modules/desktop_capture/desktop_geometry.h"

#include <algorithm>

namespace webrtc {

bool DesktopRect::Contains(const DesktopVector& point) const {
  return point.x() >= left_ && point.x() < right_ && point.y() >= top_ &&
         point.y() < bottom_;
}

bool DesktopRect::ContainsRect(const DesktopRect& rect) const {
  return rect.left_ >= left_ && rect.right_ <= right_ && rect.top_ >= top_ &&
         rect.bottom_ <= bottom_;
}

void DesktopRect::IntersectWith(const DesktopRect& rect) {
  left_ = std::max(left_, rect.left_);
  top_ = std::max(top_, rect.top_);
  right_ = std::min(right_, rect.right_);
  bottom_ = std::min(bottom_, rect.bottom_);
  if (is_empty()) {
    left_ = 0;
    top_ = 0;
    right_ = 0;
    bottom_ = 0;
  }
}

void DesktopRect::Translate(int32_t dx, int32_t dy) {
  left_ += dx;
  top_ += dy;
  right_ += dx;
  bottom_ += dy;
}

}  // namespace webrtc
