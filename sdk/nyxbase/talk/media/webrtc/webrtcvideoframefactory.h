#pragma once

// The frame factory that makes WebRtcVideoFrames.

#include "talk/media/base/videoframefactory.h"

namespace cricket {

class WebRtcVideoFrameFactory : public VideoFrameFactory {
 public:
  using VideoFrameFactory::CreateAliasedFrame;
  VideoFrame* CreateAliasedFrame(const CapturedFrame* aliased_frame,
                                 int width,
                                 int height) const override;
};

}  // namespace cricket
