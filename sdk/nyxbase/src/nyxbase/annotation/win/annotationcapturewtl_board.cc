// The whiteboard, highlight and snapshot operations of the controller with
// windows.

#include "src/nyxbase/annotation/win/annotationcapturewtl.h"

#include "nyx_os/layered_window.h"
#include "nyx_os/snapshot_folder.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/annotation/win/overlaywindows.h"
#include "src/nyxbase/annotation/win/snapshot.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// The height of a caption button: a tag within it of the board's top is
// moved down, clear of the title bar.
constexpr int kCaptionButtonHeight = 22;

}  // namespace

// Carries out the controller's whiteboard, highlight and snapshot requests on windows the
// controller holds. Highlight points arrive in the drawing window's coordinates and go through
// ToScreen(), which adds that window's screen origin or returns the point unchanged if the place
// can't be read. LocalOwner() then decides whether a highlight is shown, not whether its state is
// updated. The title kept by SetWhiteBoardTitle() is used later by save() for the file name, so a
// title must be set before the snapshot that should carry it.
tagPoint AnnotationCaptureWTL::ToScreen(const tagPoint& p) {
  nyx_os::Rect draw;
  if (!nyx_os::GetWindowScreenRect(GetContext()->GetDrawWindow().id(), &draw))
    return p;
  return tagPoint(p.x + draw.left, p.y + draw.top);
}

bool AnnotationCaptureWTL::LocalOwner() {
  return listener() && listener()->isAnnotationOwner();
}

vexo::nyx::WindowId AnnotationCaptureWTL::CreateWhiteBoardWnd(
    int x,
    int y,
    int width,
    int height,
    vexo::nyx::WindowId parent) {
  // One board at a time: a new one replaces the old, which goes.
  whiteboard_wnd_.reset(new WhiteboardWindowWTL(this));
  // The old board object is gone before the new window is created. Width and height become the
  // right and bottom edges, so 100, 100, 800, 600 gives a rectangle from 100, 100 to 900, 700.
  const nyx_os::WindowId w = whiteboard_wnd_->CreateWhiteboard(
      parent.id(), tagRect(x, y, x + width, y + height));
  whiteboard_wnd_->SetCloseEnabled(owner_tools_);
  return vexo::nyx::WindowId(w);
}

void AnnotationCaptureWTL::SetWhiteBoardTitle(vexo::nyx::WindowId window,
                                              std::string title) {
  // Kept even when the window id is 0, because save() needs the title without a window.
  whiteboard_title_ = title;
  // The window named may be the application's as well as the board.
  if (window.id())
    nyx_os::SetWindowTitle(window.id(), title);
}

void AnnotationCaptureWTL::SetWhiteBoardBkground(tagColor color) {
  if (whiteboard_wnd_)
    whiteboard_wnd_->SetBackgroundColor(color);
}

void AnnotationCaptureWTL::SetWhiteBoardBkgroundfilename(std::string file,
                                                         bool paintNow) {
  if (whiteboard_wnd_)
    whiteboard_wnd_->SetBackgroundFile(file, paintNow);
}

void AnnotationCaptureWTL::ShowHighlightText(const tagPoint& start,
                                             const tagPoint& end,
                                             const tagColor& color,
                                             const std::string& text) {
  if (!highlight_text_wnd_)
    return;
  tagPoint s = ToScreen(start), e = ToScreen(end);
  const bool board = target_kind() == 0;
  if (board) {
    nyx_os::Rect r;
    if (nyx_os::GetWindowScreenRect(display_wnd_->hwnd(), &r)) {
      if (s.x < r.left) {
        s.x += 80;
        e.x += 80;
      }
      // With the board's top at 150, a tag at y 155 is above 172 and moves down to 171, while one
      // at 350 moves up to 334. A tag within 16 pixels of the bottom edge, or below it, stays.
      if (s.y < r.top + kCaptionButtonHeight) {
        s.y += 16;
        e.y += 16;
      } else if (s.y <= r.bottom - 16) {
        s.y -= 16;
        e.y -= 16;
      }
    }
  }
  highlight_text_wnd_->SetPosition(s, e, false);
  highlight_text_wnd_->SetColor(board ? tagColor(255, 0, 0, 255) : color);
  highlight_text_wnd_->SetText(HighlightTagText(text));
  if (LocalOwner() && highlight_text_wnd_->IsWindow()) {
    nyx_os::ShowWindow(highlight_text_wnd_->hwnd());
    highlight_text_wnd_->SetVisible(true);
  }
}

void AnnotationCaptureWTL::HideHighlightText() {
  if (!highlight_text_wnd_ || !highlight_text_wnd_->IsVisible())
    return;
  nyx_os::HideWindow(highlight_text_wnd_->hwnd());
  highlight_text_wnd_->SetVisible(false);
}

void AnnotationCaptureWTL::ShowHighlightPoint(const tagPoint& point,
                                              bool moving) {
  if (!highlight_point_wnd_)
    return;
  highlight_point_wnd_->SetPoint(ToScreen(point), false);
  highlight_point_wnd_->SetHover(moving);
  if (LocalOwner() && highlight_point_wnd_->IsWindow())
    nyx_os::ShowWindow(highlight_point_wnd_->hwnd());
}

void AnnotationCaptureWTL::HideHighlightPoint() {
  if (highlight_point_wnd_ && highlight_point_wnd_->IsWindow())
    nyx_os::HideWindow(highlight_point_wnd_->hwnd());
}

int AnnotationCaptureWTL::save() {
  if (target_kind() != 0 || !GetContext())
    return 0;
  const std::string folder = nyx_os::SnapshotFolder();
  const time_t now = wall_clock_ ? wall_clock_() : time(nullptr);
  const std::string name = SnapshotFileName(whiteboard_title_, now);
  nyx_os::Rect area;
  // Stays 1000 when there is no folder or the display window's place can't be read, so the module
  // is told of the outcome either way.
  int result = 1000;
  if (!folder.empty() &&
      nyx_os::GetWindowScreenRect(GetContext()->GetDisplayWindow().id(), &area))
    result = ShootScreen(folder + "/" + name, area);
  // Only the file name is reported, without the folder. The outcome travels through this call
  // alone, as save() returns 0 in each case.
  OnSaveBmpResult(result, name);
  return 0;
}

}  // namespace rtcimp
