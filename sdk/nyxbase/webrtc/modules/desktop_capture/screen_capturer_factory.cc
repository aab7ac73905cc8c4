#include <memory>
#include <new>

#include "webrtc/modules/desktop_capture/screen_capturer.h"
#include "webrtc/modules/desktop_capture/screen_capturer_win_gdi.h"
#include "webrtc/modules/desktop_capture/screen_capturer_win_magnifier.h"

namespace webrtc {

ScreenCapturer* ScreenCapturer::Create(const DesktopCaptureOptions& options) {
  std::unique_ptr<ScreenCapturer> gdi(new (std::nothrow)
                                          ScreenCapturerWinGdi(options));
  if (!gdi)
    return nullptr;
  if (!options.use_magnifier())
    return gdi.release();
  // The magnifier capturer owns the GDI one as its fall-back from here.
  ScreenCapturer* magnifier =
      new (std::nothrow) ScreenCapturerWinMagnifier(gdi.get());
  if (!magnifier)
    return nullptr;
  gdi.release();
  return magnifier;
}

}  // namespace webrtc
