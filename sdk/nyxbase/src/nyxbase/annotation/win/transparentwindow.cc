/*
 * Paints with cairo into an off-screen surface and hands its pixels to the desktop as a layered
 * window's content. Two kinds of picture reach the window: the kept surface, shown whole by
 * present or in part by PresentPendingPart, and separate pictures given to ShowPicture or
 * ShowLater, which are shown once and destroyed without touching the surface. Other threads store
 * their work under pending_mutex_ and post a message, which ProcessWindowMessage turns into the
 * matching show call. surface_mutex_ guards the surface, and the two mutexes are taken one after
 * the other, not nested. Without a window nothing is shown.
 */
#include "src/nyxbase/annotation/win/transparentwindow.h"

#include <cairo.h>

#include <algorithm>

namespace rtcimp {

namespace {

// Surfaces made by MakeSurface and not yet released, those in the error state included; atomic
// because windows may belong to different threads.
std::atomic<int> g_live_surfaces{0};

}  // namespace

cairo_surface_t* CreateArgbSurface(int width, int height) {
  if (width <= 0 || height <= 0)
    return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
  // Image surfaces start cleared to transparent black.
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

bool PushLayered(nyx_os::WindowId window,
                 const nyx_os::Rect& rect,
                 cairo_surface_t* surface) {
  if (!window || !surface ||
      cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return false;
  const uint32_t style = nyx_os::GetWindowExStyle(window);
  if (!(style & nyx_os::kExLayered))
    nyx_os::SetWindowExStyle(window, style | nyx_os::kExLayered);
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  // A surface smaller than the window shows what it has.
  nyx_os::Rect shown = rect;
  // UpdateLayeredWindow gets only a pointer and a stride, so the rectangle must not claim more
  // pixels than the surface has: a window 300 wide with a surface 200 wide is pushed 200 wide.
  if (shown.width() > width)
    shown.right = shown.left + width;
  if (shown.height() > height)
    shown.bottom = shown.top + height;
  return nyx_os::UpdateLayeredWindow(window, shown,
                                     cairo_image_surface_get_data(surface),
                                     cairo_image_surface_get_stride(surface));
}

bool PushLayeredPart(nyx_os::WindowId window,
                     const nyx_os::Rect& rect,
                     cairo_surface_t* surface,
                     const nyx_os::Rect& dirty) {
  if (!window || !surface ||
      cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    return false;
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  // A surface of another size than the window shows whole, as PushLayered
  // shows it.
  if (width != rect.width() || height != rect.height() ||
      !(nyx_os::GetWindowExStyle(window) & nyx_os::kExLayered))
    return PushLayered(window, rect, surface);
  cairo_surface_flush(surface);
  return nyx_os::UpdateLayeredWindowPart(
      window, rect, cairo_image_surface_get_data(surface),
      cairo_image_surface_get_stride(surface), dirty);
}

TransparentWindowWTL::TransparentWindowWTL() = default;

TransparentWindowWTL::~TransparentWindowWTL() {
  {
    // The lock ends before DestroyWindow, because OnDestroy takes the same non-recursive mutex.
    // The derived part of the object is already gone, so virtual calls from here on reach this
    // class's versions.
    std::lock_guard<std::mutex> lock(surface_mutex_);
    ReleaseSurface();
  }
  DestroyWindow();
  std::lock_guard<std::mutex> lock(pending_mutex_);
  if (pending_)
    cairo_surface_destroy(pending_);
  pending_ = nullptr;
  later_picture_ = nullptr;
}

bool TransparentWindowWTL::CreateWindowAt(nyx_os::WindowId owner,
                                          const nyx_os::Rect& rect,
                                          const std::string& title,
                                          uint32_t ex_style) {
  if (window_)
    return false;
  // Stored before window_: OnWindowThread reads the atomic window_ first, so another thread that
  // sees the new window also sees its owner.
  owner_ = std::this_thread::get_id();
  window_ = nyx_os::CreateTopLevelWindow(owner, rect, title, ex_style, this);
  if (!window_)
    return false;
  int64_t result = 0;
  ProcessWindowMessage(kMsgCreate, 0, 0, &result);
  // Read again, since an OnCreate override may have destroyed the window.
  return window_ != 0;
}

void TransparentWindowWTL::DestroyWindow() {
  if (window_)
    nyx_os::DestroyWindow(window_);
}

bool TransparentWindowWTL::OnWindowThread() const {
  return window_.load() && owner_ == std::this_thread::get_id();
}

bool TransparentWindowWTL::ClientScreenRect(nyx_os::Rect* rect) const {
  return window_ && nyx_os::GetWindowScreenRect(window_, rect);
}

// An empty size still gives a non-null surface, in the error state; it is counted and released
// like the others, and PaintLocked skips it.
void TransparentWindowWTL::MakeSurface(int width, int height) {
  ReleaseSurface();
  surface_ = CreateArgbSurface(width, height);
  ++g_live_surfaces;
}

void TransparentWindowWTL::ReleaseSurface() {
  if (!surface_)
    return;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  --g_live_surfaces;
}

int TransparentWindowWTL::LiveSurfaces() {
  return g_live_surfaces.load();
}

// |surface_mutex_| is held by the callers of MakeSurface, ReleaseSurface
// and Paint.
void TransparentWindowWTL::Paint() {
  // DrawInternal runs with surface_mutex_ held, so an override that called surface(),
  // PaintOnSurface or present would lock the mutex twice.
  PaintLocked([this](cairo_t* cr) { DrawInternal(cr); });
}

void TransparentWindowWTL::PaintLocked(
    const std::function<void(cairo_t*)>& paint) {
  if (!surface_ || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
    return;
  // Each painting gets a new context, so a clip, transform or colour set by one painter does not
  // carry over to the next.
  cairo_t* cr = cairo_create(surface_);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  paint(cr);
  cairo_destroy(cr);
}

void TransparentWindowWTL::rebuild() {
  nyx_os::Rect client;
  if (!window_ || !nyx_os::GetClientRect(window_, &client) ||
      client.width() <= 0 || client.height() <= 0)
    return;
  std::lock_guard<std::mutex> lock(surface_mutex_);
  MakeSurface(client.width(), client.height());
  Paint();
}

void TransparentWindowWTL::render() {
  nyx_os::Rect client;
  if (!window_ || !nyx_os::GetClientRect(window_, &client))
    return;
  {
    std::lock_guard<std::mutex> lock(surface_mutex_);
    // An existing surface keeps its old size even when the client has changed; rebuild makes one
    // of the new size.
    if (!surface_)
      MakeSurface(client.width(), client.height());
    Paint();
  }
  // Outside the block, since present locks surface_mutex_ itself.
  present();
}

void TransparentWindowWTL::present() {
  nyx_os::Rect rect;
  if (!ClientScreenRect(&rect))
    return;
  {
    // The whole surface shows: parts gathered before are in it, and a
    // picture waiting from before would cover it.
    std::lock_guard<std::mutex> lock(pending_mutex_);
    // The posted flags stay as they are: messages already under way still arrive, find nothing
    // waiting and clear them.
    later_part_ = nyx_os::Rect();
    later_picture_ = nullptr;
  }
  std::lock_guard<std::mutex> lock(surface_mutex_);
  PushLayered(window_, rect, surface_);
}

void TransparentWindowWTL::PaintOnSurface(
    const std::function<void(cairo_t*)>& paint) {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  PaintLocked(paint);
}

void TransparentWindowWTL::ShowPicture(cairo_surface_t* picture) {
  if (!picture)
    return;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    later_picture_ = nullptr;
    if (pending_)
      cairo_surface_destroy(pending_);
    pending_ = picture;
  }
  if (OnWindowThread())
    ShowPendingPicture();
  else if (!nyx_os::PostWindowMessage(window_, kMsgShowPending, 0, 0))
    ShowPendingPicture();  // No window: the picture is dropped.
}

void TransparentWindowWTL::ShowPendingPicture() {
  cairo_surface_t* picture = nullptr;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    std::swap(picture, pending_);
  }
  // Several messages may be posted while pictures replace each other; the first one takes the
  // newest picture and the rest end here.
  if (!picture)
    return;
  nyx_os::Rect rect;
  if (OnWindowThread() && ClientScreenRect(&rect))
    PushLayered(window_, rect, picture);
  cairo_surface_destroy(picture);
}

void TransparentWindowWTL::PresentFromAnyThread() {
  if (OnWindowThread())
    present();
  else if (window_)
    nyx_os::PostWindowMessage(window_, kMsgPresentPending, 0, 0);
}

void TransparentWindowWTL::PresentPartLater(const nyx_os::Rect& dirty) {
  if (dirty.width() <= 0 || dirty.height() <= 0)
    return;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    nyx_os::Rect& part = later_part_;
    if (part.width() <= 0 || part.height() <= 0) {
      part = dirty;
    } else {
      // The union is a bounding box: (10,10)-(20,20) and (50,50)-(60,60) become (10,10)-(60,60),
      // unchanged pixels between them included.
      part.left = std::min(part.left, dirty.left);
      part.top = std::min(part.top, dirty.top);
      part.right = std::max(part.right, dirty.right);
      part.bottom = std::max(part.bottom, dirty.bottom);
    }
    if (later_part_posted_)
      return;
    later_part_posted_ = true;
  }
  if (!window_ || !nyx_os::PostWindowMessage(window_, kMsgPresentPartLater, 0, 0)) {
    // No loop to wait for.
    std::lock_guard<std::mutex> lock(pending_mutex_);
    // Left set, the flag would make each later call return above without posting.
    later_part_posted_ = false;
    later_part_ = nyx_os::Rect();
  }
}

void TransparentWindowWTL::PresentPendingPart() {
  nyx_os::Rect part;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    std::swap(part, later_part_);
    // Cleared under the same lock that takes the part, so a change arriving after this posts a
    // message of its own.
    later_part_posted_ = false;
  }
  nyx_os::Rect rect;
  if (part.width() <= 0 || part.height() <= 0 || !ClientScreenRect(&rect))
    return;
  std::lock_guard<std::mutex> lock(surface_mutex_);
  PushLayeredPart(window_, rect, surface_, part);
}

void TransparentWindowWTL::ShowLater(std::function<cairo_surface_t*()> make) {
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    // A replaced |make| is dropped without being run, so a batch pays for its newest picture
    // alone.
    later_picture_ = std::move(make);
    if (later_picture_posted_)
      return;
    later_picture_posted_ = true;
  }
  if (!window_ || !nyx_os::PostWindowMessage(window_, kMsgShowLater, 0, 0))
    DropLaterPicture();
}

void TransparentWindowWTL::DropLaterPicture() {
  std::lock_guard<std::mutex> lock(pending_mutex_);
  later_picture_ = nullptr;
  later_picture_posted_ = false;
}

void TransparentWindowWTL::ShowLaterPicture() {
  std::function<cairo_surface_t*()> make;
  {
    std::lock_guard<std::mutex> lock(pending_mutex_);
    std::swap(make, later_picture_);
    later_picture_posted_ = false;
  }
  nyx_os::Rect rect;
  if (!make || !ClientScreenRect(&rect))
    return;
  // Runs with neither mutex held, so |make| may itself paint on the surface or queue another
  // picture.
  cairo_surface_t* picture = make();
  if (!picture)
    return;
  PushLayered(window_, rect, picture);
  cairo_surface_destroy(picture);
}

void TransparentWindowWTL::redraw() {
  rebuild();
  present();
}

bool TransparentWindowWTL::setMouseTransparent(bool on) {
  if (!window_)
    return false;
  // Starting from the current style keeps unrelated bits such as kExTopmost.
  uint32_t style = nyx_os::GetWindowExStyle(window_);
  if (on)
    style |= nyx_os::kExLayered | nyx_os::kExTransparent;
  else
    style = (style & ~nyx_os::kExTransparent) | nyx_os::kExLayered;
  return nyx_os::SetWindowExStyle(window_, style);
}

void TransparentWindowWTL::DrawInternal(cairo_t*) {}

int TransparentWindowWTL::OnCreate() {
  nyx_os::Rect client;
  if (nyx_os::GetClientRect(window_, &client)) {
    // With a non-empty client, redraw replaces this surface at once. With an empty one rebuild
    // returns early and this surface stays, in the error state, so painting is skipped.
    std::lock_guard<std::mutex> lock(surface_mutex_);
    MakeSurface(client.width(), client.height());
  }
  redraw();
  return 0;
}

int TransparentWindowWTL::OnDestroy() {
  std::lock_guard<std::mutex> lock(surface_mutex_);
  // Does nothing when the destructor has released the surface before, so the live count drops
  // once.
  ReleaseSurface();
  return 0;
}

bool TransparentWindowWTL::ProcessWindowMessage(uint32_t message,
                                                uint64_t,
                                                int64_t,
                                                int64_t* result) {
  switch (message) {
    case kMsgCreate:
      *result = OnCreate();
      return true;
    case kMsgDestroy:
      *result = OnDestroy();
      return true;
    case kMsgShowPending:
      ShowPendingPicture();
      *result = 0;
      return true;
    case kMsgPresentPending:
      present();
      *result = 0;
      return true;
    case kMsgShowLater:
      ShowLaterPicture();
      *result = 0;
      return true;
    case kMsgPresentPartLater:
      PresentPendingPart();
      *result = 0;
      return true;
    default:
      return false;
  }
}

bool TransparentWindowWTL::OnMessage(nyx_os::WindowId,
                                     uint32_t message,
                                     uint64_t wparam,
                                     int64_t lparam) {
  int64_t result = 0;
  return ProcessWindowMessage(message, wparam, lparam, &result);
}

void TransparentWindowWTL::OnFinalMessage(nyx_os::WindowId) {
  // The window is gone: its handler releases what it painted with once.
  int64_t result = 0;
  ProcessWindowMessage(kMsgDestroy, 0, 0, &result);
  // Cleared after OnDestroy, so an override can still read hwnd(); from here on present, render
  // and rebuild find no window and return.
  window_ = 0;
}

}  // namespace rtcimp
