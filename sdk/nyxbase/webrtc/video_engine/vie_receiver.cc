/*
 * Takes RTP and RTCP packets for one receiving video channel and passes media payloads on to the
 * coding module. A packet is parsed, shown to the bandwidth estimator, then sorted: plain media
 * goes to the RTP receiver, while RED and RTX packets are unwrapped and the result re-enters
 * through OnRecoveredPacket. The RTP receiver calls back into OnReceivedPayloadData, which adds a
 * sender-clock time that the RTCP path keeps up to date. StartReceive must be called before
 * packets are accepted, and the RTP module must be set before they arrive, since it is used
 * without a null check.
 */
#include "webrtc/video_engine/vie_receiver.h"

#include <string.h>

#include <sstream>

#include <vector>

#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/remote_ntp_time_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/fec_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/logging.h"
#include "webrtc/system_wrappers/include/metrics.h"

#define VIE_LOG(sev) ::webrtc::LogMessage(__FILE__, __LINE__, ::rtc::sev).stream()

namespace webrtc {
namespace {

// Only the two lowest bits carry the rotation; the higher ones are ignored, so 6 (binary 110)
// gives 2 and hence 180 degrees.
int CvoToDegrees(uint8_t cvo) {
  switch (cvo & 3) {
    case 1:
      return 90;
    case 2:
      return 180;
    case 3:
      return 270;
    default:
      return 0;
  }
}

}  // namespace

// Registers itself as the callback of the RTP receiver and the FEC receiver, which is how
// unwrapped packets and payloads come back. A null clock selects the real-time one. The log time
// of -1 makes the first packet be logged at once.
ViEReceiver::ViEReceiver(int32_t channel_id, VideoCodingModule* module_vcm,
                         RemoteBitrateEstimator* remote_bitrate_estimator,
                         RtpStreamListener* rtp_feedback, Clock* clock)
    : clock_(clock ? clock : Clock::GetRealTimeClock()),
      rtp_header_parser_(RtpHeaderParser::Create()),
      rtp_payload_registry_(
          new RTPPayloadRegistry(RtpPayloadStrategy::Create(false))),
      rtp_receiver_(RtpReceiver::CreateVideoReceiver(
          channel_id, clock_, this, rtp_feedback,
          rtp_payload_registry_.get())),
      rtp_receive_statistics_(ReceiveStatistics::Create(clock_)),
      fec_receiver_(FecReceiver::Create(this)),
      rtp_rtcp_(nullptr),
      vcm_(module_vcm),
      remote_bitrate_estimator_(remote_bitrate_estimator),
      ntp_estimator_(new RemoteNtpTimeEstimator(clock_)),
      receiving_(false),
      restored_packet_in_use_(false),
      processing_fec_(false),
      last_packet_log_ms_(-1) {
  memset(restored_packet_, 0, sizeof(restored_packet_));
}

ViEReceiver::~ViEReceiver() {
  UpdateHistograms();
}

// Reports, when the receiver is destroyed, the share of FEC packets and how much media they
// rebuilt. The checks avoid a division by zero, so a call without packets or without FEC adds no
// sample. Percentages round down: 7 of 200 is 3.
void ViEReceiver::UpdateHistograms() {
  const FecPacketCounter counter = fec_receiver_->GetPacketCounter();
  if (counter.num_packets > 0) {
    metrics::AddHistogramSample(
        metrics::GetCountsHistogram("WebRTC.Video.ReceivedFecPacketsInPercent",
                                    0, 100, 101),
        "WebRTC.Video.ReceivedFecPacketsInPercent",
        static_cast<int>(counter.num_fec_packets * 100 / counter.num_packets));
  }
  if (counter.num_fec_packets > 0) {
    metrics::AddHistogramSample(
        metrics::GetCountsHistogram(
            "WebRTC.Video.RecoveredMediaPacketsInPercentOfFec", 0, 100, 101),
        "WebRTC.Video.RecoveredMediaPacketsInPercentOfFec",
        static_cast<int>(counter.num_recovered_packets * 100 /
                         counter.num_fec_packets));
  }
}

void ViEReceiver::SetRtpRtcpModule(ModuleRtpRtcpImpl* module) {
  rtp_rtcp_ = module;
}

void ViEReceiver::RegisterSimulcastRtpRtcpModules(
    const std::list<ModuleRtpRtcpImpl*>& rtp_modules) {
  // ReceivedRTCPPacket copies this list under the same lock, so a change takes effect from the
  // next RTCP packet on.
  rtc::CritScope lock(&receive_cs_);
  rtp_rtcp_simulcast_ = rtp_modules;
}

bool ViEReceiver::SetReceiveCodec(const VideoCodecSettings& video_codec) {
  // If the same codec is already registered under some payload type, that entry is removed first,
  // so that changing the number does not leave the old one behind.
  int8_t old_pltype = -1;
  if (rtp_payload_registry_->ReceivePayloadType(
          video_codec.plName, kVideoClockHz, 0, video_codec.maxBitrate,
          &old_pltype) != -1) {
    rtp_payload_registry_->DeRegisterReceivePayload(old_pltype);
  }
  return RegisterPayload(video_codec);
}

bool ViEReceiver::RegisterPayload(const VideoCodecSettings& video_codec) {
  return rtp_receiver_->RegisterReceivePayload(
             video_codec.plName, static_cast<int8_t>(video_codec.plType),
             kVideoClockHz, 0, video_codec.maxBitrate) == 0;
}

void ViEReceiver::SetNackStatus(bool enable,
                                int max_nack_reordering_threshold) {
  // Waiting for retransmissions means tolerating packets that arrive far out of order, so the
  // threshold follows the NACK setting and returns to the default when NACK is turned off.
  rtp_receive_statistics_->SetMaxReorderingThreshold(
      enable ? max_nack_reordering_threshold : kDefaultMaxReorderingThreshold);
  // 2: NACK carried in RTCP.
  rtp_receiver_->SetNACKStatus(enable ? 2 : 0);
}

void ViEReceiver::SetRtxPayloadType(int payload_type,
                                    int associated_payload_type) {
  rtp_payload_registry_->SetRtxPayloadType(payload_type,
                                           associated_payload_type);
}

void ViEReceiver::SetRtxSsrc(uint32_t ssrc) {
  rtp_payload_registry_->SetRtxSsrc(ssrc);
}

bool ViEReceiver::GetRtxSsrc(uint32_t* ssrc) const {
  return rtp_payload_registry_->GetRtxSsrc(ssrc);
}

bool ViEReceiver::IsFecEnabled() const {
  return rtp_payload_registry_->UlpfecPayloadType() > -1;
}

uint32_t ViEReceiver::GetRemoteSsrc() const {
  return rtp_receiver_->SSRC();
}

RtpReceiver* ViEReceiver::GetRtpReceiver() const {
  return rtp_receiver_.get();
}

ReceiveStatistics* ViEReceiver::GetReceiveStatistics() const {
  return rtp_receive_statistics_.get();
}

RTPPayloadRegistry* ViEReceiver::GetPayloadRegistry() const {
  return rtp_payload_registry_.get();
}

FecPacketCounter ViEReceiver::GetFecPacketCounter() const {
  return fec_receiver_->GetPacketCounter();
}

bool ViEReceiver::SetExtension(bool enable, RTPExtensionType type, int id) {
  // The id matters only when enabling, and is narrowed to 8 bits there; removal goes by extension
  // type alone.
  if (enable)
    return rtp_header_parser_->RegisterRtpHeaderExtension(
        type, static_cast<uint8_t>(id));
  return rtp_header_parser_->DeregisterRtpHeaderExtension(type);
}

bool ViEReceiver::SetReceiveTimestampOffsetStatus(bool enable, int id) {
  return SetExtension(enable, kRtpExtensionTransmissionTimeOffset, id);
}

bool ViEReceiver::SetReceiveAbsoluteSendTimeStatus(bool enable, int id) {
  return SetExtension(enable, kRtpExtensionAbsoluteSendTime, id);
}

bool ViEReceiver::SetReceiveVideoRotationStatus(bool enable, int id) {
  return SetExtension(enable, kRtpExtensionVideoRotation, id);
}

bool ViEReceiver::SetReceiveVideoSvcLayerStatus(bool enable, int id) {
  return SetExtension(enable, kRtpExtensionVideoSvcLayer, id);
}

void ViEReceiver::StartReceive() {
  rtc::CritScope lock(&receive_cs_);
  receiving_ = true;
}

void ViEReceiver::StopReceive() {
  // Stops new packets at the door only. A packet that has already passed the check in
  // ReceivedRTPPacket is still handled to the end.
  rtc::CritScope lock(&receive_cs_);
  receiving_ = false;
}

// Entry for packets from the network. Returns -1 when receiving is off, when the header does not
// parse or when handling fails. In the last case the packet is still counted in the statistics,
// because it did arrive.
int ViEReceiver::ReceivedRTPPacket(const uint8_t* packet, size_t length,
                                   int64_t packet_time_us) {
  {
    rtc::CritScope lock(&receive_cs_);
    if (!receiving_)
      return -1;
  }
  RTPHeader header;
  if (!rtp_header_parser_->Parse(packet, length, &header))
    return -1;
  const size_t payload_length = length - header.headerLength;
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // The given time is in microseconds and is rounded to the nearest millisecond: 1499 becomes 1
  // and 1500 becomes 2. A value of -1 means no time was given, so the local clock is used.
  const int64_t arrival_time_ms =
      packet_time_us != -1 ? (packet_time_us + 500) / 1000 : now_ms;

  {
    rtc::CritScope lock(&receive_cs_);
    // At most one packet per interval is logged, since a line for each packet would flood the log.
    if (last_packet_log_ms_ == -1 ||
        now_ms - last_packet_log_ms_ > kPacketLogIntervalMs) {
      std::ostringstream ss;
      ss << "Packet received on SSRC: " << header.ssrc
         << " with payload type: " << static_cast<int>(header.payloadType)
         << ", timestamp: " << header.timestamp
         << ", sequence number: " << header.sequenceNumber
         << ", arrival time: " << arrival_time_ms;
      if (header.extension.hasTransmissionTimeOffset)
        ss << ", toffset: " << header.extension.transmissionTimeOffset;
      if (header.extension.hasAbsoluteSendTime)
        ss << ", abs send time: " << header.extension.absoluteSendTime;
      VIE_LOG(LS_INFO) << ss.str();
      last_packet_log_ms_ = now_ms;
    }
  }

  // The estimator sees each network packet once, with its size as received, padding included.
  // Packets unwrapped from RED or RTX do not pass here, so their bytes are not counted twice.
  if (remote_bitrate_estimator_) {
    remote_bitrate_estimator_->IncomingPacket(arrival_time_ms, payload_length,
                                              header, true);
  }
  header.payload_type_frequency = kVideoClockHz;

  // Has to be worked out before IncomingPacket below updates the statistics, as the packet would
  // otherwise be compared with a state that already contains it.
  const bool in_order = IsPacketInOrder(header);
  rtp_payload_registry_->SetIncomingPayloadType(header);
  const int ret = ReceivePacket(packet, length, header, in_order) ? 0 : -1;
  // Counted after handling, so that the statistics judge retransmissions
  // against the state before this packet.
  rtp_receive_statistics_->IncomingPacket(
      header, length, IsPacketRetransmitted(header, in_order));
  return ret;
}

// Sorts one packet, either from the network or unwrapped. Unwrapped packets come through here
// again, so an RTX packet may hold a RED packet, which is then unwrapped in turn.
bool ViEReceiver::ReceivePacket(const uint8_t* packet, size_t packet_length,
                                const RTPHeader& header, bool in_order) {
  if (rtp_payload_registry_->IsEncapsulated(header))
    return ParseAndHandleEncapsulatingHeader(packet, packet_length, header);
  // The order of the checks matters: the subtraction is unsigned and would wrap to a huge length
  // if the header were longer than the packet, so that case is ruled out first.
  const size_t header_length = static_cast<size_t>(header.headerLength);
  // Padding that claims more than the payload is a broken packet.
  if (header_length > packet_length || header.paddingLength < 0 ||
      static_cast<size_t>(header.paddingLength) >
          packet_length - header_length) {
    return false;
  }
  const uint8_t* payload = packet + header_length;
  const size_t payload_length = packet_length - header_length;
  RtpPayloadSpecifics payload_specific;
  // A payload type that was never registered has no specifics, and the packet is refused here
  // before the RTP receiver sees it.
  if (!rtp_payload_registry_->GetPayloadSpecifics(header.payloadType,
                                                  &payload_specific)) {
    return false;
  }
  return rtp_receiver_->IncomingRtpPacket(header, payload, payload_length,
                                          &payload_specific, in_order);
}

// Unwraps RED through the FEC receiver and RTX through a local buffer. Both end in
// OnRecoveredPacket, which calls ReceivePacket again, so each branch has its own flag against
// endless nesting.
bool ViEReceiver::ParseAndHandleEncapsulatingHeader(const uint8_t* packet,
                                                    size_t packet_length,
                                                    const RTPHeader& header) {
  const size_t header_length = static_cast<size_t>(header.headerLength);
  if (rtp_payload_registry_->IsRed(header)) {
    // A RED packet needs at least its block header byte.
    if (packet_length <= header_length)
      return false;
    const int8_t ulpfec_pt = rtp_payload_registry_->UlpfecPayloadType();
    // The first byte after the RTP header holds the payload type of the block inside, which tells
    // FEC data from media without unwrapping it.
    if (packet[header_length] == static_cast<uint8_t>(ulpfec_pt)) {
      rtp_receive_statistics_->FecPacketReceived(header, packet_length);
      // The coding module learns of the sequence number, so that it does not
      // ask for it again.
      NotifyReceiverOfFecPacket(header);
    }
    // What the FEC receiver hands back is media. A rebuilt or unwrapped
    // packet that claims to be RED again would send it round once more, as
    // deep as the sender likes: it is dropped.
    if (processing_fec_) {
      VIE_LOG(LS_WARNING) << "RED packet inside a RED packet, dropping packet.";
      return false;
    }
    if (fec_receiver_->AddReceivedRedPacket(header, packet, packet_length,
                                            static_cast<uint8_t>(ulpfec_pt)) !=
        0) {
      return false;
    }
    // Set only around the call that hands packets back, and the result is stored first so that the
    // flag is cleared on failure too. Left set, it would cause all later RED packets to be
    // dropped.
    processing_fec_ = true;
    const bool ret = fec_receiver_->ProcessReceivedFec() == 0;
    processing_fec_ = false;
    return ret;
  }
  if (rtp_payload_registry_->IsRtx(header)) {
    if (header_length + header.paddingLength == packet_length) {
      // Padding only: nothing to restore.
      return true;
    }
    // The restored packet is written to a buffer of fixed size, so anything larger is refused
    // before the copy.
    if (packet_length < header_length || packet_length > kRestoredPacketSize)
      return false;
    // Held until the restored packet has been handled, because restored_packet_ is a single buffer
    // that is being read all that time.
    rtc::CritScope lock(&receive_cs_);
    // The lock alone does not stop the same thread from returning here when the restored packet is
    // itself RTX. Without the flag, that inner packet would overwrite the buffer its caller is
    // still reading.
    if (restored_packet_in_use_) {
      VIE_LOG(LS_WARNING) << "Multiple RTX headers detected, dropping packet.";
      return false;
    }
    // Goes in as the received length and comes back as the length of the restored packet, which is
    // what must be parsed afterwards.
    size_t restored_length = packet_length;
    if (!rtp_payload_registry_->RestoreRtxPacket(
            restored_packet_, sizeof(restored_packet_), packet,
            &restored_length, rtp_receiver_->SSRC(), header)) {
      VIE_LOG(LS_WARNING) << "Incoming RTX packet: Invalid RTP header";
      return false;
    }
    restored_packet_in_use_ = true;
    const bool ret = OnRecoveredPacket(restored_packet_, restored_length);
    restored_packet_in_use_ = false;
    return ret;
  }
  return false;
}

// Passes an empty payload to the coding module under the FEC packet's sequence number, so that the
// number counts as received and no gap appears in the media stream.
void ViEReceiver::NotifyReceiverOfFecPacket(const RTPHeader& header) {
  const int8_t last_media_payload_type =
      rtp_payload_registry_->LastReceivedPayloadType();
  if (last_media_payload_type < 0) {
    VIE_LOG(LS_WARNING) << "Failed to get last media payload type.";
    return;
  }
  WebRtcRTPHeader rtp_header;
  rtp_header.header = header;
  rtp_header.header.payloadType = last_media_payload_type;
  // There is no payload here, so padding kept from the original header would claim bytes that do
  // not exist.
  rtp_header.header.paddingLength = 0;
  RtpPayloadSpecifics payload_specific;
  if (!rtp_payload_registry_->GetPayloadSpecifics(last_media_payload_type,
                                                  &payload_specific)) {
    VIE_LOG(LS_WARNING) << "Failed to get payload specifics.";
    return;
  }
  rtp_header.type.Video.codec = payload_specific.Video.videoCodecType;
  rtp_header.type.Video.rotation =
      header.extension.hasVideoRotation
          ? CvoToDegrees(header.extension.videoRotation)
          : 0;
  OnReceivedPayloadData(nullptr, 0, &rtp_header);
}

int32_t ViEReceiver::OnReceivedPayloadData(const uint8_t* payload_data,
                                           size_t payload_size,
                                           const WebRtcRTPHeader* rtp_header) {
  // The header belongs to the caller and is const, so the time is added to a copy. The estimate
  // rests on the sender reports that ReceivedRTCPPacket feeds in.
  WebRtcRTPHeader rtp_header_with_ntp = *rtp_header;
  rtp_header_with_ntp.ntp_time_ms =
      ntp_estimator_->Estimate(rtp_header->header.timestamp);
  if (vcm_->OnRtpPayload(payload_data, payload_size, rtp_header_with_ntp) !=
      0) {
    return -1;
  }
  return 0;
}

// Reached from the FEC receiver and from the RTX branch. The inner packet has its own sequence
// number, so its order is judged anew. Neither the bandwidth estimator nor the receive statistics
// are updated, since the outer packet accounts for the bytes.
bool ViEReceiver::OnRecoveredPacket(const uint8_t* packet,
                                    size_t packet_length) {
  RTPHeader header;
  if (!rtp_header_parser_->Parse(packet, packet_length, &header))
    return false;
  header.payload_type_frequency = kVideoClockHz;
  const bool in_order = IsPacketInOrder(header);
  return ReceivePacket(packet, packet_length, header, in_order);
}

bool ViEReceiver::IsPacketInOrder(const RTPHeader& header) const {
  StreamStatistician* statistician =
      rtp_receive_statistics_->GetStatistician(header.ssrc);
  // The first packet of an SSRC has no statistician yet and counts as not in order. It is still
  // not taken for a retransmission, because IsPacketRetransmitted makes its own check for a
  // missing one.
  return statistician && statistician->IsPacketInOrder(header.sequenceNumber);
}

bool ViEReceiver::IsPacketRetransmitted(const RTPHeader& header,
                                        bool in_order) const {
  // With RTX, retransmissions arrive on their own SSRC.
  if (rtp_payload_registry_->RtxEnabled())
    return false;
  StreamStatistician* statistician =
      rtp_receive_statistics_->GetStatistician(header.ssrc);
  if (!statistician)
    return false;
  // Stays 0 if the module has no round-trip time to give, as the result of the call is not
  // checked. Only a packet out of order can count as retransmitted, and the minimum round-trip
  // time helps to tell a resend from mere reordering.
  int64_t min_rtt = 0;
  rtp_rtcp_->RTT(rtp_receiver_->SSRC(), nullptr, nullptr, &min_rtt, nullptr);
  return !in_order && statistician->IsRetransmitOfOldPacket(header, min_rtt);
}

int ViEReceiver::ReceivedRTCPPacket(const uint8_t* packet, size_t length) {
  // The modules are called without the receive lock: their RTCP handling
  // reaches back into the channel (protection, key frame requests), whose
  // lock is held while the send codec registers the modules here. A parked
  // layer stays alive with the channel, so a copy may be called.
  std::list<ModuleRtpRtcpImpl*> simulcast_modules;
  {
    rtc::CritScope lock(&receive_cs_);
    if (!receiving_)
      return -1;
    simulcast_modules = rtp_rtcp_simulcast_;
  }
  // Feedback may concern any of the layers, so each module gets the whole packet. Their results
  // are ignored; only the main module below decides the return value.
  for (ModuleRtpRtcpImpl* module : simulcast_modules)
    module->IncomingRtcpPacket(packet, length);
  // A packet that the main module rejects ends here with its error, so the time estimator is not
  // updated after it.
  const int32_t ret = rtp_rtcp_->IncomingRtcpPacket(packet, length);
  if (ret != 0)
    return ret;

  int64_t rtt = 0;
  // The estimator needs both the round-trip time and a sender report. Until both exist the method
  // returns 0, since the packet itself was handled properly.
  rtp_rtcp_->RTT(rtp_receiver_->SSRC(), &rtt, nullptr, nullptr, nullptr);
  if (rtt == 0) {
    // No RTT yet.
    return 0;
  }
  uint32_t ntp_secs = 0;
  uint32_t ntp_frac = 0;
  uint32_t rtp_timestamp = 0;
  if (rtp_rtcp_->RemoteNTP(&ntp_secs, &ntp_frac, nullptr, nullptr,
                           &rtp_timestamp) != 0) {
    // No sender report yet.
    return 0;
  }
  // Pairs the sender's NTP time with the RTP timestamp of the same report. OnReceivedPayloadData
  // uses this to turn the timestamp of a media packet into a time.
  ntp_estimator_->UpdateRtcpTimestamp(rtt, ntp_secs, ntp_frac, rtp_timestamp);
  return 0;
}

}  // namespace webrtc
