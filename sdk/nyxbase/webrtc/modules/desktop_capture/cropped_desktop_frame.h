#pragma once

#include "webrtc/modules/desktop_capture/desktop_frame.h"

namespace webrtc {

// A frame that shows |rect| of |frame|, keeping its stride and taking it
// over; null (and |frame| deleted) when |rect| is not inside the frame.
DesktopFrame* CreateCroppedDesktopFrame(DesktopFrame* frame,
                                        const DesktopRect& rect);

}  // namespace webrtc
