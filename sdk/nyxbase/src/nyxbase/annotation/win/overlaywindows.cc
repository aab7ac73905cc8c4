/*
 * Four windows built on TransparentWindowWTL that share one pattern: ProcessWindowMessage answers
 * some messages itself and passes the others to the base class, DrawInternal paints the content
 * from stored fields, and the destructor calls DestroyWindow while those fields are still valid.
 * Values such as colour, text and hover state are stored first and show at the next painting. The
 * pictures drawn are cairo surfaces that the windows own and release.
 */
#include "src/nyxbase/annotation/win/overlaywindows.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "nyx_os/layered_window.h"
#include "src/nyxbase/annotation/annotationcapture.h"
#include "src/nyxbase/annotation/win/backgroundimage.h"
#include "src/nyxbase/annotation/win/caption.h"
#include "src/nyxbase/annotation/win/toolpainter.h"
#include "src/nyxbase/rtlogmessage.h"
#include "toolskin/toolskin.h"

namespace rtcimp {

namespace {

constexpr uint32_t kMsgEraseBackground = 0x0014;
constexpr uint32_t kMsgPrintClient = 0x0318;
constexpr uint32_t kMsgMoving = 0x0216;
constexpr int kBand = 20;

bool IsPointer(uint32_t message) {
  return message == nyx_os::kMsgLButtonDown ||
         message == nyx_os::kMsgLButtonUp ||
         message == nyx_os::kMsgMouseMove || message == nyx_os::kMsgMouseLeave;
}

// The program's icon on |window|, when there is one and it decodes.
void ShowProgramIcon(nyx_os::WindowId window) {
  const std::string file = nyx_os::ProgramIconFile();
  if (file.empty())
    return;
  // The background loader serves here too, so an icon may be PNG or JPEG and has sides of 1 to
  // 8192 pixels; one above kMaxIconSide is left out, not scaled down.
  cairo_surface_t* image = LoadBackgroundImage(file);
  if (!image) {
    RTLOG(LS_WARNING) << "rtcimp::WhiteboardWindowWTL, icon not readable: "
                      << file;
    return;
  }
  const int w = cairo_image_surface_get_width(image);
  const int h = cairo_image_surface_get_height(image);
  if (w <= nyx_os::kMaxIconSide && h <= nyx_os::kMaxIconSide) {
    const bool alpha =
        cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32;
    const int stride = cairo_image_surface_get_stride(image);
    const uint8_t* data = cairo_image_surface_get_data(image);
    // cairo keeps premultiplied pixels; an icon's are straight.
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      // Rows lie stride bytes apart, which may be more than w * 4, while argb is packed without
      // gaps.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < w; ++x) {
        const uint32_t p = row[x];
        // In RGB24 the top byte is unused, so without an alpha channel each pixel counts as
        // opaque.
        const uint32_t a = alpha ? p >> 24 : 0xFF;
        // A pixel with alpha 0 stays 0, which also keeps the division by a below from dividing by
        // zero.
        uint32_t out = 0;
        if (a == 0xFF) {
          out = p | 0xFF000000u;
        } else if (a) {
          // Divides the alpha back out, with a / 2 added to round to the nearest: 64 at alpha 128
          // gives (64 * 255 + 64) / 128 = 128. The cap at 255 keeps a channel larger than its
          // alpha from spilling into the next one.
          const auto straight = [&](int shift) {
            return std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a)
                   << shift;
          };
          out = (a << 24) | straight(16) | straight(8) | straight(0);
        }
        argb[static_cast<size_t>(y) * w + x] = out;
      }
    }
    nyx_os::SetWindowIcon(window, argb.data(), w, h);
  } else {
    RTLOG(LS_WARNING) << "rtcimp::WhiteboardWindowWTL, icon too large: "
                      << file;
  }
  cairo_surface_destroy(image);
}

}  // namespace

// The display window.

DisplayWindowWTL::DisplayWindowWTL(AnnotationCapture* capture)
    : capture_(capture) {}

// Destroys the window while the object is still a DisplayWindowWTL, so that messages arriving
// meanwhile reach this class's overrides; from the base destructor virtual calls would stop at the
// base class.
DisplayWindowWTL::~DisplayWindowWTL() {
  capture_ = nullptr;
  DestroyWindow();
}

void DisplayWindowWTL::DrawInternal(cairo_t* cr) {
  nyx_os::Rect client;
  if (!nyx_os::GetClientRect(hwnd(), &client))
    return;
  const tagRect& d = display_rect_;
  // A rectangle without area has no band, so a warning in opaque black takes its place.
  if (d.width() <= 0 || d.height() <= 0) {
    DrawCaption(cr, "Annotation window is invalid, check the window is show.",
                0, 0, client.width(), client.height(), 60, 0xFF000000u);
    return;
  }
  // A band 20 pixels wide just outside the display rectangle.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  // With the even-odd rule only the ring between the two rectangles is filled, and the display
  // rectangle itself is left untouched. One from (100, 100) to (300, 200) gets an outer one from
  // (80, 80) to (320, 220).
  cairo_rectangle(cr, d.left - kBand, d.top - kBand, d.width() + 2 * kBand,
                  d.height() + 2 * kBand);
  cairo_rectangle(cr, d.left, d.top, d.width(), d.height());
  cairo_set_source_rgb(cr, 73 / 255.0, 205 / 255.0, 97 / 255.0);
  cairo_fill(cr);
}

void DisplayWindowWTL::PrintTo(cairo_surface_t* target) {
  nyx_os::Rect client;
  if (!target || !nyx_os::GetClientRect(hwnd(), &client))
    return;
  PaintOnSurface([](cairo_t*) {});  // Takes turns with other painters.
  cairo_surface_t* own = surface();
  if (!own)
    return;
  cairo_t* cr = cairo_create(target);
  // SOURCE replaces the target's pixels, alpha included, instead of blending over them. Where the
  // client area reaches beyond the window's own surface, the target becomes transparent.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, own, 0, 0);
  cairo_rectangle(cr, 0, 0, client.width(), client.height());
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

bool DisplayWindowWTL::ProcessWindowMessage(uint32_t message,
                                            uint64_t wparam,
                                            int64_t lparam,
                                            int64_t* result) {
  switch (message) {
    case kMsgEraseBackground:
      *result = -1;
      return true;
    case kMsgPrint:
    case kMsgPrintClient:
      // The parameter holds the pointer itself, so it must name a live surface in this process;
      // PrintTo ignores null.
      PrintTo(reinterpret_cast<cairo_surface_t*>(static_cast<uintptr_t>(wparam)));
      *result = 0;
      return true;
    case nyx_os::kMsgPaint:
      render();
      *result = 0;
      return true;
    case nyx_os::kMsgSize:
      *result = 0;
      return true;
    default:
      return TransparentWindowWTL::ProcessWindowMessage(message, wparam,
                                                        lparam, result);
  }
}

// The whiteboard window.

WhiteboardWindowWTL::WhiteboardWindowWTL(AnnotationCapture* capture)
    : capture_(capture), background_color_(0) {}

WhiteboardWindowWTL::~WhiteboardWindowWTL() {
  // The window goes first, because DrawInternal uses image_ and must not meet a released surface.
  DestroyWindow();
  if (image_)
    cairo_surface_destroy(image_);
}

nyx_os::WindowId WhiteboardWindowWTL::CreateWhiteboard(nyx_os::WindowId parent,
                                                       const tagRect& rect) {
  // Our windows have no frame, so the window rectangle is the client
  // rectangle; the board lands 50 pixels right of and below the request.
  nyx_os::Rect r{rect.left + 50, rect.top + 50, rect.right + 50,
                 rect.bottom + 50};
  // A request of (0, 0, 800, 600) becomes (50, 50, 850, 650). On failure parent_ keeps its former
  // value.
  if (!CreateWindowAt(parent, r, "Whiteboard", nyx_os::kExLayered))
    return 0;
  ShowProgramIcon(hwnd());
  nyx_os::ShowWindow(hwnd());
  parent_ = parent;
  return hwnd();
}

void WhiteboardWindowWTL::SetBackgroundFile(std::string file, bool paintNow) {
  // Only the name is compared: the same name is not read again, even if the file has changed or
  // did not decode before. Passing an empty name first forces a new read. A file that does not
  // decode leaves image_ null and the board in its plain colour.
  if (file != background_file_) {
    background_file_ = file;
    if (image_)
      cairo_surface_destroy(image_);
    image_ = file.empty() ? nullptr : LoadBackgroundImage(file);
  }
  if (paintNow)
    DrawBackground();
}

void WhiteboardWindowWTL::DrawBackground() {
  if (IsWindow())
    redraw();
}

void WhiteboardWindowWTL::DrawInternal(cairo_t* cr) {
  nyx_os::Rect client;
  if (!nyx_os::GetClientRect(hwnd(), &client))
    return;
  const tagColor& c = background_color_;
  // The colour covers the whole area first, so it shows through transparent parts of the picture.
  cairo_set_source_rgb(cr, c.r() / 255.0, c.g() / 255.0, c.b() / 255.0);
  cairo_paint(cr);
  if (!image_)
    return;
  const int w = cairo_image_surface_get_width(image_);
  const int h = cairo_image_surface_get_height(image_);
  if (w <= 0 || h <= 0)
    return;
  cairo_save(cr);
  // Each axis has its own factor, so the proportions are not kept: a picture of 800 x 600 in a
  // client area of 1600 x 900 is scaled by 2 and 1.5.
  cairo_scale(cr, static_cast<double>(client.width()) / w,
              static_cast<double>(client.height()) / h);
  cairo_set_source_surface(cr, image_, 0, 0);
  // PAD repeats the border pixels outward. Without it scaling would blend the picture's edges with
  // the transparent outside, and the background colour would shine through at the rim.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

bool WhiteboardWindowWTL::ProcessWindowMessage(uint32_t message,
                                               uint64_t wparam,
                                               int64_t lparam,
                                               int64_t* result) {
  switch (message) {
    // Answered without the base class, whose ProcessWindowMessage therefore does not see creation,
    // resizing or moving of the board.
    case kMsgCreate:
    case nyx_os::kMsgSize:
    case kMsgMoving:
      *result = 0;
      return true;
    case nyx_os::kMsgPaint:
      DrawBackground();
      *result = 0;
      return true;
    // The request counts as handled whether or not the capture is told, and no member is touched
    // after the callback.
    case nyx_os::kMsgClose:
      // The board stays open; the controller decides.
      if (capture_ && close_enabled_)
        capture_->OnCloeseWitehBoard();
      *result = 0;
      return true;
    case kMsgEraseBackground:
      DrawBackground();
      *result = 1;
      return true;
    default:
      return TransparentWindowWTL::ProcessWindowMessage(message, wparam,
                                                        lparam, result);
  }
}

// The highlight text window.

HighlightTextWindowWTL::HighlightTextWindowWTL(AnnotationCapture* capture)
    : position_(0, 0, 80, 32), capture_(capture), color_(0) {}

HighlightTextWindowWTL::~HighlightTextWindowWTL() {
  DestroyWindow();
}

// For 80 x 32 the body is (0, 8, 64, 24): the middle half of the height, with 16 pixels at the
// right left for the point. A window narrower than half its height gives a negative width, for
// which DrawCaption draws nothing.
tagRect HighlightTextWindowWTL::TextBody(int32_t w, int32_t h) {
  return tagRect(0, h / 4, w - h / 2, h / 4 + h / 2);
}

void HighlightTextWindowWTL::SetText(const std::string& text) {
  if (text == text_)
    return;
  text_ = text;
  redraw();
}

void HighlightTextWindowWTL::SetPosition(const tagPoint& top_left,
                                         const tagPoint& bottom_right,
                                         bool repaint) {
  // Kept even while there is no window; OnCreate moves the new window to it.
  position_ = tagRect(top_left.x, top_left.y, bottom_right.x, bottom_right.y);
  if (IsWindow()) {
    nyx_os::MoveWindow(hwnd(), {position_.left, position_.top, position_.right,
                                position_.bottom});
  }
  if (repaint)
    redraw();
}

void HighlightTextWindowWTL::SetColor(const tagColor& color) {
  if (color.value == color_.value)
    return;
  color_ = color;
  redraw();
}

void HighlightTextWindowWTL::redraw() {
  // Counts calls, not paintings: SetText and SetColor come here without testing for a window, but
  // return early when the value is unchanged.
  ++redraws_;
  TransparentWindowWTL::redraw();
}

int HighlightTextWindowWTL::OnCreate() {
  nyx_os::MoveWindow(hwnd(), {position_.left, position_.top, position_.right,
                              position_.bottom});
  TransparentWindowWTL::OnCreate();
  setMouseTransparent(true);
  return 0;
}

void HighlightTextWindowWTL::DrawInternal(cairo_t* cr) {
  nyx_os::Rect client;
  if (!nyx_os::GetClientRect(hwnd(), &client))
    return;
  const int w = client.width(), h = client.height();
  const std::vector<tagPoint> tag = TagPoints(0, 0, w, h);
  for (size_t i = 0; i < tag.size(); ++i) {
    if (i == 0)
      cairo_move_to(cr, tag[i].x, tag[i].y);
    else
      cairo_line_to(cr, tag[i].x, tag[i].y);
  }
  cairo_close_path(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  SetSourceColor(cr, color_);
  cairo_fill(cr);
  const tagRect body = TextBody(w, h);
  // Drawn after the fill so that the text lies on top, and clipped to the body so that a long name
  // does not run into the point.
  DrawCaption(cr, text_, body.left, body.top, body.width(), body.height(), 13,
              0xFF000000u);
}

bool HighlightTextWindowWTL::ProcessWindowMessage(uint32_t message,
                                                  uint64_t wparam,
                                                  int64_t lparam,
                                                  int64_t* result) {
  if (message == nyx_os::kMsgPaint) {
    render();
    *result = 0;
    return true;
  }
  // Pointer messages end here, so the base class's handler does not get them for the tag.
  if (IsPointer(message)) {
    *result = 0;
    return true;
  }
  return TransparentWindowWTL::ProcessWindowMessage(message, wparam, lparam,
                                                    result);
}

// The highlight point window.

HighlightPointBitmapWindowWTL::HighlightPointBitmapWindowWTL(
    AnnotationCapture* capture)
    : capture_(capture),
      hover_cursor_picture_(toolskin::loadToolskinPng(2027)),
      hit_cursor_picture_(toolskin::loadToolskinPng(135)) {}

HighlightPointBitmapWindowWTL::~HighlightPointBitmapWindowWTL() {
  DestroyWindow();
  if (hover_cursor_picture_)
    cairo_surface_destroy(hover_cursor_picture_);
  if (hit_cursor_picture_)
    cairo_surface_destroy(hit_cursor_picture_);
}

void HighlightPointBitmapWindowWTL::SetPoint(const tagPoint& point,
                                             bool repaint) {
  if (!hover_cursor_picture_ || !hit_cursor_picture_) {
    RTLOG(LS_INFO) << "rtcimp::HighlightPointBitmapWindowWTL::SetPoint hover="
                   << hover_cursor_picture_ << ", hit=" << hit_cursor_picture_;
    return;
  }
  const int hw = cairo_image_surface_get_width(hover_cursor_picture_) / 2;
  const int hh = cairo_image_surface_get_height(hover_cursor_picture_) / 2;
  if (IsWindow()) {
    // The window takes its size from the hover picture, whichever picture is shown, so changing
    // the state does not resize it. With a hover picture 48 pixels wide, a point at x = 100 gives
    // a window from 76 to 124.
    nyx_os::MoveWindow(hwnd(), {point.x - hw, point.y - hh, point.x + hw,
                                point.y + hh});
  }
  if (repaint)
    redraw();
}

void HighlightPointBitmapWindowWTL::SetHover(bool hover) {
  // Redraws even when the state is the same as before, unlike the tag's setters.
  hover_ = hover;
  redraw();
}

int HighlightPointBitmapWindowWTL::OnCreate() {
  TransparentWindowWTL::OnCreate();
  // Missing pictures do not fail the creation; DrawInternal then returns before it paints
  // anything.
  if (hover_cursor_picture_ && hit_cursor_picture_) {
    nyx_os::MoveWindow(
        hwnd(), {0, 0, cairo_image_surface_get_width(hover_cursor_picture_),
                 cairo_image_surface_get_height(hover_cursor_picture_)});
  }
  setMouseTransparent(true);
  return 0;
}

void HighlightPointBitmapWindowWTL::DrawInternal(cairo_t* cr) {
  if (!hover_cursor_picture_ || !hit_cursor_picture_) {
    RTLOG(LS_INFO)
        << "rtcimp::HighlightPointBitmapWindowWTL::DrawInternal hover="
        << hover_cursor_picture_ << ", hit=" << hit_cursor_picture_;
    return;
  }
  const int w = cairo_image_surface_get_width(hover_cursor_picture_);
  const int h = cairo_image_surface_get_height(hover_cursor_picture_);
  // A side of 0 would give a scale of 0, which puts the cairo context into an error state that
  // stops later drawing on it.
  if (w == 0 || h == 0) {
    RTLOG(LS_INFO) << "rtcimp::HighlightPointBitmapWindowWTL::DrawInternal"
                   << ", w=" << w << ",h=" << h;
    return;
  }
  cairo_surface_t* picture =
      hover_ ? hover_cursor_picture_ : hit_cursor_picture_;
  const int pw = cairo_image_surface_get_width(picture);
  const int ph = cairo_image_surface_get_height(picture);
  if (pw <= 0 || ph <= 0)
    return;
  cairo_save(cr);
  // Stretches the hit picture to the hover picture's size, which the window is made for: a hit
  // picture of 24 x 24 with a hover picture of 48 x 48 is scaled by 2. The hover picture itself is
  // drawn at factor 1.
  cairo_scale(cr, static_cast<double>(w) / pw, static_cast<double>(h) / ph);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

bool HighlightPointBitmapWindowWTL::ProcessWindowMessage(uint32_t message,
                                                         uint64_t wparam,
                                                         int64_t lparam,
                                                         int64_t* result) {
  if (message == nyx_os::kMsgPaint) {
    render();
    *result = 0;
    return true;
  }
  return TransparentWindowWTL::ProcessWindowMessage(message, wparam, lparam,
                                                    result);
}

}  // namespace rtcimp
