/*
 * Builds outgoing RTCP compound packets and hands them to a transport. Setters store state and
 * mark packet kinds in report_flags_. TimeToSendRTCPReport tells the caller when a report is due,
 * and SendRTCP then runs PrepareRTCP, which adds the kinds the mode demands, collects report
 * blocks and lets Write append one packet per flagged kind. One lock guards the report state and
 * another the transport pointer; the last RTP time has its own sequence lock. Sent SRs and XR
 * reference times are remembered, so that a peer's echo of them can be turned back into a send
 * time.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/lock_order.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/msvc_rand.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Trace categories with this prefix are recorded only when a trace names them explicitly.
const char kTraceCategory[] = "disabled-by-default-webrtc_rtp";

// Base intervals between reports; ScheduleNextReport spreads the real gap from half to about one
// and a half times these.
const int64_t kRtcpIntervalAudioMs = 5000;
const int64_t kRtcpIntervalVideoMs = 1000;
// Upper bound for last_xr_rr_, so that reference times no peer ever answers do not pile up.
const int64_t kMaxXrReferenceTimes = 60;

// The middle 32 bits of a 64-bit NTP time: 16 bits of seconds and 16 of fraction, so one unit is
// 1/65536 s. Seconds 0x12345678 and fraction 0x9ABCDEF0 give 0x56789ABC. This is the form a report
// block's last SR field carries.
uint32_t MidNtp(uint32_t secs, uint32_t frac) {
  return (secs << 16) + (frac >> 16);
}

}  // namespace

// Zeros here carry meaning: both last_rr_ntp fields at 0 stand for no SR received yet, which makes
// PrepareReport write a delay of 0. last_xr_rr is not set here, so it may be read only once
// has_last_xr_rr is true.
RtcpFeedbackState::RtcpFeedbackState()
    : send_payload_type(0),
      frequency_hz(0),
      packets_sent(0),
      media_bytes_sent(0),
      send_bitrate(0),
      last_rr_ntp_secs(0),
      last_rr_ntp_frac(0),
      remote_sr(0),
      has_last_xr_rr(false),
      module(nullptr) {}

// What the writers need for a single PrepareRTCP run. It lives on that method's stack and is
// passed to each Build method.
struct RTCPSender::BuildContext {
  BuildContext(const RtcpFeedbackState& feedback_state, int32_t nack_size,
               const uint16_t* nack_list, bool repeat, uint64_t picture_id,
               uint8_t* buffer, size_t buffer_size)
      : feedback_state(feedback_state),
        nack_size(nack_size),
        nack_list(nack_list),
        repeat(repeat),
        picture_id(picture_id),
        buffer(buffer, buffer_size),
        ntp_sec(0),
        ntp_frac(0),
        jitter_transmission_offset(0) {}

  // A reference to the caller's object, as nack_list is a pointer to the caller's array: neither
  // is copied, so both must outlive the build.
  const RtcpFeedbackState& feedback_state;
  const int32_t nack_size;
  const uint16_t* nack_list;
  const bool repeat;
  const uint64_t picture_id;
  // Wraps the caller's buffer; its pos is the length of the compound packet so far, and
  // PrepareRTCP moves it back when a kind is skipped.
  RtcpWriteBuffer buffer;
  // Filled in by PrepareRTCP after construction, before any writer runs.
  uint32_t ntp_sec;
  uint32_t ntp_frac;
  uint32_t jitter_transmission_offset;
};

// Starts in kRtcpModeOff, so nothing is sent until SetRTCPStatus picks a mode. The statistics and
// the counter observer may be null: reports then go out without blocks, and no counters are passed
// on.
RTCPSender::RTCPSender(int32_t id, bool audio, Clock* clock,
                       ReceiveStatistics* receive_statistics,
                       RtcpPacketCountListener* packet_type_counter_observer)
    : id_(id),
      audio_(audio),
      clock_(clock),
      method_(kRtcpModeOff),
      critical_section_transport_(
          CriticalSectionWrapper::CreateCriticalSection()),
      cbTransport_(nullptr),
      critical_section_rtcp_sender_(
          CriticalSectionWrapper::CreateCriticalSection()),
      using_nack_(false),
      sending_(false),
      remb_enabled_(false),
      extended_jitter_report_enabled_(false),
      next_time_to_send_rtcp_(0),
      start_timestamp_(0),
      last_rtp_timestamp_(0),
      last_frame_capture_time_ms_(-1),
      ssrc_(0),
      remote_ssrc_(0),
      receive_statistics_(receive_statistics),
      sequence_number_fir_(0),
      remb_bitrate_(0),
      tmmbr_send_(0),
      packet_oh_send_(0),
      app_sub_type_(0),
      app_name_(0),
      xr_send_receiver_reference_time_enabled_(false),
      packet_type_counter_observer_(packet_type_counter_observer) {
  // A zero in slot 0 means that no SR has been sent; SendTimeOfSendReport relies on it.
  memset(last_send_report_, 0, sizeof(last_send_report_));
  memset(last_rtcp_time_, 0, sizeof(last_rtcp_time_));
  memset(&xr_voip_metric_, 0, sizeof(xr_voip_metric_));
}

RTCPSender::~RTCPSender() {}

// Null detaches the transport, after which sends return -1. SendCompoundRTCP holds this same lock
// throughout its transport call, so once this returns no other thread is still sending through the
// previous transport.
int32_t RTCPSender::RegisterSendTransport(Transport* outgoing_transport) {
  CriticalSectionScoped lock(critical_section_transport_.get());
  cbTransport_ = outgoing_transport;
  return 0;
}

RtcpMode RTCPSender::Status() const {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  return method_;
}

// Turning RTCP on puts the first report half an interval away: 2500 ms for audio, 500 ms for
// video. Turning it off leaves the schedule untouched, since TimeToSendRTCPReport checks the mode
// first.
void RTCPSender::SetRTCPStatus(RtcpMode method) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  method_ = method;
  if (method == kRtcpModeOff)
    return;
  next_time_to_send_rtcp_ =
      clock_->TimeInMilliseconds() +
      (audio_ ? kRtcpIntervalAudioMs / 2 : kRtcpIntervalVideoMs / 2);
}

bool RTCPSender::Sending() const {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  return sending_;
}

// Going from sending to not sending emits a BYE at once, unless RTCP is off; other transitions
// only store the state. The result is that of the BYE's send, or 0 when none was due.
int32_t RTCPSender::SetSendingStatus(const RtcpFeedbackState& feedback_state,
                                     bool sending) {
  bool send_rtcp_bye = false;
  {
    RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
    if (method_ != kRtcpModeOff && !sending && sending_)
      send_rtcp_bye = true;
    // Cleared before the BYE is built, so in compound mode the report that goes with it is an RR
    // and not an SR.
    sending_ = sending;
  }
  // Outside the scope above, because building the packet takes the sender lock itself.
  if (send_rtcp_bye)
    return SendRTCP(feedback_state, kRtcpKindBye);
  return 0;
}

bool RTCPSender::REMB() const {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  return remb_enabled_;
}

void RTCPSender::SetREMBStatus(bool enable) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  remb_enabled_ = enable;
}

// Stores the estimate and makes a report due immediately. The data is kept while REMB is disabled
// too, but only an enabled REMB gets its flag set here.
void RTCPSender::SetREMBData(uint32_t bitrate,
                             const std::vector<uint32_t>& ssrcs) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  remb_bitrate_ = bitrate;
  remb_ssrcs_ = ssrcs;
  // Sticky: every later compound packet carries it until the data changes.
  if (remb_enabled_)
    SetFlag(kRtcpKindRemb, false);
  next_time_to_send_rtcp_ = clock_->TimeInMilliseconds();
}

bool RTCPSender::TMMBR() const {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  return IsFlagPresent(kRtcpKindTmmbr);
}

// The flag itself is the on/off state. It is set as non-volatile, so it survives each packet
// built, and only the forced consume here removes it.
void RTCPSender::SetTMMBRStatus(bool enable) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  if (enable)
    SetFlag(kRtcpKindTmmbr, false);
  else
    ConsumeFlag(kRtcpKindTmmbr, true);
}

bool RTCPSender::IJ() const {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  return extended_jitter_report_enabled_;
}

// Takes effect in PrepareReportBlocks, and there only if at least one stream is being received.
void RTCPSender::SetIJStatus(bool enable) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  extended_jitter_report_enabled_ = enable;
}

// An offset that BuildSR adds to the last RTP timestamp; it does not change what SetLastRtpTime
// stores.
void RTCPSender::SetStartTimestamp(uint32_t start_timestamp) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  start_timestamp_ = start_timestamp;
}

// Records the pair from which BuildSR extrapolates. A negative capture time means now. The
// timestamp and its time must be read as a pair, so they are written inside the sequence lock and
// BuildSR retries if a write overlapped. The sender lock is not taken, so this does not wait for a
// packet being built.
void RTCPSender::SetLastRtpTime(uint32_t rtp_timestamp,
                                int64_t capture_time_ms) {
  const int64_t capture_ms =
      capture_time_ms < 0 ? clock_->TimeInMilliseconds() : capture_time_ms;
  last_rtp_lock_.BeginWrite();
  SeqLock::Put(last_rtp_timestamp_, rtp_timestamp);
  SeqLock::Put(last_frame_capture_time_ms_, capture_ms);
  last_rtp_lock_.EndWrite();
}

void RTCPSender::SetSSRC(uint32_t ssrc) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  // The first SSRC replaces the initial 0 and leaves the schedule alone.
  if (ssrc_ != 0) {
    // A changed SSRC is announced soon.
    next_time_to_send_rtcp_ = clock_->TimeInMilliseconds() + 100;
  }
  ssrc_ = ssrc;
}

void RTCPSender::SetRemoteSSRC(uint32_t ssrc) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  remote_ssrc_ = ssrc;
}

// Refuses null and anything above 255 bytes, keeping the previous name. An RR is accompanied by
// SDES only once a non-empty name is set here.
int32_t RTCPSender::SetCNAME(const char* c_name) {
  if (!c_name)
    return -1;
  // The SDES item's length is one byte.
  const size_t length = strlen(c_name);
  if (length >= 256) {
    LOG(LS_WARNING) << "CNAME of " << length << " bytes refused.";
    return -1;
  }
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  cname_ = c_name;
  return 0;
}

int32_t RTCPSender::AddMixedCNAME(uint32_t ssrc, const char* c_name) {
  if (!c_name || strlen(c_name) >= 256)
    return -1;
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  // When the table is full, an SSRC already in it can still have its name replaced; only a new one
  // is refused.
  if (csrc_cnames_.size() >= kMaxMixedCnames &&
      csrc_cnames_.count(ssrc) == 0) {
    return -1;
  }
  csrc_cnames_[ssrc] = c_name;
  return 0;
}

int32_t RTCPSender::RemoveMixedCNAME(uint32_t ssrc) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  return csrc_cnames_.erase(ssrc) == 0 ? -1 : 0;
}

// These SSRCs are listed in the BYE beside our own.
void RTCPSender::SetCsrcs(const std::vector<uint32_t>& csrcs) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  csrcs_ = csrcs;
}

// Kept in thousands, with the remainder dropped: 1500999 becomes 1500.
void RTCPSender::SetTargetBitrate(unsigned int target_bitrate) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  tmmbr_send_ = target_bitrate / 1000;
}

// The flag is set only if the helper accepts the set, and it is volatile, so one accepted call
// announces the set in one packet.
int32_t RTCPSender::SetTMMBN(const TmmbrSet* bounding_set,
                             uint32_t max_bitrate_kbit) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  if (tmmbr_help_.SetBoundingSetToSend(bounding_set, max_bitrate_kbit) == 0) {
    SetFlag(kRtcpKindTmmbn, true);
    return 0;
  }
  return -1;
}

// Queues one APP packet for the next compound packet built. The payload must be a whole number of
// 32-bit words, as RTCP lengths are counted in them; 8 bytes pass, 6 are refused. A length of 0 is
// valid, with or without a pointer, and empties the stored data. The bytes are copied, so the
// caller may free them. A second call before the packet is built replaces the first.
int32_t RTCPSender::SetApplicationSpecificData(uint8_t sub_type,
                                               uint32_t name,
                                               const uint8_t* data,
                                               uint16_t length) {
  if (length % 4 != 0 || (length > 0 && !data)) {
    LOG(LS_ERROR) << "Failed to SetApplicationSpecificData.";
    return -1;
  }
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  SetFlag(kRtcpKindApp, true);
  app_sub_type_ = sub_type;
  app_name_ = name;
  app_data_.assign(data, data + length);
  return 0;
}

// Copies the metrics, so the pointer must be non-null and is needed only during the call. They are
// sent once, in the next packet.
int32_t RTCPSender::SetRTCPVoIPMetrics(const RtcpVoipMetric* voip_metric) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  memcpy(&xr_voip_metric_, voip_metric, sizeof(RtcpVoipMetric));
  SetFlag(kRtcpKindXrVoipMetric, true);
  return 0;
}

// Only a side that is not sending media emits the reference time: PrepareRTCP looks at sending_
// whenever it makes a report.
void RTCPSender::SendRtcpXrReceiverReferenceTime(bool enable) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  xr_send_receiver_reference_time_enabled_ = enable;
}

bool RTCPSender::RtcpXrReceiverReferenceTime() const {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  return xr_send_receiver_reference_time_enabled_;
}

// Meant for frequent polling: it reads the mode and the due time as atomics without the sender
// lock, so a report being built does not hold it up. The two reads are not one snapshot. For video
// with a key frame pending, a report due at 1050 is already reported as due at 1000, because 1000
// + 100 >= 1050.
bool RTCPSender::TimeToSendRTCPReport(bool send_keyframe_before_rtp) const {
  if (method_.load(std::memory_order_relaxed) == kRtcpModeOff)
    return false;
  int64_t now = clock_->TimeInMilliseconds();
  if (!audio_ && send_keyframe_before_rtp) {
    // The key frame is about to go out: report just before it.
    now += 100;
  }
  const int64_t next = next_time_to_send_rtcp_.load(std::memory_order_relaxed);
  if (now >= next)
    return true;
  // Margin for a 32-bit clock about to wrap.
  return now < 0xFFFF && next > 0xFFFF0000LL;
}

int64_t RTCPSender::NextReportTimeMs() const {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  return next_time_to_send_rtcp_;
}

RtcpPacketCounters RTCPSender::packet_counters() const {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  return packet_type_counter_;
}

// Finds the local send time in ms of the SR a peer names by its middle NTP bits, as MidNtp forms
// them. Returns 0 if no SR was sent, if the peer named none, or if that SR has left the history.
int64_t RTCPSender::SendTimeOfSendReport(uint32_t send_report) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  if (last_send_report_[0] == 0 || send_report == 0)
    return 0;
  for (int i = 0; i < kSrHistorySize; ++i) {
    if (last_send_report_[i] == send_report)
      return last_rtcp_time_[i];
  }
  return 0;
}

// The counterpart for XR reference times: looks up what BuildReceiverReferenceTime stored. When
// nothing matches, time_ms is left unwritten.
bool RTCPSender::SendTimeOfXrRrReport(uint32_t mid_ntp,
                                      int64_t* time_ms) const {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  auto it = last_xr_rr_.find(mid_ntp);
  if (it == last_xr_rr_.end())
    return false;
  *time_ms = it->second;
  return true;
}

// Sends one kind plus whatever is already flagged or required by the mode. Kind values are single
// bits, so the kind serves directly as the mask SendCompoundRTCP takes.
int32_t RTCPSender::SendRTCP(const RtcpFeedbackState& feedback_state,
                             RtcpPacketKind packet_type, int32_t nack_size,
                             const uint16_t* nack_list, bool repeat,
                             uint64_t picture_id) {
  return SendCompoundRTCP(feedback_state, packet_type, nack_size, nack_list,
                          repeat, picture_id);
}

// Returns 0 only if the transport reports more than zero bytes sent. The sender lock is released
// before the transport lock is taken, so a slow transport does not block the setters.
int32_t RTCPSender::SendCompoundRTCP(
    const RtcpFeedbackState& feedback_state,
    uint32_t packet_types, int32_t nack_size,
    const uint16_t* nack_list, bool repeat, uint64_t picture_id) {
  {
    RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
    if (method_ == kRtcpModeOff) {
      LOG(LS_WARNING) << "Can't send rtcp if it is disabled.";
      return -1;
    }
  }
  uint8_t rtcp_buffer[IP_PACKET_SIZE];
  const int rtcp_length =
      PrepareRTCP(feedback_state, packet_types, nack_size, nack_list, repeat,
                  picture_id, rtcp_buffer, IP_PACKET_SIZE);
  // A length of 0 means no kind had anything to write, for instance in reduced-size mode with no
  // flags set. It counts as failure just like -1, and the transport is not called.
  if (rtcp_length <= 0)
    return -1;
  CriticalSectionScoped lock(critical_section_transport_.get());
  if (cbTransport_ &&
      cbTransport_->SendRTCPPacket(id_, rtcp_buffer,
                                   static_cast<size_t>(rtcp_length)) > 0) {
    return 0;
  }
  return -1;
}

// A volatile kind goes into one packet; a non-volatile one stays for every later packet until it
// is consumed by force.
void RTCPSender::SetFlag(uint32_t kind, bool is_volatile) {
  // An entry already there keeps its volatile mark.
  report_flags_.insert(std::make_pair(kind, is_volatile));
}

bool RTCPSender::IsFlagPresent(uint32_t kind) const {
  return report_flags_.count(kind) > 0;
}

// Tells whether the kind was flagged, and removes it if it is volatile or the caller forces it. A
// sticky kind stays without force.
bool RTCPSender::ConsumeFlag(uint32_t kind, bool forced) {
  auto it = report_flags_.find(kind);
  if (it == report_flags_.end())
    return false;
  if (it->second || forced)
    report_flags_.erase(it);
  return true;
}

// Builds the compound packet into buffer and returns its length, or -1 if a writer failed. Holds
// the sender lock throughout, so the Build methods it reaches rely on that lock and do not take it
// themselves.
int RTCPSender::PrepareRTCP(const RtcpFeedbackState& feedback_state,
                            uint32_t packet_types,
                            int32_t nack_size, const uint16_t* nack_list,
                            bool repeat, uint64_t picture_id, uint8_t* buffer,
                            size_t buffer_size) {
  RankedCriticalSectionScoped lock(critical_section_rtcp_sender_.get(),
                                   LockRank::kRtcpSender);
  BuildContext context(feedback_state, nack_size, nack_list, repeat,
                       picture_id, buffer, buffer_size);

  // Splits the mask into volatile flags: 5 sets kinds 1 and 4. The test for 0 ends the loop when
  // the top bit is in the mask; the shift then yields 0, which would otherwise stay below
  // packet_types forever.
  for (uint32_t kind = 1; kind != 0 && kind <= packet_types; kind <<= 1) {
    if (packet_types & kind)
      SetFlag(kind, true);
  }

  // The first build sets this time; -1 stands for not set yet.
  if (packet_type_counter_.first_packet_time_ms == -1)
    packet_type_counter_.first_packet_time_ms = clock_->TimeInMilliseconds();

  bool generate_report = false;
  if (IsFlagPresent(kRtcpKindSr) || IsFlagPresent(kRtcpKindRr)) {
    generate_report = true;
  } else {
    // Consumed before the mode is looked at, so that the request does not linger in compound mode,
    // where a report is made anyway. Reduced-size mode makes one only when asked.
    const bool report_asked = ConsumeFlag(kRtcpKindReport);
    if ((report_asked && method_ == kRtcpModeReducedSize) ||
        method_ == kRtcpModeCompound) {
      generate_report = true;
      SetFlag(sending_ ? kRtcpKindSr : kRtcpKindRr, true);
    }
  }

  // An SR brings SDES even with an empty CNAME; an RR brings it only if a name is set.
  if (IsFlagPresent(kRtcpKindSr) ||
      (IsFlagPresent(kRtcpKindRr) && !cname_.empty())) {
    SetFlag(kRtcpKindSdes, true);
  }

  // Read once for the whole packet: the SR, its history entry, the delay in the report blocks and
  // the XR reference time must all speak of the same moment.
  clock_->CurrentNtp(context.ntp_sec, context.ntp_frac);

  // Must come before the walk over the flags, since both this block and PrepareReportBlocks may
  // flag further kinds.
  if (generate_report) {
    if (!sending_ && xr_send_receiver_reference_time_enabled_)
      SetFlag(kRtcpKindXrReferenceTime, true);
    if (feedback_state.has_last_xr_rr)
      SetFlag(kRtcpKindXrDlrr, true);
    ScheduleNextReport(feedback_state);
    PrepareReportBlocks(&context);
  }

  // Ascending kind value; a writer may not add kinds.
  auto it = report_flags_.begin();
  while (it != report_flags_.end()) {
    const uint32_t kind = it->first;
    const bool is_volatile = it->second;
    // Advance first: erasing the current entry would otherwise leave the iterator invalid.
    ++it;
    // Volatile flags go before the write, so a kind that fails is not tried again on its own.
    // Kinds not reached because of an early return keep their flags for the next packet.
    if (is_volatile)
      report_flags_.erase(kind);
    const size_t position = context.buffer.pos;
    const RtcpBuildResult result = Write(kind, &context);
    switch (result) {
      case kBuildFailed:
        // Drops the whole compound packet, including the kinds already written to the buffer.
        return -1;
      case kBuildTruncated:
        // Ends the packet early at the current position; what was written before it is still sent.
        return static_cast<int>(context.buffer.pos);
      case kBuildSkipped:
        // Discards anything the skipped writer left behind, so that the next kind starts right
        // after the last good one.
        context.buffer.pos = position;
        break;
      case kBuildOk:
        break;
    }
  }

  // Reached only when the walk finished, and called with the sender lock held.
  if (packet_type_counter_observer_) {
    packet_type_counter_observer_->CountersUpdated(remote_ssrc_,
                                                   packet_type_counter_);
  }
  return static_cast<int>(context.buffer.pos);
}

// Randomizes the gap so that participants do not report in step. With random from 0 to 999, audio
// waits 2500 to 7495 ms and video at its base interval 500 to 1499 ms.
void RTCPSender::ScheduleNextReport(const RtcpFeedbackState& feedback_state) {
  const int64_t random = MsvcRand() % 1000;
  int64_t time_to_next = 0;
  if (audio_) {
    time_to_next = (kRtcpIntervalAudioMs / 2) +
                   (kRtcpIntervalAudioMs * random / 1000);
  } else {
    // While sending, the base shrinks with the bitrate: at 720 kbit/s it is 360000 / 720 = 500 ms,
    // so the wait is 250 to 749 ms. At 300 kbit/s the quotient is 1200 and the cap of 1000
    // applies.
    int64_t min_interval_ms = kRtcpIntervalVideoMs;
    if (sending_) {
      // Shorter intervals at higher rates: 360 kbit/s a second.
      const uint32_t send_bitrate_kbit = feedback_state.send_bitrate / 1000;
      // Rates below 1000 bit/s round down to 0 and must not reach the division.
      if (send_bitrate_kbit != 0) {
        min_interval_ms = std::min<int64_t>(min_interval_ms,
                                            360000 / send_bitrate_kbit);
      }
    }
    time_to_next = (min_interval_ms / 2) + (min_interval_ms * random / 1000);
  }
  next_time_to_send_rtcp_ = clock_->TimeInMilliseconds() + time_to_next;
}

// Fills report_blocks_ with one block for each active stream that has statistics, keyed by the
// remote SSRC. BuildSR or BuildRR takes them from there. Without a statistics source the report
// goes out with no blocks.
void RTCPSender::PrepareReportBlocks(BuildContext* ctx) {
  if (!receive_statistics_)
    return;
  const StatisticianMap statisticians =
      receive_statistics_->GetActiveStatisticians();
  for (const auto& entry : statisticians) {
    RtcpReportBlock report_block;
    if (PrepareReport(ctx->feedback_state, entry.second, &report_block,
                      ctx->ntp_sec, ctx->ntp_frac)) {
      report_block.sourceSSRC = entry.first;
      AddReportBlock(report_block);
    }
  }
  if (!statisticians.empty() && extended_jitter_report_enabled_)
    SetFlag(kRtcpKindJitterReport, true);
}

// Fills in all but the SSRC, which the caller adds. Returns false, leaving the block alone, if the
// stream has no statistics to give.
bool RTCPSender::PrepareReport(const RtcpFeedbackState& feedback_state,
                               StreamStatistician* statistician,
                               RtcpReportBlock* report_block,
                               uint32_t ntp_secs, uint32_t ntp_frac) {
  RtcpStreamStats stats;
  if (!statistician->GetStatistics(&stats, true))
    return false;
  report_block->fractionLost = stats.fraction_lost;
  report_block->cumulativeLost = stats.cumulative_lost;
  report_block->extendedHighSeqNum = stats.extended_max_sequence_number;
  report_block->jitter = stats.jitter;
  report_block->lastSR = feedback_state.remote_sr;
  if (feedback_state.last_rr_ntp_secs != 0 ||
      feedback_state.last_rr_ntp_frac != 0) {
    // Time since their last SR arrived, in 1/65536 s. Now 100.5 s and arrival 99 s give 6586368 -
    // 6488064 = 98304, which is 1.5 s. The unsigned subtraction also holds when the 16 bits of
    // seconds wrap in between.
    report_block->delaySinceLastSR =
        MidNtp(ntp_secs, ntp_frac) -
        MidNtp(feedback_state.last_rr_ntp_secs,
               feedback_state.last_rr_ntp_frac);
  } else {
    report_block->delaySinceLastSR = 0;
  }
  return true;
}

// A block for an SSRC already present overwrites it, even at the limit, so one left over from an
// unsent report is refreshed and not duplicated. A new SSRC beyond kMaxReportBlocks is left out of
// this report.
int32_t RTCPSender::AddReportBlock(const RtcpReportBlock& report_block) {
  if (report_blocks_.size() >= kMaxReportBlocks &&
      report_blocks_.count(report_block.sourceSSRC) == 0) {
    LOG(LS_WARNING) << "Too many report blocks.";
    return -1;
  }
  report_blocks_[report_block.sourceSSRC] = report_block;
  return 0;
}

// Maps a kind to its writer. The result decides what PrepareRTCP does next: go on, rewind, stop
// early or give up.
RtcpBuildResult RTCPSender::Write(uint32_t kind, BuildContext* ctx) {
  RtcpWriteBuffer* buffer = &ctx->buffer;
  switch (kind) {
    case kRtcpKindSr:
      return BuildSR(ctx);
    case kRtcpKindRr:
      return BuildRR(ctx);
    case kRtcpKindSdes:
      return BuildSDES(ctx);
    case kRtcpKindBye:
      return WriteBye(buffer, ssrc_, csrcs_);
    case kRtcpKindPli:
      return BuildPLI(ctx);
    case kRtcpKindNack:
      return BuildNACK(ctx);
    case kRtcpKindFir:
      return BuildFIR(ctx);
    case kRtcpKindTmmbr:
      return BuildTMMBR(ctx);
    case kRtcpKindTmmbn: {
      const TmmbrSet* set = tmmbr_help_.BoundingSetToSend();
      // With no bounding set to announce, an empty TMMBN is still written.
      if (!set) {
        TmmbrSet empty;
        return WriteTmmbn(buffer, ssrc_, empty);
      }
      return WriteTmmbn(buffer, ssrc_, *set);
    }
    case kRtcpKindXrVoipMetric:
      return WriteXrVoipMetric(buffer, ssrc_, remote_ssrc_, xr_voip_metric_);
    case kRtcpKindApp:
      return WriteApp(buffer, ssrc_, app_sub_type_, app_name_,
                      app_data_.empty() ? nullptr : app_data_.data(),
                      app_data_.size());
    case kRtcpKindSli:
      return WriteSli(buffer, ssrc_, remote_ssrc_, ctx->picture_id);
    case kRtcpKindRpsi:
      return WriteRpsi(buffer, ssrc_, remote_ssrc_,
                       ctx->feedback_state.send_payload_type, ctx->picture_id);
    case kRtcpKindRemb:
      return BuildREMB(ctx);
    case kRtcpKindJitterReport:
      return WriteIj(buffer, ctx->jitter_transmission_offset);
    case kRtcpKindXrReferenceTime:
      return BuildReceiverReferenceTime(ctx);
    case kRtcpKindXrDlrr:
      return WriteXrDlrr(buffer, ssrc_,
                         ctx->feedback_state.last_xr_rr.sourceSSRC,
                         ctx->feedback_state.last_xr_rr.lastRR,
                         ctx->feedback_state.last_xr_rr.delaySinceLastRR);
    default:
      // A report asked for together with SR or RR, or an SR request: no
      // packet of their own to write.
      return kBuildSkipped;
  }
}

// Writes the sender report and records it for round-trip lookups. The history is kept newest
// first.
RtcpBuildResult RTCPSender::BuildSR(BuildContext* ctx) {
  // Runs from the end down, so that no entry is overwritten before it has been copied; the oldest
  // drops out.
  for (int i = kSrHistorySize - 2; i >= 0; --i) {
    last_send_report_[i + 1] = last_send_report_[i];
    last_rtcp_time_[i + 1] = last_rtcp_time_[i];
  }
  last_rtcp_time_[0] = Clock::NtpToMs(ctx->ntp_sec, ctx->ntp_frac);
  last_send_report_[0] = MidNtp(ctx->ntp_sec, ctx->ntp_frac);

  // The RTP time of this moment, extrapolated from the last frame sent.
  uint32_t last_rtp_timestamp;
  int64_t last_frame_capture_time_ms;
  uint32_t count;
  // Repeats until no write overlapped the two reads, so the timestamp and the capture time belong
  // to the same frame.
  do {
    count = last_rtp_lock_.BeginRead();
    last_rtp_timestamp = SeqLock::Get(last_rtp_timestamp_);
    last_frame_capture_time_ms = SeqLock::Get(last_frame_capture_time_ms_);
  } while (last_rtp_lock_.Changed(count));
  // At 8000 Hz a millisecond is 8 ticks, so a report 25 ms after the last frame adds 200. The sum
  // wraps at 32 bits, as RTP timestamps do.
  const uint32_t rtp_timestamp =
      start_timestamp_ + last_rtp_timestamp +
      static_cast<uint32_t>(
          (clock_->TimeInMilliseconds() - last_frame_capture_time_ms) *
          (ctx->feedback_state.frequency_hz / 1000));

  RtcpSrWriter report;
  report.From(ssrc_);
  report.WithNtpSec(ctx->ntp_sec);
  report.WithNtpFrac(ctx->ntp_frac);
  report.WithRtpTimestamp(rtp_timestamp);
  report.WithPacketCount(ctx->feedback_state.packets_sent);
  // The SR field has 32 bits, so a larger byte count keeps only its low half.
  report.WithOctetCount(
      static_cast<uint32_t>(ctx->feedback_state.media_bytes_sent));
  for (const auto& block : report_blocks_)
    report.WithReportBlock(block.second);
  if (WriteRtcpPacket(&ctx->buffer, report) != kBuildOk)
    return kBuildTruncated;
  // Cleared only after a successful write; after a truncated one the blocks wait for the next
  // report.
  report_blocks_.clear();
  return kBuildOk;
}

RtcpBuildResult RTCPSender::BuildRR(BuildContext* ctx) {
  RtcpRrWriter report;
  report.From(ssrc_);
  for (const auto& block : report_blocks_)
    report.WithReportBlock(block.second);
  if (WriteRtcpPacket(&ctx->buffer, report) != kBuildOk)
    return kBuildTruncated;
  report_blocks_.clear();
  return kBuildOk;
}

// Our own CNAME goes first, then the mixed ones. Nothing is cleared, so every SDES repeats them
// until RemoveMixedCNAME takes one out.
RtcpBuildResult RTCPSender::BuildSDES(BuildContext* ctx) {
  RtcpSdesWriter sdes;
  sdes.WithCName(ssrc_, cname_);
  for (const auto& entry : csrc_cnames_)
    sdes.WithCName(entry.first, entry.second);
  if (WriteRtcpPacket(&ctx->buffer, sdes) != kBuildOk)
    return kBuildTruncated;
  return kBuildOk;
}

// The counter rises only once the packet is in the buffer; a truncated or failed one is not
// counted.
RtcpBuildResult RTCPSender::BuildPLI(BuildContext* ctx) {
  const RtcpBuildResult result = WritePli(&ctx->buffer, ssrc_, remote_ssrc_);
  if (result != kBuildOk)
    return result;
  TRACE_EVENT_INSTANT0(kTraceCategory, "RTCPSender::PLI");
  ++packet_type_counter_.pli_packets;
  TRACE_COUNTER_ID1(kTraceCategory, "RTCP_PLICount", ssrc_,
                    packet_type_counter_.pli_packets);
  return kBuildOk;
}

// The sequence number tells a new request from a repeated one: after 7, a new request carries 8
// and a repeat carries 7 again. It is one byte and wraps from 255 to 0.
RtcpBuildResult RTCPSender::BuildFIR(BuildContext* ctx) {
  // A repeat asks for the same key frame again.
  const uint8_t sequence_number =
      ctx->repeat ? sequence_number_fir_
                  : static_cast<uint8_t>(sequence_number_fir_ + 1);
  const RtcpBuildResult result =
      WriteFir(&ctx->buffer, ssrc_, remote_ssrc_, sequence_number);
  if (result != kBuildOk)
    return result;
  // Stored only after the write succeeded, so a request that did not fit does not use up a number.
  sequence_number_fir_ = sequence_number;
  TRACE_EVENT_INSTANT0(kTraceCategory, "RTCPSender::FIR");
  ++packet_type_counter_.fir_packets;
  TRACE_COUNTER_ID1(kTraceCategory, "RTCP_FIRCount", ssrc_,
                    packet_type_counter_.fir_packets);
  return kBuildOk;
}

// Counts the sequence numbers the writer hands back in consumed, not the whole list it was given,
// so the request statistics follow what went into the packet.
RtcpBuildResult RTCPSender::BuildNACK(BuildContext* ctx) {
  std::vector<uint16_t> consumed;
  std::string text;
  const RtcpBuildResult result =
      WriteNack(&ctx->buffer, ssrc_, remote_ssrc_, ctx->nack_list,
                ctx->nack_size, &consumed, &text);
  if (result != kBuildOk)
    return result;
  for (uint16_t seq : consumed)
    nack_stats_.ReportRequest(seq);
  packet_type_counter_.nack_requests = nack_stats_.requests();
  packet_type_counter_.unique_nack_requests = nack_stats_.unique_requests();
  TRACE_EVENT_INSTANT1(kTraceCategory, "RTCPSender::NACK", "nacks", text);
  ++packet_type_counter_.nack_packets;
  TRACE_COUNTER_ID1(kTraceCategory, "RTCP_NACKCount", ssrc_,
                    packet_type_counter_.nack_packets);
  return kBuildOk;
}

// Needs feedback_state.module. Without one the build fails and PrepareRTCP drops the whole packet,
// so while TMMBR is enabled every send must supply it. The module is called with the sender lock
// held.
RtcpBuildResult RTCPSender::BuildTMMBR(BuildContext* ctx) {
  if (!ctx->feedback_state.module)
    return kBuildFailed;
  // What the remote side announced is the starting point.
  bool tmmbr_owner = false;
  TmmbrSet* candidate_set = tmmbr_help_.AllocateCandidateSet(0);
  ctx->feedback_state.module->BoundingSet(&tmmbr_owner, candidate_set);
  return WriteTmmbr(&ctx->buffer, ssrc_, remote_ssrc_, tmmbr_send_,
                    packet_oh_send_, &tmmbr_help_, tmmbr_owner);
}

RtcpBuildResult RTCPSender::BuildREMB(BuildContext* ctx) {
  const RtcpBuildResult result =
      WriteRemb(&ctx->buffer, ssrc_, remb_bitrate_, remb_ssrcs_);
  if (result == kBuildOk)
    TRACE_EVENT_INSTANT0(kTraceCategory, "RTCPSender::REMB");
  return result;
}

// Remembers the reference time under its middle NTP bits, the value a peer echoes in its DLRR
// block, so that SendTimeOfXrRrReport can find when it left. At 60 entries one is removed to make
// room.
RtcpBuildResult RTCPSender::BuildReceiverReferenceTime(BuildContext* ctx) {
  if (last_xr_rr_.size() >= static_cast<size_t>(kMaxXrReferenceTimes))
    last_xr_rr_.erase(last_xr_rr_.begin());
  last_xr_rr_[MidNtp(ctx->ntp_sec, ctx->ntp_frac)] =
      Clock::NtpToMs(ctx->ntp_sec, ctx->ntp_frac);
  return WriteXrReferenceTime(&ctx->buffer, ssrc_, ctx->ntp_sec,
                              ctx->ntp_frac);
}

}  // namespace webrtc
