#include "webrtc/modules/video_coding/codecs/interface/video_codec_options.h"

namespace webrtc {

// Constant-initialised: valid before any constructor runs.
std::atomic<int> g_h264_qp_min(10);
std::atomic<int> g_h264_qp_max(50);
std::atomic<bool> g_h264_svc_temporal(true);
std::atomic<bool> g_video_decoded_delivery(true);

}  // namespace webrtc
