// Cursor bitmaps as the display server hands them (sizes, hot spot, mask
// and colour bytes), built into a cursor and blended into a small frame at
// a position the input picks, then taken out again.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>

#include "nyx_os/desktop_graphics.h"
#include "webrtc/modules/desktop_capture/desktop_and_cursor_composer.h"
#include "webrtc/modules/desktop_capture/mouse_cursor.h"
#include "webrtc/modules/desktop_capture/mouse_cursor_monitor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10)
    return 0;
  nyx_os::CursorBitmaps bitmaps;
  // Small signed sizes, so that bad and edge values come up often.
  bitmaps.width = static_cast<int8_t>(data[0]);
  bitmaps.height = static_cast<int8_t>(data[1]);
  bitmaps.hotspot_x = static_cast<int8_t>(data[2]);
  bitmaps.hotspot_y = static_cast<int8_t>(data[3]);
  bitmaps.has_color = data[4] & 1;
  bitmaps.premultiplied = data[4] & 2;
  const int pos_x = static_cast<int8_t>(data[5]);
  const int pos_y = static_cast<int8_t>(data[6]);
  const size_t mask_size = static_cast<size_t>(data[7]) * 16;
  data += 10;
  size -= 10;
  size_t take = mask_size < size ? mask_size : size;
  bitmaps.mask.assign(data, data + take);
  bitmaps.color.assign(data + take, data + size);

  std::unique_ptr<webrtc::MouseCursor> cursor(
      webrtc::CreateMouseCursorFromBitmaps(bitmaps));
  if (!cursor)
    return 0;
  auto* frame = new webrtc::BasicDesktopFrame(webrtc::DesktopSize(24, 16));
  memset(frame->data(), 0x5a, static_cast<size_t>(frame->stride()) * 16);
  webrtc::DesktopFrameWithCursor with(frame, *cursor,
                                      webrtc::DesktopVector(pos_x, pos_y));
  return 0;
}
