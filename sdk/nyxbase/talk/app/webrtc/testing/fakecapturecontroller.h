#pragma once

// A scripted capture controller for video source tests: it answers each
// operation as told, records the calls in order, and emits capture-state
// changes on request.

#include <string>
#include <vector>

#include "talk/app/webrtc/videosource_capturecontroller.h"
#include "talk/media/base/videocapturer.h"

namespace webrtc {

class FakeCaptureController : public CaptureControllerInterface {
 public:
  struct Call {
    std::string op;  // "start", "stop", "restart", "add", "remove"
    cricket::VideoFormat format;
    cricket::VideoFormat previous;
    RestartOption option;
    cricket::VideoRenderer* renderer;
  };

  bool GetSupportedFormats(cricket::VideoCapturer* capturer,
                           std::vector<cricket::VideoFormat>* formats) override {
    *formats = *capturer->GetSupportedFormats();
    return true;
  }
  bool StartVideoCapture(cricket::VideoCapturer* /*capturer*/,
                         const cricket::VideoFormat& format) override {
    calls.push_back({"start", format, {}, kRequestRestart, nullptr});
    return start_result;
  }
  bool StopVideoCapture(cricket::VideoCapturer* /*capturer*/,
                        const cricket::VideoFormat& format) override {
    calls.push_back({"stop", format, {}, kRequestRestart, nullptr});
    return stop_result;
  }
  bool RestartVideoCapture(cricket::VideoCapturer* /*capturer*/,
                           const cricket::VideoFormat& previous_format,
                           const cricket::VideoFormat& desired_format,
                           RestartOption option) override {
    calls.push_back(
        {"restart", desired_format, previous_format, option, nullptr});
    return restart_result;
  }
  bool AddVideoRenderer(cricket::VideoCapturer* /*capturer*/,
                        cricket::VideoRenderer* renderer) override {
    calls.push_back({"add", {}, {}, kRequestRestart, renderer});
    return renderer_result;
  }
  bool RemoveVideoRenderer(cricket::VideoCapturer* /*capturer*/,
                           cricket::VideoRenderer* renderer) override {
    calls.push_back({"remove", {}, {}, kRequestRestart, renderer});
    return renderer_result;
  }

  void EmitState(cricket::VideoCapturer* capturer, cricket::CaptureState s) {
    SignalVideoCaptureStateChange(capturer, s);
  }

  std::vector<std::string> ops() const {
    std::vector<std::string> names;
    for (const Call& call : calls)
      names.push_back(call.op);
    return names;
  }

  bool start_result = true;
  bool stop_result = true;
  bool restart_result = true;
  bool renderer_result = true;
  std::vector<Call> calls;
};

}  // namespace webrtc
