/*
 * Lays a stack of overlay windows over the annotated target (a whiteboard, a window or a monitor)
 * and turns the pointer messages of the topmost picture-less one into strokes. InitializeWindow
 * creates the windows and makes a first check of the target's rectangle; for boards and windows a
 * thread then repeats the check. A changed rectangle is only posted as a message, and OnMessage
 * answers it by moving and repainting the windows. For screen capture the same objects are painted
 * straight into the captured frame. The thread has to stop before the windows it posts to are
 * destroyed.
 */
#include "src/nyxbase/annotation/win/annotationcapturewtl.h"

#include <pthread.h>

#include <vector>

#include <cairo.h>

#include "nyx_os/crash_guard.h"
#include "nyx_os/desktop_graphics.h"
#include "nyx_os/layered_window.h"
#include "nyx_os/window_presenter.h"
#include "nyx_os/window_system.h"
#include "src/nyxbase/annotation/drawtoolbar/toolbar.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/annotation/win/drawwindow.h"
#include "src/nyxbase/annotation/win/overlaywindows.h"
#include "src/nyxbase/annotation/win/windowtoolrenderer.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/timeutils.h"

namespace rtcimp {

namespace {

constexpr int kIllegalArgument = 1008;
// Both the time between two checks and the longest sleep of the check thread.
constexpr uint32_t kCheckPeriodMs = 100;

tagRect FromOs(const nyx_os::Rect& r) {
  return tagRect(r.left, r.top, r.right, r.bottom);
}
nyx_os::Rect ToOs(const tagRect& r) {
  return nyx_os::Rect{r.left, r.top, r.right, r.bottom};
}
tagRect AtOrigin(tagRect r) {
  r.MoveTo(0, 0);
  return r;
}
bool Intersects(const tagRect& a, const tagRect& b) {
  // Rectangles that merely touch do not intersect: with one ending at x = 1920 and the next
  // starting there, 1920 < 1920 is false.
  return a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

// The monitors as they are now; entries that cannot be read are left out.
std::vector<std::pair<nyx_os::MonitorId, tagRect>> Monitors() {
  // Stays empty when the monitors cannot be listed, so callers must allow for having none.
  std::vector<std::pair<nyx_os::MonitorId, tagRect>> out;
  nyx_os::WindowSystem* ws = nyx_os::CurrentWindowSystem();
  std::vector<nyx_os::MonitorId> ids;
  if (!ws->EnumerateMonitors(&ids))
    return out;
  for (nyx_os::MonitorId id : ids) {
    nyx_os::MonitorInfo info;
    if (ws->GetMonitorInfo(id, &info) && info.rect.width() > 0 &&
        info.rect.height() > 0)
      out.emplace_back(id, FromOs(info.rect));
  }
  return out;
}

}  // namespace

AnnotationCapture* AnnotationCapture::create(vexo::nyx::IMAnnotation* module,
                                             bool showToolbar,
                                             bool ownerTools,
                                             vexo::nyx::IRoom* room) {
  return new AnnotationCaptureWTL(module, showToolbar, ownerTools, room);
}

AnnotationCaptureWTL::AnnotationCaptureWTL(vexo::nyx::IMAnnotation* module,
                                           bool showToolbar,
                                           bool ownerTools,
                                           vexo::nyx::IRoom* room)
    : AnnotationCapture(module, room),
      display_wnd_(new DisplayWindowWTL(this)),
      draw_wnd_(new DrawWindowWTL()),
      highlight_point_wnd_(new HighlightPointBitmapWindowWTL(this)),
      highlight_text_wnd_(new HighlightTextWindowWTL(this)),
      whiteboard_wnd_(new WhiteboardWindowWTL(this)),
      show_toolbar_(showToolbar),
      owner_tools_(ownerTools) {
  // The renderer keeps plain pointers to the two windows, so it must not paint once they are gone.
  renderer_.reset(new WindowToolRenderer(display_wnd_.get(), draw_wnd_.get()));
  std::unique_ptr<NYXContext> context(new NYXContext());
  context->SetRenderer(renderer_.get());
  // The capture context starts without a renderer; OnPreCaptured lends it one for the length of a
  // frame.
  SetContexts(std::move(context), std::unique_ptr<NYXContext>(new NYXContext()));
  if (show_toolbar_) {
    // Without a toolbar the pointer stays null, hence the tests for it throughout.
    toolbar_wnd_.reset(new ToolBar(owner_tools_));
    set_toolbar(toolbar_wnd_.get());
  }
}

AnnotationCaptureWTL::~AnnotationCaptureWTL() {
  // The check thread goes before the windows it posts to.
  StopCheckThread();
  if (input_window_)
    nyx_os::DestroyWindow(input_window_);
  display_wnd_.reset();
  draw_wnd_.reset();
  whiteboard_wnd_.reset();
  highlight_point_wnd_.reset();
  highlight_text_wnd_.reset();
  // The base class lets go of the toolbar before it is freed.
  set_toolbar(nullptr);
  toolbar_wnd_.reset();
  // The contexts' renderer goes with the windows it paints into.
  SetContexts(nullptr, nullptr);
}

int AnnotationCaptureWTL::setApplicationWindow(
    const vexo::nyx::WindowId& window,
    bool isWhiteboard) {
  const nyx_os::WindowId id = window.id();
  // A child window is accepted without asking the window system, which is asked about other ids
  // only. Zero is refused in either case.
  const bool ours = nyx_os::IsChildWindow(id);
  if (!id || (!ours && !nyx_os::CurrentWindowSystem()->IsWindow(id))) {
    RTLOG(LS_ERROR) << "DrawToolManagerWTL::setAnnotationWindow Input param "
                       "is invalid, it's not a valid HWND.";
    return kIllegalArgument;
  }
  return AnnotationCapture::setApplicationWindow(window, isWhiteboard);
}

int AnnotationCaptureWTL::setDesktop(const vexo::nyx::DesktopId& desktop) {
  bool known = false;
  // Monitors() leaves out entries it cannot read or that have no area, so such a monitor is
  // refused here as well.
  for (const auto& m : Monitors())
    known = known || m.first == desktop.handle();
  if (!known) {
    RTLOG(LS_ERROR) << "DrawToolManagerWTL::setAnnotationWindow Input param "
                       "is invalid, it's not a valid HWND.";
    return kIllegalArgument;
  }
  return AnnotationCapture::setDesktop(desktop);
}

int AnnotationCaptureWTL::getMessageWindowId(vexo::nyx::WindowId& window) {
  window = vexo::nyx::WindowId(input_window_);
  return 0;
}

int AnnotationCaptureWTL::getDisplayWindowId(vexo::nyx::WindowId& window) {
  // Gives zero when there is no display window object, instead of failing.
  window = vexo::nyx::WindowId(display_wnd_ ? display_wnd_->hwnd() : 0);
  return 0;
}

void AnnotationCaptureWTL::setDisplayRect(const tagRect& rect) {
  if (display_wnd_)
    display_wnd_->SetDisplayRect(rect);
  AnnotationCapture::setDisplayRect(rect);
}

void AnnotationCaptureWTL::PrepareCaptureContext(void*, void*) {
  // The arguments are not needed: OnPreCaptured has already wrapped the frame in frame_renderer_,
  // which is set only while it runs.
  GetCaptureContext()->SetRenderer(frame_renderer_.get());
}

void AnnotationCaptureWTL::OnPreCaptured(void* window, void* target) {
  // The frame about to be captured, as the screen capturer hands it out:
  // 32-bit B, G, R, x pixels.
  const nyx_os::DrawingTarget* frame =
      static_cast<const nyx_os::DrawingTarget*>(target);
  // A row must hold all its pixels at 4 bytes each: a frame 1920 wide needs a stride of at least
  // 7680. Anything less would let the painting run past the row.
  if (!frame || !frame->data || frame->width <= 0 || frame->height <= 0 ||
      frame->stride < frame->width * 4)
    return;
  // Held until the frame is finished, so that the picture never shows a change half done.
  rtc::CritScope scope(HistoryLock());
  // Cairo paints into the frame's own memory here, without a copy, so the surface must be gone
  // before the capturer goes on with the frame.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      frame->data, CAIRO_FORMAT_RGB24, frame->width, frame->height,
      frame->stride);
  frame_renderer_.reset(new SurfaceToolRenderer(surface));
  // With the rectangles of the screen context the objects land in the frame where they are on the
  // screen.
  GetCaptureContext()->SetDisplayRect(GetContext()->GetDisplayRect());
  GetCaptureContext()->SetAnnotationRect(GetContext()->GetAnnotationRect());
  AnnotationCapture::OnPreCaptured(window, target);
  // Taken down in reverse: the context forgets the renderer, the renderer goes, then the surface
  // it painted on.
  GetCaptureContext()->SetRenderer(nullptr);
  frame_renderer_.reset();
  cairo_surface_destroy(surface);
}

// Geometry.

tagRect AnnotationCaptureWTL::GetTargetWindowRect(
    const vexo::nyx::WindowId& window) {
  const nyx_os::WindowId id = window.id();
  if (!id)
    return tagRect();
  nyx_os::Rect r;
  if (nyx_os::IsChildWindow(id))
    return nyx_os::GetWindowScreenRect(id, &r) ? FromOs(r) : tagRect();
  nyx_os::WindowSystem* ws = nyx_os::CurrentWindowSystem();
  // A hidden, minimized or closed window counts as empty. Minimizing and restoring are therefore
  // both changes of rectangle to CheckTargetRect, and each leads to a new placement.
  if (!ws->IsWindowVisible(id) || ws->IsIconic(id) || !ws->GetWindowRect(id, &r))
    return tagRect();
  return FromOs(r);
}

tagRect AnnotationCaptureWTL::GetTargetClientRect(
    const vexo::nyx::WindowId& window) {
  // Our windows have no frame; other programs' client areas are taken as
  // their window rectangles.
  return GetTargetWindowRect(window);
}

tagRect AnnotationCaptureWTL::GetTargetClientSize(
    const vexo::nyx::WindowId& window) {
  // Keeps the size and drops the position: (100, 50, 900, 650) becomes (0, 0, 800, 600).
  return AtOrigin(GetTargetClientRect(window));
}

tagRect AnnotationCaptureWTL::GetTargetWindowSize(
    const vexo::nyx::WindowId& window) {
  return AtOrigin(GetTargetWindowRect(window));
}

tagRect AnnotationCaptureWTL::GetDesktopRect() {
  int w = 0, h = 0;
  if (!nyx_os::CurrentWindowPresenter()->GetScreenSize(&w, &h))
    return tagRect();
  return tagRect(0, 0, w, h);
}

tagRect AnnotationCaptureWTL::GetMonitorRectOfWindow(
    const vexo::nyx::WindowId& window) {
  if (!window.id())
    return tagRect();
  const tagRect client = GetTargetClientRect(window);
  const auto monitors = Monitors();
  // The first monitor that overlaps wins, in the order of enumeration and not by the larger share.
  // A window that overlaps none gets the last one.
  for (const auto& m : monitors) {
    if (Intersects(m.second, client))
      return m.second;
  }
  return monitors.empty() ? tagRect() : monitors.back().second;
}

tagRect AnnotationCaptureWTL::GetMonitorRectOfDesktop(
    const vexo::nyx::DesktopId& desktop) {
  if (!desktop.handle())
    return tagRect();
  for (const auto& m : Monitors()) {
    if (m.first == desktop.handle())
      return m.second;
  }
  // A monitor that has been unplugged since it was chosen ends here, with an empty rectangle.
  return tagRect();
}

tagRect AnnotationCaptureWTL::GetWindowDisplayRect() {
  // The kinds used throughout: 0 is a whiteboard, 1 a window, 2 a desktop. The result starts at
  // the origin, since it measures the picture and not its place on the screen.
  switch (target_kind()) {
    case 0:
      return GetTargetClientSize(target_window());
    case 1:
      return GetTargetWindowSize(target_window());
    case 2:
      return GetDesktopRect();
    default:
      return tagRect();
  }
}

// Gives in |t| the place of the picture windows and in |m| that of the input window. They differ
// only for a window target, where the input window spans the whole monitor; CursorPoint still
// measures from the drawing window.
void AnnotationCaptureWTL::TargetAreas(tagRect* t, tagRect* m) {
  switch (target_kind()) {
    case 0:
      *t = *m = GetTargetClientRect(target_window());
      break;
    case 1:
      *t = GetTargetWindowRect(target_window());
      *m = GetMonitorRectOfWindow(target_window());
      break;
    default:
      *t = *m = GetMonitorRectOfDesktop(target_desktop());
      break;
  }
}

// Windows.

void AnnotationCaptureWTL::InitializeWindow() {
  if (isStarted())
    return;
  const bool board = target_kind() == 0;
  tagRect t, m;
  TargetAreas(&t, &m);
  // A board's overlay belongs to the board's window. The other targets have no owner to stay
  // above, so their windows are made topmost instead.
  const nyx_os::WindowId owner = board ? target_window().id() : 0;
  uint32_t style = nyx_os::kExLayered | nyx_os::kExToolWindow;
  if (!board)
    style |= nyx_os::kExTopmost;
  // Set before the window is created, so that it starts with the right picture size.
  display_wnd_->SetDisplayRect(GetWindowDisplayRect());
  NYXContext* context = GetContext();
  if (display_wnd_->CreateWindowAt(owner, ToOs(t), "DrawToolDisplayWndWTL",
                                   style)) {
    // Without a listener, or when the local user is not the annotation's owner, the display window
    // exists but stays hidden.
    if (listener() && listener()->isAnnotationOwner())
      nyx_os::ShowWindow(display_wnd_->hwnd());
    else
      nyx_os::HideWindow(display_wnd_->hwnd());
    context->SetDisplayWindow(vexo::nyx::WindowId(display_wnd_->hwnd()));
  }
  if (draw_wnd_->CreateWindowAt(owner, ToOs(t), "DrawToolDrawWndWTL", style)) {
    nyx_os::ShowWindow(draw_wnd_->hwnd());
    context->SetDrawWindow(vexo::nyx::WindowId(draw_wnd_->hwnd()));
  }
  // Shows no picture of its own; its messages arrive in OnMessage of this object.
  input_window_ = nyx_os::CreateTopLevelWindow(
      owner, ToOs(m), "DrawToolManagerWTL", style | nyx_os::kExInputOnly, this);
  // The check posts to the input window, so it can only run once that window exists.
  if (input_window_) {
    // The first check runs here, before the thread's.
    CheckTargetRect();
    nyx_os::ShowWindow(input_window_);
  }
  if (toolbar_wnd_) {
    toolbar_wnd_->setAnnotation(annotation_module());
    if (toolbar_wnd_->CreateToolbarWindow(input_window_, !board)) {
      nyx_os::Rect bar;
      nyx_os::GetWindowScreenRect(toolbar_wnd_->hwnd(), &bar);
      // A window target's toolbar starts over a rectangle of its size at
      // the screen origin; a board's and a desktop's over the target.
      const tagRect over = target_kind() == 1 ? AtOrigin(t) : t;
      // Centres the bar on the upper edge: over a target from 0 to 800, a bar 300 wide starts at x
      // = 250.
      const int x = over.left + (over.width() - bar.width()) / 2;
      nyx_os::MoveWindow(toolbar_wnd_->hwnd(),
                         {x, over.top, x + bar.width(), over.top + bar.height()});
      toolbar_wnd_->selectItem(101);
      toolbar_wnd_->redraw();
      nyx_os::ShowWindow(toolbar_wnd_->hwnd());
    }
  }
  if (highlight_point_wnd_->CreateWindowAt(input_window_, ToOs(t),
                                           "HighLightPointWindow", style))
    nyx_os::HideWindow(highlight_point_wnd_->hwnd());
  // Created hidden, like the point window, and told so, since it keeps a visible state of its own.
  if (highlight_text_wnd_->CreateWindowAt(input_window_, ToOs(t),
                                          "HighLightTextWindow", style)) {
    nyx_os::HideWindow(highlight_text_wnd_->hwnd());
    highlight_text_wnd_->SetVisible(false);
  }
  // A desktop target has only the one check above; boards and windows are followed as they move.
  if (target_kind() != 2)
    StartCheckThread();
}

void AnnotationCaptureWTL::UninitializeWindow() {
  if (!isStarted())
    return;
  // First, because the thread reads the target and posts to the input window, and both are reset
  // below.
  StopCheckThread();
  display_wnd_->DestroyWindow();
  draw_wnd_->DestroyWindow();
  if (toolbar_wnd_)
    toolbar_wnd_->DestroyWindow();
  highlight_point_wnd_->DestroyWindow();
  highlight_text_wnd_->DestroyWindow();
  if (input_window_)
    nyx_os::DestroyWindow(input_window_);
  input_window_ = 0;
  // Emptied so that the next start sees a changed rectangle and places its windows, even over a
  // target that has not moved.
  target_rect_ = tagRect();
  ClearTargets();
}

void AnnotationCaptureWTL::RepaintWindow() {
  // Covers rebuilding and redrawing together, so that no other thread that takes this lock paints
  // into a picture being replaced.
  rtc::CritScope scope(HistoryLock());
  NYXContext* context = GetContext();
  if (draw_wnd_->IsWindow()) {
    draw_wnd_->rebuild();
    context->SetDrawWindow(vexo::nyx::WindowId(draw_wnd_->hwnd()));
  }
  if (display_wnd_->IsWindow()) {
    display_wnd_->rebuild();
    context->SetDisplayWindow(vexo::nyx::WindowId(display_wnd_->hwnd()));
  }
  // Redraws into the rebuilt pictures, so it has to come after both rebuilds and before the
  // display window is presented.
  AnnotationCapture::RepaintWindow();
  display_wnd_->PresentFromAnyThread();
  // The drawing window ends clear: its own picture is empty.
  if (draw_wnd_->OnWindowThread())
    draw_wnd_->present();
}

void AnnotationCaptureWTL::SelectMode() {
  RTLOG(LS_INFO) << "DrawToolManagerWTL::SelectMode selectmode.";
  // With the transparent style the pointer reaches what lies beneath. All three overlay windows
  // need it, as any one left out would still catch the clicks; the toolbar is not changed.
  if (input_window_) {
    nyx_os::SetWindowExStyle(input_window_,
                             nyx_os::GetWindowExStyle(input_window_) |
                                 nyx_os::kExLayered | nyx_os::kExTransparent);
  }
  display_wnd_->setMouseTransparent(true);
  draw_wnd_->setMouseTransparent(true);
}

void AnnotationCaptureWTL::DrawMode() {
  RTLOG(LS_INFO) << "DrawToolManagerWTL::DrawMode drawmode.";
  if (input_window_) {
    nyx_os::SetWindowExStyle(
        input_window_,
        (nyx_os::GetWindowExStyle(input_window_) & ~nyx_os::kExTransparent) |
            nyx_os::kExLayered);
  }
  display_wnd_->setMouseTransparent(false);
  draw_wnd_->setMouseTransparent(false);
}

// Placement.

void AnnotationCaptureWTL::PlaceWindows() {
  tagRect t, m;
  TargetAreas(&t, &m);
  const bool board = target_kind() == 0;
  const nyx_os::WindowId windows[] = {display_wnd_->hwnd(), draw_wnd_->hwnd(),
                                      input_window_};
  // Hidden while they move, so that the windows are not seen at different places; a board's
  // overlay stays visible.
  if (!board) {
    for (nyx_os::WindowId w : windows)
      nyx_os::HideWindow(w);
  }
  nyx_os::MoveWindow(display_wnd_->hwnd(), ToOs(t));
  nyx_os::MoveWindow(draw_wnd_->hwnd(), ToOs(t));
  nyx_os::MoveWindow(input_window_, ToOs(m));
  // The repaint below draws with this rectangle, so it must be set first.
  setDisplayRect(GetWindowDisplayRect());
  RepaintWindow();
  if (!board) {
    // The input window last: it lies on top and takes the pointer.
    nyx_os::ShowWindow(display_wnd_->hwnd());
    nyx_os::ShowWindow(draw_wnd_->hwnd());
    nyx_os::ShowWindow(input_window_);
    return;
  }
  // A board that fills the screen keeps its overlay above everything.
  const tagRect d = GetDesktopRect();
  // Allows 5 pixels: on a screen of 1920 by 1080 a board of 1915 by 1075 still fills it. Both
  // directions must fit.
  const bool fills = t.width() >= d.width() - 5 && t.height() >= d.height() - 5;
  uint32_t style = nyx_os::GetWindowExStyle(input_window_);
  style = fills ? (style | nyx_os::kExTopmost) : (style & ~nyx_os::kExTopmost);
  nyx_os::SetWindowExStyle(input_window_, style);
  // Over the board, in this order from below: the pictures, the input
  // window that takes the pointer, the toolbar over all.
  for (nyx_os::WindowId w : windows)
    nyx_os::RaiseWindow(w);
  if (toolbar_wnd_ && toolbar_wnd_->IsWindow())
    nyx_os::RaiseWindow(toolbar_wnd_->hwnd());
}

// The check thread.

void AnnotationCaptureWTL::StartCheckThread() {
  // Joinable means that the thread runs already. After StopCheckThread it no longer is, so a later
  // start works.
  if (check_thread_.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(check_mutex_);
    // Still true from an earlier stop; the new thread would end at once.
    check_stop_ = false;
    // One period ahead, because InitializeWindow has just made a check itself.
    next_check_ms_ = rtc::Time() + kCheckPeriodMs;
  }
  check_thread_ = std::thread([this] {
    platform::prepareCrashStackForThisThread();
    // Linux allows 15 characters in a thread name and refuses longer ones; this has 14.
    pthread_setname_np(pthread_self(), "AnnotationWind");
    CheckLoop();
  });
}

void AnnotationCaptureWTL::StopCheckThread() {
  if (!check_thread_.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(check_mutex_);
    // Set under the lock, so that the loop cannot test the flag, miss the change and then go to
    // sleep.
    check_stop_ = true;
  }
  check_wake_.notify_all();
  // The lock is released by now; the loop needs it to finish, and joining while holding it would
  // never return.
  check_thread_.join();
}

// Returns once the loop has looked at the clock after this call; the target itself is checked only
// if that is due. Called on the check thread it would wait for itself.
void AnnotationCaptureWTL::WakeTargetCheck() {
  std::unique_lock<std::mutex> lock(check_mutex_);
  if (!check_thread_.joinable())
    return;
  // Each caller waits for its own number: if the count goes from 4 to 5, it returns when
  // check_looks_ reaches 5. Stopping the thread ends the wait too.
  const uint64_t wake = ++check_wakes_;
  check_wake_.notify_all();
  check_wake_.wait(lock, [&] { return check_looks_ >= wake || check_stop_; });
}

void AnnotationCaptureWTL::CheckLoop() {
  std::unique_lock<std::mutex> lock(check_mutex_);
  while (!check_stop_) {
    // Read before the look: a wake that comes while the lock is released below is not counted as
    // served, and the wait at the end then returns at once for another round.
    const uint64_t wakes = check_wakes_;
    // The signed difference holds when the millisecond clock wraps: at 0x10, with the check due at
    // 0xFFFFFFF0, it is 32 and the check runs.
    if (static_cast<int32_t>(rtc::Time() - next_check_ms_) >= 0) {
      // Counted from now and not from the time it was due, so late checks do not pile up.
      next_check_ms_ = rtc::Time() + kCheckPeriodMs;
      // The check asks the window system, which may take a while; callers that wake or stop the
      // thread must not be held up by it.
      lock.unlock();
      CheckTargetRect();
      lock.lock();
    }
    check_looks_ = wakes;
    check_wake_.notify_all();
    check_wake_.wait_for(lock, std::chrono::milliseconds(kCheckPeriodMs), [&] {
      return check_stop_ || check_wakes_ != wakes;
    });
  }
  // Serves whoever is still waiting as the loop ends.
  check_looks_ = check_wakes_;
  check_wake_.notify_all();
}

void AnnotationCaptureWTL::CheckTargetRect() {
  const tagRect r = target_kind() == 2 ? GetMonitorRectOfDesktop(target_desktop())
                                       : GetTargetWindowRect(target_window());
  // Compares with the last rectangle seen. No lock guards it, because it is used by one thread at
  // a time: InitializeWindow before the thread starts, then the thread, then UninitializeWindow
  // after the join.
  if (r == target_rect_)
    return;
  target_rect_ = r;
  // Only posted, so that the windows are moved where their messages are handled and not on the
  // check thread.
  nyx_os::PostWindowMessage(input_window_, kMsgPlaceWindows, 0, 0);
}

// The input window.

tagPoint AnnotationCaptureWTL::CursorPoint() {
  int x = 0, y = 0;
  nyx_os::GetCursorPos(&x, &y);
  nyx_os::Rect draw;
  // Turns the screen position into one within the drawing window: a cursor at (500, 300) over a
  // window at (100, 50) gives (400, 250). If the window's place cannot be read, the screen
  // position is used as it is.
  if (nyx_os::GetWindowScreenRect(GetContext()->GetDrawWindow().id(), &draw)) {
    x -= draw.left;
    y -= draw.top;
  }
  return tagPoint(x, y);
}

bool AnnotationCaptureWTL::OnMessage(nyx_os::WindowId window,
                                     uint32_t message,
                                     uint64_t,
                                     int64_t) {
  switch (message) {
    case nyx_os::kMsgSize:
    case kMsgPlaceIgnored:
      return true;
    case kMsgPlaceWindows:
      PlaceWindows();
      return true;
    case nyx_os::kMsgLButtonDown:
    case nyx_os::kMsgLButtonDblClk:  // a quick second stroke starts as well
      TouchDown(CursorPoint());
      return true;
    case nyx_os::kMsgLButtonUp:
      TouchUp(CursorPoint());
      return true;
    case nyx_os::kMsgMouseMove:
      // Asked for again on each move, so that a leave message follows when the pointer goes.
      nyx_os::TrackMouseEvent(window, 0x7FFFFFFF);
      MoveTo(CursorPoint());
      return true;
    case nyx_os::kMsgMouseLeave:
      // The button may be released outside, where this window would not hear of it, so leaving
      // ends the stroke.
      TouchUp(CursorPoint());
      return true;
    case kMsgCloseWhiteboard:
      OnCloeseWitehBoard();
      return true;
    default:
      return false;
  }
}

void AnnotationCaptureWTL::OnFinalMessage(nyx_os::WindowId window) {
  // Forgets the id of a destroyed window, so that nothing is posted to it or destroyed twice;
  // other windows' final messages change nothing.
  if (window == input_window_)
    input_window_ = 0;
}

}  // namespace rtcimp
