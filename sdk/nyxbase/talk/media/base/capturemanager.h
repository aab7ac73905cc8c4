#pragma once

// Shares capturers between their users: counts start requests per
// capturer and per format, starts a capturer in the best format for the
// first request, restarts it for the largest one on request, and stops it
// when the last request goes. Used on one thread.

#include <map>
#include <memory>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/base/videocapturerstate.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/base/videorenderer.h"
#include "webrtc/base/sigslot.h"

namespace cricket {

class VideoProcessor;

class CaptureManager : public sigslot::has_slots<> {
 public:
  // Any int: an option outside these is refused with a log line.
  enum RestartOptions : int {
    kRequestRestart = 0,
    kForceRestart = 1,
  };

  CaptureManager() {}
  ~CaptureManager() override;

  virtual bool StartVideoCapture(VideoCapturer* video_capturer,
                                 const VideoFormat& desired_format);
  virtual bool StopVideoCapture(VideoCapturer* video_capturer,
                                const VideoFormat& format);
  virtual bool RestartVideoCapture(VideoCapturer* video_capturer,
                                   const VideoFormat& previous_format,
                                   const VideoFormat& desired_format,
                                   RestartOptions options);
  virtual bool AddVideoRenderer(VideoCapturer* video_capturer,
                                VideoRenderer* video_renderer);
  virtual bool RemoveVideoRenderer(VideoCapturer* video_capturer,
                                   VideoRenderer* video_renderer);
  virtual bool AddVideoProcessor(VideoCapturer* video_capturer,
                                 VideoProcessor* video_processor);
  virtual bool RemoveVideoProcessor(VideoCapturer* video_capturer,
                                    VideoProcessor* video_processor);

  // Repeats the state changes of every registered capturer.
  sigslot::signal2<VideoCapturer*, CaptureState> SignalCapturerStateChange;

 private:
  typedef std::map<VideoCapturer*, std::unique_ptr<VideoCapturerState>>
      CaptureStates;

  void OnCapturerStateChange(VideoCapturer* capturer, CaptureState state) {
    SignalCapturerStateChange(capturer, state);
  }
  bool IsCapturerRegistered(VideoCapturer* video_capturer) const;
  bool RegisterVideoCapturer(VideoCapturer* video_capturer);
  void UnregisterVideoCapturer(VideoCapturerState* capture_state);
  bool StartWithBestCaptureFormat(VideoCapturerState* capture_info,
                                  VideoCapturer* video_capturer);
  VideoCapturerState* GetCaptureState(VideoCapturer* video_capturer) const;
  CaptureRenderAdapter* GetAdapter(VideoCapturer* video_capturer) const;

  CaptureStates capture_states_;
};

}  // namespace cricket
