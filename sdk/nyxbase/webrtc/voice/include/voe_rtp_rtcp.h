/*
 * Abstract interface for setting and reading the RTP and RTCP state of an engine's channels. A
 * caller gets it from GetInterface, addresses a channel by its number in each operation, and gives
 * the interface back with Release. Values that are read come back through reference or pointer
 * arguments, so the returned number is left free for success or failure.
 */
#pragma once

#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/voice/call_statistics.h"

namespace webrtc {

class VoiceEngine;

using ReportBlock = RtcpReportBlock;

// SSRCs, RTCP and CNAMEs, RTP statistics, RED, NACK and the audio-level and
// absolute-send-time header extensions of a channel. Operations answer 0
// or -1 and record the engine's last error.
class VoERTP_RTCP {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoERTP_RTCP* GetInterface(VoiceEngine* voice_engine);

  // Gives back the reference that GetInterface took, so each interface obtained needs one matching
  // call, and the pointer must not be used after it.
  virtual int Release() = 0;

  virtual int SetLocalSSRC(int channel, uint32_t ssrc) = 0;
  virtual int GetLocalSSRC(int channel, uint32_t& ssrc) = 0;
  virtual int GetRemoteSSRC(int channel, uint32_t& ssrc) = 0;
  // Enabling takes an extension id of 1..14.
  virtual int SetSendAudioLevelIndicationStatus(int channel,
                                                bool enable,
                                                uint8_t id = 1) = 0;
  virtual int SetReceiveAudioLevelIndicationStatus(int channel,
                                                   bool enable,
                                                   uint8_t id = 1) = 0;
  // Unlike the audio-level pair, the id has no default here, so a caller has to pass one even when
  // disabling.
  virtual int SetSendAbsoluteSenderTimeStatus(int channel,
                                              bool enable,
                                              uint8_t id) = 0;
  virtual int SetReceiveAbsoluteSenderTimeStatus(int channel,
                                                 bool enable,
                                                 uint8_t id) = 0;
  virtual int SetRTCPStatus(int channel, bool enable) = 0;
  virtual int GetRTCPStatus(int channel, bool& enabled) = 0;
  // The 256 in the parameter is not enforced by the language: c_name is a plain pointer, and its
  // length is the caller's responsibility.
  virtual int SetRTCP_CNAME(int channel, const char c_name[256]) = 0;
  // Not supported: always -1.
  virtual int GetRTCP_CNAME(int channel, char c_name[256]) = 0;
  virtual int GetRemoteRTCP_CNAME(int channel, char c_name[256]) = 0;
  // The last two outputs are optional and may be left out, as their pointers default to null; the
  // four reference outputs must be supplied.
  virtual int GetRemoteRTCPData(int channel,
                                uint32_t& NTPHigh,
                                uint32_t& NTPLow,
                                uint32_t& timestamp,
                                uint32_t& playout_timestamp,
                                uint32_t* jitter = nullptr,
                                uint16_t* fraction_lost = nullptr) = 0;
  virtual int GetRTPStatistics(int channel,
                               uint32_t& average_jitter_ms,
                               uint32_t& max_jitter_ms,
                               uint32_t& discarded_packets) = 0;
  virtual int GetRTCPStatistics(int channel, CallStatistics& stats) = 0;
  // The result is a vector because one RTCP report can carry several blocks, one for each source
  // it reports on.
  virtual int GetRemoteRTCPReportBlocks(
      int channel,
      std::vector<ReportBlock>* receive_blocks) = 0;
  // RTP payload types run from 0 to 127, so the default of -1 cannot be mistaken for a real one.
  virtual int SetREDStatus(int channel,
                           bool enable,
                           int red_payload_type = -1) = 0;
  virtual int GetREDStatus(int channel,
                           bool& enabled,
                           int& red_payload_type) = 0;
  // The same as the RED pair.
  virtual int SetFECStatus(int channel,
                           bool enable,
                           int red_payload_type = -1) = 0;
  virtual int GetFECStatus(int channel,
                           bool& enabled,
                           int& red_payload_type) = 0;
  virtual int SetNACKStatus(int channel, bool enable, int max_packets) = 0;

 protected:
  VoERTP_RTCP() {}
  // Protected, so holders of the interface cannot delete it and have to go through Release.
  virtual ~VoERTP_RTCP() {}
};

}  // namespace webrtc
