/*
 * Turns the items of a parsed RTCP compound packet into state kept per remote SSRC and into an
 * RtcpPacketInfo that later drives notifications. IncomingRTCPPacket walks the parser under
 * crit_rtcp_receiver_ and passes item groups to handlers, which update maps, counters and arrival
 * times and set bits in rtcpPacketTypeFlags. TriggerCallbacksFromRTCPPacket comes second, with the
 * same info: it acts on those bits and calls the owner and observers without that lock. Getters
 * and timeout checks read the same state under the same lock. Two handlers drop the lock while
 * asking the owner for a send time, so map pointers must not be kept across that.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"

#include <string.h>

#include <algorithm>
#include <atomic>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/lock_order.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Tracing categories with the disabled-by-default prefix record nothing unless a trace session
// asks for them by name.
const char kTraceCategory[] = "disabled-by-default-webrtc_rtp";

// FIRs closer together than this repeat one request.
const int64_t kRtcpMinFrameLengthMs = 17;
// Remote TMMBR state lives this long after the last RTCP of its sender.
const int64_t kRtcpInfoTimeoutMs = 25000;
const int64_t kRembLogIntervalMs = 10000;

// Takes the middle 32 bits of a 64-bit NTP time: 16 bits of seconds and 16 bits of fraction, so
// one unit is 1/65536 s. With secs 0x00012345 and frac 0x80000000 the result is 0x23458000. The
// upper seconds bits are lost, so such values wrap about every 18 hours and are only good for
// differences.
uint32_t MidNtp(uint32_t secs, uint32_t frac) {
  return (secs << 16) | (frac >> 16);
}

// 1/65536 s units to ms.
int64_t CompactNtpToMs(uint32_t compact) {
  // Fraction and whole seconds are converted apart, both in 64 bits so that the multiplication by
  // 1000 cannot overflow. For 0x00018000 the fraction gives 32768 * 1000 / 65536 = 500 and the
  // seconds give 1000, so 1500 ms.
  return static_cast<int64_t>(compact & 0x0000FFFF) * 1000 / 65536 +
         static_cast<int64_t>(compact >> 16) * 1000;
}

// The process-wide REMB log timer: one line every 10 s for all receivers.
std::atomic<uint32_t> g_last_remb_log_ms(0);
// Tells a timer that was never set from one set at time 0. Without it the first REMB line would be
// held back while rtc::Time() is still below the interval.
std::atomic<bool> g_remb_logged(false);

}  // namespace

// The clock, the owner and the observers are kept as raw pointers that the destructor does not
// delete, so they must outlive this object. The three observers may be null and are tested before
// use; clock and owner are used without a test. Zero in the time fields means that nothing has
// arrived yet.
RTCPReceiver::RTCPReceiver(int32_t /*id*/, Clock* clock, bool receiver_only,
                           RtcpPacketCountListener* packet_type_counter_observer,
                           RtcpBandwidthListener* rtcp_bandwidth_observer,
                           RtcpKeyFrameListener* rtcp_intra_frame_observer,
                           RtcpReceiverModule* owner)
    : clock_(clock),
      receiver_only_(receiver_only),
      method_(kRtcpModeOff),
      last_received_(0),
      owner_(owner),
      crit_feedbacks_(CriticalSectionWrapper::CreateCriticalSection()),
      cb_rtcp_bandwidth_observer_(rtcp_bandwidth_observer),
      cb_rtcp_intra_frame_observer_(rtcp_intra_frame_observer),
      crit_rtcp_receiver_(CriticalSectionWrapper::CreateCriticalSection()),
      main_ssrc_(0),
      remote_ssrc_(0),
      remote_sender_ntp_secs_(0),
      remote_sender_ntp_frac_(0),
      remote_sender_rtp_timestamp_(0),
      remote_sender_packet_count_(0),
      remote_sender_octet_count_(0),
      last_received_sr_ntp_secs_(0),
      last_received_sr_ntp_frac_(0),
      last_received_xr_ntp_secs_(0),
      last_received_xr_ntp_frac_(0),
      xr_rr_rtt_ms_(0),
      last_received_rb_ms_(0),
      last_increased_sequence_number_ms_(0),
      stats_callback_(nullptr),
      packet_type_counter_observer_(packet_type_counter_observer) {}

// The maps hold raw pointers made with new by the two Create methods, so clearing the maps alone
// would leak the entries.
RTCPReceiver::~RTCPReceiver() {
  for (auto& source : received_report_blocks_) {
    for (auto& block : source.second)
      delete block.second;
  }
  for (auto& info : received_info_map_)
    delete info.second;
}

int64_t RTCPReceiver::LastReceived() {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  return last_received_;
}

void RTCPReceiver::SetRTCPStatus(RtcpMode method) {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  method_ = method;
}

// Gives the newest arrival time over all remote senders. HandleSenderReceiverReport stamps
// lastTimeReceived for sender reports too, so those count as well. The result is -1 with no known
// sender, and can be 0 once the timers have expired the senders that are left.
int64_t RTCPReceiver::LastReceivedReceiverReport() const {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  int64_t last_received_rr = -1;
  for (const auto& info : received_info_map_) {
    if (info.second->lastTimeReceived > last_received_rr)
      last_received_rr = info.second->lastTimeReceived;
  }
  return last_received_rr;
}

void RTCPReceiver::SetRemoteSSRC(uint32_t ssrc) {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  // A new remote stream: what the old one sent is no longer its info.
  remote_sender_ntp_secs_ = 0;
  remote_sender_ntp_frac_ = 0;
  remote_sender_rtp_timestamp_ = 0;
  remote_sender_packet_count_ = 0;
  remote_sender_octet_count_ = 0;
  last_received_sr_ntp_secs_ = 0;
  last_received_sr_ntp_frac_ = 0;
  // Changed under the same lock hold as the resets above, so no reader can pair the new SSRC with
  // the sender info of the old stream.
  remote_ssrc_ = ssrc;
}

uint32_t RTCPReceiver::RemoteSSRC() const {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  return remote_ssrc_;
}

// Replaces the main SSRC and the registered set together, so that a packet is never matched
// against a mix of old and new. HandleReportBlock and the DLRR path filter on the set, while
// feedback such as PLI and NACK is matched against the main SSRC alone.
void RTCPReceiver::SetSsrcs(uint32_t main_ssrc,
                            const std::set<uint32_t>& registered) {
  uint32_t old_ssrc = 0;
  {
    RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
    old_ssrc = main_ssrc_;
    main_ssrc_ = main_ssrc;
    registered_ssrcs_ = registered;
  }
  // Called after the lock is released, so the observer may call back into this object without
  // holding it. The old value was copied inside the lock for this; an unchanged SSRC gives no
  // call.
  if (cb_rtcp_intra_frame_observer_ && old_ssrc != main_ssrc)
    cb_rtcp_intra_frame_observer_->OnLocalSsrcChanged(old_ssrc, main_ssrc);
}

// Looks up what remote_ssrc reported about our main SSRC; reports about other registered SSRCs are
// not considered. Each output pointer may be null to skip that value. It returns -1 when there is
// no such block. A block whose reports never matched a known send time has not had its RTT fields
// updated.
int32_t RTCPReceiver::RTT(uint32_t remote_ssrc, int64_t* last_rtt,
                          int64_t* avg_rtt, int64_t* min_rtt,
                          int64_t* max_rtt) const {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  const ReceivedReportBlock* block =
      GetReportBlockInformation(remote_ssrc, main_ssrc_);
  if (!block)
    return -1;
  if (last_rtt)
    *last_rtt = block->RTT;
  if (avg_rtt)
    *avg_rtt = block->avgRTT;
  if (min_rtt)
    *min_rtt = block->minRTT;
  if (max_rtt)
    *max_rtt = block->maxRTT;
  return 0;
}

bool RTCPReceiver::GetAndResetXrRrRtt(int64_t* rtt_ms) {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  // Zero stands for no new measurement, which works because HandleXr stores at least 1 ms. Reading
  // clears the value, so each measurement is handed out once; a newer one overwrites one not yet
  // read.
  if (xr_rr_rtt_ms_ == 0)
    return false;
  *rtt_ms = xr_rr_rtt_ms_;
  xr_rr_rtt_ms_ = 0;
  return true;
}

// Reports the NTP and RTP times from the last sender report of the remote stream, along with our
// own NTP time at its arrival. It returns true even before a sender report has come, in which case
// the values are all zero. Null outputs are skipped.
bool RTCPReceiver::NTP(uint32_t* received_ntp_secs,
                       uint32_t* received_ntp_frac,
                       uint32_t* rtcp_arrival_time_secs,
                       uint32_t* rtcp_arrival_time_frac,
                       uint32_t* rtcp_timestamp) const {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  if (received_ntp_secs)
    *received_ntp_secs = remote_sender_ntp_secs_;
  if (received_ntp_frac)
    *received_ntp_frac = remote_sender_ntp_frac_;
  if (rtcp_arrival_time_frac)
    *rtcp_arrival_time_frac = last_received_sr_ntp_frac_;
  if (rtcp_arrival_time_secs)
    *rtcp_arrival_time_secs = last_received_sr_ntp_secs_;
  if (rtcp_timestamp)
    *rtcp_timestamp = remote_sender_rtp_timestamp_;
  return true;
}

int32_t RTCPReceiver::SenderInfoReceived(uint32_t* ntp_secs,
                                         uint32_t* ntp_frac,
                                         uint32_t* rtp_timestamp,
                                         uint32_t* packet_count,
                                         uint32_t* octet_count) const {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  // The arrival seconds serve as the mark that a sender report came. SetRemoteSSRC zeroes them, so
  // after a change of stream this fails until the new stream has sent one. Unlike in NTP, the
  // output pointers must not be null.
  if (last_received_sr_ntp_secs_ == 0)
    return -1;
  *ntp_secs = remote_sender_ntp_secs_;
  *ntp_frac = remote_sender_ntp_frac_;
  *rtp_timestamp = remote_sender_rtp_timestamp_;
  *packet_count = remote_sender_packet_count_;
  *octet_count = remote_sender_octet_count_;
  return 0;
}

// Supplies what a DLRR answer needs: who sent the last reference time, its compact form, and how
// long ago it arrived here. It returns false and leaves info untouched until a reference time has
// been received.
bool RTCPReceiver::LastReceivedXrReferenceTimeInfo(
    XrReceiveTimeInfo* info) const {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  if (last_received_xr_ntp_secs_ == 0 && last_received_xr_ntp_frac_ == 0)
    return false;
  info->sourceSSRC = remote_xr_receive_time_info_.sourceSSRC;
  info->lastRR = remote_xr_receive_time_info_.lastRR;
  uint32_t secs = 0, frac = 0;
  clock_->CurrentNtp(secs, frac);
  // Both terms are compact NTP values, so the difference is in 1/65536 s. Unsigned subtraction
  // stays right when the 16-bit seconds wrap between them: 0x00008000 - 0xFFFF8000 is 0x00010000,
  // one second.
  info->delaySinceLastRR =
      MidNtp(secs, frac) -
      MidNtp(last_received_xr_ntp_secs_, last_received_xr_ntp_frac_);
  return true;
}

// Appends one block for each pair of local source and remote reporter. The vector is not cleared
// first, so a caller that reuses one keeps its old entries.
int32_t RTCPReceiver::StatisticsReceived(
    std::vector<RtcpReportBlock>* receive_blocks) const {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  for (const auto& source : received_report_blocks_) {
    for (const auto& block : source.second)
      receive_blocks->push_back(block.second->remoteReceiveBlock);
  }
  return 0;
}

bool RTCPReceiver::CNAME(uint32_t remote_ssrc, std::string* cname) const {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  auto it = received_cname_map_.find(remote_ssrc);
  if (it == received_cname_map_.end())
    return false;
  *cname = it->second;
  return true;
}

RtcpPacketCounters RTCPReceiver::packet_counters() const {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  return packet_type_counter_;
}

// Returns the entry for this sender, making it on first sight. The map owns it, and
// UpdateRTCPReceiveInformationTimers may delete it, so the pointer is good only while the lock is
// held. Only sender and receiver reports create entries; the feedback handlers use
// GetReceiveInformation and so see a sender only after its first report.
RemoteSsrcInfo* RTCPReceiver::CreateReceiveInformation(uint32_t remote_ssrc) {
  auto it = received_info_map_.find(remote_ssrc);
  if (it != received_info_map_.end())
    return it->second;
  RemoteSsrcInfo* info = new RemoteSsrcInfo();
  received_info_map_[remote_ssrc] = info;
  return info;
}

RemoteSsrcInfo* RTCPReceiver::GetReceiveInformation(uint32_t remote_ssrc) {
  auto it = received_info_map_.find(remote_ssrc);
  return it == received_info_map_.end() ? nullptr : it->second;
}

// The map is nested by the SSRC reported on and then by the SSRC that reports, the reverse of the
// parameter order. Swapping the arguments would compile and file the block under the wrong pair.
// The caller must hold the lock.
ReceivedReportBlock* RTCPReceiver::CreateOrGetReportBlockInformation(
    uint32_t remote_ssrc, uint32_t source_ssrc) {
  ReportBlockInfoMap& blocks = received_report_blocks_[source_ssrc];
  auto it = blocks.find(remote_ssrc);
  if (it != blocks.end())
    return it->second;
  ReceivedReportBlock* block = new ReceivedReportBlock();
  blocks[remote_ssrc] = block;
  return block;
}

const ReceivedReportBlock* RTCPReceiver::GetReportBlockInformation(
    uint32_t remote_ssrc, uint32_t source_ssrc) const {
  auto source = received_report_blocks_.find(source_ssrc);
  if (source == received_report_blocks_.end())
    return nullptr;
  auto it = source->second.find(remote_ssrc);
  return it == source->second.end() ? nullptr : it->second;
}

// Runs all handlers for one compound packet under a single lock hold, apart from the gaps where a
// send time is asked for. What has to be told to others is gathered in info and is not sent from
// here, except for the counters and the CNAME callback.
int32_t RTCPReceiver::IncomingRTCPPacket(RtcpPacketInfo& info,
                                         RtcpCompoundParser* parser) {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  last_received_ = clock_->TimeInMilliseconds();
  // A value of -1 marks that no packet has been seen, so the time is set once and then stays.
  if (packet_type_counter_.first_packet_time_ms == -1)
    packet_type_counter_.first_packet_time_ms = last_received_;

  RtcpItemKind kind = parser->First();
  // Every branch must move the parser on by at least one item, or this loop would not end. A
  // handler stops at the first item that is not its own and leaves it current, so the kind is read
  // again below without another Next().
  while (kind != kRtcpItemNone) {
    switch (kind) {
      case kRtcpItemSr:
      case kRtcpItemRr:
        HandleSenderReceiverReport(parser, info);
        break;
      case kRtcpItemSdes:
        HandleSDES(parser);
        break;
      case kRtcpItemBye:
        HandleBYE(parser);
        break;
      case kRtcpItemJitterReport:
        HandleJitter(parser, info);
        break;
      case kRtcpItemNack:
        HandleNACK(parser, info);
        break;
      case kRtcpItemPli:
        HandlePLI(parser, info);
        break;
      case kRtcpItemFir:
        HandleFIR(parser, info);
        break;
      case kRtcpItemSli:
        HandleSLI(parser, info);
        break;
      case kRtcpItemRpsi:
        HandleRPSI(parser, info);
        break;
      case kRtcpItemPsfbApp:
        HandlePsfbApp(parser, info);
        break;
      case kRtcpItemTmmbr:
        HandleTMMBR(parser, info);
        break;
      case kRtcpItemTmmbn:
        HandleTMMBN(parser, info);
        break;
      case kRtcpItemSrRequest:
        info.rtcpPacketTypeFlags |= kRtcpKindSrRequest;
        parser->Next();
        break;
      case kRtcpItemXr:
        HandleXr(parser, info);
        break;
      case kRtcpItemApp:
        HandleApp(parser, info);
        break;
      // Skips items that no handler claims, so one unknown block does not hide what follows it in
      // the compound packet.
      default:
        parser->Next();
        break;
    }
    kind = parser->CurrentKind();
  }

  if (packet_type_counter_observer_) {
    // This observer runs with crit_rtcp_receiver_ held, so it must not wait for a lock that is
    // ordered before it.
    packet_type_counter_observer_->CountersUpdated(main_ssrc_,
                                                   packet_type_counter_);
  }
  return 0;
}

void RTCPReceiver::HandleSenderReceiverReport(RtcpCompoundParser* parser,
                                              RtcpPacketInfo& info) {
  const RtcpItem& item = parser->CurrentItem();
  const bool is_sr = parser->CurrentKind() == kRtcpItemSr;
  const uint32_t remote_ssrc =
      is_sr ? item.sr.sender_ssrc : item.rr.sender_ssrc;
  info.remoteSSRC = remote_ssrc;
  // Made for senders other than our remote stream as well, since TMMBR and FIR state is kept for
  // each sender.
  RemoteSsrcInfo* ptr_receive_info = CreateReceiveInformation(remote_ssrc);

  if (is_sr) {
    TRACE_EVENT_INSTANT2(kTraceCategory, "SR", "remote_ssrc", remote_ssrc,
                         "ssrc", main_ssrc_);
    if (remote_ssrc_ == remote_ssrc) {
      // Only the stream we receive gives the sender info.
      info.rtcpPacketTypeFlags |= kRtcpKindSr;
      info.ntp_secs = item.sr.ntp_most_significant;
      info.ntp_frac = item.sr.ntp_least_significant;
      info.rtp_timestamp = item.sr.rtp_timestamp;
      remote_sender_ntp_secs_ = item.sr.ntp_most_significant;
      remote_sender_ntp_frac_ = item.sr.ntp_least_significant;
      remote_sender_rtp_timestamp_ = item.sr.rtp_timestamp;
      remote_sender_packet_count_ = item.sr.sender_packet_count;
      remote_sender_octet_count_ = item.sr.sender_octet_count;
      // Our own clock at arrival, kept beside the sender's NTP time so that NTP() can give both
      // halves of the pair.
      clock_->CurrentNtp(last_received_sr_ntp_secs_,
                         last_received_sr_ntp_frac_);
    } else {
      // A sender report from another stream still carries report blocks, so it is flagged like a
      // receiver report: its blocks get used and its sender info is ignored.
      info.rtcpPacketTypeFlags |= kRtcpKindRr;
    }
  } else {
    TRACE_EVENT_INSTANT2(kTraceCategory, "RR", "remote_ssrc", remote_ssrc,
                         "ssrc", main_ssrc_);
    info.rtcpPacketTypeFlags |= kRtcpKindRr;
  }
  // Written before the block loop on purpose. HandleReportBlock lets go of the lock, and in that
  // gap the timers may delete this entry, so ptr_receive_info must not be used after the loop
  // begins.
  ptr_receive_info->lastTimeReceived = clock_->TimeInMilliseconds();

  RtcpItemKind kind = parser->Next();
  while (kind == kRtcpItemReportBlock) {
    HandleReportBlock(*parser, info, remote_ssrc);
    kind = parser->Next();
  }
}

// Stores one report block and derives a round-trip time from it. The time is our current NTP time,
// less the delay the remote held our sender report, less the time we sent that report. It must be
// called with the lock held exactly once by the caller, because it leaves and enters it again.
void RTCPReceiver::HandleReportBlock(const RtcpCompoundParser& parser,
                                     RtcpPacketInfo& info,
                                     uint32_t remote_ssrc) {
  // The parser's item is copied: the lock is let go below and the caller
  // keeps the parser, but better not to rely on that.
  const auto rb = parser.CurrentItem().report_block;
  // Blocks about streams other than ours are for someone else.
  if (registered_ssrcs_.find(rb.ssrc) == registered_ssrcs_.end())
    return;

  // The sender's lock comes before ours: let ours go while asking it.
  ReportLockReleased(LockRank::kRtcpReceiver, crit_rtcp_receiver_.get());
  crit_rtcp_receiver_->Leave();
  const int64_t send_time_ms = owner_->SendTimeOfSendReport(rb.last_sr);
  // Taken again because the scoped lock in IncomingRTCPPacket will release it at the end. Other
  // threads may have changed the maps meanwhile, which is why the block is looked up only after
  // this line.
  crit_rtcp_receiver_->Enter();
  ReportLockAcquired(LockRank::kRtcpReceiver, crit_rtcp_receiver_.get());

  ReceivedReportBlock* block =
      CreateOrGetReportBlockInformation(remote_ssrc, rb.ssrc);
  last_received_rb_ms_ = clock_->TimeInMilliseconds();
  block->remoteReceiveBlock.remoteSSRC = remote_ssrc;
  block->remoteReceiveBlock.sourceSSRC = rb.ssrc;
  block->remoteReceiveBlock.fractionLost = rb.fraction_lost;
  block->remoteReceiveBlock.cumulativeLost = rb.cumulative_lost;
  // Compared before the new value is stored. An unchanged number means that the remote got nothing
  // new from us, and then only last_received_rb_ms_ moves; RtcpRrSequenceNumberTimeout depends on
  // that difference.
  if (rb.extended_highest_sequence_number >
      block->remoteReceiveBlock.extendedHighSeqNum) {
    last_increased_sequence_number_ms_ = clock_->TimeInMilliseconds();
  }
  block->remoteReceiveBlock.extendedHighSeqNum =
      rb.extended_highest_sequence_number;
  block->remoteReceiveBlock.jitter = rb.jitter;
  block->remoteReceiveBlock.delaySinceLastSR = rb.delay_last_sr;
  block->remoteReceiveBlock.lastSR = rb.last_sr;
  if (rb.jitter > block->remoteMaxJitter)
    block->remoteMaxJitter = rb.jitter;

  int64_t rtt = 0;
  // No positive send time means no RTT can be worked out from this block, so the earlier RTT
  // values stay as they are.
  if (send_time_ms > 0) {
    const int64_t delay_ms = CompactNtpToMs(rb.delay_last_sr);
    // Both clock values must be NTP milliseconds. With the clock at 10000, a send time of 8400 and
    // a delay of 0x00018000, the RTT is 10000 - 1500 - 8400 = 100 ms.
    rtt = clock_->CurrentNtpInMilliseconds() - delay_ms - send_time_ms;
    // Rounding or clock steps can give zero or less. It is raised to 1 because a minRTT of 0 is
    // read below as not yet set.
    if (rtt <= 0)
      rtt = 1;
    if (rtt > block->maxRTT)
      block->maxRTT = rtt;
    if (block->minRTT == 0 || rtt < block->minRTT)
      block->minRTT = rtt;
    block->RTT = rtt;
    // Keeps a running mean without storing samples. With 3 samples averaging 100 and a new RTT of
    // 140, the weights are 0.75 and 0.25, so the mean is 75 + 35 = 110. Adding 0.5 before the cast
    // rounds to the nearest integer. The first sample is taken as it is, in the else branch.
    if (block->numAverageCalcs != 0) {
      const float n = static_cast<float>(block->numAverageCalcs);
      const float ac = n / (n + 1);
      const float new_average = ac * static_cast<float>(block->avgRTT) +
                                (1 / (n + 1)) * static_cast<float>(rtt);
      block->avgRTT = static_cast<int64_t>(new_average + 0.5f);
    } else {
      block->avgRTT = rtt;
    }
    block->numAverageCalcs++;
  }
  TRACE_COUNTER_ID1(kTraceCategory, "RR_RTT", rb.ssrc, rtt);
  info.report_blocks.push_back(block->remoteReceiveBlock);
  // With several blocks in a packet the last one decides info.rtt. If that block had no send time,
  // this is the RTT from an earlier report.
  info.rtt = block->RTT;
}

void RTCPReceiver::HandleSDES(RtcpCompoundParser* parser) {
  RtcpItemKind kind = parser->Next();
  while (kind == kRtcpItemSdesCname) {
    const auto& cname = parser->CurrentItem().cname;
    // At most 255 characters, whatever the parser let through.
    const size_t length = strnlen(cname.cname, kRtcpCnameSize - 1);
    std::string& stored = received_cname_map_[cname.ssrc];
    stored.assign(cname.cname, length);
    {
      // Taken while the receiver lock is held, so the order is receiver lock first, then this one.
      // Code that holds crit_feedbacks_ must not go on to wait for the receiver lock.
      CriticalSectionScoped lock(crit_feedbacks_.get());
      if (stats_callback_)
        stats_callback_->OnCnameChanged(stored.c_str(), cname.ssrc);
    }
    kind = parser->Next();
  }
}

// Drops the report blocks and the CNAME of a leaving source at once, but only marks its
// RemoteSsrcInfo for later removal. The block map is keyed first by source, so every inner map has
// to be searched for the leaving reporter.
void RTCPReceiver::HandleBYE(RtcpCompoundParser* parser) {
  const uint32_t ssrc = parser->CurrentItem().bye.ssrc;
  for (auto& source : received_report_blocks_) {
    auto it = source.second.find(ssrc);
    if (it != source.second.end()) {
      delete it->second;
      source.second.erase(it);
    }
  }
  // The timers remove it once its TMMBR state has expired too.
  RemoteSsrcInfo* info = GetReceiveInformation(ssrc);
  if (info)
    info->readyForDelete = true;
  received_cname_map_.erase(ssrc);
  // A round-trip time not yet read is dropped, so GetAndResetXrRrRtt returns false until the next
  // DLRR.
  xr_rr_rtt_ms_ = 0;
  parser->Next();
}

void RTCPReceiver::HandleJitter(RtcpCompoundParser* parser,
                                RtcpPacketInfo& info) {
  RtcpItemKind kind = parser->Next();
  while (kind == kRtcpItemJitterValue) {
    info.rtcpPacketTypeFlags |= kRtcpKindJitterReport;
    // With several jitter values in one report the last one is kept.
    info.interArrivalJitter = parser->CurrentItem().jitter.jitter;
    kind = parser->Next();
  }
}

void RTCPReceiver::HandleNACK(RtcpCompoundParser* parser,
                              RtcpPacketInfo& info) {
  const uint32_t media_ssrc = parser->CurrentItem().feedback.media_ssrc;
  RtcpItemKind kind = parser->Next();
  // A pure receiver has sent nothing to repeat, and a NACK about another stream is not for us. The
  // entries still have to be read past, so that the parser stops at the next item that is not a
  // NACK entry.
  if (receiver_only_ || main_ssrc_ != media_ssrc) {
    while (kind == kRtcpItemNackEntry)
      kind = parser->Next();
    return;
  }
  info.nackSequenceNumbers.clear();
  while (kind == kRtcpItemNackEntry) {
    const auto& nack = parser->CurrentItem().nack;
    info.AddNackSequenceNumber(nack.packet_id);
    nack_stats_.ReportRequest(nack.packet_id);
    uint16_t bitmask = nack.bitmask;
    // Each entry names one lost packet and has a 16-bit mask for the packets after it, where bit 0
    // means packet_id + 1. The cast wraps the sum to 16 bits: packet_id 65535 with mask 0x0005
    // asks for 65535, 0 and 2.
    for (int i = 1; i <= 16; ++i) {
      if (bitmask & 0x01) {
        const uint16_t seq = static_cast<uint16_t>(nack.packet_id + i);
        info.AddNackSequenceNumber(seq);
        nack_stats_.ReportRequest(seq);
      }
      bitmask = static_cast<uint16_t>(bitmask >> 1);
    }
    info.rtcpPacketTypeFlags |= kRtcpKindNack;
    kind = parser->Next();
  }
  if (info.rtcpPacketTypeFlags & kRtcpKindNack) {
    ++packet_type_counter_.nack_packets;
    // nack_stats_ holds the running totals, so they are copied here and not added; only
    // nack_packets counts up at this point.
    packet_type_counter_.nack_requests = nack_stats_.requests();
    packet_type_counter_.unique_nack_requests = nack_stats_.unique_requests();
  }
}

void RTCPReceiver::HandlePLI(RtcpCompoundParser* parser,
                             RtcpPacketInfo& info) {
  if (main_ssrc_ == parser->CurrentItem().feedback.media_ssrc) {
    TRACE_EVENT_INSTANT0(kTraceCategory, "PLI");
    ++packet_type_counter_.pli_packets;
    info.rtcpPacketTypeFlags |= kRtcpKindPli;
  }
  parser->Next();
}

// Counts every FIR entry for our main SSRC but flags a key frame request only for new ones. The
// sender's entry is looked up before Next(), while the feedback header is still the current item.
void RTCPReceiver::HandleFIR(RtcpCompoundParser* parser,
                             RtcpPacketInfo& info) {
  RemoteSsrcInfo* ptr_receive_info =
      GetReceiveInformation(parser->CurrentItem().feedback.sender_ssrc);
  RtcpItemKind kind = parser->Next();
  while (kind == kRtcpItemFirEntry) {
    const auto& fir = parser->CurrentItem().fir;
    if (main_ssrc_ == fir.ssrc) {
      ++packet_type_counter_.fir_packets;
      if (ptr_receive_info) {
        const int64_t now = clock_->TimeInMilliseconds();
        // A repeated sequence number, or a FIR right after the last one,
        // asks for the same key frame again.
        if (fir.command_sequence_number !=
                ptr_receive_info->lastFIRSequenceNumber &&
            now - ptr_receive_info->lastFIRRequest > kRtcpMinFrameLengthMs) {
          ptr_receive_info->lastFIRRequest = now;
          ptr_receive_info->lastFIRSequenceNumber =
              fir.command_sequence_number;
          info.rtcpPacketTypeFlags |= kRtcpKindFir;
        }
      } else {
        // A sender that has not yet sent a report has no entry to compare with, so its FIR counts
        // without the repeat filter.
        info.rtcpPacketTypeFlags |= kRtcpKindFir;
      }
    }
    kind = parser->Next();
  }
}

void RTCPReceiver::HandleSLI(RtcpCompoundParser* parser,
                             RtcpPacketInfo& info) {
  // The media SSRC is part of the header item, so it must be read before Next() moves on to the
  // entries.
  const bool ours = main_ssrc_ == parser->CurrentItem().feedback.media_ssrc;
  RtcpItemKind kind = parser->Next();
  while (kind == kRtcpItemSliEntry) {
    if (ours) {
      info.rtcpPacketTypeFlags |= kRtcpKindSli;
      info.sliPictureId = parser->CurrentItem().sli.picture_id;
    }
    kind = parser->Next();
  }
}

void RTCPReceiver::HandleRPSI(RtcpCompoundParser* parser,
                              RtcpPacketInfo& info) {
  const bool ours = main_ssrc_ == parser->CurrentItem().feedback.media_ssrc;
  RtcpItemKind kind = parser->Next();
  // The header and its payload share one kind, so a well-formed message yields the same kind
  // twice. Anything else is left as the current item for the loop in IncomingRTCPPacket.
  if (kind != kRtcpItemRpsi)
    return;
  if (ours) {
    const auto& rpsi = parser->CurrentItem().rpsi;
    info.rtcpPacketTypeFlags |= kRtcpKindRpsi;
    if (rpsi.number_of_valid_bits % 8 == 0) {
      // The byte count is capped at the size of the array, so a large bit count cannot read past
      // its end.
      const size_t bytes =
          std::min<size_t>(rpsi.number_of_valid_bits / 8, kRtcpRpsiDataSize);
      uint64_t picture_id = 0;
      // Each byte carries 7 bits, most significant group first; the top bit is masked off. The
      // bytes 0x81 0x05 give 1 * 128 + 5 = 133.
      for (size_t n = 0; n < bytes; ++n) {
        picture_id <<= 7;
        picture_id += rpsi.native_bit_string[n] & 0x7F;
      }
      info.rpsiPictureId = picture_id;
    }
  }
  parser->Next();
}

// Takes the REMB estimate out of an application-layer feedback message. If a needed item is not
// there, it returns with the unexpected item still current, since the first Next() has already
// made progress.
void RTCPReceiver::HandlePsfbApp(RtcpCompoundParser* parser,
                                 RtcpPacketInfo& info) {
  RtcpItemKind kind = parser->Next();
  if (kind != kRtcpItemRemb)
    return;
  kind = parser->Next();
  if (kind != kRtcpItemRembEntry)
    return;
  const auto& remb = parser->CurrentItem().remb;
  const uint32_t first_ssrc = remb.number_of_ssrcs > 0 ? remb.ssrcs[0] : 0;
  // Only estimates about our own streams may steer our send rate; anyone
  // else's would also grow per-SSRC state without bound downstream.
  if (first_ssrc == 0 || first_ssrc == main_ssrc_ ||
      registered_ssrcs_.count(first_ssrc) > 0) {
    info.rtcpPacketTypeFlags |= kRtcpKindRemb;
    info.receiverEstimatedMaxBitrate = remb.bitrate_bps;
    // Only the first listed SSRC is looked at. Zero here means that none was named, and
    // TriggerCallbacksFromRTCPPacket then uses the main SSRC in its place.
    info.rembSSRC = first_ssrc;
  }
  parser->Next();
}

void RTCPReceiver::HandleTMMBR(RtcpCompoundParser* parser,
                               RtcpPacketInfo& info) {
  const auto feedback = parser->CurrentItem().feedback;
  RemoteSsrcInfo* ptr_receive_info = GetReceiveInformation(feedback.sender_ssrc);
  // Read before Next(), while the entries are still ahead of the parser. AcceptsPacket decides
  // from this size whether the entries are used; if not, they are skipped one by one.
  const size_t bytes_left = parser->BytesLeftInPacket();
  RtcpItemKind kind = parser->Next();
  if (!ptr_receive_info || !TmmbrRequestSet::AcceptsPacket(bytes_left)) {
    while (kind == kRtcpItemTmmbrEntry)
      kind = parser->Next();
    return;
  }
  // A zero media SSRC makes the sender of the packet the owner of its requests.
  const uint32_t owner =
      feedback.media_ssrc != 0 ? feedback.media_ssrc : feedback.sender_ssrc;
  while (kind == kRtcpItemTmmbrEntry) {
    const auto& tmmb = parser->CurrentItem().tmmb;
    // The flag is set only if at least one entry was taken. It is what makes
    // TriggerCallbacksFromRTCPPacket run UpdateTMMBR, so a packet without a usable request causes
    // no new calculation.
    if (ptr_receive_info->tmmbr.AddRequest(
            tmmb.ssrc, main_ssrc_, tmmb.max_total_media_bitrate_kbps,
            tmmb.measured_overhead, owner, clock_->TimeInMilliseconds())) {
      info.rtcpPacketTypeFlags |= kRtcpKindTmmbr;
    }
    kind = parser->Next();
  }
}

// Stores the bounding set that a remote sender announces, replacing its earlier one; BoundingSet
// reads it later. A packet whose size is not accepted sets the flag but leaves the stored set as
// it was.
void RTCPReceiver::HandleTMMBN(RtcpCompoundParser* parser,
                               RtcpPacketInfo& info) {
  RemoteSsrcInfo* ptr_receive_info =
      GetReceiveInformation(parser->CurrentItem().feedback.sender_ssrc);
  const size_t bytes_left = parser->BytesLeftInPacket();
  RtcpItemKind kind = parser->Next();
  if (!ptr_receive_info) {
    while (kind == kRtcpItemTmmbnEntry)
      kind = parser->Next();
    return;
  }
  info.rtcpPacketTypeFlags |= kRtcpKindTmmbn;
  if (!TmmbrRequestSet::AcceptsPacket(bytes_left)) {
    while (kind == kRtcpItemTmmbnEntry)
      kind = parser->Next();
    return;
  }
  // An entry takes 8 bytes on the wire, so 24 bytes left give room for 3. The old set is cleared
  // here, before the new entries are added.
  ptr_receive_info->tmmbn.AllocateAndClear(
      static_cast<uint32_t>(bytes_left / 8));
  while (kind == kRtcpItemTmmbnEntry) {
    const auto& tmmb = parser->CurrentItem().tmmb;
    ptr_receive_info->tmmbn.AllocateKeeping(
        ptr_receive_info->tmmbn.lengthOfSet() + 1);
    ptr_receive_info->tmmbn.AddEntry(tmmb.max_total_media_bitrate_kbps,
                                     tmmb.measured_overhead, tmmb.ssrc);
    kind = parser->Next();
  }
}

void RTCPReceiver::HandleXr(RtcpCompoundParser* parser,
                            RtcpPacketInfo& info) {
  info.xr_originator_ssrc = parser->CurrentItem().xr.originator_ssrc;
  RtcpItemKind kind = parser->Next();
  // Goes through all blocks of the extended report. The DLRR header carries nothing used here and
  // is stepped over; the first item that is not part of an extended report, including the end
  // marker, ends the loop and stays current.
  while (true) {
    if (kind == kRtcpItemXrReferenceTime) {
      const auto& rt = parser->CurrentItem().xr_reference_time;
      // The sender's time and our arrival time are stored together, because
      // LastReceivedXrReferenceTimeInfo gives back the first and measures the delay from the
      // second.
      remote_xr_receive_time_info_.sourceSSRC = info.xr_originator_ssrc;
      remote_xr_receive_time_info_.lastRR =
          MidNtp(rt.ntp_most_significant, rt.ntp_least_significant);
      clock_->CurrentNtp(last_received_xr_ntp_secs_,
                         last_received_xr_ntp_frac_);
      info.rtcpPacketTypeFlags |= kRtcpKindXrReferenceTime;
    } else if (kind == kRtcpItemXrDlrrEntry) {
      // Copied and not referenced, because the lock is given up below while the entry is still in
      // use.
      const auto dlrr = parser->CurrentItem().xr_dlrr;
      if (registered_ssrcs_.count(dlrr.ssrc) > 0) {
        info.xr_dlrr_item = true;
        int64_t send_time_ms = 0;
        ReportLockReleased(LockRank::kRtcpReceiver, crit_rtcp_receiver_.get());
  crit_rtcp_receiver_->Leave();
        const bool found =
            owner_->SendTimeOfXrRrReport(dlrr.last_rr, &send_time_ms);
        crit_rtcp_receiver_->Enter();
  ReportLockAcquired(LockRank::kRtcpReceiver, crit_rtcp_receiver_.get());
        if (found) {
          // Same 1/65536 s units as in CompactNtpToMs: a delay of 0x00028000 is 500 + 2000 = 2500
          // ms.
          const int64_t delay_ms =
              ((static_cast<int64_t>(dlrr.delay_last_rr & 0xFFFF) * 1000) >>
               16) +
              static_cast<int64_t>(dlrr.delay_last_rr >> 16) * 1000;
          const int64_t rtt =
              clock_->CurrentNtpInMilliseconds() - delay_ms - send_time_ms;
          // Held at 1 or more because 0 tells GetAndResetXrRrRtt that there is no value.
          xr_rr_rtt_ms_ = std::max<int64_t>(rtt, 1);
          info.rtcpPacketTypeFlags |= kRtcpKindXrDlrr;
        }
      }
    } else if (kind == kRtcpItemXrVoipMetric) {
      const auto& voip = parser->CurrentItem().xr_voip;
      if (voip.ssrc == main_ssrc_) {
        info.VoIPMetric.reset(new RtcpVoipMetric(voip.metric));
        info.rtcpPacketTypeFlags |= kRtcpKindXrVoipMetric;
      }
    } else if (kind != kRtcpItemXrDlrr) {
      return;
    }
    kind = parser->Next();
  }
}

void RTCPReceiver::HandleApp(RtcpCompoundParser* parser,
                             RtcpPacketInfo& info) {
  info.rtcpPacketTypeFlags |= kRtcpKindApp;
  info.applicationSubType = parser->CurrentItem().app.subtype;
  info.applicationName = parser->CurrentItem().app.name;
  RtcpItemKind kind = parser->Next();
  while (kind == kRtcpItemAppData) {
    const auto& data = parser->CurrentItem().app_data;
    info.AddApplicationData(data.data, data.size);
    kind = parser->Next();
  }
}

// Tells whether report blocks have stopped for more than three report intervals. At 1000 ms and a
// last block at 5000, it turns true after 8000. Blocks about unregistered SSRCs do not reset the
// wait, since HandleReportBlock returns before it stores the time.
bool RTCPReceiver::RtcpRrTimeout(int64_t rtcp_interval_ms) {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  if (last_received_rb_ms_ == 0)
    return false;
  if (clock_->TimeInMilliseconds() >
      last_received_rb_ms_ + 3 * rtcp_interval_ms) {
    // Fire once until a new block arrives.
    last_received_rb_ms_ = 0;
    return true;
  }
  return false;
}

// Works like RtcpRrTimeout, but from the last time the highest received sequence number grew. It
// can therefore fire while reports still arrive, which means that the remote is alive but gets
// none of our packets.
bool RTCPReceiver::RtcpRrSequenceNumberTimeout(int64_t rtcp_interval_ms) {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  if (last_increased_sequence_number_ms_ == 0)
    return false;
  if (clock_->TimeInMilliseconds() >
      last_increased_sequence_number_ms_ + 3 * rtcp_interval_ms) {
    // Zero disarms the check, so it returns true once and stays quiet until the sequence number
    // grows again.
    last_increased_sequence_number_ms_ = 0;
    return true;
  }
  return false;
}

// Ages the state of remote senders and returns true if any TMMBR state was cleared, so that the
// caller knows the limits may have changed. Removal takes two calls: the first clears the requests
// and sets lastTimeReceived to 0, and a later one deletes the entry if a BYE marked it. Entries
// without a BYE stay, with their requests cleared.
bool RTCPReceiver::UpdateRTCPReceiveInformationTimers() {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  bool update_bounding_set = false;
  const int64_t now = clock_->TimeInMilliseconds();
  auto it = received_info_map_.begin();
  while (it != received_info_map_.end()) {
    RemoteSsrcInfo* info = it->second;
    if (info->lastTimeReceived) {
      if (now - info->lastTimeReceived > kRtcpInfoTimeoutMs) {
        info->tmmbr.Clear();
        info->lastTimeReceived = 0;
        update_bounding_set = true;
      }
      ++it;
    } else if (info->readyForDelete) {
      delete info;
      // erase returns the next entry, so the iterator moves on here and must not be incremented as
      // well.
      it = received_info_map_.erase(it);
    } else {
      ++it;
    }
  }
  return update_bounding_set;
}

// Copies the bounding set last announced by our remote stream and returns its length, or -1 if
// that stream has sent no report. tmmbr_owner is only ever set to true, so the caller must start
// it at false. With length 0 the output set is not touched.
int32_t RTCPReceiver::BoundingSet(bool* tmmbr_owner,
                                  TmmbrSet* bounding_set_rec) {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  auto it = received_info_map_.find(remote_ssrc_);
  if (it == received_info_map_.end())
    return -1;
  const TmmbrSet& tmmbn = it->second->tmmbn;
  const uint32_t length = tmmbn.lengthOfSet();
  if (length > 0) {
    bounding_set_rec->AllocateAndClear(length + 1);
    for (uint32_t i = 0; i < length; ++i) {
      if (tmmbn.Ssrc(i) == main_ssrc_)
        *tmmbr_owner = true;
      bounding_set_rec->SetEntry(i, tmmbn.Bitrate(i), tmmbn.Overhead(i),
                                 tmmbn.Ssrc(i));
    }
  }
  return static_cast<int32_t>(length);
}

// Has two modes. With a null candidate_set it returns the number of stored requests over all
// senders. Otherwise it fills the set from accumulated_size onwards, stops at size, and returns
// the index after the last one written. It returns -1 when no remote SSRC has been set.
int32_t RTCPReceiver::TMMBRReceived(uint32_t size, uint32_t accumulated_size,
                                    TmmbrSet* candidate_set) {
  RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
  if (remote_ssrc_ == 0)
    return -1;
  if (!candidate_set) {
    uint32_t total = 0;
    for (const auto& info : received_info_map_)
      total += info.second->tmmbr.Length();
    return static_cast<int32_t>(total);
  }
  uint32_t index = accumulated_size;
  const int64_t now = clock_->TimeInMilliseconds();
  for (auto& info : received_info_map_) {
    if (index >= size)
      break;
    info.second->tmmbr.CollectCandidates(now, candidate_set, &index, size);
  }
  return static_cast<int32_t>(index);
}

// Counts the stored requests, copies them, reduces them to the bounding set, passes that to the
// owner and reports the lowest bitrate to the observer. It must be called without the receiver
// lock, because it calls out to the owner and the observer.
int32_t RTCPReceiver::UpdateTMMBR() {
  int32_t size = TMMBRReceived(0, 0, nullptr);
  TmmbrSet* candidate_set = nullptr;
  if (size > 0) {
    candidate_set = tmmbr_.AllocateCandidateSet(static_cast<uint32_t>(size));
    // The lock was released since the count was taken, so requests may have been added. Passing
    // the counted size keeps the fill within what was allocated.
    TMMBRReceived(static_cast<uint32_t>(size), 0, candidate_set);
  } else {
    tmmbr_.AllocateCandidateSet(0);
  }
  TmmbrSet* bounding_set = nullptr;
  const int32_t num_bounding_set = tmmbr_.FindBoundingSet(&bounding_set);
  if (num_bounding_set == -1) {
    LOG(LS_WARNING) << "Failed to find TMMBR bounding set.";
    return -1;
  }
  // With no request left, or no remote SSRC, the owner gets null and not an empty set.
  owner_->SetTMMBN(size > 0 ? bounding_set : nullptr);
  uint32_t bitrate_kbps = 0;
  if (num_bounding_set > 0 && cb_rtcp_bandwidth_observer_ &&
      tmmbr_.CalcMinBitrate(&bitrate_kbps)) {
    // The TMMBR values are in kbps, while the observer is given bits per second.
    cb_rtcp_bandwidth_observer_->OnEstimatedBitrate(bitrate_kbps * 1000);
  }
  return 0;
}

void RTCPReceiver::RegisterRtcpStatisticsCallback(
    RtcpStatsListener* callback) {
  CriticalSectionScoped lock(crit_feedbacks_.get());
  stats_callback_ = callback;
}

RtcpStatsListener* RTCPReceiver::GetRtcpStatisticsCallback() {
  CriticalSectionScoped lock(crit_feedbacks_.get());
  return stats_callback_;
}

// Second half of packet handling, to be called after IncomingRTCPPacket with the info it filled.
// Each call out depends on a flag bit, so several requests of one kind in a packet lead to a
// single call.
void RTCPReceiver::TriggerCallbacksFromRTCPPacket(RtcpPacketInfo& info) {
  if (info.rtcpPacketTypeFlags & kRtcpKindTmmbr)
    UpdateTMMBR();
  uint32_t local_ssrc = 0;
  {
    RankedCriticalSectionScoped lock(crit_rtcp_receiver_.get(),
                                   LockRank::kRtcpReceiver);
    // Copied so that all callbacks below see the same SSRC and run without the receiver lock.
    local_ssrc = main_ssrc_;
  }
  if (!receiver_only_ && (info.rtcpPacketTypeFlags & kRtcpKindSrRequest))
    owner_->OnRequestSendReport();
  if (!receiver_only_ && (info.rtcpPacketTypeFlags & kRtcpKindNack) &&
      !info.nackSequenceNumbers.empty()) {
    LOG(LS_VERBOSE) << "Incoming NACK length: "
                    << info.nackSequenceNumbers.size();
    owner_->OnReceivedNACK(std::vector<uint16_t>(
        info.nackSequenceNumbers.begin(), info.nackSequenceNumbers.end()));
  }
  if (cb_rtcp_intra_frame_observer_) {
    // PLI and FIR both ask for a key frame, so a packet with both gives one request; the log then
    // names the PLI.
    if (info.rtcpPacketTypeFlags & (kRtcpKindPli | kRtcpKindFir)) {
      if (info.rtcpPacketTypeFlags & kRtcpKindPli) {
        LOG(LS_VERBOSE) << "Incoming PLI from SSRC " << info.remoteSSRC;
      } else {
        LOG(LS_VERBOSE) << "Incoming FIR from SSRC " << info.remoteSSRC;
      }
      cb_rtcp_intra_frame_observer_->OnKeyFrameRequest(local_ssrc);
    }
    if (info.rtcpPacketTypeFlags & kRtcpKindSli) {
      cb_rtcp_intra_frame_observer_->OnSliceLoss(local_ssrc,
                                                 info.sliPictureId);
    }
    if (info.rtcpPacketTypeFlags & kRtcpKindRpsi) {
      cb_rtcp_intra_frame_observer_->OnReferencePictureSelection(
          local_ssrc, info.rpsiPictureId);
    }
  }
  if (cb_rtcp_bandwidth_observer_) {
    if (info.rtcpPacketTypeFlags & kRtcpKindRemb) {
      const uint32_t ssrc = info.rembSSRC != 0 ? info.rembSSRC : local_ssrc;
      const uint32_t now = rtc::Time();
      // The unsigned difference stays right when the 32-bit millisecond clock wraps: from
      // 0xFFFFFF00 to 0x00000100 it is 512 ms, so the line is still held back. Only logging is
      // limited this way; the observer below gets every estimate.
      if (!g_remb_logged ||
          static_cast<int32_t>(now - g_last_remb_log_ms) >=
              kRembLogIntervalMs) {
        g_remb_logged = true;
        g_last_remb_log_ms = now;
        if (info.rembSSRC == 0) {
          LOG(LS_INFO) << this
                       << ": webrtc::RTCPReceiver::TriggerCallbacksFromRTCPPacket"
                       << ": Incoming REMB: "
                       << info.receiverEstimatedMaxBitrate
                       << ",Ssrc: " << info.rembSSRC
                       << "mainSsrc = " << local_ssrc;
        } else {
          LOG(LS_INFO) << this
                       << ": webrtc::RTCPReceiver::TriggerCallbacksFromRTCPPacket"
                       << ": Incoming REMB: "
                       << info.receiverEstimatedMaxBitrate
                       << ",Ssrc: " << info.rembSSRC;
        }
      }
      cb_rtcp_bandwidth_observer_->OnEstimatedBitrateForSsrc(
          ssrc, info.receiverEstimatedMaxBitrate);
    }
    // Also called for a report without blocks, in which case the observer gets an empty list.
    if (info.rtcpPacketTypeFlags & (kRtcpKindSr | kRtcpKindRr)) {
      cb_rtcp_bandwidth_observer_->OnReceiverReports(
          info.report_blocks, info.rtt, clock_->TimeInMilliseconds());
    }
  }
  if (!receiver_only_) {
    // Held during the callbacks, so a listener replaced through RegisterRtcpStatisticsCallback
    // gets no more calls from here once that method has returned. The listener must not call
    // methods that take the receiver lock, as HandleSDES takes the two locks in the other order.
    CriticalSectionScoped cs(crit_feedbacks_.get());
    if (stats_callback_) {
      for (const RtcpReportBlock& block : info.report_blocks) {
        RtcpStreamStats stats;
        stats.cumulative_lost = block.cumulativeLost;
        stats.extended_max_sequence_number = block.extendedHighSeqNum;
        stats.fraction_lost = block.fractionLost;
        stats.jitter = block.jitter;
        stats_callback_->OnStatisticsUpdated(stats, block.sourceSSRC);
      }
    }
  }
}

}  // namespace webrtc
