#pragma once

// A video track fed by the test: frames go to the track's renderers as a
// source would send them, from whatever thread calls Deliver.

#include <stdint.h>
#include <string.h>

#include <string>

#include "talk/app/webrtc/videotrack.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace rtcimp {
namespace testing {

class FakeVideoTrack {
 public:
  explicit FakeVideoTrack(const std::string& id)
      : track_(webrtc::VideoTrack::Create(id, nullptr)) {}

  webrtc::VideoTrack* track() const { return track_.get(); }

  // A black frame of that size whose first luma sample is |mark|.
  void Deliver(int width, int height, uint8_t mark, int64_t time_stamp = 0) {
    cricket::WebRtcVideoFrame frame;
    frame.InitToBlack(width, height, 1, 1, 0, time_stamp);
    frame.GetYPlane()[0] = mark;
    track_->renderers()->RenderFrame(&frame);
  }

 private:
  rtc::scoped_refptr<webrtc::VideoTrack> track_;
};

}  // namespace testing
}  // namespace rtcimp
