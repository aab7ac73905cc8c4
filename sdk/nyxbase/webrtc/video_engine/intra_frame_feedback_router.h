#pragma once

// Hands RTCP key-frame requests, slice losses and reference picture
// selections to the encoder pipeline that sends the SSRC they name. One per
// channel group; its listener is what the RTP modules are given.

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"

namespace webrtc {

class CriticalSectionWrapper;
class ViEEncoder;

class IntraFrameFeedbackRouter {
 public:
  IntraFrameFeedbackRouter();
  ~IntraFrameFeedbackRouter();

  // False when the SSRC is mapped already.
  bool AddEncoder(uint32_t ssrc, ViEEncoder* encoder);
  // Replaces the encoder's SSRCs; another encoder's entry for one of them
  // is taken over.
  void UpdateSsrcs(const std::vector<uint32_t>& ssrcs, ViEEncoder* encoder);
  void RemoveEncoder(const ViEEncoder* encoder);

  // What the RTP modules report to.
  RtcpKeyFrameListener* GetRtcpIntraFrameObserver();

  void OnReceivedIntraFrameRequest(uint32_t ssrc);
  void OnReceivedSLI(uint32_t ssrc, uint8_t picture_id);
  void OnReceivedRPSI(uint32_t ssrc, uint64_t picture_id);
  void OnLocalSsrcChanged(uint32_t old_ssrc, uint32_t new_ssrc);

 private:
  class Observer;

  ViEEncoder* Find(uint32_t ssrc) const;

  // Held while feedback is handed to an encoder, and by RemoveEncoder, so
  // that an encoder is never called after its removal returned. The map
  // lock is not held then: the encoder goes on into its coding module,
  // whose lock is held by paths that end in a local SSRC change here.
  const std::unique_ptr<CriticalSectionWrapper> dispatch_crit_;
  // Guards the map.
  const std::unique_ptr<CriticalSectionWrapper> crit_;
  const std::unique_ptr<Observer> observer_;
  std::map<uint32_t, ViEEncoder*> encoders_;

  RTC_DISALLOW_COPY_AND_ASSIGN(IntraFrameFeedbackRouter);
};

}  // namespace webrtc
