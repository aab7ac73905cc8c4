#pragma once

#include "webrtc/voice/include/voe_rtp_rtcp.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoERTP_RTCPImpl : public VoERTP_RTCP {
 public:
  int SetLocalSSRC(int channel, uint32_t ssrc) override;
  int GetLocalSSRC(int channel, uint32_t& ssrc) override;
  int GetRemoteSSRC(int channel, uint32_t& ssrc) override;
  int SetSendAudioLevelIndicationStatus(int channel,
                                        bool enable,
                                        uint8_t id) override;
  int SetReceiveAudioLevelIndicationStatus(int channel,
                                           bool enable,
                                           uint8_t id) override;
  int SetSendAbsoluteSenderTimeStatus(int channel,
                                      bool enable,
                                      uint8_t id) override;
  int SetReceiveAbsoluteSenderTimeStatus(int channel,
                                         bool enable,
                                         uint8_t id) override;
  int SetRTCPStatus(int channel, bool enable) override;
  int GetRTCPStatus(int channel, bool& enabled) override;
  int SetRTCP_CNAME(int channel, const char c_name[256]) override;
  int GetRTCP_CNAME(int channel, char c_name[256]) override;
  int GetRemoteRTCP_CNAME(int channel, char c_name[256]) override;
  int GetRemoteRTCPData(int channel,
                        uint32_t& NTPHigh,
                        uint32_t& NTPLow,
                        uint32_t& timestamp,
                        uint32_t& playout_timestamp,
                        uint32_t* jitter,
                        uint16_t* fraction_lost) override;
  int GetRTPStatistics(int channel,
                       uint32_t& average_jitter_ms,
                       uint32_t& max_jitter_ms,
                       uint32_t& discarded_packets) override;
  int GetRTCPStatistics(int channel, CallStatistics& stats) override;
  int GetRemoteRTCPReportBlocks(
      int channel,
      std::vector<ReportBlock>* receive_blocks) override;
  int SetREDStatus(int channel, bool enable, int red_payload_type) override;
  int GetREDStatus(int channel, bool& enabled, int& red_payload_type) override;
  int SetFECStatus(int channel, bool enable, int red_payload_type) override;
  int GetFECStatus(int channel, bool& enabled, int& red_payload_type) override;
  int SetNACKStatus(int channel, bool enable, int max_packets) override;

  // Header extension ids an RTP packet can carry in its one-byte form.
  static constexpr int kMinExtensionId = 1;
  static constexpr int kMaxExtensionId = 14;

 protected:
  explicit VoERTP_RTCPImpl(voe::SharedData* shared);
  ~VoERTP_RTCPImpl() override;

  voe::SharedData* const shared_;

 private:
  // False, with 8005, when enabling with an id outside 1..14.
  bool ExtensionIdValid(bool enable, uint8_t id);
};

}  // namespace webrtc
