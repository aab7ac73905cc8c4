#pragma once

// Capture control through the channel manager: what video sources use in
// the peer connection. The manager runs every operation on its worker
// thread and reports capture states on the thread that made it.

#include <vector>

#include "talk/app/webrtc/videosource_capturecontroller.h"
#include "webrtc/base/sigslot.h"

namespace cricket {
class ChannelManager;
}  // namespace cricket

namespace webrtc {

class ChannelManagerCaptureController : public CaptureControllerInterface,
                                        public sigslot::has_slots<> {
 public:
  // |channel_manager| must outlive this object.
  explicit ChannelManagerCaptureController(
      cricket::ChannelManager* channel_manager);
  ~ChannelManagerCaptureController() override;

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

  cricket::ChannelManager* const channel_manager_;
};

}  // namespace webrtc
