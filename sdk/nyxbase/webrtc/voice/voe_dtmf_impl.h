#pragma once

#include "webrtc/voice/include/voe_dtmf.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEDtmfImpl : public VoEDtmf {
 public:
  int SendTelephoneEvent(int channel,
                         int event_code,
                         bool out_of_band,
                         int length_ms,
                         int attenuation_db) override;
  int SetSendTelephoneEventPayloadType(int channel, uint8_t type) override;
  int GetSendTelephoneEventPayloadType(int channel, uint8_t& type) override;
  int SetDtmfFeedbackStatus(bool enable, bool direct_feedback) override;
  int GetDtmfFeedbackStatus(bool& enabled, bool& direct_feedback) override;
  int PlayDtmfTone(int event_code, int length_ms, int attenuation_db) override;

 protected:
  explicit VoEDtmfImpl(voe::SharedData* shared);
  ~VoEDtmfImpl() override;

  voe::SharedData* const shared_;

 private:
  // Under the engine's API lock.
  bool dtmf_feedback_ = true;
  bool dtmf_direct_feedback_ = false;
};

}  // namespace webrtc
