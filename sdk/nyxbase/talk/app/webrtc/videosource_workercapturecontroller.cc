#include "talk/app/webrtc/videosource_workercapturecontroller.h"

#include "talk/media/base/videocapturer.h"

namespace webrtc {

WorkerCaptureController::WorkerCaptureController(rtc::Thread* worker_thread)
    : worker_thread_(worker_thread) {
  worker_thread_->Invoke<void>([this]() {
    capture_manager_.reset(new cricket::CaptureManager());
    capture_manager_->SignalCapturerStateChange.connect(
        this, &WorkerCaptureController::OnCaptureStateChange);
  });
}

WorkerCaptureController::~WorkerCaptureController() {
  worker_thread_->Invoke<void>([this]() { capture_manager_.reset(); });
}

bool WorkerCaptureController::GetSupportedFormats(
    cricket::VideoCapturer* capturer,
    std::vector<cricket::VideoFormat>* formats) {
  if (!capturer || !formats)
    return false;
  return worker_thread_->Invoke<bool>([&]() {
    const std::vector<cricket::VideoFormat>* supported =
        capturer->GetSupportedFormats();
    if (supported)
      *formats = *supported;
    else
      formats->clear();
    return true;
  });
}

bool WorkerCaptureController::StartVideoCapture(
    cricket::VideoCapturer* capturer,
    const cricket::VideoFormat& format) {
  return worker_thread_->Invoke<bool>([&]() {
    return capture_manager_->StartVideoCapture(capturer, format);
  });
}

bool WorkerCaptureController::StopVideoCapture(
    cricket::VideoCapturer* capturer,
    const cricket::VideoFormat& format) {
  return worker_thread_->Invoke<bool>([&]() {
    return capture_manager_->StopVideoCapture(capturer, format);
  });
}

bool WorkerCaptureController::RestartVideoCapture(
    cricket::VideoCapturer* capturer,
    const cricket::VideoFormat& previous_format,
    const cricket::VideoFormat& desired_format,
    RestartOption option) {
  return worker_thread_->Invoke<bool>([&]() {
    return capture_manager_->RestartVideoCapture(
        capturer, previous_format, desired_format,
        option == kForceRestart ? cricket::CaptureManager::kForceRestart
                                : cricket::CaptureManager::kRequestRestart);
  });
}

bool WorkerCaptureController::AddVideoRenderer(
    cricket::VideoCapturer* capturer,
    cricket::VideoRenderer* renderer) {
  return worker_thread_->Invoke<bool>([&]() {
    return capture_manager_->AddVideoRenderer(capturer, renderer);
  });
}

bool WorkerCaptureController::RemoveVideoRenderer(
    cricket::VideoCapturer* capturer,
    cricket::VideoRenderer* renderer) {
  return worker_thread_->Invoke<bool>([&]() {
    return capture_manager_->RemoveVideoRenderer(capturer, renderer);
  });
}

}  // namespace webrtc
