#pragma once

// Capture control over a capture manager that lives on the worker thread:
// every operation is carried there synchronously, as the channel manager
// does. The capture manager's state changes are passed on as they come
// (on the thread of the capturer that reported them).

#include <memory>
#include <vector>

#include "talk/app/webrtc/videosource_capturecontroller.h"
#include "talk/media/base/capturemanager.h"
#include "webrtc/base/thread.h"

namespace webrtc {

class WorkerCaptureController : public CaptureControllerInterface,
                                public sigslot::has_slots<> {
 public:
  // |worker_thread| must run until this object is gone.
  explicit WorkerCaptureController(rtc::Thread* worker_thread);
  ~WorkerCaptureController() override;

  bool GetSupportedFormats(cricket::VideoCapturer* capturer,
                           std::vector<cricket::VideoFormat>* formats) override;
  bool StartVideoCapture(cricket::VideoCapturer* capturer,
                         const cricket::VideoFormat& format) override;
  bool StopVideoCapture(cricket::VideoCapturer* capturer,
                        const cricket::VideoFormat& format) override;
  bool RestartVideoCapture(cricket::VideoCapturer* capturer,
                           const cricket::VideoFormat& previous_format,
                           const cricket::VideoFormat& desired_format,
                           RestartOption option) override;
  bool AddVideoRenderer(cricket::VideoCapturer* capturer,
                        cricket::VideoRenderer* renderer) override;
  bool RemoveVideoRenderer(cricket::VideoCapturer* capturer,
                           cricket::VideoRenderer* renderer) override;

 private:
  void OnCaptureStateChange(cricket::VideoCapturer* capturer,
                            cricket::CaptureState state) {
    SignalVideoCaptureStateChange(capturer, state);
  }

  rtc::Thread* const worker_thread_;
  std::unique_ptr<cricket::CaptureManager> capture_manager_;
};

}  // namespace webrtc
