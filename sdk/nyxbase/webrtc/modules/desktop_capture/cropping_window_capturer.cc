#include "webrtc/modules/desktop_capture/cropping_window_capturer.h"

#include <algorithm>
#include <new>

#include "nyx_os/desktop_graphics.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/desktop_capture/cropped_desktop_frame.h"
#include "webrtc/modules/desktop_capture/screen_capture_utils.h"
#include "webrtc/modules/desktop_capture/window_capture_utils.h"

namespace webrtc {

CroppingWindowCapturer::CroppingWindowCapturer(
    const DesktopCaptureOptions& options)
    : options_(options), window_capturer_(WindowCapturer::Create(options)) {}

CroppingWindowCapturer::~CroppingWindowCapturer() {}

WindowCapturer* CroppingWindowCapturer::Create(
    const DesktopCaptureOptions& options) {
  CroppingWindowCapturer* capturer =
      new (std::nothrow) CroppingWindowCapturerWin(options);
  if (capturer && !capturer->window_capturer_) {
    delete capturer;
    return nullptr;
  }
  return capturer;
}

void CroppingWindowCapturer::Start(DesktopCapturer::Callback* callback) {
  callback_ = callback;
  if (!excluded_windows_.empty())
    window_capturer_->SetExcludedWindows(excluded_windows_);
  // The window capturer reports to the consumer directly.
  window_capturer_->Start(callback);
}

void CroppingWindowCapturer::SetExcludedWindows(const WindowIdList& windows) {
  excluded_windows_ = windows;
  if (screen_capturer_)
    screen_capturer_->SetExcludedWindows(windows);
}

bool CroppingWindowCapturer::GetWindowList(WindowList* windows) {
  return window_capturer_->GetWindowList(windows);
}

bool CroppingWindowCapturer::SelectWindow(WindowId id) {
  if (!window_capturer_->SelectWindow(id))
    return false;
  selected_window_ = id;
  return true;
}

bool CroppingWindowCapturer::BringSelectedWindowToFront() {
  return window_capturer_->BringSelectedWindowToFront();
}

void CroppingWindowCapturer::Capture(const DesktopRegion& region) {
  if (ShouldUseScreenCapturer()) {
    if (!screen_capturer_)
      screen_capturer_.reset(ScreenCapturer::Create(options_));
    if (screen_capturer_) {
      screen_capturer_->SetExcludedWindows(excluded_windows_);
      screen_capturer_->Start(this);
      screen_capturer_->Capture(region);
      return;
    }
  }
  window_capturer_->Capture(region);
}

SharedMemory* CroppingWindowCapturer::CreateSharedMemory(size_t size) {
  return callback_->CreateSharedMemory(size);
}

void CroppingWindowCapturer::OnWindowImage(WindowId window,
                                           void* device_context) {
  callback_->OnWindowImage(window, device_context);
}

void CroppingWindowCapturer::OnCaptureCompleted(DesktopFrame* frame) {
  std::unique_ptr<DesktopFrame> screen_frame(frame);
  if (!ShouldUseScreenCapturer()) {
    LOG(LS_INFO) << "Window no longer on top when ScreenCapturer finishes";
    screen_frame.reset();
    window_capturer_->Capture(DesktopRegion());
    return;
  }
  if (!screen_frame) {
    LOG(LS_WARNING) << "ScreenCapturer failed to capture a frame";
    callback_->OnCaptureCompleted(nullptr);
    return;
  }
  DesktopRect window_rect = GetWindowRectInVirtualScreen();
  if (window_rect.is_empty()) {
    LOG(LS_WARNING) << "Window rect is empty";
    callback_->OnCaptureCompleted(nullptr);
    return;
  }
  callback_->OnCaptureCompleted(
      CreateCroppedDesktopFrame(screen_frame.release(), window_rect));
}

bool VerifyTopWindow(TopWindowVerifierContext* context) {
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  std::vector<nyx_os::WindowId> order;
  if (!windows->EnumerateWindows(&order))
    return false;
  for (nyx_os::WindowId id : order) {
    WindowId window = static_cast<WindowId>(id);
    if (window == context->selected_window) {
      context->is_top_window = true;
      return true;
    }
    const WindowIdList& excluded = context->excluded_windows;
    if (std::find(excluded.begin(), excluded.end(), window) != excluded.end())
      continue;
    if (windows->IsIconic(id) || !windows->IsWindowVisible(id))
      continue;
    // The shared window's own dialogs and menus belong to what is shared.
    if (static_cast<WindowId>(graphics->GetRootOwner(id)) ==
        context->selected_window)
      continue;
    if (windows->GetWindowTitle(id).substr(0, 32).empty() &&
        windows->GetWindowProcessId(id) == context->selected_process_id)
      continue;
    nyx_os::Rect rect;
    if (!windows->GetWindowRect(id, &rect))
      return false;  // unknown: assume it covers
    DesktopRect window_rect =
        DesktopRect::MakeLTRB(rect.left, rect.top, rect.right, rect.bottom);
    window_rect.IntersectWith(context->window_region_rect);
    if (window_rect.is_empty())
      continue;
    return false;
  }
  return false;
}

CroppingWindowCapturerWin::CroppingWindowCapturerWin(
    const DesktopCaptureOptions& options)
    : CroppingWindowCapturer(options) {}

bool CroppingWindowCapturerWin::ShouldUseScreenCapturer() {
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  if (!graphics->GetCapabilities().screen_cropping)
    return false;
  WindowId selected = selected_window();
  nyx_os::WindowId os_window = static_cast<nyx_os::WindowId>(selected);
  if (!selected)
    return false;

  // A translucent window shows what lies behind it; its own image is
  // what is shared then.
  if (graphics->IsLayered(os_window)) {
    bool color_key = false;
    uint8_t alpha = 255;
    if (!graphics->GetLayeredAttributes(os_window, &color_key, &alpha))
      return false;
    if (color_key || alpha != 255)
      return false;
  }

  nyx_os::Rect rect;
  if (!windows->GetWindowRect(os_window, &rect))
    return false;
  DesktopRect window_rect =
      DesktopRect::MakeLTRB(rect.left, rect.top, rect.right, rect.bottom);
  DesktopRect region_rect = window_rect;
  nyx_os::Rect box;
  switch (graphics->GetWindowRegion(os_window, &box)) {
    case nyx_os::WindowRegionKind::kEmpty:
    case nyx_os::WindowRegionKind::kComplex:
      return false;
    case nyx_os::WindowRegionKind::kSimple:
      region_rect = DesktopRect::MakeLTRB(box.left, box.top, box.right,
                                          box.bottom);
      region_rect.Translate(window_rect.left(), window_rect.top());
      region_rect.IntersectWith(window_rect);
      break;
    case nyx_os::WindowRegionKind::kNone:
      break;
  }
  window_region_rect_ = region_rect;

  TopWindowVerifierContext context(selected, excluded_windows());
  context.selected_process_id = windows->GetWindowProcessId(os_window);
  context.window_region_rect = window_region_rect_;
  return VerifyTopWindow(&context) && context.is_top_window;
}

DesktopRect CroppingWindowCapturerWin::GetWindowRectInVirtualScreen() {
  DesktopRect cropped, original;
  if (!GetCroppedWindowRect(selected_window(), &cropped, &original)) {
    LOG(LS_WARNING) << "Failed to get window info: "
                    << nyx_os::CurrentDesktopGraphics()->GetLastError();
    return DesktopRect();
  }
  cropped.IntersectWith(window_region_rect_);
  DesktopRect screen = GetScreenRect(kFullDesktopScreenId, std::string());
  cropped.Translate(-screen.left(), -screen.top());
  return cropped;
}

}  // namespace webrtc
