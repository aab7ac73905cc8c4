/*
 * Joins an RTP sender, an RTCP sender and an RTCP receiver into one module. Many methods pass
 * straight through to one of the three, while the rest keep them in step when the SSRC, the start
 * timestamp, the sending state or the RTCP mode changes. Process, called periodically, drives
 * bitrate updates, RTT collection, timeout warnings and regular reports. Incoming RTCP is parsed,
 * handed to the receiver and only then turned into callbacks. Outgoing RTCP starts from a
 * GetFeedbackState snapshot of both directions, and the cached RTT, under its own lock, times
 * NACKs.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"

#include <string.h>

#include <algorithm>
#include <list>
#include <string>

#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// Receive statistics and telephone events default to null objects instead of null pointers. The
// other collaborators default to nullptr; a missing clock is filled in by Create.
ModuleRtpRtcpImpl::Configuration::Configuration()
    : id(-1),
      audio(false),
      receiver_only(false),
      clock(nullptr),
      receive_statistics(NullReceiveStatistics()),
      outgoing_transport(nullptr),
      intra_frame_callback(nullptr),
      bandwidth_callback(nullptr),
      rtt_stats(nullptr),
      rtcp_packet_type_counter_observer(nullptr),
      audio_messages(NullRtpTelephoneEventListener()),
      remote_bitrate_estimator(nullptr),
      paced_sender(nullptr),
      send_bitrate_observer(nullptr),
      send_frame_count_observer(nullptr),
      send_side_delay_observer(nullptr) {}

// The constructor dereferences the clock at once, so a missing one is replaced before
// construction, on a copy because the caller's configuration is const. The caller owns the
// returned object.
ModuleRtpRtcpImpl* ModuleRtpRtcpImpl::Create(
    const Configuration& configuration) {
  if (configuration.clock)
    return new ModuleRtpRtcpImpl(configuration);
  Configuration configuration_copy(configuration);
  configuration_copy.clock = Clock::GetRealTimeClock();
  return new ModuleRtpRtcpImpl(configuration_copy);
}

// The receiver gets this while the object is still being built, so nothing may call back through
// it before the constructor is done. The three process times start at the present, so the bitrate
// and RTT steps in Process first run after a full interval. The overhead of 28 is 20 bytes of IPv4
// header plus 8 of UDP.
ModuleRtpRtcpImpl::ModuleRtpRtcpImpl(const Configuration& configuration)
    : rtp_sender_(configuration.id, configuration.audio, configuration.clock,
                  configuration.outgoing_transport,
                  configuration.audio_messages, configuration.paced_sender,
                  configuration.send_bitrate_observer,
                  configuration.send_frame_count_observer,
                  configuration.send_side_delay_observer),
      rtcp_sender_(configuration.id, configuration.audio, configuration.clock,
                   configuration.receive_statistics,
                   configuration.rtcp_packet_type_counter_observer),
      rtcp_receiver_(configuration.id, configuration.clock,
                     configuration.receiver_only,
                     configuration.rtcp_packet_type_counter_observer,
                     configuration.bandwidth_callback,
                     configuration.intra_frame_callback, this),
      clock_(configuration.clock),
      audio_(configuration.audio),
      collision_detected_(false),
      last_process_time_(configuration.clock->TimeInMilliseconds()),
      last_bitrate_process_time_(configuration.clock->TimeInMilliseconds()),
      last_rtt_process_time_(configuration.clock->TimeInMilliseconds()),
      packet_overhead_(28),  // IPv4 UDP
      nack_last_time_sent_full_(0),
      nack_last_seq_number_sent_(0),
      key_frame_req_method_(kKeyFrameRequestFirRtp),
      remote_bitrate_(configuration.remote_bitrate_estimator),
      rtt_stats_(configuration.rtt_stats),
      critical_section_rtt_(CriticalSectionWrapper::CreateCriticalSection()),
      rtt_ms_(0) {
  rtcp_sender_.RegisterSendTransport(configuration.outgoing_transport);
  // The RTP sender has an SSRC by now. The RTCP sender must report under the same one, and the
  // receiver needs it to recognise report blocks about this stream.
  uint32_t ssrc = rtp_sender_.SSRC();
  rtcp_sender_.SetSSRC(ssrc);
  SetRtcpReceiverSsrcs(ssrc);
}

ModuleRtpRtcpImpl::~ModuleRtpRtcpImpl() {}

// Milliseconds until Process is due, counted from the start of its last run. The result is zero or
// negative once the call is due or late.
int64_t ModuleRtpRtcpImpl::TimeUntilNextProcess() {
  const int64_t now = clock_->TimeInMilliseconds();
  return last_process_time_ + kProcessIntervalMs - now;
}

// Meant to be called whenever TimeUntilNextProcess runs out. Bitrate and RTT work have longer
// intervals of their own, while the timeout checks and the report check run on every call.
int32_t ModuleRtpRtcpImpl::Process() {
  const int64_t now = clock_->TimeInMilliseconds();
  last_process_time_ = now;

  if (now >= last_bitrate_process_time_ + kBitrateProcessIntervalMs) {
    rtp_sender_.ProcessBitrate();
    last_bitrate_process_time_ = now;
  }

  // Decided once and used three times. last_rtt_process_time_ must keep its old value until both
  // branches below are done, because the sending branch compares the arrival time of the last
  // receiver report with it.
  const bool process_rtt = now >= last_rtt_process_time_ + kRttProcessIntervalMs;
  if (rtcp_sender_.Sending()) {
    // The largest RTT over the report blocks that arrived since last time.
    if (process_rtt &&
        rtcp_receiver_.LastReceivedReceiverReport() > last_rtt_process_time_) {
      std::vector<RtcpReportBlock> receive_blocks;
      rtcp_receiver_.StatisticsReceived(&receive_blocks);
      int64_t max_rtt = 0;
      for (const RtcpReportBlock& block : receive_blocks) {
        // Reset for every block, so a lookup that yields nothing counts as 0 and cannot raise the
        // maximum. Blocks with 40, 0 and 120 ms give 120.
        int64_t rtt = 0;
        rtcp_receiver_.RTT(block.remoteSSRC, &rtt, nullptr, nullptr, nullptr);
        max_rtt = std::max(rtt, max_rtt);
      }
      // Zero means that no block had a usable RTT, so the observer is not told.
      if (rtt_stats_ && max_rtt != 0)
        rtt_stats_->OnRttUpdate(max_rtt);
    }

    // Audio gets the longer limit before a warning. The second check is reached only when reports
    // do arrive, and it catches reports whose highest sequence number stands still.
    const int64_t rtcp_interval = audio_ ? 5000 : 1000;
    if (rtcp_receiver_.RtcpRrTimeout(rtcp_interval)) {
      LOG(LS_WARNING) << "webrtc::ModuleRtpRtcpImpl::Process"
                      << ": " << "Timeout: No RTCP RR received.";
    } else if (rtcp_receiver_.RtcpRrSequenceNumberTimeout(rtcp_interval)) {
      LOG(LS_WARNING) << "webrtc::ModuleRtpRtcpImpl::Process"
                      << ": "
                      << "Timeout: No increase in RTCP RR extended highest "
                         "sequence number.";
    }

    if (remote_bitrate_ && rtcp_sender_.TMMBR()) {
      uint32_t target_bitrate = 0;
      std::vector<uint32_t> ssrcs;
      if (remote_bitrate_->LatestEstimate(&ssrcs, &target_bitrate)) {
        // The estimate covers all incoming streams, so this one takes an equal share: 900000 over
        // three SSRCs gives 300000. With an empty list the total is used as it is, which also
        // avoids a division by zero.
        if (!ssrcs.empty())
          target_bitrate = target_bitrate / static_cast<uint32_t>(ssrcs.size());
        rtcp_sender_.SetTargetBitrate(target_bitrate);
      }
    }
  } else {
    // Not sending: the receiver's reference-time reports give the RTT.
    if (process_rtt && rtt_stats_) {
      // Left without a value on purpose of the call below, and read only when that call returns
      // true.
      int64_t rtt_ms;
      if (rtcp_receiver_.GetAndResetXrRrRtt(&rtt_ms))
        rtt_stats_->OnRttUpdate(rtt_ms);
    }
  }

  // The observer's figure is read back even if nothing was reported to it this time, since it may
  // smooth or combine several sources. This is what feeds the cached value used by RTT and
  // RttForNack; without an observer the cache stays at 0.
  if (process_rtt) {
    last_rtt_process_time_ = now;
    if (rtt_stats_)
      set_rtt_ms(rtt_stats_->LastProcessedRtt());
  }

  if (rtcp_sender_.TimeToSendRTCPReport())
    rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpKindReport);

  // The limits received through TMMBR are worked out again only when the timer update reports a
  // change.
  if (rtcp_receiver_.UpdateRTCPReceiveInformationTimers())
    rtcp_receiver_.UpdateTMMBR();
  return 0;
}

void ModuleRtpRtcpImpl::SetRtxSendStatus(int mode) {
  // Has to come before SetRtcpReceiverSsrcs, which reads the RTX status to decide whether the RTX
  // SSRC belongs in the set.
  rtp_sender_.SetRtxStatus(mode);
  // The RTX SSRC is ours too as far as incoming reports go.
  SetRtcpReceiverSsrcs(rtp_sender_.SSRC());
}

int ModuleRtpRtcpImpl::RtxSendStatus() const {
  return rtp_sender_.RtxStatus();
}

// While RTX is off, the new SSRC does not enter the receiver's set. SetRtxSendStatus builds the
// set again when RTX is turned on, so the two setters may be called in either order.
void ModuleRtpRtcpImpl::SetRtxSsrc(uint32_t ssrc) {
  rtp_sender_.SetRtxSsrc(ssrc);
  SetRtcpReceiverSsrcs(rtp_sender_.SSRC());
}

void ModuleRtpRtcpImpl::SetRtxSendPayloadType(int payload_type,
                                              int associated_payload_type) {
  rtp_sender_.SetRtxPayloadType(payload_type, associated_payload_type);
}

std::pair<int, int> ModuleRtpRtcpImpl::RtxSendPayloadType() const {
  return rtp_sender_.RtxPayloadType();
}

// Works in two steps: the receiver first collects the contents of the whole packet in
// rtcp_packet_information, then the callbacks run from that. If the receiver returns an error, no
// callback fires and the code is passed on. A packet the parser rejects gives -1.
int32_t ModuleRtpRtcpImpl::IncomingRtcpPacket(const uint8_t* rtcp_packet,
                                              size_t length) {
  RtcpCompoundParser rtcp_parser(rtcp_packet, length, true);
  if (!rtcp_parser.Valid()) {
    LOG(LS_WARNING) << "Incoming invalid RTCP packet";
    return -1;
  }
  RtcpPacketInfo rtcp_packet_information;
  int32_t ret_val =
      rtcp_receiver_.IncomingRTCPPacket(rtcp_packet_information, &rtcp_parser);
  if (ret_val == 0)
    rtcp_receiver_.TriggerCallbacksFromRTCPPacket(rtcp_packet_information);
  return ret_val;
}

int32_t ModuleRtpRtcpImpl::RegisterSendPayload(const CodecInst& voice_codec) {
  // A negative rate is passed as 0, because the cast to unsigned would turn -1 into 4294967295.
  return rtp_sender_.RegisterSendPayload(
      voice_codec.plname, static_cast<int8_t>(voice_codec.pltype),
      voice_codec.plfreq, static_cast<uint8_t>(voice_codec.channels),
      voice_codec.rate < 0 ? 0 : static_cast<uint32_t>(voice_codec.rate));
}

int32_t ModuleRtpRtcpImpl::RegisterSendPayload(const VideoCodec& video_codec) {
  // Video uses the 90 kHz RTP clock and has no channel count, hence the 0. The maximum bitrate
  // goes into the argument that carries the rate for audio.
  return rtp_sender_.RegisterSendPayload(video_codec.plName,
                                     static_cast<int8_t>(video_codec.plType),
                                     90000, 0, video_codec.maxBitrate);
}

int32_t ModuleRtpRtcpImpl::DeRegisterSendPayload(int8_t payload_type) {
  return rtp_sender_.DeregisterSendPayload(payload_type);
}

uint32_t ModuleRtpRtcpImpl::StartTimestamp() const {
  return rtp_sender_.StartTimestamp();
}

// Sender reports relate RTP timestamps to wall-clock time, so the RTCP sender must use the same
// start offset as the RTP packets.
void ModuleRtpRtcpImpl::SetStartTimestamp(uint32_t timestamp) {
  rtcp_sender_.SetStartTimestamp(timestamp);
  rtp_sender_.SetStartTimestamp(timestamp, true);
}

uint16_t ModuleRtpRtcpImpl::SequenceNumber() const {
  return rtp_sender_.SequenceNumber();
}

void ModuleRtpRtcpImpl::SetSequenceNumber(uint16_t seq_num) {
  rtp_sender_.SetSequenceNumber(seq_num);
}

// Restores the state of the main or the RTX stream, whichever has this SSRC, with the main one
// tried first. False means that the SSRC is neither of ours and nothing was changed.
bool ModuleRtpRtcpImpl::SetRtpStateForSsrc(uint32_t ssrc,
                                           const RtpState& rtp_state) {
  if (rtp_sender_.SSRC() == ssrc) {
    rtp_sender_.SetRtpState(rtp_state);
    return true;
  }
  if (rtp_sender_.RtxSsrc() == ssrc) {
    rtp_sender_.SetRtxRtpState(rtp_state);
    return true;
  }
  return false;
}

// Counterpart of SetRtpStateForSsrc. *rtp_state is left untouched when false is returned.
bool ModuleRtpRtcpImpl::GetRtpStateForSsrc(uint32_t ssrc,
                                           RtpState* rtp_state) {
  if (rtp_sender_.SSRC() == ssrc) {
    *rtp_state = rtp_sender_.GetRtpState();
    return true;
  }
  if (rtp_sender_.RtxSsrc() == ssrc) {
    *rtp_state = rtp_sender_.GetRtxRtpState();
    return true;
  }
  return false;
}

uint32_t ModuleRtpRtcpImpl::SSRC() const {
  return rtp_sender_.SSRC();
}

// The SSRC is held in three places, and all of them have to change together or reports would no
// longer match the media stream.
void ModuleRtpRtcpImpl::SetSSRC(uint32_t ssrc) {
  rtp_sender_.SetSSRC(ssrc);
  rtcp_sender_.SetSSRC(ssrc);
  SetRtcpReceiverSsrcs(ssrc);
}

void ModuleRtpRtcpImpl::SetCsrcs(const std::vector<uint32_t>& csrcs) {
  rtcp_sender_.SetCsrcs(csrcs);
  rtp_sender_.SetCsrcs(csrcs);
}

// Gathers what the RTCP sender needs from the RTP sender and the RTCP receiver. The snapshot is
// made fresh for each send, so the counters in a report are current.
RtcpFeedbackState ModuleRtpRtcpImpl::GetFeedbackState() {
  StreamDataCounters rtp_stats;
  StreamDataCounters rtx_stats;
  rtp_sender_.GetDataCounters(&rtp_stats, &rtx_stats);

  RtcpFeedbackState state;
  state.send_payload_type = static_cast<uint8_t>(rtp_sender_.SendPayloadType());
  state.frequency_hz = rtp_sender_.SendPayloadFrequency();
  // Media and RTX are added together for the packet count and the byte count. The byte count
  // covers payload only, unlike the one in DataCountersRTP.
  state.packets_sent =
      rtp_stats.transmitted.packets + rtx_stats.transmitted.packets;
  state.media_bytes_sent =
      rtp_stats.transmitted.payload_bytes + rtx_stats.transmitted.payload_bytes;
  state.module = this;

  uint32_t total = 0, video = 0, fec = 0, nack = 0;
  // BitrateSent writes through all four pointers, so the three unused rates still need variables.
  BitrateSent(&total, &video, &fec, &nack);
  state.send_bitrate = total;

  uint32_t last_remote_sr_secs = 0;
  uint32_t last_remote_sr_frac = 0;
  // Without a sender report from the remote side, remote_sr keeps its default. Otherwise the low
  // half of the seconds and the high half of the fraction are joined: 0xE0001234 and 0x56780000
  // give 0x12345678.
  if (rtcp_receiver_.NTP(&last_remote_sr_secs, &last_remote_sr_frac,
                         &state.last_rr_ntp_secs, &state.last_rr_ntp_frac,
                         nullptr)) {
    // The middle 32 bits of the remote SR's NTP time.
    state.remote_sr = ((last_remote_sr_secs & 0x0000FFFF) << 16) +
                      ((last_remote_sr_frac & 0xFFFF0000) >> 16);
  }
  state.has_last_xr_rr =
      rtcp_receiver_.LastReceivedXrReferenceTimeInfo(&state.last_xr_rr);
  return state;
}

// The order matters. The RTCP sender changes first, so that a BYE still goes out under the old
// SSRC and with the counters as they stand. Then the RTP sender changes, possibly with a new SSRC,
// which is read back and spread to the other two parts. Setting the state already in force does
// nothing.
int32_t ModuleRtpRtcpImpl::SetSendingStatus(bool sending) {
  if (rtcp_sender_.Sending() == sending)
    return 0;
  // Stopping sends a BYE when RTCP is on.
  if (rtcp_sender_.SetSendingStatus(GetFeedbackState(), sending) != 0)
    LOG(LS_WARNING) << "Failed to send RTCP BYE";

  // Lets SetRemoteSSRC react to one SSRC collision again after each change of sending state.
  collision_detected_ = false;
  rtp_sender_.SetSendingStatus(sending);
  if (sending)
    rtcp_sender_.SetStartTimestamp(rtp_sender_.StartTimestamp());

  // A stop may have drawn a new SSRC.
  uint32_t ssrc = rtp_sender_.SSRC();
  rtcp_sender_.SetSSRC(ssrc);
  SetRtcpReceiverSsrcs(ssrc);
  return 0;
}

bool ModuleRtpRtcpImpl::Sending() const {
  return rtcp_sender_.Sending();
}

void ModuleRtpRtcpImpl::SetSendingMediaStatus(bool sending) {
  rtp_sender_.SetSendingMediaStatus(sending);
}

bool ModuleRtpRtcpImpl::SendingMedia() const {
  return rtp_sender_.SendingMedia();
}

int32_t ModuleRtpRtcpImpl::SendOutgoingData(
    FrameType frame_type, int8_t payload_type, uint32_t time_stamp,
    int64_t capture_time_ms, const uint8_t* payload_data, size_t payload_size,
    const RTPFragmentationHeader* fragmentation,
    const RtpVideoHeader* rtp_video_hdr) {
  // Recorded before the report check, so that a report sent now relates to this frame's timestamp
  // and capture time. The report goes out ahead of the frame itself.
  rtcp_sender_.SetLastRtpTime(time_stamp, capture_time_ms);
  // Tells the RTCP sender whether this is a key frame, so it can take that into account when
  // deciding if a report is due.
  if (rtcp_sender_.TimeToSendRTCPReport(kVideoFrameKey == frame_type))
    rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpKindReport);
  return rtp_sender_.SendOutgoingData(frame_type, payload_type, time_stamp,
                                      capture_time_ms, payload_data,
                                      payload_size, fragmentation,
                                      rtp_video_hdr);
}

bool ModuleRtpRtcpImpl::TimeToSendPacket(uint32_t ssrc,
                                         uint16_t sequence_number,
                                         int64_t capture_time_ms,
                                         bool retransmission) {
  // Only the main SSRC is compared. A packet queued before an SSRC change, or one that comes up
  // while media sending is off, therefore takes the path below.
  if (SendingMedia() && ssrc == rtp_sender_.SSRC()) {
    return rtp_sender_.TimeToSendPacket(sequence_number, capture_time_ms,
                                        retransmission);
  }
  // Not ours (any more): the pacer drops it.
  return true;
}

size_t ModuleRtpRtcpImpl::TimeToSendPadding(size_t bytes) {
  return rtp_sender_.TimeToSendPadding(bytes);
}

void ModuleRtpRtcpImpl::RegisterSendChannelRtpStatisticsCallback(
    StreamDataCountersListener* callback) {
  rtp_sender_.RegisterRtpStatisticsCallback(callback);
}

StreamDataCountersListener*
ModuleRtpRtcpImpl::GetSendChannelRtpStatisticsCallback() const {
  return rtp_sender_.GetRtpStatisticsCallback();
}

uint16_t ModuleRtpRtcpImpl::MaxPayloadLength() const {
  return static_cast<uint16_t>(rtp_sender_.MaxPayloadLength());
}

uint16_t ModuleRtpRtcpImpl::MaxDataPayloadLength() const {
  return static_cast<uint16_t>(rtp_sender_.MaxDataPayloadLength());
}

// Keeps the total packet size on the wire and moves the difference into the payload limit. Going
// from 28 to IPv6, TCP and 10 bytes of authentication makes the overhead 40 + 20 + 10 = 70, so a
// limit of 1472 becomes 1472 + 28 - 70 = 1430.
int32_t ModuleRtpRtcpImpl::SetTransportOverhead(bool tcp, bool ipv6,
                                                uint8_t authentication_overhead) {
  uint16_t packet_overhead = ipv6 ? 40 : 20;  // IP header
  packet_overhead += tcp ? 20 : 8;             // TCP or UDP header
  packet_overhead += authentication_overhead;
  if (packet_overhead == packet_overhead_)
    return 0;
  // Needs the old packet_overhead_, so it has to be computed before the member is updated.
  const size_t length = rtp_sender_.MaxPayloadLength() + packet_overhead_ -
                        packet_overhead;
  packet_overhead_ = packet_overhead;
  return rtp_sender_.SetMaxPayloadLength(length, packet_overhead_);
}

// The MTU includes the IP and transport headers, and the sender gets what remains. With the
// default overhead of 28, an MTU of 1500 leaves 1472. Refused values change nothing.
int32_t ModuleRtpRtcpImpl::SetMaxTransferUnit(uint16_t mtu) {
  if (mtu > IP_PACKET_SIZE) {
    LOG(LS_ERROR) << "Invalid mtu: " << mtu;
    return -1;
  }
  if (mtu < packet_overhead_) {
    // Below the overhead the length would wrap; refused as the sender would.
    LOG(LS_ERROR) << "Invalid max payload length: "
                  << static_cast<int>(mtu) - packet_overhead_;
    return -1;
  }
  return rtp_sender_.SetMaxPayloadLength(mtu - packet_overhead_,
                                         packet_overhead_);
}

RtcpMode ModuleRtpRtcpImpl::GetRtcpMode() const {
  if (rtcp_sender_.Status() != kRtcpModeOff)
    return rtcp_sender_.Status();
  return kRtcpModeOff;
}

// Both directions have to switch together. GetRtcpMode then needs to ask only the sender.
int32_t ModuleRtpRtcpImpl::SetRtcpMode(RtcpMode method) {
  rtcp_sender_.SetRTCPStatus(method);
  rtcp_receiver_.SetRTCPStatus(method);
  return 0;
}

int32_t ModuleRtpRtcpImpl::SetCNAME(const char* c_name) {
  if (!c_name)
    return -1;
  return rtcp_sender_.SetCNAME(c_name);
}

int32_t ModuleRtpRtcpImpl::AddMixedCNAME(uint32_t ssrc, const char* c_name) {
  return rtcp_sender_.AddMixedCNAME(ssrc, c_name);
}

int32_t ModuleRtpRtcpImpl::RemoveMixedCNAME(uint32_t ssrc) {
  return rtcp_sender_.RemoveMixedCNAME(ssrc);
}

// c_name must have room for 256 bytes. A longer name is cut to 255 bytes, and a terminating zero
// is written in either case. On -1 the buffer is left as it was.
int32_t ModuleRtpRtcpImpl::RemoteCNAME(uint32_t remote_ssrc,
                                       char c_name[256]) const {
  std::string cname;
  if (!rtcp_receiver_.CNAME(remote_ssrc, &cname))
    return -1;
  const size_t n = std::min<size_t>(cname.size(), 255);
  memcpy(c_name, cname.data(), n);
  c_name[n] = 0;
  return 0;
}

// Turns the receiver's true or false into the 0 or -1 that this interface uses.
int32_t ModuleRtpRtcpImpl::RemoteNTP(uint32_t* received_ntpsecs,
                                     uint32_t* received_ntpfrac,
                                     uint32_t* rtcp_arrival_time_secs,
                                     uint32_t* rtcp_arrival_time_frac,
                                     uint32_t* rtcp_timestamp) const {
  return rtcp_receiver_.NTP(received_ntpsecs, received_ntpfrac,
                            rtcp_arrival_time_secs, rtcp_arrival_time_frac,
                            rtcp_timestamp)
             ? 0
             : -1;
}

// The return code is the receiver's own and does not change when the fallback below fills in *rtt.
// The average, minimum and maximum have no fallback.
int32_t ModuleRtpRtcpImpl::RTT(uint32_t remote_ssrc, int64_t* rtt,
                               int64_t* avg_rtt, int64_t* min_rtt,
                               int64_t* max_rtt) const {
  int32_t ret = rtcp_receiver_.RTT(remote_ssrc, rtt, avg_rtt, min_rtt, max_rtt);
  if (rtt && *rtt == 0) {
    // No report block yet: the RTT the observer last gave us.
    *rtt = rtt_ms();
  }
  return ret;
}

int32_t ModuleRtpRtcpImpl::SendRTCP(RtcpPacketKind packet_type) {
  return rtcp_sender_.SendRTCP(GetFeedbackState(), packet_type);
}

// The kinds are bit flags, so the set is folded into one mask and the RTCP sender can put them all
// into the same compound packet.
int32_t ModuleRtpRtcpImpl::SendCompoundRTCP(
    const std::set<RtcpPacketKind>& packet_types) {
  uint32_t kinds = 0;
  for (RtcpPacketKind kind : packet_types)
    kinds |= kind;
  return rtcp_sender_.SendCompoundRTCP(GetFeedbackState(), kinds);
}

int32_t ModuleRtpRtcpImpl::SetRTCPApplicationSpecificData(
    uint8_t sub_type, uint32_t name, const uint8_t* data, uint16_t length) {
  // Application data in an RTCP APP packet must fill whole 32-bit words: 8 bytes pass, 6 are
  // refused.
  if (length % 4 != 0) {
    LOG(LS_ERROR) << "Failed to SetApplicationSpecificData.";
    return -1;
  }
  return rtcp_sender_.SetApplicationSpecificData(sub_type, name, data, length);
}

int32_t ModuleRtpRtcpImpl::SetRTCPVoIPMetrics(
    const RtcpVoipMetric* voip_metric) {
  return rtcp_sender_.SetRTCPVoIPMetrics(voip_metric);
}

void ModuleRtpRtcpImpl::SetRtcpXrRrtrStatus(bool enable) {
  rtcp_sender_.SendRtcpXrReceiverReferenceTime(enable);
}

bool ModuleRtpRtcpImpl::RtcpXrRrtrStatus() const {
  return rtcp_sender_.RtcpXrReceiverReferenceTime();
}

// Sums media and RTX. Either pointer may be null if the caller does not want that figure. The
// bytes come from TotalBytes, not from the payload count that GetFeedbackState uses.
int32_t ModuleRtpRtcpImpl::DataCountersRTP(size_t* bytes_sent,
                                           uint32_t* packets_sent) const {
  StreamDataCounters rtp_stats;
  StreamDataCounters rtx_stats;
  rtp_sender_.GetDataCounters(&rtp_stats, &rtx_stats);
  if (bytes_sent) {
    *bytes_sent = rtp_stats.transmitted.TotalBytes() +
                  rtx_stats.transmitted.TotalBytes();
  }
  if (packets_sent) {
    *packets_sent =
        rtp_stats.transmitted.packets + rtx_stats.transmitted.packets;
  }
  return 0;
}

void ModuleRtpRtcpImpl::GetSendStreamDataCounters(
    StreamDataCounters* rtp_counters, StreamDataCounters* rtx_counters) const {
  rtp_sender_.GetDataCounters(rtp_counters, rtx_counters);
}

int32_t ModuleRtpRtcpImpl::RemoteRTCPReportBlocks(
    std::vector<RtcpReportBlock>* receive_blocks) const {
  return rtcp_receiver_.StatisticsReceived(receive_blocks);
}

int32_t ModuleRtpRtcpImpl::RemoteRTCPSenderInfo(uint32_t* ntp_secs,
                                                uint32_t* ntp_frac,
                                                uint32_t* rtp_timestamp,
                                                uint32_t* packet_count,
                                                uint32_t* octet_count) const {
  return rtcp_receiver_.SenderInfoReceived(ntp_secs, ntp_frac, rtp_timestamp,
                                           packet_count, octet_count);
}

bool ModuleRtpRtcpImpl::RembEnabled() const {
  return rtcp_sender_.REMB();
}

void ModuleRtpRtcpImpl::SetRembEnabled(bool enable) {
  rtcp_sender_.SetREMBStatus(enable);
}

void ModuleRtpRtcpImpl::SetREMBData(uint32_t bitrate,
                                    const std::vector<uint32_t>& ssrcs) {
  rtcp_sender_.SetREMBData(bitrate, ssrcs);
}

bool ModuleRtpRtcpImpl::ExtendedJitterReportEnabled() const {
  return rtcp_sender_.IJ();
}

void ModuleRtpRtcpImpl::SetExtendedJitterReportEnabled(bool enable) {
  rtcp_sender_.SetIJStatus(enable);
}

int32_t ModuleRtpRtcpImpl::RegisterSendRtpHeaderExtension(RTPExtensionType type,
                                                          uint8_t id) {
  return rtp_sender_.RegisterRtpHeaderExtension(type, id);
}

int32_t ModuleRtpRtcpImpl::DeregisterSendRtpHeaderExtension(
    RTPExtensionType type) {
  return rtp_sender_.DeregisterRtpHeaderExtension(type);
}

bool ModuleRtpRtcpImpl::TmmbrEnabled() const {
  return rtcp_sender_.TMMBR();
}

void ModuleRtpRtcpImpl::SetTmmbrEnabled(bool enable) {
  rtcp_sender_.SetTMMBRStatus(enable);
}

int32_t ModuleRtpRtcpImpl::SetTMMBN(const TmmbrSet* bounding_set) {
  // The configured maximum is in bit/s and SetTMMBN takes kbit/s. The division drops any
  // remainder.
  uint32_t max_bitrate_kbit = rtp_sender_.MaxConfiguredBitrateVideo() / 1000;
  return rtcp_sender_.SetTMMBN(bounding_set, max_bitrate_kbit);
}

int ModuleRtpRtcpImpl::SelectiveRetransmissions() const {
  return rtp_sender_.SelectiveRetransmissions();
}

int ModuleRtpRtcpImpl::SetSelectiveRetransmissions(uint8_t settings) {
  return rtp_sender_.SetSelectiveRetransmissions(settings);
}

// Prefers the RTT cached by Process. While that is 0, it asks the receiver for the average RTT to
// the remote SSRC, the second of the four outputs. The result is still 0 if neither source has a
// value, and callers must allow for that.
int64_t ModuleRtpRtcpImpl::RttForNack() const {
  int64_t rtt = rtt_ms();
  if (rtt == 0)
    rtcp_receiver_.RTT(rtcp_receiver_.RemoteSSRC(), nullptr, &rtt, nullptr,
                       nullptr);
  return rtt;
}

// Waits one and a half round trips plus 5 ms: an RTT of 100 ms gives 155, and the full list is due
// from 156 ms on. An unknown RTT counts as a fixed wait of 100 ms.
bool ModuleRtpRtcpImpl::TimeToSendFullNackList(int64_t now) const {
  const int64_t rtt = RttForNack();
  // A full list again once the last one had time to be answered.
  int64_t wait_time = 5 + ((rtt * 3) >> 1);
  if (rtt == 0)
    wait_time = 100;
  return now - nack_last_time_sent_full_ > wait_time;
}

// Sends the whole list when enough time has passed since the last full one, and otherwise just the
// entries after the last number sent. The list must be in the order in which losses were added,
// newest last, for this to work.
int32_t ModuleRtpRtcpImpl::SendNACK(const uint16_t* nack_list, uint16_t size) {
  // Must come first, as the code below reads nack_list[size - 1].
  if (size == 0)
    return 0;
  uint16_t nack_length = size;
  uint16_t start_id = 0;
  const int64_t now = clock_->TimeInMilliseconds();
  if (TimeToSendFullNackList(now)) {
    nack_last_time_sent_full_ = now;
  } else {
    // Only what was added since the last list.
    if (nack_last_seq_number_sent_ == nack_list[size - 1])
      return 0;
    // With 12 as the last number sent, the list 10, 11, 12, 13, 14 gives start_id 3 and a length
    // of 2, so 13 and 14 go out. If the last number is no longer in the list, start_id stays 0 and
    // the whole list is sent.
    for (int i = 0; i < size; ++i) {
      if (nack_last_seq_number_sent_ == nack_list[i]) {
        start_id = static_cast<uint16_t>(i + 1);
        break;
      }
    }
    nack_length = static_cast<uint16_t>(size - start_id);
  }
  if (nack_length > kMaxNackEntriesPerPacket)
    nack_length = kMaxNackEntriesPerPacket;
  // Remembers the last number that really goes out after the cap, not the end of the list. Entries
  // cut off by the cap therefore count as new on the next call.
  nack_last_seq_number_sent_ = nack_list[start_id + nack_length - 1];
  return rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpKindNack, nack_length,
                               &nack_list[start_id]);
}

void ModuleRtpRtcpImpl::SetStorePacketsStatus(bool enable,
                                              uint16_t number_to_store) {
  rtp_sender_.SetStorePacketsStatus(enable, number_to_store);
}

bool ModuleRtpRtcpImpl::StorePackets() const {
  return rtp_sender_.StorePackets();
}

void ModuleRtpRtcpImpl::RegisterRtcpStatisticsCallback(
    RtcpStatsListener* callback) {
  rtcp_receiver_.RegisterRtcpStatisticsCallback(callback);
}

RtcpStatsListener* ModuleRtpRtcpImpl::GetRtcpStatisticsCallback() {
  return rtcp_receiver_.GetRtcpStatisticsCallback();
}

int32_t ModuleRtpRtcpImpl::SendTelephoneEventOutband(uint8_t key,
                                                     uint16_t time_ms,
                                                     uint8_t level) {
  return rtp_sender_.SendTelephoneEvent(key, time_ms, level);
}

int32_t ModuleRtpRtcpImpl::SetAudioPacketSize(uint16_t packet_size_samples) {
  return rtp_sender_.SetAudioPacketSize(packet_size_samples);
}

int32_t ModuleRtpRtcpImpl::SetAudioLevel(uint8_t level_d_bov) {
  return rtp_sender_.SetAudioLevel(level_d_bov);
}

int32_t ModuleRtpRtcpImpl::SetSendREDPayloadType(int8_t payload_type) {
  return rtp_sender_.SetRed(payload_type);
}

int32_t ModuleRtpRtcpImpl::SendREDPayloadType(int8_t* payload_type) const {
  return rtp_sender_.Red(payload_type);
}

int32_t ModuleRtpRtcpImpl::SetKeyFrameRequestMethod(
    KeyFrameRequestMethod method) {
  key_frame_req_method_ = method;
  return 0;
}

// Uses the method chosen by SetKeyFrameRequestMethod. The first case goes through the RTP sender,
// the other two are RTCP feedback messages. A value outside the enum ends in -1.
int32_t ModuleRtpRtcpImpl::RequestKeyFrame() {
  switch (key_frame_req_method_) {
    case kKeyFrameRequestFirRtp:
      return rtp_sender_.SendIntraRequest();
    case kKeyFrameRequestPliRtcp:
      return SendRTCP(kRtcpKindPli);
    case kKeyFrameRequestFirRtcp:
      return SendRTCP(kRtcpKindFir);
  }
  return -1;
}

int32_t ModuleRtpRtcpImpl::SendRTCPSliceLossIndication(uint8_t picture_id) {
  // The 0 and nullptr fill the NACK list arguments, which this kind of message does not use.
  return rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpKindSli, 0, nullptr,
                               false, picture_id);
}

int32_t ModuleRtpRtcpImpl::SendRTCPReferencePictureSelection(
    uint64_t picture_id) {
  return rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpKindRpsi, 0, nullptr,
                               false, picture_id);
}

void ModuleRtpRtcpImpl::SetTargetSendBitrate(uint32_t bitrate_bps) {
  rtp_sender_.SetTargetSendBitrate(bitrate_bps);
}

int32_t ModuleRtpRtcpImpl::SetGenericFECStatus(bool enable,
                                               uint8_t payload_type_red,
                                               uint8_t payload_type_fec) {
  return rtp_sender_.SetGenericFecStatus(enable, payload_type_red,
                                         payload_type_fec);
}

int32_t ModuleRtpRtcpImpl::GenericFECStatus(bool* enable,
                                            uint8_t* payload_type_red,
                                            uint8_t* payload_type_fec) {
  return rtp_sender_.GenericFecStatus(enable, payload_type_red,
                                      payload_type_fec);
}

int32_t ModuleRtpRtcpImpl::SetFecParameters(
    const FecProtectionParams* delta_params,
    const FecProtectionParams* key_params) {
  return rtp_sender_.SetFecParameters(delta_params, key_params);
}

// Beyond storing the remote SSRC in both RTCP parts, this detects a collision with our own SSRC.
// After one collision further ones are ignored until SetSendingStatus clears the flag, even if our
// SSRC was kept.
void ModuleRtpRtcpImpl::SetRemoteSSRC(uint32_t ssrc) {
  rtcp_sender_.SetRemoteSSRC(ssrc);
  rtcp_receiver_.SetRemoteSSRC(ssrc);

  if (rtp_sender_.SSRC() != ssrc || collision_detected_)
    return;
  // The remote side sends with our SSRC: take a new one once per start.
  collision_detected_ = true;
  uint32_t new_ssrc = rtp_sender_.GenerateNewSsrc();
  if (new_ssrc == 0)
    return;  // our SSRC was set from outside: keep it
  // The BYE must be sent before SetSSRC below, while the RTCP sender still holds the SSRC that is
  // being given up.
  if (rtcp_sender_.Status() != kRtcpModeOff)
    rtcp_sender_.SendRTCP(GetFeedbackState(), kRtcpKindBye);
  rtcp_sender_.SetSSRC(new_ssrc);
  SetRtcpReceiverSsrcs(new_ssrc);
}

uint32_t ModuleRtpRtcpImpl::RemoteSSRC() const {
  return rtcp_receiver_.RemoteSSRC();
}

// The total comes in kbit/s and is scaled, so 500 becomes 500000; the other three are passed on as
// the sender gives them. None of the pointers may be null, as they are written without a check.
void ModuleRtpRtcpImpl::BitrateSent(uint32_t* total_rate, uint32_t* video_rate,
                                    uint32_t* fec_rate,
                                    uint32_t* nack_rate) const {
  *total_rate = rtp_sender_.ActualSendBitrateKbit() * 1000u;
  *video_rate = rtp_sender_.VideoBitrateSent();
  *fec_rate = rtp_sender_.FecOverheadRate();
  *nack_rate = rtp_sender_.NackOverheadRate();
}

void ModuleRtpRtcpImpl::OnRequestSendReport() {
  SendRTCP(kRtcpKindSr);
}

// Does nothing unless sent packets are stored, since there would be nothing to resend. The sender
// gets the same RTT estimate that times our own NACKs, which may be 0 if none is known yet.
void ModuleRtpRtcpImpl::OnReceivedNACK(
    const std::vector<uint16_t>& nack_sequence_numbers) {
  if (!rtp_sender_.StorePackets() || nack_sequence_numbers.empty())
    return;
  const int64_t rtt = RttForNack();
  std::list<uint16_t> nacks(nack_sequence_numbers.begin(),
                            nack_sequence_numbers.end());
  rtp_sender_.OnReceivedNACK(nacks, rtt);
}

int32_t ModuleRtpRtcpImpl::BoundingSet(bool* tmmbr_owner,
                                       TmmbrSet* bounding_set) {
  return rtcp_receiver_.BoundingSet(tmmbr_owner, bounding_set);
}

int64_t ModuleRtpRtcpImpl::SendTimeOfSendReport(uint32_t send_report) {
  return rtcp_sender_.SendTimeOfSendReport(send_report);
}

bool ModuleRtpRtcpImpl::SendTimeOfXrRrReport(uint32_t mid_ntp,
                                             int64_t* time_ms) const {
  return rtcp_sender_.SendTimeOfXrRrReport(mid_ntp, time_ms);
}

// Tells the receiver which SSRCs in incoming reports are ours. The RTX SSRC is included only while
// RTX is on. Every method here that changes an SSRC or the RTX status calls this afterwards, and a
// new one that does so must as well.
void ModuleRtpRtcpImpl::SetRtcpReceiverSsrcs(uint32_t main_ssrc) {
  std::set<uint32_t> ssrcs;
  ssrcs.insert(main_ssrc);
  if (rtp_sender_.RtxStatus() != kRtxOff)
    ssrcs.insert(rtp_sender_.RtxSsrc());
  rtcp_receiver_.SetSsrcs(main_ssrc, ssrcs);
}

// Process writes the value while RTT and RttForNack may read it from other threads. The lock keeps
// a reader from seeing a half-written 64-bit number on 32-bit platforms.
void ModuleRtpRtcpImpl::set_rtt_ms(int64_t rtt_ms) {
  CriticalSectionScoped cs(critical_section_rtt_.get());
  rtt_ms_ = rtt_ms;
}

int64_t ModuleRtpRtcpImpl::rtt_ms() const {
  CriticalSectionScoped cs(critical_section_rtt_.get());
  return rtt_ms_;
}

}  // namespace webrtc
