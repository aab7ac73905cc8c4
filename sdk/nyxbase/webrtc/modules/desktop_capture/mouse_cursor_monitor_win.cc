/*
 * Polls the desktop's cursor, turns its bitmaps into a premultiplied image with a hot spot, and
 * reports shape and position to a callback. Init must run before Capture, which uses the callback
 * unchecked. Capture builds and hands over a shape only if its id differs from the one remembered
 * from earlier polls, then, if the mode asks for it, sends a position relative to the window or
 * screen picked at creation. The conversion itself needs no monitor and yields null for bitmaps
 * whose sizes disagree.
 */
#include "webrtc/modules/desktop_capture/mouse_cursor_monitor_win.h"

#include <string.h>

#include <algorithm>

#include "nyx_os/desktop_graphics.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/desktop_capture/mouse_cursor.h"
#include "webrtc/modules/desktop_capture/window_capture_utils.h"

namespace webrtc {

namespace {

// Cursors larger than this are not cursors.
const int32_t kMaxCursorSide = 1024;
const uint32_t kOpaqueBlack = 0xff000000;
const uint32_t kOpaqueWhite = 0xffffffff;
// A mask pixel of a set bit: blue, green and red 255, alpha 0.
const uint32_t kMaskWhite = 0x00ffffff;

const char kCreateName[] = "webrtc::CreateMouseCursorFromHCursor";

uint32_t Get(const uint8_t* pixels, size_t index) {
  uint32_t v;
  memcpy(&v, pixels + index * 4, 4);
  return v;
}

void Put(uint8_t* pixels, size_t index, uint32_t v) {
  memcpy(pixels + index * 4, &v, 4);
}

// One nonzero alpha byte makes the whole image count as having alpha, and the caller then leaves
// the AND mask unused; with none, the mask decides which pixels show.
bool HasAlpha(const uint8_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (pixels[i * 4 + 3] != 0)
      return true;
  }
  return false;
}

}  // namespace

MouseCursor* CreateMouseCursorFromBitmaps(const nyx_os::CursorBitmaps& bitmaps) {
  const int32_t width = bitmaps.width;
  const int32_t height = bitmaps.height;
  if (width <= 0 || height <= 0 || width > kMaxCursorSide ||
      height > kMaxCursorSide) {
    LOG(LS_ERROR) << kCreateName << ": " << "Unable to get bitmap info. Error = "
                  << 0;
    return nullptr;
  }
  const size_t count = static_cast<size_t>(width) * height;
  // A 32x32 monochrome cursor stacks two halves in its mask, 32 * 64 * 4 = 8192 bytes; a coloured
  // one needs 4096 in each bitmap. The exact match below keeps the later copies and mask reads in
  // bounds.
  const size_t mask_rows = bitmaps.has_color ? height : 2 * height;
  if (bitmaps.mask.size() != static_cast<size_t>(width) * mask_rows * 4 ||
      (bitmaps.has_color && bitmaps.color.size() != count * 4)) {
    LOG(LS_ERROR) << kCreateName << ": " << "Unable to get bitmap bits. Error = "
                  << 0;
    return nullptr;
  }

  std::unique_ptr<BasicDesktopFrame> image(
      new BasicDesktopFrame(DesktopSize(width, height)));
  // Pixels go in as one packed run, so this relies on the new frame's stride being width * 4.
  uint8_t* out = image->data();
  const uint8_t* and_mask = bitmaps.mask.data();
  bool has_alpha = false;
  if (bitmaps.has_color) {
    memcpy(out, bitmaps.color.data(), count * 4);
    has_alpha = HasAlpha(out, count);
  } else {
    // The AND mask above the XOR mask: the lower half is the image.
    memcpy(out, bitmaps.mask.data() + count * 4, count * 4);
  }

  if (!has_alpha) {
    bool inverting = false;
    for (size_t i = 0; i < count; ++i) {
      uint32_t m = Get(and_mask, i);
      uint32_t p = Get(out, i);
      if (m != kMaskWhite) {
        // Drawn: opaque with its colour (alpha is 0 here, so inverting the
        // alpha byte makes it 255).
        Put(out, i, p ^ 0xff000000);
      } else if (p != 0) {
        // Screen-inverting: shown as opaque black.
        Put(out, i, kOpaqueBlack);
        inverting = true;
      } else {
        // A white mask pixel over a zero image pixel leaves the screen as it is: fully
        // transparent.
        Put(out, i, 0);
      }
    }
    if (inverting) {
      // A white outline keeps an inverting cursor visible on dark ground.
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          size_t i = static_cast<size_t>(y) * width + x;
          if (Get(out, i) != 0)
            continue;
          // White written here is not black, so the outline stays one pixel wide although the
          // image is edited in place. Ordinary drawn black pixels match too and are outlined along
          // with the inverting ones.
          bool next_to_black =
              (y > 0 && Get(out, i - width) == kOpaqueBlack) ||
              (y + 1 < height && Get(out, i + width) == kOpaqueBlack) ||
              (x > 0 && Get(out, i - 1) == kOpaqueBlack) ||
              (x + 1 < width && Get(out, i + 1) == kOpaqueBlack);
          if (next_to_black)
            Put(out, i, kOpaqueWhite);
        }
      }
    }
  }

  // Pixels whose alpha came from the mask have 0 or 255 and pass through unchanged; others scale,
  // so 200 at alpha 128 becomes 200 * 128 / 255 = 100.
  if (!bitmaps.premultiplied) {
    for (size_t i = 0; i < count; ++i) {
      uint8_t* p = out + i * 4;
      int alpha = p[3];
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(p[c] * alpha / 255);
    }
  }

  // A hot spot outside the image is pulled to the nearest edge: at width 32, x 40 becomes 31 and
  // -3 becomes 0.
  DesktopVector hotspot(std::min(std::max(bitmaps.hotspot_x, 0), width - 1),
                        std::min(std::max(bitmaps.hotspot_y, 0), height - 1));
  return new MouseCursor(image.release(), hotspot);
}

MouseCursor* CreateMouseCursorFromHCursor(void* /*device_context*/,
                                          uint64_t shape_id) {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  nyx_os::CursorBitmaps bitmaps;
  if (!graphics->GetCursorBitmaps(shape_id, &bitmaps)) {
    LOG(LS_ERROR) << kCreateName << ": "
                  << "Unable to get cursor icon info. Error = "
                  << graphics->GetLastError();
    return nullptr;
  }
  return CreateMouseCursorFromBitmaps(bitmaps);
}

MouseCursorMonitor* MouseCursorMonitor::CreateForWindow(
    const DesktopCaptureOptions&, WindowId window) {
  return new MouseCursorMonitorWin(window, kInvalidScreenId);
}

MouseCursorMonitor* MouseCursorMonitor::CreateForScreen(
    const DesktopCaptureOptions&, ScreenId screen) {
  return new MouseCursorMonitorWin(kNullWindowId, screen);
}

MouseCursorMonitorWin::MouseCursorMonitorWin(WindowId window, ScreenId screen)
    : window_(window), screen_(screen) {}

MouseCursorMonitorWin::~MouseCursorMonitorWin() {}

void MouseCursorMonitorWin::Init(Callback* callback, Mode mode) {
  callback_ = callback;
  mode_ = mode;
  desktop_dc_ = true;
}

void MouseCursorMonitorWin::Capture() {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  nyx_os::CursorState state;
  if (!graphics->GetCursorState(&state)) {
    LOG(LS_ERROR) << "webrtc::MouseCursorMonitorWin::Capture" << ": "
                  << "Unable to get cursor info. Error = "
                  << graphics->GetLastError();
    return;
  }

  if (state.shape_id != last_cursor_) {
    last_cursor_ = state.shape_id;
    // A shape that cannot be built is not tried again until it changes.
    MouseCursor* cursor = CreateMouseCursorFromHCursor(nullptr, state.shape_id);
    if (cursor)
      callback_->OnMouseCursor(cursor);
  }

  if (mode_ != SHAPE_AND_POSITION)
    return;

  DesktopVector position(state.x, state.y);
  bool inside = state.showing;
  if (window_ != kNullWindowId) {
    DesktopRect cropped, original;
    // With no rectangle to be relative to, the position is still reported, as (0, 0) and OUTSIDE.
    if (!GetCroppedWindowRect(window_, &cropped, &original)) {
      position.set(0, 0);
      inside = false;
    } else {
      if (inside) {
        // The window must also be the one found at that point, so a pointer over another window
        // covering it counts as outside.
        nyx_os::WindowId under = graphics->WindowFromPoint(state.x, state.y);
        inside = under != 0 && static_cast<WindowId>(under) == window_;
      }
      position = position.subtract(cropped.top_left());
    }
  } else {
    DesktopRect rect = GetScreenRect();
    // Tested before the subtraction, while both are still in desktop coordinates. The empty
    // rectangle of an unknown screen contains no point, so that case reports OUTSIDE.
    if (inside)
      inside = rect.Contains(position);
    position = position.subtract(rect.top_left());
  }
  callback_->OnMouseCursorPosition(inside ? INSIDE : OUTSIDE, position);
}

DesktopRect MouseCursorMonitorWin::GetScreenRect() {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  nyx_os::Rect r;
  if (screen_ == kFullDesktopScreenId) {
    r = graphics->GetVirtualScreenRect();
  } else {
    nyx_os::DisplayDevice device;
    if (screen_ < 0 ||
        !graphics->GetDisplayDevice(static_cast<int>(screen_), &device) ||
        !device.has_settings)
      return DesktopRect();
    r = device.rect;
  }
  return DesktopRect::MakeLTRB(r.left, r.top, r.right, r.bottom);
}

}  // namespace webrtc
