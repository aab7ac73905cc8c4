/*
 * Hands each encoded payload to one RTP module, using the simulcast index as the position in
 * rtp_modules_, and applies bitrates and the payload limit over the same list. The list and the
 * active flag are guarded by crit_, which is also held during the calls into the modules. Nothing
 * is routed until modules are set and the router is active.
 */
#include "webrtc/video_engine/simulcast_payload_router.h"

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"

namespace webrtc {

SimulcastPayloadRouter::SimulcastPayloadRouter() : active_(false) {}

SimulcastPayloadRouter::~SimulcastPayloadRouter() {}

size_t SimulcastPayloadRouter::DefaultMaxPayloadLength() {
  // An IP/UDP/SRTP datagram with its RTP header within a 1500-byte MTU.
  return 1406;
}

// Stores plain pointers, so the modules must stay alive until the list is replaced. Once this
// returns, no call from the router into a dropped module is still running.
void SimulcastPayloadRouter::SetSendingRtpModules(
    const std::vector<ModuleRtpRtcpImpl*>& rtp_modules) {
  rtc::CritScope lock(&crit_);
  rtp_modules_ = rtp_modules;
}

void SimulcastPayloadRouter::set_active(bool active) {
  rtc::CritScope lock(&crit_);
  active_ = active;
}

bool SimulcastPayloadRouter::active() {
  rtc::CritScope lock(&crit_);
  return active_ && !rtp_modules_.empty();
}

bool SimulcastPayloadRouter::RoutePayload(
    FrameType frame_type, int8_t payload_type, uint32_t time_stamp,
    int64_t capture_time_ms, const uint8_t* payload_data,
    size_t payload_size, const RTPFragmentationHeader* fragmentation,
    const RtpVideoHeader* rtp_video_hdr) {
  rtc::CritScope lock(&crit_);
  if (!active_ || rtp_modules_.empty())
    return false;
  // A payload without a video header goes to the first module.
  const size_t stream_idx = rtp_video_hdr ? rtp_video_hdr->simulcastIdx : 0;
  if (stream_idx >= rtp_modules_.size())
    return false;
  return rtp_modules_[stream_idx]->SendOutgoingData(
             frame_type, payload_type, time_stamp, capture_time_ms,
             payload_data, payload_size, fragmentation, rtp_video_hdr) == 0;
}

void SimulcastPayloadRouter::SetTargetSendBitrates(
    const std::vector<uint32_t>& stream_bitrates) {
  rtc::CritScope lock(&crit_);
  // With too few bitrates none is applied, so modules never get a partial update; surplus values
  // are ignored.
  if (stream_bitrates.size() < rtp_modules_.size())
    return;
  for (size_t i = 0; i < rtp_modules_.size(); ++i)
    rtp_modules_[i]->SetTargetSendBitrate(stream_bitrates[i]);
}

// Takes the smallest limit, since one value must suit every module: limits of 1406 and 1300 give
// 1300, and an empty list gives the default.
size_t SimulcastPayloadRouter::MaxPayloadLength() {
  rtc::CritScope lock(&crit_);
  size_t min_payload_length = DefaultMaxPayloadLength();
  for (ModuleRtpRtcpImpl* module : rtp_modules_)
    min_payload_length =
        std::min<size_t>(min_payload_length, module->MaxDataPayloadLength());
  return min_payload_length;
}

}  // namespace webrtc
