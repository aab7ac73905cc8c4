#pragma once

// The video capturer that shares a screen or one window. A desktop capturer
// runs on a thread of its own ("desktopCaptureThread"), paced by the frame
// interval; every image becomes an even-sized ARGB frame handed to the
// capturer base synchronously on the thread that started the capture.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/videocapturer.h"
#include "talk/media/base/videocommon.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/desktop_capture/desktop_capturer.h"

namespace cricket {

// What to share.
struct ScreencastSource {
  enum { kWindow = 1, kScreen = 2 };
  int32_t type = 0;
  int32_t window_id = 0;
  int32_t reserved = 0;
  // kFullDesktopScreenId (-1): the whole virtual screen.
  int32_t screen_id = -1;
  std::string name;
};

// The rectangle of |target| that shows |source| scaled to fit, centred;
// empty when the source has no area.
struct LetterboxRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
LetterboxRect ComputeLetterboxRect(int target_width, int target_height,
                                   int source_width, int source_height);

class WebRtcScreenCapturer;

// Lives on the capture thread: runs the desktop capturer, paces it and
// turns its images into frames of the current format.
class ScreenCaptureWorker : public webrtc::DesktopCapturer::Callback,
                            public rtc::MessageHandler {
 public:
  static const uint32_t MSG_CAPTURE_FRAME = 10001;

  // Owns |desktop_capturer|.
  ScreenCaptureWorker(rtc::Thread* thread, uint32_t message_id,
                      webrtc::DesktopCapturer* desktop_capturer);
  ~ScreenCaptureWorker() override;

  void StartCapture(const VideoFormat& format, WebRtcScreenCapturer* capturer);
  void CaptureFrameAndSchedule();
  void SetExcludedWindows(const webrtc::WindowIdList& windows);
  void SetCaptureLayered(bool capture_layered);

  // The wait before the next capture, from the frame interval and what the
  // last capture took: at least 5 ms.
  static int ComputeWaitMs(int64_t interval_ns, uint32_t elapsed_ms);
  // The wait the last capture scheduled, and how many captures scheduled
  // the next one; for tests.
  int last_wait_ms() const { return last_wait_ms_; }
  int schedules() const { return schedules_; }

  // rtc::MessageHandler
  void OnMessage(rtc::Message* message) override;

  // webrtc::DesktopCapturer::Callback
  webrtc::SharedMemory* CreateSharedMemory(size_t size) override;
  void OnWindowImage(webrtc::WindowId window, void* device_context) override;
  void OnCaptureCompleted(webrtc::DesktopFrame* frame) override;

 private:
  void UpdateOutputGeometry();

  const uint32_t message_id_;
  rtc::Thread* const thread_;
  std::unique_ptr<webrtc::DesktopCapturer> desktop_capturer_;
  WebRtcScreenCapturer* capturer_ = nullptr;
  VideoFormat format_;
  int output_width_ = 0;
  int output_height_ = 0;
  std::unique_ptr<webrtc::DesktopFrame> output_frame_;
  LetterboxRect output_rect_;
  std::unique_ptr<webrtc::DesktopFrame> black_frame_;
  std::atomic<int> last_wait_ms_{0};
  std::atomic<int> schedules_{0};

  RTC_DISALLOW_COPY_AND_ASSIGN(ScreenCaptureWorker);
};

class WebRtcScreenCapturer : public VideoCapturer {
 public:
  WebRtcScreenCapturer();
  ~WebRtcScreenCapturer() override;

  bool Init(const ScreencastSource& source);

  // VideoCapturer
  bool GetBestCaptureFormat(const VideoFormat& desired,
                            VideoFormat* best_format) override;
  CaptureState Start(const VideoFormat& capture_format) override;
  void Stop() override;
  bool IsRunning() override;
  bool IsScreencast() const override { return true; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;

  virtual bool IsScreen();
  virtual void OnCaptureDelayChanged(int delay_ms);

  void SetCaptureLayered(bool capture_layered);
  void SetExcludedWindows(const webrtc::WindowIdList& windows);

  // From the capture thread: delivers the pixels on the start thread and
  // returns when they are delivered (or dropped).
  void OnIncomingCapturedData(const uint8_t* pixels, size_t length,
                              const VideoFormat& format);
  // The window image hook, from the capture thread.
  void OnWindowImage(webrtc::WindowId window, void* device_context);

  // For tests.
  ScreenCaptureWorker* worker() const { return worker_.get(); }
  rtc::Thread* capture_thread() const { return capture_thread_.get(); }

 private:
  friend struct ScreenFrameDelivery;

  CaptureState StartLocked(const VideoFormat& capture_format);
  // On the start thread.
  // |captured_ns|: rtc::TimeNanos() when the capture was taken.
  void DeliverFrame(const uint8_t* pixels, size_t length,
                    const VideoFormat& format, int64_t captured_ns);
  // Ends the capture thread, releasing meanwhile any delivery it waits to
  // hand the start thread, then deletes the worker and the thread.
  void DestroyCaptureThread();
  // Takes |lock_|, serving this thread's synchronous deliveries meanwhile:
  // a settings call may hold the lock while it waits for the capture
  // thread, which may wait for this thread to take a frame.
  void LockServingDeliveries();

  // Read by the capture thread while it delivers.
  std::atomic<rtc::Thread*> start_thread_{nullptr};
  // The capture thread, which says when its loop has ended.
  class CaptureThread : public rtc::Thread {
   public:
    ~CaptureThread() override { Stop(); }
    void Run() override {
      rtc::Thread::Run();
      ended_.store(true, std::memory_order_release);
    }
    bool ended() const { return ended_.load(std::memory_order_acquire); }

   private:
    std::atomic<bool> ended_{false};
  };
  std::unique_ptr<CaptureThread> capture_thread_;
  std::unique_ptr<ScreenCaptureWorker> worker_;
  rtc::CriticalSection lock_;
  bool is_screen_ = true;
  std::atomic<bool> running_{false};
  ScreencastSource source_;

  RTC_DISALLOW_COPY_AND_ASSIGN(WebRtcScreenCapturer);
};

}  // namespace cricket
