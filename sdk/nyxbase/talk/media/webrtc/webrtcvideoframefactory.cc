#include "talk/media/webrtc/webrtcvideoframefactory.h"

#include <memory>

#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/logging.h"

namespace cricket {

VideoFrame* WebRtcVideoFrameFactory::CreateAliasedFrame(
    const CapturedFrame* aliased_frame,
    int width,
    int height) const {
  std::unique_ptr<WebRtcVideoFrame> frame(new WebRtcVideoFrame());
  if (!frame->Init(aliased_frame, width, height, apply_rotation())) {
    LOG(LS_ERROR) << "Failed to create WebRtcVideoFrame in CreateAliasedFrame.";
    return nullptr;
  }
  return frame.release();
}

}  // namespace cricket
