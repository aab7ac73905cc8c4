#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8_impl.h"

namespace webrtc {

// The simulcast adapter is not put in front of the plain encoder here;
// the switch stays off and only says so.
static const bool kUseSimulcastAdapter = false;

VP8Encoder* VP8Encoder::Create() {
  LOG(LS_INFO) << "webrtc::VP8Encoder::Create: simulcast adapter "
               << (kUseSimulcastAdapter ? "on" : "off");
  LOG(LS_INFO) << "webrtc::VP8Encoder::Create: creating the VP8 encoder";
  return new VP8EncoderImpl();
}

}  // namespace webrtc
