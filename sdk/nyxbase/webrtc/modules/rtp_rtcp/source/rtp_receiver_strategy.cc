#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_strategy.h"

#include <string.h>

namespace webrtc {

RtpReceiveStrategy::RtpReceiveStrategy(RtpPayloadSink* sink)
    : crit_(CriticalSectionWrapper::CreateCriticalSection()), sink_(sink) {
  memset(&last_payload_, 0, sizeof(last_payload_));
}

RtpReceiveStrategy::~RtpReceiveStrategy() {}

void RtpReceiveStrategy::CheckPayloadChanged(int8_t, RtpPayloadSpecifics*,
                                             bool* should_discard_changes) {
  *should_discard_changes = false;
}

int RtpReceiveStrategy::Energy(uint8_t[kRtpCsrcSize]) const {
  return -1;
}

void RtpReceiveStrategy::GetLastMediaSpecificPayload(
    RtpPayloadSpecifics* payload) const {
  CriticalSectionScoped cs(crit_.get());
  memcpy(payload, &last_payload_, sizeof(*payload));
}

void RtpReceiveStrategy::SetLastMediaSpecificPayload(
    const RtpPayloadSpecifics& payload) {
  CriticalSectionScoped cs(crit_.get());
  memcpy(&last_payload_, &payload, sizeof(last_payload_));
}

}  // namespace webrtc
