#include "webrtc/modules/desktop_capture/desktop_capture_options.h"

namespace webrtc {

DesktopCaptureOptions DesktopCaptureOptions::CreateDefault() {
  DesktopCaptureOptions options;
  options.set_use_magnifier(false);
  options.set_capture_layered_windows(true);
  options.set_third_flag(true);
  options.set_disable_composition(true);
  return options;
}

}  // namespace webrtc
