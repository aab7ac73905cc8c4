#pragma once

#include <stdint.h>

namespace webrtc {

class VoiceEngine;

// Telephone events on a channel (RFC 4733 out of band, or tones in band)
// and local DTMF tones. Operations answer 0 or -1 and record the engine's
// last error.
class VoEDtmf {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEDtmf* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  // Event 0..15 in band, 0..255 out of band; 100..60000 ms; 0..36 dB.
  virtual int SendTelephoneEvent(int channel,
                                 int event_code,
                                 bool out_of_band = true,
                                 int length_ms = 160,
                                 int attenuation_db = 10) = 0;
  virtual int SetSendTelephoneEventPayloadType(int channel, uint8_t type) = 0;
  virtual int GetSendTelephoneEventPayloadType(int channel, uint8_t& type) = 0;
  // Whether sent DTMF digits are also heard locally, and whether directly
  // from the engine (the microphone muted meanwhile) rather than by the
  // channel. On and off at first.
  virtual int SetDtmfFeedbackStatus(bool enable,
                                    bool direct_feedback = false) = 0;
  virtual int GetDtmfFeedbackStatus(bool& enabled, bool& direct_feedback) = 0;
  // A tone mixed into the playout; the device must be playing.
  virtual int PlayDtmfTone(int event_code,
                           int length_ms = 200,
                           int attenuation_db = 10) = 0;

 protected:
  VoEDtmf() {}
  virtual ~VoEDtmf() {}
};

}  // namespace webrtc
