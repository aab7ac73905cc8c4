/*
 * Lists the windows a user may share and captures the selected one, or another listed window of
 * the same process while one is found. Capture picks the target, checks its state, crops its
 * rectangle, copies the pixels into a new frame and ends in exactly one OnCaptureCompleted call,
 * with null on failure. previous_size_ carries over between captures and helps decide whether the
 * window is asked to draw itself. Start must come before Capture, whose results go to callback_.
 */
#include "webrtc/modules/desktop_capture/window_capturer_win.h"

#include <string.h>
#include <unistd.h>

#include "nyx_os/desktop_graphics.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/desktop_capture/desktop_frame_win.h"
#include "webrtc/modules/desktop_capture/window_capture_utils.h"

namespace webrtc {

namespace {

// Titles are read up to this many characters.
const size_t kTitleLength = 500;

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A surrogate pair is joined into one character: d83d de00 gives 0x10000 + (0x3d << 10) +
    // 0x200 = 0x1f600.
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < text.size() &&
        text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
      c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00);
      ++i;
    } else if (c >= 0xd800 && c < 0xe000) {
      // Half a pair has no UTF-8 form and becomes the replacement character. Cutting a title at
      // its length limit can leave such a half at the end.
      c = 0xfffd;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// Whether a top-level window is one a user would pick; |title| receives its
// title.
bool IsListedWindow(nyx_os::WindowId window, std::u16string* title) {
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  // Our own windows are not shared.
  if (windows->GetWindowProcessId(window) == static_cast<uint32_t>(getpid()))
    return false;
  *title = windows->GetWindowTitle(window).substr(0, kTitleLength);
  if (title->empty())
    return false;
  if (windows->IsIconic(window) || !windows->IsWindowVisible(window))
    return false;
  // Owned windows (dialogs, palettes) go with their owner.
  if (windows->GetOwner(window) != 0)
    return false;
  std::u16string class_name = windows->GetWindowClass(window);
  if (class_name == u"Progman" || class_name == u"Button")
    return false;
  return true;
}

}  // namespace

WindowCapturer* WindowCapturer::Create(const DesktopCaptureOptions&) {
  return new WindowCapturerWin();
}

WindowCapturerWin::WindowCapturerWin() {}

WindowCapturerWin::~WindowCapturerWin() {}

bool WindowCapturerWin::GetWindowList(WindowList* list) {
  std::vector<nyx_os::WindowId> order;
  if (!nyx_os::CurrentWindowSystem()->EnumerateWindows(&order))
    return false;
  // Entries are appended in the system's order, and whatever the list already held stays.
  for (nyx_os::WindowId id : order) {
    std::u16string title;
    if (!IsListedWindow(id, &title))
      continue;
    Window entry;
    entry.id = static_cast<WindowId>(id);
    entry.title = ToUtf8(title);
    if (!entry.title.empty())
      list->push_back(entry);
  }
  return true;
}

bool WindowCapturerWin::SelectWindow(WindowId id) {
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  nyx_os::WindowId window = static_cast<nyx_os::WindowId>(id);
  if (!windows->IsWindow(window) || !windows->IsWindowVisible(window) ||
      windows->IsIconic(window))
    return false;
  window_ = id;
  // A zero size differs from that of any real frame, so the next capture asks the newly selected
  // window to draw itself.
  previous_size_.set(0, 0);
  return true;
}

bool WindowCapturerWin::BringSelectedWindowToFront() {
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  nyx_os::WindowId window = static_cast<nyx_os::WindowId>(window_);
  if (!window_ || !windows->IsWindow(window) ||
      !windows->IsWindowVisible(window) || windows->IsIconic(window))
    return false;
  return windows->SetForegroundWindow(window);
}

// Takes the first listed window in the system's order that shares the process, skipping the
// selected one. A process id of 0 means that the owner is unknown and ends the search.
bool WindowCapturerWin::FindSameProcessWindow(WindowId selected,
                                              WindowId* found) {
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  uint32_t process =
      windows->GetWindowProcessId(static_cast<nyx_os::WindowId>(selected));
  if (!process)
    return false;
  std::vector<nyx_os::WindowId> order;
  if (!windows->EnumerateWindows(&order))
    return false;
  for (nyx_os::WindowId id : order) {
    std::u16string title;
    if (static_cast<WindowId>(id) == selected || !IsListedWindow(id, &title))
      continue;
    if (windows->GetWindowProcessId(id) == process) {
      *found = static_cast<WindowId>(id);
      return true;
    }
  }
  return false;
}

void WindowCapturerWin::Start(Callback* callback) {
  callback_ = callback;
}

void WindowCapturerWin::Capture(const DesktopRegion& /*region*/) {
  if (!same_process_found_)
    same_process_window_ = kNullWindowId;
  // The reset and the increment below put the next search exactly one interval later. A sibling
  // window is used between searches as long as its captures succeed.
  if (capture_counter_ == kSameProcessSearchInterval) {
    capture_counter_ = 0;
    same_process_window_ = kNullWindowId;
    same_process_found_ =
        window_ && FindSameProcessWindow(window_, &same_process_window_);
  }
  ++capture_counter_;
  // Cleared until this capture succeeds: a failure forgets the window.
  bool found = same_process_found_;
  same_process_found_ = false;

  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  // The sibling comes first. Once it fails, the next capture has dropped it and falls back to the
  // selected window.
  WindowId target_window = same_process_window_ ? same_process_window_ : window_;
  if (!target_window) {
    LOG(LS_ERROR) << "Window hasn't been selected: " << graphics->GetLastError();
    callback_->OnCaptureCompleted(nullptr);
    return;
  }
  nyx_os::WindowId os_window = static_cast<nyx_os::WindowId>(target_window);
  if (!windows->IsWindow(os_window) || !windows->IsWindowVisible(os_window)) {
    callback_->OnCaptureCompleted(nullptr);
    return;
  }
  if (windows->IsIconic(os_window)) {
    // A minimised window has no image; a black pixel stands for it.
    BasicDesktopFrame* frame = new BasicDesktopFrame(DesktopSize(1, 1));
    memset(frame->data(), 0, 4);
    // Remembering 1 x 1 makes a restored window of another size draw itself again.
    previous_size_ = frame->size();
    callback_->OnCaptureCompleted(frame);
    return;
  }

  DesktopRect cropped_rect, original_rect;
  if (!GetCroppedWindowRect(target_window, &cropped_rect, &original_rect)) {
    LOG(LS_WARNING) << "Failed to get window info: " << graphics->GetLastError();
    callback_->OnCaptureCompleted(nullptr);
    return;
  }

  DesktopFrameWin* frame =
      DesktopFrameWin::Create(cropped_rect.size(), nullptr, nullptr);
  if (!frame) {
    callback_->OnCaptureCompleted(nullptr);
    return;
  }

  nyx_os::DrawingTarget target;
  target.window = os_window;
  target.data = frame->data();
  target.width = frame->size().width();
  target.height = frame->size().height();
  target.stride = frame->stride();
  // Where the visible part starts inside the window: a maximised window with a 4 wide frame gives
  // dx 4 and dy 0.
  int32_t dx = cropped_rect.left() - original_rect.left();
  int32_t dy = cropped_rect.top() - original_rect.top();

  bool result = false;
  // Asking the window to draw itself costs; the copy of its area does for
  // an unchanged size where the system cannot do better.
  if (!previous_size_.equals(frame->size()) ||
      graphics->GetCapabilities().window_print_always) {
    result = graphics->CopyWindow(os_window, dx, dy, true, target);
  }
  // Covers both a print that was not tried and one that failed.
  if (!result)
    result = graphics->CopyWindow(os_window, dx, dy, false, target);
  // Runs before the frame is delivered, so what the callback draws into the target ends up in the
  // frame. It names the selected window even when a sibling supplied the pixels.
  if (result)
    callback_->OnWindowImage(window_, &target);

  // Must be read before the failure branch deletes the frame.
  previous_size_ = frame->size();
  frame->mutable_updated_region()->SetRect(
      DesktopRect::MakeSize(frame->size()));

  if (!result) {
    LOG(LS_ERROR) << "Both PrintWindow() and BitBlt() failed.";
    delete frame;
    frame = nullptr;
  }
  // Only a delivered frame restores the flag and so keeps the sibling for the next capture.
  if (frame)
    same_process_found_ = found;
  callback_->OnCaptureCompleted(frame);
}

}  // namespace webrtc
