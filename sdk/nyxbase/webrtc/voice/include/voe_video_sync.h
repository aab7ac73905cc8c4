#pragma once

#include <stdint.h>

namespace webrtc {

class ModuleRtpRtcpImpl;
class RtpReceiver;
class VoiceEngine;

// Playout timing of a channel for lip synchronisation with video: delays,
// timestamps and the channel's RTP objects. Operations answer 0 or -1 and
// record the engine's last error, unless noted.
class VoEVideoSync {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEVideoSync* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  // The device's playout buffer in ms.
  virtual int GetPlayoutBufferSize(int& buffer_ms) = 0;
  virtual int SetMinimumPlayoutDelay(int channel, int delay_ms) = 0;
  virtual int SetInitialPlayoutDelay(int channel, int delay_ms) = 0;
  // -1 without a code while the channel has no estimate yet.
  virtual int GetDelayEstimate(int channel,
                               int* jitter_buffer_delay_ms,
                               int* playout_buffer_delay_ms) = 0;
  // The least delay the channel's jitter buffer needs, or -1.
  virtual int GetLeastRequiredDelayMs(int channel) const = 0;
  virtual int SetInitTimestamp(int channel, uint32_t timestamp) = 0;
  virtual int SetInitSequenceNumber(int channel, int16_t sequence_number) = 0;
  virtual int GetPlayoutTimestamp(int channel, uint32_t& timestamp) = 0;
  // The channel's own RTP/RTCP module and RTP receiver; the caller does not
  // own them and uses them only while the channel exists.
  virtual int GetRtpRtcp(int channel,
                         ModuleRtpRtcpImpl** rtp_rtcp,
                         RtpReceiver** rtp_receiver) = 0;

 protected:
  VoEVideoSync() {}
  virtual ~VoEVideoSync() {}
};

}  // namespace webrtc
