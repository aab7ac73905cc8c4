/*
 * Captures a screen or window on a dedicated thread and hands ARGB frames to the thread that
 * called Start. Init builds the desktop capturer, the thread and the worker; StartLocked makes the
 * worker capture once, and from then on each capture posts a delayed message for the next. An
 * image is brought to the output size in packed rows and crosses to the start thread by a blocking
 * call, so its pixels need no copy for the hop. As the two threads can wait for each other, Stop
 * and the destructor clear running_, serve pending calls while taking the lock, and release a
 * waiting delivery.
 */
#include "talk/media/webrtc/webrtcscreencapturer.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <thread>

#include "libyuv/scale_argb.h"
#include "talk/media/base/capturedframe.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/modules/desktop_capture/cropping_window_capturer.h"
#include "webrtc/modules/desktop_capture/desktop_and_cursor_composer.h"
#include "webrtc/modules/desktop_capture/desktop_capture_options.h"
#include "webrtc/modules/desktop_capture/mouse_cursor_monitor.h"
#include "webrtc/modules/desktop_capture/screen_capturer.h"

namespace cricket {

// Centres the largest rectangle of the source's shape inside the target. Cross-multiplying
// compares the two aspect ratios without division: for a 1280x720 target and a 1024x768 source,
// 1280*768 is not below 720*1024, so the height is filled, the width becomes 720*1024/768 = 960,
// and left and right are 160 and 1120. An empty source returns the rectangle as constructed.
LetterboxRect ComputeLetterboxRect(int target_width, int target_height,
                                   int source_width, int source_height) {
  LetterboxRect rect;
  if (source_width <= 0 || source_height <= 0)
    return rect;
  // Widened first, so that the products below cannot overflow 32 bits.
  int64_t tw = target_width, th = target_height;
  int64_t sw = source_width, sh = source_height;
  int64_t fitted_w, fitted_h;
  if (tw * sh < th * sw) {
    fitted_w = tw;
    fitted_h = tw * sh / sw;
  } else {
    fitted_w = th * sw / sh;
    fitted_h = th;
  }
  fitted_w = std::min(fitted_w, tw);
  fitted_h = std::min(fitted_h, th);
  rect.left = static_cast<int>((tw - fitted_w) / 2);
  rect.top = static_cast<int>((th - fitted_h) / 2);
  rect.right = rect.left + static_cast<int>(fitted_w);
  rect.bottom = rect.top + static_cast<int>(fitted_h);
  return rect;
}

// The synchronous delivery of one frame to the start thread. It names its
// capturer, so that Stop can drop a delivery that waits for the start
// thread and release the capture thread.
struct ScreenFrameDelivery {
  void operator()() const {
    capturer->DeliverFrame(pixels, length, format, captured_ns);
  }
  const void* object() const { return capturer; }

  WebRtcScreenCapturer* capturer;
  const uint8_t* pixels;
  size_t length;
  VideoFormat format;
  int64_t captured_ns;
};

// ScreenCaptureWorker

ScreenCaptureWorker::ScreenCaptureWorker(
    rtc::Thread* thread, uint32_t message_id,
    webrtc::DesktopCapturer* desktop_capturer)
    : message_id_(message_id),
      thread_(thread),
      desktop_capturer_(desktop_capturer) {}

// Needs thread_ to be alive still: a scheduled capture left in its queue would be dispatched to a
// deleted worker.
ScreenCaptureWorker::~ScreenCaptureWorker() {
  thread_->Clear(this);
  // Not ours: released without deletion.
  capturer_ = nullptr;
}

// Runs on the capture thread, through StartLocked's Invoke. The requested fourcc is replaced by
// ARGB, the layout the frames really have. capturer_ is set before the first capture, because
// OnCaptureCompleted drops images without it, and OnMessage would end the chain of captures.
void ScreenCaptureWorker::StartCapture(const VideoFormat& format,
                                       WebRtcScreenCapturer* capturer) {
  capturer_ = capturer;
  format_ = VideoFormat(format.width, format.height, format.interval,
                        FOURCC_ARGB);
  desktop_capturer_->Start(this);
  CaptureFrameAndSchedule();
}

// Takes the time already spent off the frame interval, so that captures start about one interval
// apart. With 66666666 ns the interval is 66 ms: a capture of 20 ms leaves 46 ms to wait. One of
// 80 ms gives -14, which the signed cast keeps negative, and the result is 5 ms; the thread thus
// gets a pause for other messages even when capture cannot keep up, or when the interval is 0.
int ScreenCaptureWorker::ComputeWaitMs(int64_t interval_ns,
                                       uint32_t elapsed_ms) {
  uint32_t interval_ms = static_cast<uint32_t>(interval_ns / 1000000);
  uint32_t floor_ms = elapsed_ms * 100 / 50000;
  // The later of the two on the wrapping millisecond clock.
  uint32_t later = rtc::TimeIsLater(interval_ms, floor_ms) ? floor_ms
                                                           : interval_ms;
  int wait = static_cast<int32_t>(later - elapsed_ms);
  return wait < 1 ? 5 : wait;
}

// The measured time covers scaling and the blocking delivery to the start thread as well, since
// both happen inside Capture. The next message is posted only after that, so captures never pile
// up, and it is posted after a failed capture too, so one failure does not end the sharing.
void ScreenCaptureWorker::CaptureFrameAndSchedule() {
  uint32_t start = rtc::Time();
  // The desktop capturer reports through OnCaptureCompleted before it
  // returns.
  desktop_capturer_->Capture(webrtc::DesktopRegion());
  uint32_t elapsed = static_cast<uint32_t>(rtc::TimeDiff(rtc::Time(), start));
  int wait = ComputeWaitMs(format_.interval, elapsed);
  last_wait_ms_ = wait;
  thread_->PostDelayed(wait, this, message_id_);
  ++schedules_;
}

void ScreenCaptureWorker::SetExcludedWindows(
    const webrtc::WindowIdList& windows) {
  desktop_capturer_->SetExcludedWindows(windows);
}

void ScreenCaptureWorker::SetCaptureLayered(bool capture_layered) {
  desktop_capturer_->SetCaptureLayered(capture_layered);
}

void ScreenCaptureWorker::OnMessage(rtc::Message* message) {
  if (message->message_id == message_id_ && capturer_)
    CaptureFrameAndSchedule();
}

webrtc::SharedMemory* ScreenCaptureWorker::CreateSharedMemory(size_t) {
  return nullptr;
}

void ScreenCaptureWorker::OnWindowImage(webrtc::WindowId window,
                                        void* device_context) {
  if (capturer_)
    capturer_->OnWindowImage(window, device_context);
}

// Drops the scratch frame when the output size changes, so that OnCaptureCompleted allocates a
// matching one. Source and target sizes are the same here, so the rectangle covers the whole
// output: for 1002x700 it is 0, 0, 1002, 700.
void ScreenCaptureWorker::UpdateOutputGeometry() {
  if (format_.width == output_width_ && format_.height == output_height_)
    return;
  output_frame_.reset();
  output_rect_ = ComputeLetterboxRect(format_.width, format_.height,
                                      format_.width, format_.height);
  output_width_ = format_.width;
  output_height_ = format_.height;
}

// Takes ownership of the frame, which is freed on return. That is late enough because
// OnIncomingCapturedData comes back only when the pixels have been delivered or refused.
void ScreenCaptureWorker::OnCaptureCompleted(webrtc::DesktopFrame* frame) {
  std::unique_ptr<webrtc::DesktopFrame> image(frame);
  if (!image) {
    LOG(LS_ERROR) << "Failed to capture a frame.";
    return;
  }
  if (!capturer_)
    return;

  const webrtc::DesktopFrame* source = image.get();
  if (image->size().width() == 1 || image->size().height() == 1) {
    // A minimised window: black frames of the size shared so far.
    if (!black_frame_ && format_.width > 0 && format_.height > 0) {
      // Made once and kept for later one-pixel images, so a window that stays minimised costs no
      // allocation per frame.
      black_frame_.reset(new webrtc::BasicDesktopFrame(
          webrtc::DesktopSize(format_.width, format_.height)));
      memset(black_frame_->data(), 0,
             static_cast<size_t>(black_frame_->stride()) * format_.height);
    }
    if (!black_frame_)
      return;
    source = black_frame_.get();
  }

  const int width = source->size().width();
  const int height = source->size().height();
  // A captured size that differs from the current format replaces it, while interval and fourcc
  // stay. A 1001x701 image gives a 1002x702 format; the next such image differs again but yields
  // the same result, so the output frame is kept.
  if (width != format_.width || height != format_.height) {
    // Encoders want even sizes: odd ones are rounded up and scaled into.
    format_.width = (width + 1) & ~1;
    format_.height = (height + 1) & ~1;
  }
  if (format_.width <= 0 || format_.height <= 0)
    return;
  UpdateOutputGeometry();

  const size_t length = static_cast<size_t>(format_.width) * format_.height *
                        webrtc::DesktopFrame::kBytesPerPixel;
  const int packed_stride = format_.width * webrtc::DesktopFrame::kBytesPerPixel;
  const uint8_t* pixels = nullptr;
  // Receivers get only a pointer, a length and a format, no stride, so rows must follow each other
  // without padding. A source that already fits is passed on without a copy.
  if (width == format_.width && height == format_.height &&
      source->stride() == packed_stride) {
    pixels = source->data();
  } else {
    if (!output_frame_) {
      output_frame_.reset(new webrtc::BasicDesktopFrame(
          webrtc::DesktopSize(format_.width, format_.height)));
      memset(output_frame_->data(), 0, length);
    }
    // The right size but padded rows: copying into the output frame removes the padding.
    if (width == format_.width && height == format_.height) {
      output_frame_->CopyPixelsFrom(
          *source, webrtc::DesktopVector(),
          webrtc::DesktopRect::MakeWH(width, height));
    } else {
      // The picture is stretched over the output rectangle, so 1001 columns fill 1002 and no black
      // edge is left.
      uint8_t* dest = output_frame_->GetFrameDataAtPos(
          webrtc::DesktopVector(output_rect_.left, output_rect_.top));
      libyuv::ARGBScale(source->data(), source->stride(), width, height, dest,
                        output_frame_->stride(),
                        output_rect_.right - output_rect_.left,
                        output_rect_.bottom - output_rect_.top,
                        libyuv::kFilterBilinear);
    }
    pixels = output_frame_->data();
  }
  capturer_->OnIncomingCapturedData(pixels, length, format_);
}

// WebRtcScreenCapturer

WebRtcScreenCapturer::WebRtcScreenCapturer() {}

// Clearing running_ first makes deliveries served while waiting for the lock return without
// signalling a half-destroyed capturer's listeners.
WebRtcScreenCapturer::~WebRtcScreenCapturer() {
  running_ = false;
  LockServingDeliveries();
  DestroyCaptureThread();
  lock_.Leave();
}

// Returns with lock_ held; the caller must leave it. A plain blocking Enter could deadlock: the
// holder may be waiting for the capture thread, which may in turn be waiting for this thread to
// take a frame. Serving synchronous calls between attempts lets that frame through, so the holder
// can finish.
void WebRtcScreenCapturer::LockServingDeliveries() {
  rtc::Thread* current = rtc::Thread::Current();
  while (!lock_.TryEnter()) {
    if (current)
      current->ReceiveSends();
    std::this_thread::yield();
  }
}

void WebRtcScreenCapturer::DestroyCaptureThread() {
  if (capture_thread_) {
    // The worker is not deleted on the capture thread by a synchronous call:
    // a capture thread waiting to hand over a frame serves this thread's
    // calls meanwhile, and would delete the worker under its own capture.
    // The loop ends after the message it runs; a delivery it still starts
    // waits for the start thread, which releases it here until the loop
    // has ended (a join alone would wait for it for ever).
    capture_thread_->Quit();
    // Cleared on every pass, not once, because the capture thread may begin another delivery just
    // after a clear.
    while (!capture_thread_->ended()) {
      if (rtc::Thread* start_thread = start_thread_.load())
        start_thread->ClearInvoke(this);
      std::this_thread::yield();
    }
    capture_thread_->Stop();
  }
  // Nothing runs the worker any more; its messages go with it.
  worker_.reset();
  // Last, because the worker's destructor still clears its messages from this thread.
  capture_thread_.reset();
}

// Builds the new desktop capturer before touching the old thread, so a window or screen that
// cannot be selected leaves the previous worker and source_ in place. A source of neither kind
// still succeeds, but without a worker, and Start then fails.
bool WebRtcScreenCapturer::Init(const ScreencastSource& source) {
  webrtc::DesktopCaptureOptions options =
      webrtc::DesktopCaptureOptions::CreateDefault();
  // Desktop composition stays on.
  options.set_disable_composition(false);
  LOG(LS_INFO) << "WebRtcScreenCapturer::Init,source:" << source.name;

  std::unique_ptr<webrtc::DesktopCapturer> desktop_capturer;
  int selected_id = 0;
  if (source.type == ScreencastSource::kWindow) {
    is_screen_ = false;
    selected_id = source.window_id;
    std::unique_ptr<webrtc::WindowCapturer> window(
        webrtc::CroppingWindowCapturer::Create(options));
    if (!window || !window->SelectWindow(source.window_id)) {
      LOG(LS_ERROR) << this << ": cricket::WebRtcScreenCapturer::Init: "
                    << "SelectWindow failed. window:" << source.window_id;
      return false;
    }
    window->BringSelectedWindowToFront();
    desktop_capturer.reset(new webrtc::DesktopAndCursorComposer(
        window.release(), webrtc::MouseCursorMonitor::CreateForWindow(
                              options, source.window_id)));
  } else if (source.type == ScreencastSource::kScreen) {
    is_screen_ = true;
    selected_id = source.screen_id;
    std::unique_ptr<webrtc::ScreenCapturer> screen(
        webrtc::ScreenCapturer::Create(options));
    if (!screen || !screen->SelectScreen(source.screen_id)) {
      LOG(LS_ERROR) << this << ": cricket::WebRtcScreenCapturer::Init: "
                    << "SelectScreen failed. screen:" << source.screen_id;
      return false;
    }
    desktop_capturer.reset(new webrtc::DesktopAndCursorComposer(
        screen.release(), webrtc::MouseCursorMonitor::CreateForScreen(
                              options, source.screen_id)));
  }

  // The id joins kind and number, such as "window_42" for window 42.
  char id[64];
  snprintf(id, sizeof(id), "%s_%d",
           source.type == ScreencastSource::kWindow ? "window" : "screen",
           selected_id);
  SetId(id);

  // A previous worker belongs to the previous thread and goes with it.
  DestroyCaptureThread();
  capture_thread_.reset(new CaptureThread());
  capture_thread_->SetName("desktopCaptureThread", nullptr);
  capture_thread_->Start();
  LOG(LS_INFO) << "WebRtcScreenCapturer::Init,create thread:"
               << capture_thread_.get() << ",winId:" << id;

  if (desktop_capturer) {
    worker_.reset(new ScreenCaptureWorker(capture_thread_.get(),
                                          ScreenCaptureWorker::MSG_CAPTURE_FRAME,
                                          desktop_capturer.release()));
  }
  source_ = source;
  return true;
}

// Succeeds whenever best_format is given: if the base class finds no match, the requested size and
// interval are accepted as they are. The I420 set here does not bind the frames, whose format
// DeliverFrame sets from what was captured.
bool WebRtcScreenCapturer::GetBestCaptureFormat(const VideoFormat& desired,
                                                VideoFormat* best_format) {
  if (!best_format)
    return false;
  if (VideoCapturer::GetBestCaptureFormat(desired, best_format))
    return true;
  *best_format = VideoFormat(desired.width, desired.height, desired.interval,
                             FOURCC_I420);
  // Affects the log alone. The zero test guards the division; an interval of 62500000 ns gives 16
  // and is logged, 66666666 ns gives 15 and is not.
  if (desired.interval != 0 && 1000000000LL / desired.interval >= 16) {
    LOG(LS_INFO) << this << ": cricket::WebRtcScreenCapturer::GetBestCaptureFormat: "
                 << "ScreenCapturer use high fps:" << best_format->ToString();
  }
  LOG(LS_INFO) << "Failed to find best capture format,"
               << " fall back to the requested format "
               << best_format->ToString();
  return true;
}

CaptureState WebRtcScreenCapturer::Start(const VideoFormat& capture_format) {
  LOG(LS_INFO) << "WebRtcScreenCapturer::Start,capture_format:"
               << capture_format.ToString();
  LockServingDeliveries();
  CaptureState state = StartLocked(capture_format);
  lock_.Leave();
  return state;
}

// Expects lock_ to be held. Each failure after start_thread_ is set puts it and the capture format
// back to null, so IsRunning stays false and a later Start can try again.
CaptureState WebRtcScreenCapturer::StartLocked(
    const VideoFormat& capture_format) {
  if (IsRunning()) {
    LOG(LS_ERROR) << "The capturer is already running";
    return CS_FAILED;
  }
  rtc::Thread* current = rtc::Thread::Current();
  if (!current)
    return CS_FAILED;
  start_thread_ = current;
  // Frames arrive on this thread by synchronous calls from the capture
  // thread.
  current->SetAllowBlockingCalls(true);
  SetCaptureFormat(&capture_format);

  // Stop destroys the capture thread, so a restart comes through here and rebuilds everything from
  // the source kept by the last successful Init.
  if (!capture_thread_) {
    if (!Init(source_)) {
      start_thread_ = nullptr;
      SetCaptureFormat(nullptr);
      return CS_FAILED;
    }
    LOG(LS_INFO) << "WebRtcScreenCapturer::Start, reused after init.";
  }
  // Nothing to capture (no source of a known kind).
  if (!worker_) {
    start_thread_ = nullptr;
    SetCaptureFormat(nullptr);
    return CS_FAILED;
  }

  ScreenCaptureWorker* worker = worker_.get();
  // Blocks until the worker has made its first capture. In a start after Stop, running_ is still
  // false at that point, so that image is refused and delivery begins with a scheduled capture.
  capture_thread_->Invoke<void>(
      [worker, capture_format, this] { worker->StartCapture(capture_format, this); });
  SetCaptureState(CS_RUNNING);
  running_ = true;
  return CS_STARTING;
}

// May be called when nothing runs; it then just resets the format and the start thread. Deliveries
// served while waiting for the lock see running_ false and return.
void WebRtcScreenCapturer::Stop() {
  LOG(LS_INFO) << this << ": cricket::WebRtcScreenCapturer::Stop: ";
  // First, so that frames in flight are refused at once.
  running_ = false;
  LockServingDeliveries();
  if (IsRunning()) {
    rtc::Thread* start_thread = start_thread_;
    start_thread->Clear(this);
    // A delivery waiting for this thread is dropped and its capture thread
    // released, or deleting the worker below would wait for it forever.
    start_thread->ClearInvoke(this);
    DestroyCaptureThread();
  }
  SetCaptureFormat(nullptr);
  start_thread_ = nullptr;
  lock_.Leave();
}

// Both are needed: after Init alone there is a worker but no start thread, and a failed Start
// clears the start thread again.
bool WebRtcScreenCapturer::IsRunning() {
  return worker_ != nullptr && start_thread_ != nullptr;
}

bool WebRtcScreenCapturer::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!fourccs)
    return false;
  fourccs->clear();
  fourccs->push_back(FOURCC_ARGB);
  return true;
}

bool WebRtcScreenCapturer::IsScreen() {
  return is_screen_;
}

void WebRtcScreenCapturer::OnCaptureDelayChanged(int delay_ms) {
  LOG(LS_INFO) << "Capture delay changed to " << delay_ms << " ms";
}

// Holding the lock keeps Stop from deleting the worker during the call. Without a worker the
// setting is dropped, not kept for a later Start.
void WebRtcScreenCapturer::SetCaptureLayered(bool capture_layered) {
  rtc::CritScope lock(&lock_);
  if (!worker_)
    return;
  ScreenCaptureWorker* worker = worker_.get();
  capture_thread_->Invoke<void>(
      [worker, capture_layered] { worker->SetCaptureLayered(capture_layered); });
}

// An empty list is ignored, so it does not lift an exclusion set earlier. Like the layered
// setting, the list is not stored and has to be given again after a restart.
void WebRtcScreenCapturer::SetExcludedWindows(
    const webrtc::WindowIdList& windows) {
  rtc::CritScope lock(&lock_);
  if (!worker_ || windows.empty())
    return;
  ScreenCaptureWorker* worker = worker_.get();
  webrtc::WindowIdList copy = windows;
  capture_thread_->Invoke<void>(
      [worker, copy] { worker->SetExcludedWindows(copy); });
}

// Signals on the calling thread, without the hop to the start thread that frames make, so
// listeners must be ready for that.
void WebRtcScreenCapturer::OnWindowImage(webrtc::WindowId window,
                                         void* device_context) {
  if (running_)
    SignalWindowImage(reinterpret_cast<void*>(window), device_context);
}

void WebRtcScreenCapturer::OnIncomingCapturedData(const uint8_t* pixels,
                                                  size_t length,
                                                  const VideoFormat& format) {
  if (!running_)
    return;
  // Stamped when taken, before the hop to the start thread.
  const int64_t captured_ns = static_cast<int64_t>(rtc::TimeNanos());
  // Read once into a local, since Stop may set the member to null between the test and the call.
  rtc::Thread* start_thread = start_thread_;
  if (!start_thread)
    return;
  if (start_thread->IsCurrent()) {
    DeliverFrame(pixels, length, format, captured_ns);
    return;
  }
  // The pixels stay valid while this waits.
  ScreenFrameDelivery delivery{this, pixels, length, format, captured_ns};
  // The delivery's object() is this capturer, which is what ClearInvoke(this) matches to release
  // the capture thread from here.
  start_thread->Invoke<void>(delivery);
}

void WebRtcScreenCapturer::DeliverFrame(const uint8_t* pixels, size_t length,
                                        const VideoFormat& format,
                                        int64_t captured_ns) {
  // Tested again because Stop may have begun while the delivery waited for this thread.
  if (!running_)
    return;
  // Format changes are made here, on the start thread, where the capturer
  // base reads its formats.
  const VideoFormat* current = GetCaptureFormat();
  // The first frame normally lands here if Start was given I420, as the worker's format is ARGB;
  // later, a resized window does.
  if (!current || *current != format) {
    SetCaptureFormat(&format);
    SetDesiredFormat(format);
    LOG(LS_INFO) << this
                 << ": cricket::WebRtcScreenCapturer::OnIncomingCapturedData: "
                 << "SetCaptureFormat w=" << format.width
                 << ",h=" << format.height;
  }
  // The frame borrows the capture side's pixels, which are reused or freed after this returns. A
  // listener that needs them longer must copy them.
  CapturedFrame frame(format, const_cast<uint8_t*>(pixels),
                      static_cast<uint32_t>(length));
  // The capture time, as an application-fed frame carries its own: the
  // listeners' and the RTP time stamps follow from it.
  frame.time_stamp = captured_ns;
  frame.elapsed_time = captured_ns;
  SignalFrameCaptured(this, &frame);
}

}  // namespace cricket
