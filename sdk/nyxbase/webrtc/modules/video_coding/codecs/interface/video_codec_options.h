#pragma once

// Process-wide settings of the video codecs. The engine option store of
// the SDK writes them; the codecs read them at every InitEncode and
// Encode. They live here, with the codecs, so that the codecs need not
// reach up into the SDK's utility layer.

#include <atomic>

namespace webrtc {

// The H.264 encoder's QP limits (engine options 34 and 35).
extern std::atomic<int> g_h264_qp_min;
extern std::atomic<int> g_h264_qp_max;
// Four temporal layers when on, one when off (engine option 36).
extern std::atomic<bool> g_h264_svc_temporal;
// Decoded video frames are delivered to the application (engine option 37).
extern std::atomic<bool> g_video_decoded_delivery;

}  // namespace webrtc
