/*
 * Plays a running capturer by moving its state alone: Start and Stop set the flag, the capture
 * format and the capture state, and no frame is made here.
 */
#include "talk/media/devices/stubvideocapturer.h"

#include <time.h>

#include "talk/media/webrtc/webrtcvideoframefactory.h"

namespace cricket {

StubVideoCapturer::StubVideoCapturer()
    : running_(false),
      initial_unix_timestamp_(static_cast<int64_t>(time(nullptr)) *
                              1000000000),
      screencast_(false) {
  SetFrameFactory(new WebRtcVideoFrameFactory());
  // Nanoseconds per frame: 1000000000 / 30.
  const int64_t k30Fps = 33333333;
  SetSupportedFormats({VideoFormat(1280, 720, k30Fps, FOURCC_I420),
                       VideoFormat(640, 480, k30Fps, FOURCC_I420),
                       VideoFormat(320, 240, k30Fps, FOURCC_I420),
                       VideoFormat(160, 120, k30Fps, FOURCC_I420)});
}

StubVideoCapturer::~StubVideoCapturer() {
  // Listeners get the pointer while the object is being destroyed, so they must not keep using it.
  SignalDestroyed(this);
}

CaptureState StubVideoCapturer::Start(const VideoFormat& format) {
  VideoFormat supported;
  // With no matching format the start still succeeds and the capture format stays as it was.
  if (GetBestCaptureFormat(format, &supported))
    SetCaptureFormat(&supported);
  running_ = true;
  SetCaptureState(CS_RUNNING);
  return CS_RUNNING;
}

void StubVideoCapturer::Stop() {
  running_ = false;
  SetCaptureFormat(nullptr);
  SetCaptureState(CS_STOPPED);
}

bool StubVideoCapturer::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!fourccs)
    return false;
  fourccs->push_back(FOURCC_I420);
  fourccs->push_back(FOURCC_MJPG);
  return true;
}

}  // namespace cricket
