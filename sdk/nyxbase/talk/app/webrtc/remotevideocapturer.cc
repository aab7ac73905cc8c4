/*
 * Meets the capturer interface without producing any frames: the methods only pass formats along
 * and work on the capture state kept by the base class. Start and Stop look at capture_state()
 * first, and a repeated call logs a warning and changes nothing. Start reports running through its
 * return value and does not set the state itself, whereas Stop clears the format and then sets the
 * stopped state.
 */
#include "talk/app/webrtc/remotevideocapturer.h"

#include "webrtc/base/logging.h"

namespace webrtc {

bool RemoteVideoCapturer::GetBestCaptureFormat(
    const cricket::VideoFormat& desired,
    cricket::VideoFormat* best_format) {
  if (!best_format)
    return false;
  *best_format = cricket::VideoFormat(desired.width, desired.height,
                                      desired.interval, cricket::FOURCC_I420);
  return true;
}

cricket::CaptureState RemoteVideoCapturer::Start(
    const cricket::VideoFormat& format) {
  if (capture_state() == cricket::CS_RUNNING) {
    LOG(LS_WARNING)
        << "RemoteVideoCapturer::Start called when it's already started.";
    return capture_state();
  }
  LOG(LS_INFO) << "RemoteVideoCapturer::Start";
  SetCaptureFormat(&format);
  return cricket::CS_RUNNING;
}

void RemoteVideoCapturer::Stop() {
  if (capture_state() == cricket::CS_STOPPED) {
    LOG(LS_WARNING)
        << "RemoteVideoCapturer::Stop called when it's already stopped.";
    return;
  }
  LOG(LS_INFO) << "RemoteVideoCapturer::Stop";
  SetCaptureFormat(nullptr);
  SetCaptureState(cricket::CS_STOPPED);
}

bool RemoteVideoCapturer::IsRunning() {
  return capture_state() == cricket::CS_RUNNING;
}

bool RemoteVideoCapturer::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!fourccs)
    return false;
  // Appends without clearing, so entries already in the caller's vector stay ahead of I420.
  fourccs->push_back(cricket::FOURCC_I420);
  return true;
}

}  // namespace webrtc
