/*
 * Grabs a screen through the magnifier and hands the capture to the fallback capturer when the
 * magnifier cannot serve. Start keeps the callback and sets the magnifier up; Capture then readies
 * a frame in queue_, CaptureImage points the magnifier at the screen, and the image returns
 * through a static callback that finds its object in a thread-local pointer. That pointer ties
 * Start and Capture to one thread. magnifier_capture_succeeded_ carries the outcome between these
 * steps, and a finished frame is compared with the previous one to find what changed.
 */
#include "webrtc/modules/desktop_capture/screen_capturer_win_magnifier.h"

#include <string.h>

#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/modules/desktop_capture/screen_capture_utils.h"

namespace webrtc {

namespace {

// The magnifier calls back on the thread that set its source, without
// saying for whom: the capturer that initialised it on this thread.
thread_local ScreenCapturerWinMagnifier* t_magnifier_owner = nullptr;

const char kInitName[] = "webrtc::ScreenCapturerWinMagnifier::InitializeMagnifier";
const char kInitFailed[] = "Failed to initialize ScreenCapturerWinMagnifier: ";

}  // namespace

ScreenCapturerWinMagnifier::ScreenCapturerWinMagnifier(
    ScreenCapturer* fallback_capturer)
    : fallback_(fallback_capturer) {}

// The flags tell how far the setup got, so only what exists is torn down, windows before the
// magnifier itself. The thread's owner pointer is cleared only while it still names this object,
// because a later capturer on the same thread may have taken it over.
ScreenCapturerWinMagnifier::~ScreenCapturerWinMagnifier() {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  if (magnifier_windows_)
    graphics->DestroyMagnifierWindows();
  if (magnifier_initialized_)
    graphics->UninitializeMagnifier();
  if (t_magnifier_owner == this)
    t_magnifier_owner = nullptr;
}

void ScreenCapturerWinMagnifier::Start(Callback* callback) {
  callback_ = callback;
  // The result is not needed here: a failed setup leaves magnifier_initialized_ false, which sends
  // Capture to the fallback.
  InitializeMagnifier();
}

void ScreenCapturerWinMagnifier::SetCaptureLayered(bool) {}

bool ScreenCapturerWinMagnifier::GetScreenList(ScreenList* screens) {
  // The namespace is needed: the bare name would find this member and not the free function.
  return webrtc::GetScreenList(screens);
}

bool ScreenCapturerWinMagnifier::SelectScreen(ScreenId id) {
  std::string key;
  if (!IsScreenValid(id, &key))
    return false;
  current_screen_id_ = id;
  current_device_key_ = key;
  // A fallback that is not running yet needs no call, since StartFallbackCapturer passes on the
  // stored id.
  if (fallback_started_)
    fallback_->SelectScreen(id);
  return true;
}

void ScreenCapturerWinMagnifier::SetExcludedWindows(
    const WindowIdList& windows) {
  // Stored before use, so that a magnifier or fallback set up later still gets the list.
  excluded_windows_ = windows;
  if (!excluded_windows_.empty() && magnifier_initialized_) {
    std::vector<nyx_os::WindowId> list(windows.begin(), windows.end());
    nyx_os::CurrentDesktopGraphics()->SetMagnifierFilterList(list);
  }
  if (fallback_started_)
    fallback_->SetExcludedWindows(windows);
}

void ScreenCapturerWinMagnifier::Capture(const DesktopRegion& region) {
  uint32_t capture_start = rtc::Time();
  queue_.MoveToNextFrame();
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();

  // The timers are reset on each capture, as the call comes first in the condition; the flag
  // merely keeps a lasting failure from filling the log.
  if (!graphics->ResetIdleTimers() && !set_thread_execution_state_failed_) {
    set_thread_execution_state_failed_ = true;
    LOG(LS_WARNING) << "webrtc::ScreenCapturerWinMagnifier::Capture"
                    << ": "
                    << "Failed to make system & display power assertion: "
                    << graphics->GetLastError();
  }

  std::unique_ptr<Desktop> input_desktop(Desktop::GetInputDesktop());
  // Input may have moved to another desktop, such as the lock screen, so the thread follows it
  // before anything is captured. release() hands the desktop over to desktop_.
  if (input_desktop && !desktop_.IsSame(*input_desktop)) {
    has_desktop_dc_ = false;
    desktop_.SetThreadDesktop(input_desktop.release());
  }

  // The magnifier shows one monitor only.
  bool use_magnifier = magnifier_initialized_ &&
                       graphics->GetMonitorCount() == 1 &&
                       magnifier_capture_succeeded_;
  // A second monitor diverts the capture for as long as it is there, and the magnifier resumes
  // afterwards. A false success flag is final, because only a magnifier image could set it again.
  if (use_magnifier) {
    DesktopRect rect = GetScreenRect(current_screen_id_, current_device_key_);
    DesktopSize size = rect.size();
    if (!queue_.current_frame() ||
        !queue_.current_frame()->size().equals(size)) {
      // The callback may supply the pixel memory; on null the frame allocates its own. A 1920 x
      // 1080 screen asks for 1920 * 1080 * 4 = 8294400 bytes. Negative sizes count as 0.
      SharedMemory* shared_memory = callback_->CreateSharedMemory(
          static_cast<size_t>(std::max(0, size.width())) *
          std::max(0, size.height()) * DesktopFrame::kBytesPerPixel);
      DesktopFrame* frame =
          shared_memory
              ? static_cast<DesktopFrame*>(new SharedMemoryDesktopFrame(
                    size, size.width() * DesktopFrame::kBytesPerPixel,
                    shared_memory))
              : new BasicDesktopFrame(size);
      queue_.ReplaceCurrentFrame(frame);
    }
    CaptureImage(rect);
  }

  // The flag is read again because CaptureImage may just have cleared it; the fallback then serves
  // this same request.
  if (!use_magnifier || !magnifier_capture_succeeded_) {
    if (!fallback_started_)
      StartFallbackCapturer();
    fallback_->Capture(region);
    return;
  }

  const DesktopFrame* current = queue_.current_frame();
  const DesktopFrame* last = queue_.previous_frame();
  // Comparing needs two frames of equal size. The first frame, or one after a resolution change,
  // is reported as changed all over.
  if (last && last->size().equals(current->size())) {
    if (!differ_ || differ_->width() != current->size().width() ||
        differ_->height() != current->size().height() ||
        differ_->bytes_per_row() != current->stride()) {
      differ_.reset(new Differ(current->size().width(),
                               current->size().height(),
                               DesktopFrame::kBytesPerPixel,
                               current->stride()));
    }
    DesktopRegion dirty;
    differ_->CalcDirtyRegion(last->data(), current->data(), &dirty);
    helper_.InvalidateRegion(dirty);
  } else {
    helper_.InvalidateScreen(current->size());
  }
  helper_.set_size_most_recent(current->size());

  // The consumer gets its own sharer while the queue keeps the pixels, which the next capture
  // compares against.
  DesktopFrame* frame = queue_.current_frame()->Share();
  int32_t dpi_x = 0, dpi_y = 0;
  if (graphics->GetDpi(&dpi_x, &dpi_y))
    frame->set_dpi(DesktopVector(dpi_x, dpi_y));
  helper_.TakeInvalidRegion(frame->mutable_updated_region());
  frame->set_capture_time_ms(rtc::TimeDiff(rtc::Time(), capture_start));
  callback_->OnCaptureCompleted(frame);
}

bool ScreenCapturerWinMagnifier::InitializeMagnifier() {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  has_desktop_dc_ = true;
  if (!magnifier_loaded_) {
    if (!graphics->LoadMagnifier())
      return false;
    magnifier_loaded_ = true;
  }
  if (!graphics->InitializeMagnifier()) {
    LOG(LS_WARNING) << kInitName << ": " << kInitFailed
                    << "error from MagInitialize " << graphics->GetLastError();
    return false;
  }
  if (!graphics->CreateMagnifierWindows()) {
    // The error is read before the teardown, whose own calls could replace it.
    int error = graphics->GetLastError();
    graphics->UninitializeMagnifier();
    LOG(LS_WARNING) << kInitName << ": " << kInitFailed
                    << "error from creating host window " << error;
    return false;
  }
  magnifier_windows_ = true;
  if (!excluded_windows_.empty()) {
    std::vector<nyx_os::WindowId> list(excluded_windows_.begin(),
                                       excluded_windows_.end());
    if (!graphics->SetMagnifierFilterList(list)) {
      int error = graphics->GetLastError();
      graphics->UninitializeMagnifier();
      LOG(LS_WARNING) << kInitName << ": " << kInitFailed
                      << "error from MagSetWindowFilterList " << error;
      return false;
    }
  }
  // Set only once all steps have worked. With two capturers on a thread, the one initialised last
  // receives the images.
  t_magnifier_owner = this;
  magnifier_initialized_ = true;
  return true;
}

bool ScreenCapturerWinMagnifier::CaptureImage(const DesktopRect& rect) {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  nyx_os::Rect os_rect{rect.left(), rect.top(), rect.right(), rect.bottom()};
  // A window that cannot be moved leaves the success flag as it was: the
  // magnifier is tried again next time.
  if (!graphics->MoveMagnifierWindow(os_rect)) {
    LOG(LS_WARNING) << "webrtc::ScreenCapturerWinMagnifier::CaptureImage"
                    << ": "
                    << "Failed to call SetWindowPos: "
                    << graphics->GetLastError() << ". Rect = {" << rect.left()
                    << ", " << rect.top() << ", " << rect.right() << ", "
                    << rect.bottom() << "}";
    return false;
  }
  // Cleared first, because the image arrives during SetMagnifierSource and OnCaptured sets the
  // flag only for a usable one. A rejected image or no callback at all thus counts as failure.
  magnifier_capture_succeeded_ = false;
  if (!graphics->SetMagnifierSource(os_rect, &OnMagImageScalingCallback)) {
    LOG(LS_WARNING) << "webrtc::ScreenCapturerWinMagnifier::CaptureImage"
                    << ": "
                    << "Failed to call MagSetWindowSource: "
                    << graphics->GetLastError() << ". Rect = {" << rect.left()
                    << ", " << rect.top() << ", " << rect.right() << ", "
                    << rect.bottom() << "}";
    return false;
  }
  return magnifier_capture_succeeded_;
}

void ScreenCapturerWinMagnifier::OnMagImageScalingCallback(
    const nyx_os::MagnifierImage& image) {
  if (t_magnifier_owner)
    t_magnifier_owner->OnCaptured(image);
}

void ScreenCapturerWinMagnifier::OnCaptured(
    const nyx_os::MagnifierImage& image) {
  DesktopFrame* current = queue_.current_frame();
  // An image of 100 x 50 pixels and 20000 bytes gives 20000 / 100 / 50 = 4. The test for positive
  // sizes avoids a division by zero.
  int bpp = (image.width > 0 && image.height > 0)
                ? static_cast<int>(image.size / image.width / image.height)
                : 0;
  // Equal strides allow one copy for all rows, and the size check keeps that copy inside the
  // image.
  bool matches = current && image.rgba32 &&
                 image.width == current->size().width() &&
                 image.height == current->size().height() &&
                 image.stride == current->stride() && bpp == 4 &&
                 image.size >= static_cast<uint32_t>(image.stride) * image.height;
  if (!matches) {
    LOG(LS_WARNING) << "webrtc::ScreenCapturerWinMagnifier::OnCaptured"
                    << ": "
                    << "Output format does not match the captured format: "
                    << "width = " << image.width << ", "
                    << "height = " << image.height << ", "
                    << "stride = " << image.stride << ", "
                    << "bpp = " << bpp << ", "
                    << "pixel format RGBA ? " << (image.rgba32 ? 1 : 0) << ".";
    return;
  }
  memcpy(current->data(), image.data,
         static_cast<size_t>(image.stride) * image.height);
  magnifier_capture_succeeded_ = true;
}

// Replays the screen and exclusions chosen so far. The fallback gets the consumer's callback
// directly, so its frames bypass queue_ and helper_.
void ScreenCapturerWinMagnifier::StartFallbackCapturer() {
  fallback_started_ = true;
  fallback_->Start(callback_);
  fallback_->SelectScreen(current_screen_id_);
  fallback_->SetExcludedWindows(excluded_windows_);
}

}  // namespace webrtc
