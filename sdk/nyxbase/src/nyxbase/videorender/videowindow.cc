#include "src/nyxbase/videorender/videowindow.h"

#include "nyx/nyx_fourcc.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

using nyx_os::WindowId;

// Hover notices come after the pointer rests this long.
constexpr int kHoverMs = 10;

// Whether the last mouse or key event any video window tried to forward
// went to a remote controller: clicks then stay with the video and do not
// reach the application's window.
std::atomic<uint8_t> g_forwarding{0};

bool IsCharacterKey(uint64_t key) {
  const uint32_t k = key & 0xFFFF;
  return k == 8 || k == 9 || k == 13 || k == 27 || (k >= 48 && k <= 127);
}

// The modifiers held, in the order peers expect: Ctrl, Shift, Alt.
std::vector<int32_t> HeldModifiers() {
  std::vector<int32_t> keys;
  for (int key : {nyx_os::kVkControl, nyx_os::kVkShift, nyx_os::kVkMenu}) {
    if (nyx_os::GetKeyState(key) & 0x8000)
      keys.push_back(key);
  }
  return keys;
}

}  // namespace

VideoWindow::WindowThread::WindowThread(VideoWindow* window)
    : window_(window) {}

VideoWindow::WindowThread::~WindowThread() {
  Stop();
}

void VideoWindow::WindowThread::Run() {
  window_->RunWindow(this);
}

void VideoWindow::WindowThread::Stop() {
  window_->EndWindow(kStopWindow);
  rtc::Thread::Stop();
}

VideoWindow::VideoWindow(int renderId,
                         float left,
                         float top,
                         float right,
                         float bottom,
                         vexo::nyx::NativeWindowHandle parent)
    : render_id_(renderId),
      left_(left),
      top_(top),
      right_(right),
      bottom_(bottom),
      parent_(parent) {}

VideoWindow::~VideoWindow() {
  // First of all: no proxy may deliver a frame into a window going away.
  NotifyDestroy();
  if (vexo::nyx::IMAnnotation* annotation = annotation_.exchange(nullptr))
    annotation->stop();
  EndWindow(nyx_os::kMsgClose);
  WindowThread* thread;
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    thread = thread_;
    thread_ = nullptr;
  }
  delete thread;
}

void VideoWindow::SetSize(int width, int height) {
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    if (!thread_ && !ending_) {
      thread_ = new WindowThread(this);
      thread_->SetName("VideoWindow", this);
      thread_->Start();
    }
  }
  frame_width_ = width;
  frame_height_ = height;
  bool changed;
  {
    std::lock_guard<std::mutex> lock(picture_lock_);
    changed = width != picture_width_ || height != picture_height_;
  }
  // Waits until the window thread has replaced the buffer; lost (and
  // tried again with the next frame) while the window does not exist.
  if (changed) {
    nyx_os::SendWindowMessage(
        hwnd_.load(), kFrameSize, 0,
        (static_cast<int64_t>(height & 0xFFFF) << 16) | (width & 0xFFFF));
  }
}

void VideoWindow::RenderFrame(const vexo::nyx::IVideoFrame* frame) {
  CaptureImageImp<vexo::nyx::IVideoRender>::RenderFrame(frame);
  const WindowId window = hwnd_.load();
  if (!window || !frame)
    return;
  const int width = static_cast<int>(frame->GetWidth());
  const int height = static_cast<int>(frame->GetHeight());
  SetSize(width, height);
  {
    std::lock_guard<std::mutex> lock(picture_lock_);
    // The buffer is of another size while the window has not taken the
    // new one (it did not exist yet): converting would overrun it.
    if (width != picture_width_ || height != picture_height_)
      return;
    frame->ConvertToRgbBuffer(vexo::nyx::FOURCC_ARGB, picture_.data(),
                              static_cast<unsigned>(picture_.size()),
                              width * 4);
  }
  nyx_os::PostWindowMessage(window, kFrameReady,
                            reinterpret_cast<uintptr_t>(frame), 0);
}

int VideoWindow::GetWindowId(vexo::nyx::WindowId& id) const {
  id = vexo::nyx::WindowId(parent_);
  return 0;
}

int VideoWindow::GetSize(int& width, int& height) const {
  width = frame_width_;
  height = frame_height_;
  return 0;
}

int VideoWindow::SetAnnotation(vexo::nyx::IMAnnotation* annotation) {
  annotation_ = annotation;
  return 0;
}

int VideoWindow::GetAnnotation(vexo::nyx::IMAnnotation** annotation) {
  *annotation = annotation_.load();
  return 0;
}

int VideoWindow::SetRemoteCtrlModule(vexo::nyx::IRemoteCtrl* remoteCtrl,
                                     std::string userId) {
  std::lock_guard<std::mutex> lock(remote_lock_);
  remote_ = remoteCtrl;
  remote_user_ = std::move(userId);
  return 0;
}

void VideoWindow::SetScalingType(int scalingType) {
  scaling_type_ = scalingType;
}

void VideoWindow::Stop() {
  WindowThread* thread;
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    ending_ = true;
    thread = thread_;
  }
  if (thread)
    thread->Stop();
  else
    EndWindow(kStopWindow);
}

bool VideoWindow::has_thread() const {
  return thread_running_.load();
}

nyx_os::Rect VideoWindow::PictureRect(int width,
                                      int height,
                                      int pictureWidth,
                                      int pictureHeight,
                                      int scalingType) {
  int x = 0, y = 0;
  if (scalingType == 2 && pictureWidth > 0 && pictureHeight > 0) {
    if (static_cast<int64_t>(height) * pictureWidth <
        static_cast<int64_t>(width) * pictureHeight) {
      x = static_cast<int>(
          (width - static_cast<int64_t>(height) * pictureWidth / pictureHeight) /
          2);
    } else {
      y = static_cast<int>(
          (height - static_cast<int64_t>(width) * pictureHeight / pictureWidth) /
          2);
    }
  }
  return nyx_os::Rect{x, y, width - x, height - y};
}

void VideoWindow::EndWindow(uint32_t message) {
  WindowId window;
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    ending_ = true;
    window = hwnd_.load();
  }
  if (window)
    nyx_os::SendWindowMessage(window, message, 0, 0);
}

void VideoWindow::RunWindow(WindowThread* thread) {
  thread_running_ = true;
  RunWindowLoop(thread);
  thread_running_ = false;
}

void VideoWindow::RunWindowLoop(WindowThread* thread) {
  nyx_os::Rect parent;
  if (!nyx_os::GetClientRect(parent_, &parent))
    return;
  const WindowId window = nyx_os::CreateChildWindow(
      parent_, TargetRect(parent), "Video Renderer", this);
  if (!window)
    return;
  {
    std::lock_guard<std::mutex> lock(state_lock_);
    if (!ending_)
      hwnd_ = window;
  }
  if (!hwnd_.load()) {
    // Stopped while the window was being made.
    nyx_os::DestroyWindow(window);
    return;
  }
  parent_client_ = parent;
  Relayout(parent);
  nyx_os::WindowMessage m;
  while (nyx_os::GetWindowMessage(&m) && !thread->IsQuitting())
    nyx_os::DispatchWindowMessage(m);
}

nyx_os::Rect VideoWindow::TargetRect(const nyx_os::Rect& parentClient) const {
  const float w = static_cast<float>(parentClient.width());
  const float h = static_cast<float>(parentClient.height());
  return nyx_os::Rect{static_cast<int>(w * left_), static_cast<int>(h * top_),
                      static_cast<int>(w * right_),
                      static_cast<int>(h * bottom_)};
}

void VideoWindow::Relayout(const nyx_os::Rect& parentClient) {
  const nyx_os::Rect rect = TargetRect(parentClient);
  const WindowId window = hwnd_.load();
  nyx_os::MoveWindow(window, rect);
  nyx_os::ShowWindow(window);
  window_width_ = rect.width();
  window_height_ = rect.height();
}

void VideoWindow::OnFrameSize(int width, int height) {
  std::lock_guard<std::mutex> lock(picture_lock_);
  if (width == picture_width_ && height == picture_height_)
    return;
  picture_width_ = width;
  picture_height_ = height;
  std::vector<uint8_t>(static_cast<size_t>(width) * height * 4).swap(picture_);
  ++buffer_allocations_;
}

void VideoWindow::OnFrameReady() {
  // The windows follow their parent: a resized parent is seen with the
  // next frame.
  nyx_os::Rect parent;
  if (nyx_os::GetClientRect(parent_, &parent) &&
      (parent.width() != parent_client_.width() ||
       parent.height() != parent_client_.height())) {
    parent_client_ = parent;
    Relayout(parent);
  }
  nyx_os::InvalidateWindow(hwnd_.load());
}

void VideoWindow::Paint(WindowId window) {
  nyx_os::Rect client;
  if (!nyx_os::GetClientRect(window, &client))
    return;
  std::lock_guard<std::mutex> lock(picture_lock_);
  if (picture_width_ <= 0) {
    nyx_os::PaintPicture(window, nullptr, 0, 0, 0, client);
    return;
  }
  nyx_os::PaintPicture(
      window, picture_.data(), picture_width_, picture_height_,
      picture_width_ * 4,
      PictureRect(client.width(), client.height(), picture_width_,
                  picture_height_, scaling_type_));
}

bool VideoWindow::OnMessage(WindowId window,
                            uint32_t message,
                            uint64_t wparam,
                            int64_t lparam) {
  switch (message) {
    case nyx_os::kMsgSize:
      window_width_ = nyx_os::PointParamX(lparam) & 0xFFFF;
      window_height_ = nyx_os::PointParamY(lparam) & 0xFFFF;
      return true;
    case nyx_os::kMsgSetFocus:
    case nyx_os::kMsgKillFocus:
      return true;
    case nyx_os::kMsgPaint:
      Paint(window);
      return true;
    case nyx_os::kMsgKeyDown:
    case nyx_os::kMsgKeyUp:
    case nyx_os::kMsgChar:
      ForwardKey(message, wparam);
      return true;
    case nyx_os::kMsgMouseMove: {
      nyx_os::TrackMouseEvent(window, kHoverMs);
      const int x = nyx_os::PointParamX(lparam);
      const int y = nyx_os::PointParamY(lparam);
      if (x != last_mouse_x_ || y != last_mouse_y_) {
        ForwardMouse(message, lparam);
        last_mouse_x_ = x;
        last_mouse_y_ = y;
      }
      return true;
    }
    case nyx_os::kMsgLButtonDown:
    case nyx_os::kMsgRButtonDown:
    case nyx_os::kMsgLButtonDblClk:
      if (message != nyx_os::kMsgLButtonDblClk)
        nyx_os::SetFocus(window);
      ForwardMouse(message, lparam);
      // Not controlling anyone: the click is the application's, in the
      // video window's own coordinates.
      if (g_forwarding.load() == 0 && parent_)
        nyx_os::PostWindowMessage(parent_, message, wparam, lparam);
      return true;
    case nyx_os::kMsgLButtonUp:
      ForwardMouse(message, lparam);
      return true;
    case nyx_os::kMsgRButtonUp:
      ForwardMouse(message, lparam);
      return false;
    case nyx_os::kMsgMouseHover:
      // Our windows have no input method to detach: typed keys already
      // arrive as plain characters.
      nyx_os::SetArrowCursor(window);
      return false;
    case nyx_os::kMsgMouseLeave:
      return false;
    case kFrameSize:
      OnFrameSize(nyx_os::PointParamX(lparam) & 0xFFFF,
                  nyx_os::PointParamY(lparam) & 0xFFFF);
      return true;
    case kFrameReady:
      if (wparam)
        OnFrameReady();
      return true;
    case kStopWindow:
      nyx_os::PostQuitWindowMessage(0);
      nyx_os::DestroyWindow(window);
      return false;
    default:
      return false;
  }
}

void VideoWindow::OnFinalMessage(WindowId) {
  hwnd_ = 0;
  nyx_os::PostQuitWindowMessage(0);
}

vexo::nyx::IRemoteCtrllor* VideoWindow::Controller(std::string* userId) {
  vexo::nyx::IRemoteCtrl* remote;
  {
    std::lock_guard<std::mutex> lock(remote_lock_);
    remote = remote_;
    *userId = remote_user_;
  }
  if (!remote ||
      remote->getRemoteMode() != vexo::nyx::IRemoteCtrl::kModeController)
    return nullptr;
  vexo::nyx::IRemoteCtrllor* controller = remote->getRemoteCtrllor();
  if (!controller ||
      controller->getStatus() != vexo::nyx::IRemoteCtrllor::kControlling ||
      controller->getCtrlRole() != vexo::nyx::IRemoteCtrllor::kRoleController) {
    g_forwarding = 0;
    return nullptr;
  }
  return controller;
}

void VideoWindow::ForwardMouse(uint32_t message, int64_t lparam) {
  std::string user;
  vexo::nyx::IRemoteCtrllor* controller = Controller(&user);
  if (!controller)
    return;
  controller->SendMouseCmd(static_cast<int>(message),
                           nyx_os::PointParamX(lparam) & 0xFFFF,
                           nyx_os::PointParamY(lparam) & 0xFFFF,
                           window_width_, window_height_, user);
  g_forwarding = 1;
}

void VideoWindow::SendKeys(const std::vector<int32_t>& controlKeys,
                           const std::vector<int32_t>& keyValues) {
  std::string user;
  vexo::nyx::IRemoteCtrllor* controller = Controller(&user);
  if (!controller)
    return;
  controller->SendKeyBoardCmd(controlKeys, keyValues, user);
  g_forwarding = 1;
}

// Typed keys are what a participant writes (passwords among them): the
// lines name the message and never the key.
void VideoWindow::ForwardKey(uint32_t message, uint64_t wparam) {
  const std::vector<int32_t> modifiers = HeldModifiers();
  const int32_t key = static_cast<int32_t>(wparam);
  switch (message) {
    case nyx_os::kMsgKeyDown:
      RTLOG(LS_INFO) << "rtcimp::VideoWindow::OnMessage" << ": "
                     << "WM_KEYDOWN waparm = " << "***";
      if (!modifiers.empty() && IsCharacterKey(wparam)) {
        SendKeys(modifiers, {key});
        RTLOG(LS_INFO) << "rtcimp::VideoWindow::OnMessage" << ": "
                       << ",wParam = " << "***" << ",bctrl=" << "***"
                       << ",bshift=" << "***" << ",balt=" << "***"
                       << " this=" << static_cast<const void*>(this);
      }
      break;
    case nyx_os::kMsgKeyUp: {
      RTLOG(LS_INFO) << "rtcimp::VideoWindow::OnMessage" << ": "
                     << ",WM_KEYUP" << "***"
                     << " this=" << static_cast<const void*>(this);
      if (IsCharacterKey(wparam))
        break;
      std::vector<int32_t> control = modifiers;
      control.push_back(key);
      if (control.size() == 1 &&
          (key == nyx_os::kVkControl || key == nyx_os::kVkMenu))
        break;
      SendKeys(control, {});
      RTLOG(LS_INFO) << "rtcimp::VideoWindow::OnMessage" << ": "
                     << ",wParam = " << "***"
                     << " this=" << static_cast<const void*>(this);
      break;
    }
    case nyx_os::kMsgChar:
      RTLOG(LS_INFO) << "rtcimp::VideoWindow::OnMessage" << ": "
                     << ",WM_CHAR wParam = " << "***"
                     << " this=" << static_cast<const void*>(this);
      if (modifiers.empty())
        SendKeys({}, {key});
      break;
    default:
      break;
  }
}

}  // namespace rtcimp
