#include "talk/media/base/capturemanager.h"

#include "webrtc/base/logging.h"

namespace cricket {

CaptureManager::~CaptureManager() {
  // Capturers must have been stopped through the manager; what is left is
  // only let go of.
  for (auto& entry : capture_states_)
    entry.first->SignalStateChange.disconnect(this);
  capture_states_.clear();
}

bool CaptureManager::StartVideoCapture(VideoCapturer* video_capturer,
                                       const VideoFormat& desired_format) {
  if (desired_format.width == 0 || desired_format.height == 0)
    return false;
  if (!video_capturer)
    return false;
  VideoCapturerState* capture_state = GetCaptureState(video_capturer);
  if (capture_state) {
    // Already running for another user: only counted.
    capture_state->IncCaptureStartRef();
    capture_state->AddCaptureResolution(desired_format);
    return true;
  }
  if (!RegisterVideoCapturer(video_capturer))
    return false;
  capture_state = GetCaptureState(video_capturer);
  capture_state->AddCaptureResolution(desired_format);
  if (!StartWithBestCaptureFormat(capture_state, video_capturer)) {
    UnregisterVideoCapturer(capture_state);
    return false;
  }
  return true;
}

bool CaptureManager::StopVideoCapture(VideoCapturer* video_capturer,
                                      const VideoFormat& format) {
  VideoCapturerState* capture_state = GetCaptureState(video_capturer);
  if (!capture_state)
    return false;
  if (!capture_state->RemoveCaptureResolution(format))
    return false;
  if (capture_state->DecCaptureStartRef() == 0)
    UnregisterVideoCapturer(capture_state);
  return true;
}

bool CaptureManager::RestartVideoCapture(VideoCapturer* video_capturer,
                                         const VideoFormat& previous_format,
                                         const VideoFormat& desired_format,
                                         RestartOptions options) {
  if (!IsCapturerRegistered(video_capturer)) {
    LOG(LS_ERROR) << "RestartVideoCapture: video_capturer is not registered.";
    return false;
  }
  // Start the new format first so that the capturer keeps running.
  if (!StartVideoCapture(video_capturer, desired_format)) {
    LOG(LS_ERROR) << "RestartVideoCapture: unable to start video capture with "
                     "desired_format="
                  << desired_format.ToString();
    return false;
  }
  if (!StopVideoCapture(video_capturer, previous_format)) {
    LOG(LS_ERROR) << "RestartVideoCapture: unable to stop video capture with "
                     "previous_format="
                  << previous_format.ToString();
    StopVideoCapture(video_capturer, desired_format);
    return false;
  }
  switch (options) {
    case kForceRestart: {
      VideoCapturerState* capture_state = GetCaptureState(video_capturer);
      VideoFormat highest_asked_format =
          capture_state->GetHighestFormat(video_capturer);
      VideoFormat capture_format;
      if (video_capturer->GetBestCaptureFormat(highest_asked_format,
                                               &capture_format)) {
        if (!video_capturer->Restart(capture_format))
          LOG(LS_ERROR) << "RestartVideoCapture: Restart failed.";
      } else {
        LOG(LS_WARNING)
            << "RestartVideoCapture: Couldn't find a best capture format for "
            << highest_asked_format.ToString();
      }
      break;
    }
    case kRequestRestart:
      break;
    default:
      LOG(LS_ERROR) << "Unknown/unimplemented RestartOption";
      break;
  }
  return true;
}

bool CaptureManager::AddVideoRenderer(VideoCapturer* video_capturer,
                                      VideoRenderer* video_renderer) {
  if (!video_capturer || !video_renderer)
    return false;
  CaptureRenderAdapter* adapter = GetAdapter(video_capturer);
  if (!adapter)
    return false;
  return adapter->AddRenderer(video_renderer);
}

bool CaptureManager::RemoveVideoRenderer(VideoCapturer* video_capturer,
                                         VideoRenderer* video_renderer) {
  if (!video_capturer || !video_renderer)
    return false;
  CaptureRenderAdapter* adapter = GetAdapter(video_capturer);
  if (!adapter)
    return false;
  return adapter->RemoveRenderer(video_renderer);
}

bool CaptureManager::AddVideoProcessor(VideoCapturer* video_capturer,
                                       VideoProcessor* video_processor) {
  if (!video_capturer || !video_processor)
    return false;
  if (!IsCapturerRegistered(video_capturer))
    return false;
  video_capturer->AddVideoProcessor(video_processor);
  return true;
}

bool CaptureManager::RemoveVideoProcessor(VideoCapturer* video_capturer,
                                          VideoProcessor* video_processor) {
  if (!video_capturer || !video_processor)
    return false;
  if (!IsCapturerRegistered(video_capturer))
    return false;
  return video_capturer->RemoveVideoProcessor(video_processor);
}

bool CaptureManager::IsCapturerRegistered(VideoCapturer* video_capturer) const {
  return GetCaptureState(video_capturer) != nullptr;
}

bool CaptureManager::RegisterVideoCapturer(VideoCapturer* video_capturer) {
  VideoCapturerState* capture_state = VideoCapturerState::Create(video_capturer);
  if (!capture_state)
    return false;
  LOG(LS_INFO) << "cricket::CaptureManager::RegisterVideoCapturer: "
               << "capturer=" << video_capturer;
  capture_states_[video_capturer].reset(capture_state);
  video_capturer->SignalStateChange.connect(
      this, &CaptureManager::OnCapturerStateChange);
  return true;
}

void CaptureManager::UnregisterVideoCapturer(
    VideoCapturerState* capture_state) {
  VideoCapturer* video_capturer = capture_state->GetVideoCapturer();
  capture_states_.erase(video_capturer);  // Deletes the state and adapter.
  LOG(LS_INFO) << "cricket::CaptureManager::UnregisterVideoCapturer: "
               << "capturer=" << video_capturer;
  video_capturer->SignalStateChange.disconnect(this);
  // The capturer's own stopped notice arrives later by message and is no
  // longer repeated: tell it now.
  if (video_capturer->IsRunning()) {
    video_capturer->Stop();
    SignalCapturerStateChange(video_capturer, CS_STOPPED);
  }
}

bool CaptureManager::StartWithBestCaptureFormat(
    VideoCapturerState* capture_state,
    VideoCapturer* video_capturer) {
  VideoFormat highest_asked_format =
      capture_state->GetHighestFormat(video_capturer);
  VideoFormat capture_format;
  if (!video_capturer->GetBestCaptureFormat(highest_asked_format,
                                            &capture_format)) {
    LOG(LS_WARNING) << "Unsupported format:"
                    << " width=" << highest_asked_format.width
                    << " height=" << highest_asked_format.height
                    << ". Supported formats are:";
    for (const VideoFormat& format : *video_capturer->GetSupportedFormats()) {
      LOG(LS_WARNING) << "  " << GetFourccName(format.fourcc) << ":"
                      << format.width << "x" << format.height << "x"
                      << VideoFormat::IntervalToFps(format.interval);
    }
    return false;
  }
  video_capturer->SetDesiredFormat(highest_asked_format);
  return video_capturer->StartCapturing(capture_format);
}

VideoCapturerState* CaptureManager::GetCaptureState(
    VideoCapturer* video_capturer) const {
  CaptureStates::const_iterator iter = capture_states_.find(video_capturer);
  return iter == capture_states_.end() ? nullptr : iter->second.get();
}

CaptureRenderAdapter* CaptureManager::GetAdapter(
    VideoCapturer* video_capturer) const {
  VideoCapturerState* capture_state = GetCaptureState(video_capturer);
  return capture_state ? capture_state->adapter() : nullptr;
}

}  // namespace cricket
