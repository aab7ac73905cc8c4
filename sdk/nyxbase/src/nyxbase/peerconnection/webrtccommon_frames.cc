// Frame helpers: one SDK frame through an encoder, media-id texts, GUIDs,
// the blank frame and the room-leave clean-up.

#include <stdio.h>

#include <mutex>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtguid.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/common_video/global_i420_buffer_pool.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/common_video/video_frame_buffer.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace rtcimp {

namespace {

// Taken once, during static initialization, so every conversion between tick and NTP time in this
// process uses the same distance. A later step of the wall clock does not shift frames against
// each other.
const int64_t g_ntp_offset_ms =
    webrtc::Clock::GetRealTimeClock()->CurrentNtpInMilliseconds() -
    static_cast<int64_t>(rtc::Time());

// The mutex is allocated once and never deleted, so it stays usable even while static objects are
// being destroyed at exit.
std::mutex& BlankLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Guarded by BlankLock(). Null before the first request and again after a release.
VideoFrameImp* g_blank_frame = nullptr;

const char* MediaTypeText(int type) {
  switch (type) {
    case MediaId::kUnknown:
      return "MediaType_unknown";
    case MediaId::kAudio:
      return "audio";
    case MediaId::kVideo:
      return "video";
    case MediaId::kScreen:
      return "screen";
    default:
      return "";
  }
}

}  // namespace

int64_t NtpOffsetMs() {
  return g_ntp_offset_ms;
}

// Render time and NTP time of |frame| from each other, or from the current
// tick when it has neither; the RTP time follows the NTP time at 90 kHz.
void Util_VideoFrame_Timestamp(webrtc::VideoFrame& frame) {
  // Zero counts as "not set". When both times are present the NTP time wins and the render time is
  // overwritten.
  if (frame.ntp_time_ms() != 0) {
    frame.set_render_time_ms(frame.ntp_time_ms() - g_ntp_offset_ms);
  } else {
    int64_t render_ms = frame.render_time_ms();
    if (render_ms == 0)
      render_ms = static_cast<int64_t>(rtc::Time());
    frame.set_render_time_ms(render_ms);
    frame.set_ntp_time_ms(render_ms + g_ntp_offset_ms);
  }
  // The arithmetic is unsigned and wraps modulo 2^32, so cutting the NTP time to 32 bits first
  // gives the same result as cutting the product. Two frames 40 ms apart differ by 40 * 90 = 3600.
  frame.set_timestamp(90u * static_cast<uint32_t>(frame.ntp_time_ms()));
}

// Returns the encoder's own result, or kBaseIllegalArgument when the frame is null, of another
// implementation, or has no engine frame inside.
int Util_EncodeYuv(webrtc::VideoEncoder* encoder,
                   vexo::nyx::IVideoFrame* frame,
                   bool key_frame) {
  VideoFrameImp* imp = dynamic_cast<VideoFrameImp*>(frame);
  if (!imp || !imp->GetWebrtcFrame())
    return kBaseIllegalArgument;
  // Both times are passed as 0, so the stamping below takes the current tick. Times already held
  // by the caller's frame are not used.
  webrtc::VideoFrame video_frame(
      imp->GetWebrtcFrame()->GetVideoFrameBuffer(), 0, 0,
      static_cast<webrtc::VideoRotation>(frame->GetRotation()));
  Util_VideoFrame_Timestamp(video_frame);
  const std::vector<webrtc::EncodedFrameType> types(
      1, key_frame ? webrtc::kKeyFrame : webrtc::kDeltaFrame);
  return encoder->Encode(video_frame, nullptr, &types);
}

const std::string toString(const MediaId& id) {
  char text[256];
  snprintf(text, sizeof(text), "userId = %s, deviceId = %s, type = %s",
           id.userId.c_str(), id.deviceId.c_str(), MediaTypeText(id.type));
  // At most 254 characters are kept.
  std::string result(text);
  // snprintf leaves up to 255 characters in the buffer, so this cuts one more from a text that
  // filled it: a 300-character userId gives 255, then 254.
  if (result.size() > 254)
    result.resize(254);
  return result;
}

std::string GenerateGUID() {
  return rtcbase::GenerateGUID();
}

// Made on first use and shared by all callers, who must not delete it. The lock covers the pointer
// only, and the pointer is invalid after ReleaseBlankVideoFrame().
VideoFrameImp* GetBlankVideoFrame() {
  std::lock_guard<std::mutex> lock(BlankLock());
  if (!g_blank_frame)
    g_blank_frame = new VideoFrameImp(160, 120, 0, 0);
  return g_blank_frame;
}

void ReleaseBlankVideoFrame() {
  std::lock_guard<std::mutex> lock(BlankLock());
  delete g_blank_frame;
  g_blank_frame = nullptr;
}

// The counters are read before and after the pool is emptied, so the log line shows how many
// buffers that step destroyed. Buffers still referenced elsewhere are not destroyed by it.
void clearwhenRoomleave() {
  const int32_t created_before = webrtc::I420Buffer::num_created.load();
  const int32_t destroyed_before = webrtc::I420Buffer::num_destroyed.load();
  webrtc::GlobalI420BufferPool::Instance()->Clear();
  LOG(LS_INFO) << "rtcimp::clearwhenRoomleave" << ": "
               << "I420Buffer: pre c-" << created_before << ",d-"
               << destroyed_before
               << " release: c-" << webrtc::I420Buffer::num_created.load()
               << ",d-" << webrtc::I420Buffer::num_destroyed.load();
}

}  // namespace rtcimp
