/*
 * Hands a video source's capture requests to the channel manager and relays the manager's
 * capture-state signal through the controller's own. A listener gets the capturer along with the
 * state, so it can pick out the changes that concern it. The manager's results come back
 * unchanged; the format query adds checks before the call, and the restart option is translated
 * between two enums.
 */
#include "talk/app/webrtc/videosource_channelmanagercontroller.h"

#include "talk/session/media/channelmanager.h"

namespace webrtc {

ChannelManagerCaptureController::ChannelManagerCaptureController(
    cricket::ChannelManager* channel_manager)
    : channel_manager_(channel_manager) {
  channel_manager_->SignalVideoCaptureStateChange.connect(
      this, &ChannelManagerCaptureController::OnCaptureStateChange);
}

ChannelManagerCaptureController::~ChannelManagerCaptureController() {
  // The slot is taken off the manager's signal here, so the manager must still exist when the
  // controller goes.
  channel_manager_->SignalVideoCaptureStateChange.disconnect(this);
}

bool ChannelManagerCaptureController::GetSupportedFormats(
    cricket::VideoCapturer* capturer,
    std::vector<cricket::VideoFormat>* formats) {
  // On false |*formats| is left as it was. A capturer with an empty list still gives true, so
  // callers must check for emptiness separately.
  if (!capturer || !formats || !channel_manager_->initialized())
    return false;
  *formats = channel_manager_->GetSupportedFormats(capturer);
  return true;
}

bool ChannelManagerCaptureController::StartVideoCapture(
    cricket::VideoCapturer* capturer,
    const cricket::VideoFormat& format) {
  return channel_manager_->StartVideoCapture(capturer, format);
}

bool ChannelManagerCaptureController::StopVideoCapture(
    cricket::VideoCapturer* capturer,
    const cricket::VideoFormat& format) {
  return channel_manager_->StopVideoCapture(capturer, format);
}

bool ChannelManagerCaptureController::RestartVideoCapture(
    cricket::VideoCapturer* capturer,
    const cricket::VideoFormat& previous_format,
    const cricket::VideoFormat& desired_format,
    RestartOption option) {
  // The two enums are matched by name, not cast, so their numeric values may differ.
  return channel_manager_->RestartVideoCapture(
      capturer, previous_format, desired_format,
      option == kForceRestart ? cricket::CaptureManager::kForceRestart
                              : cricket::CaptureManager::kRequestRestart);
}

bool ChannelManagerCaptureController::AddVideoRenderer(
    cricket::VideoCapturer* capturer,
    cricket::VideoRenderer* renderer) {
  return channel_manager_->AddVideoRenderer(capturer, renderer);
}

bool ChannelManagerCaptureController::RemoveVideoRenderer(
    cricket::VideoCapturer* capturer,
    cricket::VideoRenderer* renderer) {
  return channel_manager_->RemoveVideoRenderer(capturer, renderer);
}

}  // namespace webrtc
