#include "webrtc/voice/voe_rtp_rtcp_impl.h"

#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoERTP_RTCP* VoERTP_RTCP::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoERTP_RTCPImpl::VoERTP_RTCPImpl(voe::SharedData* shared) : shared_(shared) {}

VoERTP_RTCPImpl::~VoERTP_RTCPImpl() = default;

bool VoERTP_RTCPImpl::ExtensionIdValid(bool enable, uint8_t id) {
  if (enable && (id < kMinExtensionId || id > kMaxExtensionId)) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return false;
  }
  return true;
}

int VoERTP_RTCPImpl::SetLocalSSRC(int channel, uint32_t ssrc) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetLocalSSRC(ssrc) : -1;
}

int VoERTP_RTCPImpl::GetLocalSSRC(int channel, uint32_t& ssrc) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetLocalSSRC(ssrc) : -1;
}

int VoERTP_RTCPImpl::GetRemoteSSRC(int channel, uint32_t& ssrc) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetRemoteSSRC(ssrc) : -1;
}

int VoERTP_RTCPImpl::SetSendAudioLevelIndicationStatus(int channel,
                                                       bool enable,
                                                       uint8_t id) {
  if (!voe::EngineInitialized(shared_) || !ExtensionIdValid(enable, id))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetSendAudioLevelIndicationStatus(enable, id)
             : -1;
}

int VoERTP_RTCPImpl::SetReceiveAudioLevelIndicationStatus(int channel,
                                                          bool enable,
                                                          uint8_t id) {
  if (!voe::EngineInitialized(shared_) || !ExtensionIdValid(enable, id))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetReceiveAudioLevelIndicationStatus(enable, id)
             : -1;
}

int VoERTP_RTCPImpl::SetSendAbsoluteSenderTimeStatus(int channel,
                                                     bool enable,
                                                     uint8_t id) {
  if (!voe::EngineInitialized(shared_) || !ExtensionIdValid(enable, id))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetSendAbsoluteSenderTimeStatus(enable, id)
             : -1;
}

int VoERTP_RTCPImpl::SetReceiveAbsoluteSenderTimeStatus(int channel,
                                                        bool enable,
                                                        uint8_t id) {
  if (!voe::EngineInitialized(shared_) || !ExtensionIdValid(enable, id))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetReceiveAbsoluteSenderTimeStatus(enable, id)
             : -1;
}

int VoERTP_RTCPImpl::SetRTCPStatus(int channel, bool enable) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  owner.channel()->SetRTCPStatus(enable);
  return 0;
}

int VoERTP_RTCPImpl::GetRTCPStatus(int channel, bool& enabled) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetRTCPStatus(enabled) : -1;
}

int VoERTP_RTCPImpl::SetRTCP_CNAME(int channel, const char c_name[256]) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetRTCP_CNAME(c_name) : -1;
}

int VoERTP_RTCPImpl::GetRTCP_CNAME(int /* channel */, char /* c_name */[256]) {
  return -1;
}

int VoERTP_RTCPImpl::GetRemoteRTCP_CNAME(int channel, char c_name[256]) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetRemoteRTCP_CNAME(c_name) : -1;
}

int VoERTP_RTCPImpl::GetRemoteRTCPData(int channel,
                                       uint32_t& NTPHigh,
                                       uint32_t& NTPLow,
                                       uint32_t& timestamp,
                                       uint32_t& playout_timestamp,
                                       uint32_t* jitter,
                                       uint16_t* fraction_lost) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  unsigned int ntp_high = 0, ntp_low = 0, ts = 0, playout = 0,
               channel_jitter = 0;
  unsigned short lost = 0;
  const int result = owner.channel()->GetRemoteRTCPData(
      ntp_high, ntp_low, ts, playout, jitter ? &channel_jitter : nullptr,
      fraction_lost ? &lost : nullptr);
  NTPHigh = ntp_high;
  NTPLow = ntp_low;
  timestamp = ts;
  playout_timestamp = playout;
  if (jitter)
    *jitter = channel_jitter;
  if (fraction_lost)
    *fraction_lost = lost;
  return result;
}

int VoERTP_RTCPImpl::GetRTPStatistics(int channel,
                                      uint32_t& average_jitter_ms,
                                      uint32_t& max_jitter_ms,
                                      uint32_t& discarded_packets) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  unsigned int average = 0, maximum = 0, discarded = 0;
  const int result =
      owner.channel()->GetRTPStatistics(average, maximum, discarded);
  average_jitter_ms = average;
  max_jitter_ms = maximum;
  discarded_packets = discarded;
  return result;
}

int VoERTP_RTCPImpl::GetRTCPStatistics(int channel, CallStatistics& stats) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetRTPStatistics(stats) : -1;
}

int VoERTP_RTCPImpl::GetRemoteRTCPReportBlocks(
    int channel,
    std::vector<ReportBlock>* receive_blocks) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->GetRemoteRTCPReportBlocks(receive_blocks)
             : -1;
}

int VoERTP_RTCPImpl::SetREDStatus(int channel,
                                  bool enable,
                                  int red_payload_type) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetREDStatus(enable, red_payload_type)
             : -1;
}

int VoERTP_RTCPImpl::GetREDStatus(int channel,
                                  bool& enabled,
                                  int& red_payload_type) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->GetREDStatus(enabled, red_payload_type)
             : -1;
}

int VoERTP_RTCPImpl::SetFECStatus(int channel,
                                  bool enable,
                                  int red_payload_type) {
  return SetREDStatus(channel, enable, red_payload_type);
}

int VoERTP_RTCPImpl::GetFECStatus(int channel,
                                  bool& enabled,
                                  int& red_payload_type) {
  return GetREDStatus(channel, enabled, red_payload_type);
}

int VoERTP_RTCPImpl::SetNACKStatus(int channel, bool enable, int max_packets) {
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  owner.channel()->SetNACKStatus(enable, max_packets);
  return 0;
}

}  // namespace webrtc
