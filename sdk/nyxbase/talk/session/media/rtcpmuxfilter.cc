/*
 * Follows the offer/answer exchange for RTCP multiplexing as a state machine and uses its state to
 * decide which packets count as RTCP. An offer stores its flag, a provisional answer can switch
 * multiplexing on or back off, and an accepted final answer ends in ST_ACTIVE or ST_INIT. A
 * refused call leaves both state and flag as they were.
 */
#include "talk/session/media/rtcpmuxfilter.h"

#include "webrtc/base/logging.h"

namespace cricket {

bool RtcpMuxFilter::IsActive() const {
  return state_ == ST_SENTPRANSWER || state_ == ST_RECEIVEDPRANSWER ||
         state_ == ST_ACTIVE;
}

bool RtcpMuxFilter::SetOffer(bool offer_enable, ContentSource src) {
  // Once final, multiplexing cannot be switched off again.
  if (state_ == ST_ACTIVE)
    return offer_enable;
  if (!ExpectOffer(offer_enable, src)) {
    LOG(LS_ERROR) << "Invalid state for change of RTCP mux offer";
    return false;
  }
  offer_enable_ = offer_enable;
  state_ = src == CS_LOCAL ? ST_SENTOFFER : ST_RECEIVEDOFFER;
  return true;
}

bool RtcpMuxFilter::SetProvisionalAnswer(bool answer_enable,
                                         ContentSource src) {
  if (state_ == ST_ACTIVE)
    return answer_enable;
  if (!ExpectAnswer(src)) {
    LOG(LS_ERROR) << "Invalid state for RTCP mux provisional answer";
    return false;
  }
  if (offer_enable_) {
    if (answer_enable)
      state_ = src == CS_REMOTE ? ST_RECEIVEDPRANSWER : ST_SENTPRANSWER;
    else
      // Back to the state after the offer, waiting for the next answer.
      state_ = src == CS_REMOTE ? ST_SENTOFFER : ST_RECEIVEDOFFER;
  } else if (answer_enable) {
    LOG(LS_WARNING) << "Invalid parameters in RTCP mux provisional answer";
    return false;
  }
  return true;
}

bool RtcpMuxFilter::SetAnswer(bool answer_enable, ContentSource src) {
  if (state_ == ST_ACTIVE)
    return answer_enable;
  if (!ExpectAnswer(src)) {
    LOG(LS_ERROR) << "Invalid state for RTCP mux answer";
    return false;
  }
  if (offer_enable_ && answer_enable) {
    state_ = ST_ACTIVE;
  } else if (answer_enable) {
    LOG(LS_WARNING) << "Invalid parameters in RTCP mux answer";
    return false;
  } else {
    // Either side may now make a new offer. The old offer flag can stay, because the next accepted
    // offer overwrites it.
    state_ = ST_INIT;
  }
  return true;
}

bool RtcpMuxFilter::DemuxRtcp(const char* data, int len) {
  // RTCP may arrive multiplexed before the answer to our own offer; a
  // received offer is not enough.
  if (!IsActive() && !(state_ == ST_SENTOFFER && offer_enable_))
    return false;
  if (len < 2)
    return false;
  // Without the marker bit, payload types 64..95 are RTCP types 192..223.
  const int pt = static_cast<uint8_t>(data[1]) & 0x7F;
  // A sender report, 200 or 0xC8, becomes 72 and matches; payload type 96 does not.
  return pt >= 64 && pt < 96;
}

// Only state and side decide; the flag is ignored. A side may replace its own unanswered offer but
// not cross the other's.
bool RtcpMuxFilter::ExpectOffer(bool, ContentSource source) const {
  return state_ == ST_INIT || (state_ == ST_SENTOFFER && source == CS_LOCAL) ||
         (state_ == ST_RECEIVEDOFFER && source == CS_REMOTE);
}

// The answer must come from the side opposite the offer, and after a provisional answer from the
// side that gave it.
bool RtcpMuxFilter::ExpectAnswer(ContentSource source) const {
  return (state_ == ST_SENTOFFER && source == CS_REMOTE) ||
         (state_ == ST_RECEIVEDOFFER && source == CS_LOCAL) ||
         (state_ == ST_SENTPRANSWER && source == CS_LOCAL) ||
         (state_ == ST_RECEIVEDPRANSWER && source == CS_REMOTE);
}

}  // namespace cricket
