/*
 * Counts received RTP packets per SSRC and derives RTCP report figures, jitter, bitrate and
 * ordering answers from them. ReceiveStatisticsImpl finds or creates the statistician for a
 * packet's SSRC and hands the packet on. The statistician changes packets_ without a lock, then
 * copies it to published_ under a sequence lock, from which queries on other threads read; this
 * needs one counting thread at a time per stream. report_lock_ guards what one report leaves for
 * the next. Callbacks go from the statistician back to ReceiveStatisticsImpl, which passes them to
 * the registered listener under its own lock.
 */
#include "webrtc/modules/rtp_rtcp/source/receive_statistics_impl.h"

#include <math.h>
#include <stdlib.h>

#include "webrtc/modules/rtp_rtcp/source/lock_order.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// RFC 1982 serial-number order of 16-bit sequence numbers.
bool IsNewerSequenceNumber(uint16_t a, uint16_t b) {
  // The 16-bit difference handles the wrap: 2 against 65534 gives 4, so 2 is newer. At a distance
  // of exactly 0x8000 both directions look alike, and the larger number is taken as newer so that
  // the two orders never both hold.
  const uint16_t diff = static_cast<uint16_t>(a - b);
  if (diff == 0x8000)
    return a > b;
  return a != b && diff < 0x8000;
}

// Whether |sequence_number| comes in order after |seq_max|; everything
// does before the first packet in order.
bool InOrder(uint16_t sequence_number, bool received, uint16_t seq_max,
             int max_reordering_threshold) {
  if (!received)
    return true;
  // With seq_max 1000 and a threshold of 50, 1001 is in order, 951 to 1000 are late or duplicate,
  // and 950 or 900 counts as a restart and is in order again.
  if (IsNewerSequenceNumber(sequence_number, seq_max))
    return true;
  // A jump back by more than the threshold is a restart of the remote
  // side, not a late packet.
  return !IsNewerSequenceNumber(
      sequence_number,
      static_cast<uint16_t>(seq_max - max_reordering_threshold));
}

// Timestamp jumps this large come from a restarted source, not from the
// network; they stay out of the jitter.
const uint32_t kMaxJitterStepSamples = 450000;

// One received packet of |packet_length| bytes, split as its header says.
RtpPacketCounter OnePacket(const RTPHeader& header, size_t packet_length) {
  RtpPacketCounter packet;
  packet.packets = 1;
  packet.header_bytes = static_cast<size_t>(header.headerLength);
  packet.padding_bytes = static_cast<size_t>(header.paddingLength);
  const size_t overhead = packet.header_bytes + packet.padding_bytes;
  // A header that claims more overhead than the packet has bytes gives 0 here instead of a wrapped
  // size.
  packet.payload_bytes = packet_length > overhead ? packet_length - overhead : 0;
  return packet;
}

}  // namespace

// The fraction is scaled to clock ticks: 0x80000000 at 90000 Hz is half a second, 45000 ticks. The
// whole seconds wrap modulo 2^32, so results are meant for unsigned differences, as in
// UpdateJitter, not as absolute times.
uint32_t ConvertNtpTimeToRtp(uint32_t ntp_secs, uint32_t ntp_frac,
                             uint32_t freq) {
  const float ftemp = static_cast<float>(ntp_frac) /
                      static_cast<float>(0x100000000ULL) *
                      static_cast<float>(freq);
  return ntp_secs * freq + static_cast<uint32_t>(ftemp);
}

uint32_t CurrentRtp(const Clock& clock, uint32_t freq) {
  uint32_t secs = 0, frac = 0;
  clock.CurrentNtp(secs, frac);
  return ConvertNtpTimeToRtp(secs, frac, freq);
}

// The callback pointers are kept, so their targets must outlive this object. A null rtp_listener
// makes IncomingPacket report the counters for every packet.
StreamStatisticianImpl::StreamStatisticianImpl(
    Clock* clock, RtcpStatsListener* rtcp_callback,
    StreamDataCountersListener* rtp_callback,
    const std::atomic<StreamDataCountersListener*>* rtp_listener)
    : clock_(clock),
      report_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      incoming_bitrate_(clock, nullptr),
      max_reordering_threshold_(kDefaultMaxReorderingThreshold),
      order_state_(0),
      cumulative_loss_(0),
      last_report_inorder_packets_(0),
      last_report_old_packets_(0),
      last_report_seq_max_(0),
      rtcp_callback_(rtcp_callback),
      rtp_callback_(rtp_callback),
      rtp_listener_(rtp_listener) {}

StreamStatisticianImpl::~StreamStatisticianImpl() {}

void StreamStatisticianImpl::IncomingPacket(const RTPHeader& header,
                                            size_t packet_length,
                                            bool retransmitted) {
  UpdateCounters(header, packet_length, retransmitted);
  // The counters are only copied while someone listens.
  if (!rtp_listener_ || rtp_listener_->load(std::memory_order_acquire)) {
    const StreamDataCounters counters = packets_.counters;
    rtp_callback_->OnDataCountersUpdated(counters, header.ssrc);
  }
}

// Runs on the counting thread and changes packets_ without a lock. The order matters: the in-order
// test and the jitter need the previous packet's values, so these are replaced afterwards, and
// Publish comes last to show readers the finished update.
void StreamStatisticianImpl::UpdateCounters(const RTPHeader& header,
                                            size_t packet_length,
                                            bool retransmitted) {
  PacketState& s = packets_;
  const bool in_order = InOrderPacketInternal(header.sequenceNumber);
  s.ssrc = header.ssrc;
  incoming_bitrate_.UpdateFromOneThread(packet_length);

  const RtpPacketCounter packet = OnePacket(header, packet_length);
  s.counters.transmitted.Add(packet);
  // A retransmission that arrives in order fills no earlier gap and is counted as an ordinary
  // packet.
  if (!in_order && retransmitted)
    s.counters.retransmitted.Add(packet);

  // The packet has just been added, so a count of 1 marks the first one of the stream.
  if (s.counters.transmitted.packets == 1) {
    s.seq_first = header.sequenceNumber;
    s.counters.first_packet_time_ms = clock_->TimeInMilliseconds();
  }

  if (in_order) {
    uint32_t receive_time_secs = 0, receive_time_frac = 0;
    clock_->CurrentNtp(receive_time_secs, receive_time_frac);
    // A smaller number in order means the numbers wrapped (or the remote
    // side restarted far behind).
    if (s.counters.transmitted.packets > 1 &&
        s.seq_max > header.sequenceNumber) {
      s.seq_wraps++;
    }
    s.seq_max = header.sequenceNumber;
    // Packets that share a timestamp, such as the parts of one video frame, say nothing about
    // network jitter. The count makes sure there is an earlier packet to compare with.
    if (header.timestamp != s.last_received_timestamp &&
        s.counters.transmitted.packets - s.counters.retransmitted.packets > 1) {
      UpdateJitter(header, receive_time_secs, receive_time_frac);
    }
    s.last_received_timestamp = header.timestamp;
    s.last_receive_time_secs = receive_time_secs;
    s.last_receive_time_frac = receive_time_frac;
    s.last_receive_time_ms = clock_->TimeInMilliseconds();
  }
  const size_t overhead = packet.header_bytes + packet.padding_bytes;
  // A running integer mean in which the new packet weighs one sixteenth: a mean of 12 and an
  // overhead of 28 give (180 + 28) / 16 = 13.
  s.packet_overhead =
      (15 * s.packet_overhead + static_cast<uint32_t>(overhead)) / 16;
  Publish(in_order);
}

// Compares the arrival gap with the timestamp gap, both in clock ticks. It reads the last_ fields
// of the previous packet, so the caller must update those after this call.
void StreamStatisticianImpl::UpdateJitter(const RTPHeader& header,
                                          uint32_t receive_time_secs,
                                          uint32_t receive_time_frac) {
  PacketState& s = packets_;
  const uint32_t freq = static_cast<uint32_t>(header.payload_type_frequency);
  const uint32_t receive_time_rtp =
      ConvertNtpTimeToRtp(receive_time_secs, receive_time_frac, freq);
  const uint32_t last_receive_time_rtp = ConvertNtpTimeToRtp(
      s.last_receive_time_secs, s.last_receive_time_frac, freq);
  // Unsigned subtraction survives a wrap of either clock, and the cast restores the sign: arrivals
  // 3100 ticks apart with timestamps 3000 apart give 100.
  int32_t time_diff_samples = static_cast<int32_t>(
      (receive_time_rtp - last_receive_time_rtp) -
      (header.timestamp - s.last_received_timestamp));
  // abs of INT32_MIN is out of range; such a step is far past the gate.
  const uint32_t abs_diff =
      time_diff_samples < 0
          ? static_cast<uint32_t>(-static_cast<int64_t>(time_diff_samples))
          : static_cast<uint32_t>(time_diff_samples);
  if (abs_diff < kMaxJitterStepSamples) {
    // Jitter is kept in sixteenths of a sample and moves one sixteenth of the way to the new
    // value, with 8 added for rounding. From 0, a difference of 160 gives (2560 + 8) >> 4 = 160,
    // which is 10 samples. The gate above also keeps the shift by 4 within 32 bits.
    const int32_t jitter_diff_q4 =
        static_cast<int32_t>(abs_diff << 4) - s.jitter_q4;
    s.jitter_q4 += ((jitter_diff_q4 + 8) >> 4);
  }
}

namespace {

// Belongs between BeginWrite and EndWrite; outside them a reader could accept a half-written
// counter.
template <typename Counter>
void PutCounter(Counter& to, const RtpPacketCounter& from) {
  SeqLock::Put(to.header_bytes, from.header_bytes);
  SeqLock::Put(to.payload_bytes, from.payload_bytes);
  SeqLock::Put(to.padding_bytes, from.padding_bytes);
  SeqLock::Put(to.packets, from.packets);
}

// Belongs inside a read loop that checks Changed, since the four fields are loaded one by one.
template <typename Counter>
RtpPacketCounter GetCounter(const Counter& from) {
  RtpPacketCounter to;
  to.header_bytes = SeqLock::Get(from.header_bytes);
  to.payload_bytes = SeqLock::Get(from.payload_bytes);
  to.padding_bytes = SeqLock::Get(from.padding_bytes);
  to.packets = SeqLock::Get(from.packets);
  return to;
}

}  // namespace

// Copies the working state to where other threads can read it. A new PacketState field that
// readers need must be added both here and in Published. The sequence lock does not sort out
// competing writers, so calls for one stream must not overlap.
void StreamStatisticianImpl::Publish(bool order_changed) {
  const PacketState& s = packets_;
  PublishedState& p = published_;
  p.lock.BeginWrite();
  SeqLock::Put(p.first_packet_time_ms, s.counters.first_packet_time_ms);
  PutCounter(p.transmitted, s.counters.transmitted);
  PutCounter(p.retransmitted, s.counters.retransmitted);
  PutCounter(p.fec, s.counters.fec);
  SeqLock::Put(p.last_receive_time_ms, s.last_receive_time_ms);
  SeqLock::Put(p.last_receive_time_secs, s.last_receive_time_secs);
  SeqLock::Put(p.last_receive_time_frac, s.last_receive_time_frac);
  SeqLock::Put(p.last_received_timestamp, s.last_received_timestamp);
  SeqLock::Put(p.jitter_q4, s.jitter_q4);
  SeqLock::Put(p.ssrc, s.ssrc);
  SeqLock::Put(p.seq_first, s.seq_first);
  SeqLock::Put(p.seq_max, s.seq_max);
  SeqLock::Put(p.seq_wraps, s.seq_wraps);
  p.lock.EndWrite();
  // Packs the received flag into bit 63 and seq_max into the low 16 bits, so IsPacketInOrder gets
  // a matching pair from one load. Late and FEC packets change neither value, hence the condition.
  if (order_changed) {
    const uint64_t state =
        (s.last_receive_time_ms != 0 ? uint64_t{1} << 63 : 0) | s.seq_max;
    order_state_.store(state, std::memory_order_release);
  }
}

StreamStatisticianImpl::PacketState StreamStatisticianImpl::Published()
    const {
  const PublishedState& p = published_;
  PacketState s;
  uint32_t count;
  // Copies again whenever a write came in between, so the returned fields belong to the same
  // update. Readers never hold up the counting thread.
  do {
    count = p.lock.BeginRead();
    s.counters.first_packet_time_ms = SeqLock::Get(p.first_packet_time_ms);
    s.counters.transmitted = GetCounter(p.transmitted);
    s.counters.retransmitted = GetCounter(p.retransmitted);
    s.counters.fec = GetCounter(p.fec);
    s.last_receive_time_ms = SeqLock::Get(p.last_receive_time_ms);
    s.last_receive_time_secs = SeqLock::Get(p.last_receive_time_secs);
    s.last_receive_time_frac = SeqLock::Get(p.last_receive_time_frac);
    s.last_received_timestamp = SeqLock::Get(p.last_received_timestamp);
    s.jitter_q4 = SeqLock::Get(p.jitter_q4);
    s.ssrc = SeqLock::Get(p.ssrc);
    s.seq_first = SeqLock::Get(p.seq_first);
    s.seq_max = SeqLock::Get(p.seq_max);
    s.seq_wraps = SeqLock::Get(p.seq_wraps);
  } while (p.lock.Changed(count));
  return s;
}

// FEC bytes go to their own counter and leave the order, jitter and bitrate state alone. packets_
// is changed without a lock here too, so this must not overlap with IncomingPacket for the same
// stream.
void StreamStatisticianImpl::FecPacketReceived(const RTPHeader& header,
                                               size_t packet_length) {
  const RtpPacketCounter packet = OnePacket(header, packet_length);
  packets_.counters.fec.Add(packet);
  Publish(false);
  const StreamDataCounters counters = packets_.counters;
  rtp_callback_->OnDataCountersUpdated(counters, packets_.ssrc);
}

void StreamStatisticianImpl::SetMaxReorderingThreshold(
    int max_reordering_threshold) {
  max_reordering_threshold_.store(max_reordering_threshold,
                                  std::memory_order_relaxed);
}

// With reset, computes a new report over the interval since the last one and starts the next
// interval. Without it, hands out the last report again, or fails if there has been none.
bool StreamStatisticianImpl::GetStatistics(RtcpStreamStats* statistics,
                                           bool reset) {
  RtcpStreamStats report;
  uint32_t ssrc = 0;
  {
    RankedCriticalSectionScoped cs(report_lock_.get(),
                                   LockRank::kStreamStatistician);
    const PacketState s = Published();
    // Reads as no packet so far; statistics is left untouched.
    if (s.seq_first == 0 && s.counters.transmitted.payload_bytes == 0)
      return false;
    if (!reset) {
      if (last_report_inorder_packets_ == 0)
        return false;
      *statistics = last_reported_statistics_;
      return true;
    }
    report = CalculateRtcpStatistics(s);
    ssrc = s.ssrc;
  }
  *statistics = report;
  // Called after report_lock_ is released: ReceiveStatisticsImpl takes its own lock in this
  // callback, and that lock ranks before the statistician's.
  rtcp_callback_->OnStatisticsUpdated(report, ssrc);
  return true;
}

// Needs report_lock_ held, since it reads and advances the last_report_ fields and
// cumulative_loss_. Each call closes an interval, so an extra call would take losses away from the
// next report.
RtcpStreamStats StreamStatisticianImpl::CalculateRtcpStatistics(
    const PacketState& s) {
  // The first report treats the packet before the first one as reported.
  if (last_report_inorder_packets_ == 0)
    last_report_seq_max_ = static_cast<uint16_t>(s.seq_first - 1);

  uint16_t exp_since_last = 0;
  if (last_report_seq_max_ <= s.seq_max)
    exp_since_last = static_cast<uint16_t>(s.seq_max - last_report_seq_max_);

  // Retransmissions received since the last report count as received.
  const uint32_t rec_since_last = s.counters.transmitted.packets -
                                  last_report_old_packets_ -
                                  last_report_inorder_packets_;
  uint32_t missing = 0;
  // Duplicates and late packets can outnumber the expected ones; missing then stays 0 instead of
  // wrapping.
  if (exp_since_last > rec_since_last)
    missing = exp_since_last - rec_since_last;
  uint8_t local_fraction_lost = 0;
  // Loss as a fraction of 255. From a last reported 99 to a highest 109, 10 are expected; if 8
  // arrived, 2 are missing and the result is 255 * 2 / 10 = 51.
  if (exp_since_last)
    local_fraction_lost = static_cast<uint8_t>(255 * missing / exp_since_last);

  cumulative_loss_ += missing;

  RtcpStreamStats stats;
  stats.fraction_lost = local_fraction_lost;
  stats.cumulative_lost = cumulative_loss_;
  // Wraps go in the upper 16 bits: one wrap and a highest number of 5 give 65541.
  stats.extended_max_sequence_number =
      (static_cast<uint32_t>(s.seq_wraps) << 16) + s.seq_max;
  stats.jitter = static_cast<uint32_t>(s.jitter_q4 >> 4);
  last_reported_statistics_ = stats;

  // Besides ending the interval, a nonzero value here marks that a report exists, which
  // GetStatistics and the first-report case above test for.
  last_report_inorder_packets_ = s.counters.transmitted.packets -
                                 s.counters.retransmitted.packets;
  last_report_old_packets_ = s.counters.retransmitted.packets;
  last_report_seq_max_ = s.seq_max;
  return stats;
}

// Either pointer may be null. Retransmissions are included, FEC packets are not.
void StreamStatisticianImpl::GetDataCounters(
    size_t* bytes_received, uint32_t* packets_received) const {
  const PacketState s = Published();
  if (bytes_received)
    *bytes_received = s.counters.transmitted.TotalBytes();
  if (packets_received)
    *packets_received = s.counters.transmitted.packets;
}

void StreamStatisticianImpl::GetReceiveStreamDataCounters(
    StreamDataCounters* data_counters) const {
  *data_counters = Published().counters;
}

uint32_t StreamStatisticianImpl::BitrateReceived() const {
  return incoming_bitrate_.BitrateLast();
}

void StreamStatisticianImpl::ProcessBitrate() {
  // The meter counts packets without a lock and guards its rates itself.
  incoming_bitrate_.Process();
}

void StreamStatisticianImpl::LastReceiveTimeNtp(uint32_t* secs,
                                                uint32_t* frac) const {
  const PacketState s = Published();
  *secs = s.last_receive_time_secs;
  *frac = s.last_receive_time_frac;
}

// Tells a resent packet from one that was merely reordered. A reordered packet should arrive about
// as far from the newest one as its timestamp says, plus some delay allowance; one that comes
// later than that was probably sent again. Packets in order are never treated as resent.
bool StreamStatisticianImpl::IsRetransmitOfOldPacket(const RTPHeader& header,
                                                     int64_t min_rtt) const {
  const PacketState s = Published();
  if (InOrder(header.sequenceNumber, s.last_receive_time_ms != 0, s.seq_max,
              max_reordering_threshold_.load(std::memory_order_relaxed))) {
    return false;
  }
  const int frequency_khz = header.payload_type_frequency / 1000;
  // Without a clock rate the timestamps say nothing about time.
  if (frequency_khz <= 0)
    return false;
  const int64_t time_diff_ms =
      clock_->TimeInMilliseconds() - s.last_receive_time_ms;
  // Wrap-aware: a packet from just before the timestamp wrap is behind one
  // from just after it.
  const int64_t timestamp_diff =
      static_cast<int32_t>(header.timestamp - s.last_received_timestamp);
  // Negative for an older packet. At 90 kHz, 900 ticks behind is -10 ms; with min_rtt 100 the
  // allowance is 34 ms, so arriving 20 ms after the newest packet is within the limit of 24 and
  // counts as reordering, while 30 ms counts as a resend.
  const int64_t rtp_time_stamp_diff_ms = timestamp_diff / frequency_khz;
  int64_t max_delay_ms = 0;
  if (min_rtt == 0) {
    // Jitter standard deviation in samples.
    const float jitter_std = sqrtf(static_cast<float>(s.jitter_q4 >> 4));
    // 2 times the standard deviation => 95% confidence, in ms.
    max_delay_ms = static_cast<int64_t>((2 * jitter_std) / frequency_khz);
    // Small jitter truncates to zero: 900 samples at 90 kHz give 2 x 30 / 90, so 1 ms is the least
    // allowance.
    if (max_delay_ms == 0)
      max_delay_ms = 1;
  } else {
    max_delay_ms = (min_rtt / 3) + 1;
  }
  return time_diff_ms > rtp_time_stamp_diff_ms + max_delay_ms;
}

// Answers from the single word stored by Publish, so it needs neither a lock nor a retry loop and
// suits calls from other threads.
bool StreamStatisticianImpl::IsPacketInOrder(uint16_t sequence_number) const {
  const uint64_t state = order_state_.load(std::memory_order_acquire);
  return InOrder(sequence_number, (state >> 63) != 0,
                 static_cast<uint16_t>(state),
                 max_reordering_threshold_.load(std::memory_order_relaxed));
}

// Reads packets_ directly, so it is for the counting thread; other threads use IsPacketInOrder.
bool StreamStatisticianImpl::InOrderPacketInternal(
    uint16_t sequence_number) const {
  return InOrder(sequence_number, packets_.last_receive_time_ms != 0,
                 packets_.seq_max,
                 max_reordering_threshold_.load(std::memory_order_relaxed));
}

// The caller owns the returned object.
ReceiveStatistics* ReceiveStatistics::Create(Clock* clock) {
  return new ReceiveStatisticsImpl(clock);
}

ReceiveStatisticsImpl::ReceiveStatisticsImpl(Clock* clock)
    : clock_(clock),
      receive_statistics_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      last_rate_update_ms_(0),
      max_reordering_threshold_(
          StreamStatisticianImpl::kDefaultMaxReorderingThreshold),
      rtcp_stats_callback_(nullptr),
      rtp_stats_callback_(nullptr) {}

// Pointers handed out by GetStatistician and GetActiveStatisticians end here, so their users must
// be done first.
ReceiveStatisticsImpl::~ReceiveStatisticsImpl() {
  for (auto& entry : statisticians_)
    delete entry.second;
}

void ReceiveStatisticsImpl::IncomingPacket(const RTPHeader& header,
                                           size_t packet_length,
                                           bool retransmitted) {
  StreamStatisticianImpl* impl = FindStatistician(header.ssrc);
  if (!impl) {
    RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
    // Looked up again because FindStatistician has let go of the lock, and another thread may have
    // added the SSRC meanwhile.
    auto it = statisticians_.find(header.ssrc);
    if (it == statisticians_.end()) {
      impl = new StreamStatisticianImpl(clock_, this, this,
                                        &rtp_stats_callback_);
      // Set before the entry goes into the map, so the first packet is already judged by the
      // configured threshold.
      impl->SetMaxReorderingThreshold(max_reordering_threshold_);
      it = statisticians_.emplace(header.ssrc, impl).first;
    }
    impl = it->second;
    last_entry_.store(&*it, std::memory_order_release);
  }
  // The statistician has its own lock; counting does not hold ours.
  impl->IncomingPacket(header, packet_length, retransmitted);
}

StreamStatisticianImpl* ReceiveStatisticsImpl::FindStatistician(
    uint32_t ssrc) const {
  // Consecutive packets often share an SSRC, so the last entry found is tried without the lock.
  // This relies on entries keeping their address while others are inserted, and on none being
  // removed while packets are counted.
  const StatisticianImplMap::value_type* last =
      last_entry_.load(std::memory_order_acquire);
  if (last && last->first == ssrc)
    return last->second;
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  auto it = statisticians_.find(ssrc);
  if (it == statisticians_.end())
    return nullptr;
  last_entry_.store(&*it, std::memory_order_release);
  return it->second;
}

void ReceiveStatisticsImpl::FecPacketReceived(const RTPHeader& header,
                                              size_t packet_length) {
  // Held during the count, unlike for media. With a listener registered, the statistician's
  // callback comes back to OnDataCountersUpdated and enters this lock again, so the lock has to be
  // re-entrant.
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  auto it = statisticians_.find(header.ssrc);
  // An SSRC never seen as media has nothing to count FEC against.
  if (it != statisticians_.end())
    it->second->FecPacketReceived(header, packet_length);
}

StatisticianMap ReceiveStatisticsImpl::GetActiveStatisticians() const {
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  StatisticianMap active;
  const int64_t now_ntp_ms = clock_->CurrentNtpInMilliseconds();
  for (const auto& entry : statisticians_) {
    uint32_t secs = 0, frac = 0;
    entry.second->LastReceiveTimeNtp(&secs, &frac);
    // Compares NTP times, so both sides must come from the same clock. A stream exactly
    // kStatisticsTimeoutMs old is already left out; it stays in statisticians_ and shows up again
    // with its next packet in order.
    if (now_ntp_ms - Clock::NtpToMs(secs, frac) >= kStatisticsTimeoutMs)
      continue;
    active[entry.first] = entry.second;
  }
  return active;
}

// Null for an SSRC without media so far. The result stays owned by this object.
StreamStatistician* ReceiveStatisticsImpl::GetStatistician(
    uint32_t ssrc) const {
  return FindStatistician(ssrc);
}

void ReceiveStatisticsImpl::SetMaxReorderingThreshold(
    int max_reordering_threshold) {
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  // Kept for statisticians created later; the loop updates the existing ones.
  max_reordering_threshold_ = max_reordering_threshold;
  for (auto& entry : statisticians_)
    entry.second->SetMaxReorderingThreshold(max_reordering_threshold);
}

int32_t ReceiveStatisticsImpl::Process() {
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  for (auto& entry : statisticians_)
    entry.second->ProcessBitrate();
  // Restarts the interval that NextProcessDelayMs measures.
  last_rate_update_ms_ = clock_->TimeInMilliseconds();
  return 0;
}

int64_t ReceiveStatisticsImpl::NextProcessDelayMs() {
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  const int64_t time_since_last_update =
      clock_->TimeInMilliseconds() - last_rate_update_ms_;
  // Overdue work gives 0, not a negative delay. Before the first Process the last update counts as
  // time 0, so a clock already past one interval makes it due at once.
  const int64_t delay = kStatisticsProcessIntervalMs - time_since_last_update;
  return delay < 0 ? 0 : delay;
}

void ReceiveStatisticsImpl::RegisterRtcpStatisticsCallback(
    RtcpStatsListener* callback) {
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  // Listeners are called under this same lock, so once this returns no other thread is still
  // inside the previous one.
  rtcp_stats_callback_ = callback;
}

void ReceiveStatisticsImpl::OnStatisticsUpdated(
    const RtcpStreamStats& statistics, uint32_t ssrc) {
  // Must not be entered with a statistician's report_lock_ held, as that would reverse the lock
  // order.
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  if (rtcp_stats_callback_)
    rtcp_stats_callback_->OnStatisticsUpdated(statistics, ssrc);
}

void ReceiveStatisticsImpl::OnCnameChanged(const char* cname, uint32_t ssrc) {
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  if (rtcp_stats_callback_)
    rtcp_stats_callback_->OnCnameChanged(cname, ssrc);
}

void ReceiveStatisticsImpl::RegisterRtpStatisticsCallback(
    StreamDataCountersListener* callback) {
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  rtp_stats_callback_ = callback;
}

void ReceiveStatisticsImpl::OnDataCountersUpdated(
    const StreamDataCounters& counters, uint32_t ssrc) {
  // Saves the lock when nobody listens. The pointer is loaded again under the lock because the
  // listener may be removed in between.
  if (!rtp_stats_callback_.load(std::memory_order_acquire))
    return;
  RankedCriticalSectionScoped cs(receive_statistics_lock_.get(),
                                 LockRank::kReceiveStatistics);
  if (StreamDataCountersListener* callback = rtp_stats_callback_.load())
    callback->OnDataCountersUpdated(counters, ssrc);
}

namespace {

// Stands in where no statistics are wanted: it keeps nothing and knows no streams. GetStatistician
// returns null here for any SSRC, so callers must check the result as they do with the real class.
class NullReceiveStatisticsImpl : public ReceiveStatistics {
 public:
  void IncomingPacket(const RTPHeader&, size_t, bool) override {}
  void FecPacketReceived(const RTPHeader&, size_t) override {}
  StatisticianMap GetActiveStatisticians() const override {
    return StatisticianMap();
  }
  StreamStatistician* GetStatistician(uint32_t) const override {
    return nullptr;
  }
  void SetMaxReorderingThreshold(int) override {}
  void RegisterRtcpStatisticsCallback(RtcpStatsListener*) override {}
  void RegisterRtpStatisticsCallback(StreamDataCountersListener*) override {}
  int64_t NextProcessDelayMs() override { return 0; }
  int32_t Process() override { return 0; }
};

}  // namespace

// One shared instance, created on first use; unlike the result of Create, it must not be deleted.
ReceiveStatistics* NullReceiveStatistics() {
  static NullReceiveStatisticsImpl statistics;
  return &statistics;
}

}  // namespace webrtc
