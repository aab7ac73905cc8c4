#pragma once

// The capture operations a video source asks of the channel manager: the
// capturer's formats, start, stop and restart, renderers attached to a
// capturer, and the capture-state changes of every capturer it runs.

#include <vector>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/videocommon.h"
#include "webrtc/base/sigslot.h"

namespace cricket {
class VideoCapturer;
class VideoRenderer;
}  // namespace cricket

namespace webrtc {

class CaptureControllerInterface {
 public:
  enum RestartOption { kRequestRestart = 0, kForceRestart = 1 };

  virtual ~CaptureControllerInterface() {}

  // A copy of the capturer's list; empty when it reports none.
  virtual bool GetSupportedFormats(
      cricket::VideoCapturer* capturer,
      std::vector<cricket::VideoFormat>* formats) = 0;
  virtual bool StartVideoCapture(cricket::VideoCapturer* capturer,
                                 const cricket::VideoFormat& format) = 0;
  virtual bool StopVideoCapture(cricket::VideoCapturer* capturer,
                                const cricket::VideoFormat& format) = 0;
  virtual bool RestartVideoCapture(cricket::VideoCapturer* capturer,
                                   const cricket::VideoFormat& previous_format,
                                   const cricket::VideoFormat& desired_format,
                                   RestartOption option) = 0;
  virtual bool AddVideoRenderer(cricket::VideoCapturer* capturer,
                                cricket::VideoRenderer* renderer) = 0;
  virtual bool RemoveVideoRenderer(cricket::VideoCapturer* capturer,
                                   cricket::VideoRenderer* renderer) = 0;

  sigslot::signal2<cricket::VideoCapturer*, cricket::CaptureState>
      SignalVideoCaptureStateChange;
};

}  // namespace webrtc
