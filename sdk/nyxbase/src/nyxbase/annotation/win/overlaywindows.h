#pragma once

// The windows that show a running annotation besides the drawing window:
// the display window (every committed object, and a green band around
// the display rectangle), the whiteboard window, and the two highlight
// windows (a name in a tag, a pointer picture centred on a point).

#include <stdint.h>

#include <string>

#include "src/nyxbase/annotation/annotationtypes.h"
#include "src/nyxbase/annotation/win/transparentwindow.h"

namespace rtcimp {

class AnnotationCapture;

class DisplayWindowWTL : public TransparentWindowWTL {
 public:
  explicit DisplayWindowWTL(AnnotationCapture* capture);
  ~DisplayWindowWTL() override;

  // In client coordinates; no repaint.
  void SetDisplayRect(const tagRect& rect) { display_rect_ = rect; }
  const tagRect& display_rect() const { return display_rect_; }
  AnnotationCapture* capture() const { return capture_; }

  void DrawInternal(cairo_t* cr) override;

  // A copy of the client area, from the surface's origin, into |target|
  // at its origin: what a print request asks for (the request's target
  // surface travels in its first parameter).
  void PrintTo(cairo_surface_t* target);

 protected:
  bool ProcessWindowMessage(uint32_t message,
                            uint64_t wparam,
                            int64_t lparam,
                            int64_t* result) override;

 private:
  tagRect display_rect_;
  AnnotationCapture* capture_;
};

class WhiteboardWindowWTL : public TransparentWindowWTL {
 public:
  explicit WhiteboardWindowWTL(AnnotationCapture* capture);
  ~WhiteboardWindowWTL() override;

  // A visible window whose client area is |rect| (desktop pixels) moved 50
  // pixels right and down. Its handle, 0 on failure.
  nyx_os::WindowId CreateWhiteboard(nyx_os::WindowId parent,
                                    const tagRect& rect);
  // The low 24 bits are used; alpha is ignored. No repaint.
  void SetBackgroundColor(const tagColor& color) { background_color_ = color; }
  // The picture stretched over the client area; decoded once per file.
  void SetBackgroundFile(std::string file, bool paintNow);
  void DrawBackground();
  nyx_os::WindowId parent() const { return parent_; }
  // Off: close requests from the window's frame are dropped.
  void SetCloseEnabled(bool enabled) { close_enabled_ = enabled; }
  // Whether a background picture is decoded and in use.
  bool HasBackgroundPicture() const { return image_ != nullptr; }

  void DrawInternal(cairo_t* cr) override;

 protected:
  bool ProcessWindowMessage(uint32_t message,
                            uint64_t wparam,
                            int64_t lparam,
                            int64_t* result) override;

 private:
  nyx_os::WindowId parent_ = 0;
  AnnotationCapture* capture_;
  tagColor background_color_;
  std::string background_file_;
  cairo_surface_t* image_ = nullptr;
  bool close_enabled_ = true;
};

class HighlightTextWindowWTL : public TransparentWindowWTL {
 public:
  explicit HighlightTextWindowWTL(AnnotationCapture* capture);
  ~HighlightTextWindowWTL() override;

  void SetText(const std::string& text);
  // Corners in desktop pixels.
  void SetPosition(const tagPoint& top_left,
                   const tagPoint& bottom_right,
                   bool repaint);
  void SetColor(const tagColor& color);
  void SetVisible(bool visible) { visible_ = visible; }
  bool IsVisible() const { return visible_; }
  const tagRect& position() const { return position_; }
  const std::string& text() const { return text_; }
  AnnotationCapture* capture() const { return capture_; }
  // Redraws so far, for tests of the setters.
  int redraws() const { return redraws_; }

  // The body of the tag without its point, in client coordinates of a
  // window of |width| x |height|.
  static tagRect TextBody(int32_t width, int32_t height);

  int OnCreate() override;
  void DrawInternal(cairo_t* cr) override;
  void redraw() override;

 protected:
  bool ProcessWindowMessage(uint32_t message,
                            uint64_t wparam,
                            int64_t lparam,
                            int64_t* result) override;

 private:
  tagRect position_;
  AnnotationCapture* capture_;
  tagColor color_;
  std::string text_;
  bool visible_ = false;
  int redraws_ = 0;
};

class HighlightPointBitmapWindowWTL : public TransparentWindowWTL {
 public:
  explicit HighlightPointBitmapWindowWTL(AnnotationCapture* capture);
  ~HighlightPointBitmapWindowWTL() override;

  // Centres the window on |point| (desktop pixels).
  void SetPoint(const tagPoint& point, bool repaint);
  void SetHover(bool hover);
  bool hover() const { return hover_; }
  AnnotationCapture* capture() const { return capture_; }

  int OnCreate() override;
  void DrawInternal(cairo_t* cr) override;

 protected:
  bool ProcessWindowMessage(uint32_t message,
                            uint64_t wparam,
                            int64_t lparam,
                            int64_t* result) override;

 private:
  bool hover_ = true;
  AnnotationCapture* capture_;
  cairo_surface_t* hover_cursor_picture_;
  cairo_surface_t* hit_cursor_picture_;
};

}  // namespace rtcimp
