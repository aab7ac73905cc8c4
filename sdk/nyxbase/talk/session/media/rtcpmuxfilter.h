#pragma once

// The offer/answer of RTCP multiplexing for one channel, and the test that
// picks RTCP out of the traffic of the RTP transport. Worker thread only.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/ice/base/session.h"

namespace cricket {

class RtcpMuxFilter {
 public:
  enum State {
    ST_INIT = 0,
    ST_RECEIVEDOFFER = 1,
    ST_SENTOFFER = 2,
    ST_SENTPRANSWER = 3,
    ST_RECEIVEDPRANSWER = 4,
    ST_ACTIVE = 5,
  };

  RtcpMuxFilter() {}

  bool IsActive() const;
  // Multiplexing for good, whatever was negotiated.
  void SetActive() { state_ = ST_ACTIVE; }
  bool SetOffer(bool offer_enable, ContentSource src);
  bool SetProvisionalAnswer(bool answer_enable, ContentSource src);
  bool SetAnswer(bool answer_enable, ContentSource src);
  // Whether a packet of the RTP transport is RTCP.
  bool DemuxRtcp(const char* data, int len);

  State state() const { return state_; }

 private:
  bool ExpectOffer(bool offer_enable, ContentSource source) const;
  bool ExpectAnswer(ContentSource source) const;

  State state_ = ST_INIT;
  bool offer_enable_ = false;
};

}  // namespace cricket
