/*
 * Estimates the bandwidth a sender may use by comparing how packets were spaced when sent and when
 * they arrived. Both packet entry points end in IncomingPacketInfo, which feeds two paths: paced
 * packets form clusters that can set the rate directly, and group deltas pass through the filter
 * and then the detector. UpdateEstimate gives the detector's state and the incoming rate to the
 * rate controller and reports the result, either from the regular Process call or at once on
 * over-use. It also drops silent streams, and losing the last one restarts the grouping.
 */
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"

#include <math.h>

#include <algorithm>
#include <limits>

#include "webrtc/base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

namespace {

// The 24-bit send time (6.18 fixed-point seconds) shifted left by 8 gives
// 2^-26 s units.
const int kAbsSendTimeFraction = 18;
// Fills a 32-bit word from the top, so the tick counter wraps at 2^32 exactly when the 6-bit
// seconds field wraps, every 64 s, and unsigned subtraction stays right across it.
const int kAbsSendTimeInterArrivalUpshift = 8;
const int kInterArrivalShift = kAbsSendTimeFraction + kAbsSendTimeInterArrivalUpshift;
const double kTimestampToMs = 1000.0 / static_cast<double>(1 << kInterArrivalShift);
// 5 ms of send time.
const uint32_t kTimestampGroupLengthTicks = (5 << kInterArrivalShift) / 1000;

const int kInitialProbingIntervalMs = 2000;
// Limits both the number of probes logged and the list of probes while no cluster has formed.
const size_t kMaxProbePackets = 15;
const float kClusterBoundMs = 2.5f;
// Counted in deltas, so a cluster takes at least five packets when it starts with the first probe.
const int kMinClusterSize = 4;
const size_t kExpectedNumberOfProbes = 3;
const int64_t kStreamTimeOutMs = 2000;
const size_t kMaxStatsEntries = 1000;
const int64_t kStatsWindowMs = 1000;
const int64_t kInitialProcessIntervalMs = 500;

// bytes over ms as bits per second, saturated: a crafted train with a tiny
// mean spacing must not overflow the cast.
int BitrateFromMean(size_t mean_size, float mean_ms) {
  // Needs a positive mean_ms, which FindBestProbe checks before asking for a rate. 1200 bytes
  // every 10 ms gives 1200 * 8 * 1000 / 10 = 960000 bps.
  const float bps = mean_size * 8 * 1000 / mean_ms;
  // The largest int rounds up to 2^31 as a float, so the comparison must include equality: 2^31
  // itself does not fit the cast.
  if (bps >= static_cast<float>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  return static_cast<int>(bps);
}

}  // namespace

int ProbeCluster::GetSendBitrateBps() const {
  return BitrateFromMean(mean_size, send_mean_ms);
}

int ProbeCluster::GetRecvBitrateBps() const {
  return BitrateFromMean(mean_size, recv_mean_ms);
}

// The observer and the clock are kept as plain pointers and not deleted here, so both must outlive
// this object. A time of -1 means "not yet": no packet seen, no processing done.
RemoteBitrateEstimatorAbsSendTime::RemoteBitrateEstimatorAbsSendTime(
    RemoteRateObserver* observer,
    Clock* clock,
    uint32_t min_bitrate_bps)
    : crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      observer_(observer),
      clock_(clock),
      estimator_(OveruseFilterOptions()),
      detector_(OveruseFilterOptions()),
      incoming_bitrate_(1000, 8000),
      remote_rate_(new AimdRateController(min_bitrate_bps)),
      last_process_time_(-1),
      process_interval_ms_(kInitialProcessIntervalMs),
      total_propagation_delta_ms_(0),
      total_probes_received_(0),
      first_packet_time_ms_(-1) {
  LOG(LS_INFO) << "RemoteBitrateEstimatorAbsSendTime: Instantiating.";
}

RemoteBitrateEstimatorAbsSendTime::~RemoteBitrateEstimatorAbsSendTime() {}

// Splits the probes, in arrival order, into runs whose send spacing stays near the running mean.
// It starts from scratch on each call and leaves probes_ alone, so a run can grow as later probes
// come in.
void RemoteBitrateEstimatorAbsSendTime::ComputeClusters(
    std::list<ProbeCluster>* clusters) const {
  // Sums while a cluster is open; closing turns them into means.
  struct Running {
    Running() : send_sum(0), recv_sum(0), size_sum(0), count(0), above(0) {}
    float send_sum;
    float recv_sum;
    size_t size_sum;
    int count;
    int above;
  } current;
  // Runs shorter than kMinClusterSize are dropped, but the sums are reset either way so the next
  // run starts empty.
  auto close = [clusters](Running* running) {
    if (running->count >= kMinClusterSize) {
      ProbeCluster cluster;
      cluster.send_mean_ms = running->send_sum / running->count;
      cluster.recv_mean_ms = running->recv_sum / running->count;
      cluster.mean_size = running->size_sum / running->count;
      cluster.count = running->count;
      cluster.num_above_min_delta = running->above;
      clusters->push_back(cluster);
    }
    *running = Running();
  };
  int64_t prev_send_time = -1;
  int64_t prev_recv_time = -1;
  for (const ProbeRecord& probe : probes_) {
    // The first probe has no predecessor and only sets the reference times; its size is left out
    // because it spans no measured gap.
    if (prev_send_time >= 0) {
      const int send_delta_ms = static_cast<int>(probe.send_time_ms - prev_send_time);
      const int recv_delta_ms = static_cast<int>(probe.recv_time_ms - prev_recv_time);
      if (send_delta_ms >= 1 && recv_delta_ms >= 1)
        ++current.above;
      // The mean covers the deltas before this one. After 10, 10, 10, 10 a delta of 20 is 10 ms
      // off, so the run closes and 20 opens the next; a difference of exactly 2.5 ms also splits.
      if (current.count > 0 &&
          fabsf(send_delta_ms - current.send_sum / current.count) >= kClusterBoundMs) {
        close(&current);
      }
      current.send_sum += send_delta_ms;
      current.recv_sum += recv_delta_ms;
      current.size_sum += probe.payload_size;
      ++current.count;
    }
    prev_send_time = probe.send_time_ms;
    prev_recv_time = probe.recv_time_ms;
  }
  // The last run has no following delta to close it.
  close(&current);
}

// Returns the fastest acceptable cluster, or end() when there is none. The iterator points into
// the caller's list and is good only as long as that list is.
std::list<ProbeCluster>::const_iterator
RemoteBitrateEstimatorAbsSendTime::FindBestProbe(
    const std::list<ProbeCluster>& clusters) const {
  int highest_probe_bitrate_bps = 0;
  std::list<ProbeCluster>::const_iterator best_it = clusters.end();
  for (auto it = clusters.begin(); it != clusters.end(); ++it) {
    // Send times come from the remote side: a reordered or crafted packet
    // can make a mean zero or negative, which measures nothing.
    if (!(it->send_mean_ms > 0.0f) || !(it->recv_mean_ms > 0.0f))
      continue;
    const int send_bitrate_bps = it->GetSendBitrateBps();
    const int recv_bitrate_bps = it->GetRecvBitrateBps();
    // More than half of the deltas must reach 1 ms on both sides, so 3 of 4. Arrival may be up to
    // 2 ms slower or 5 ms faster than sending: 10 ms sent and 12 ms received passes, 13 ms fails.
    if (it->num_above_min_delta > it->count / 2 &&
        (it->recv_mean_ms - it->send_mean_ms <= 2.0f &&
         it->send_mean_ms - it->recv_mean_ms <= 5.0f)) {
      // The slower side limits what the path has been shown to carry.
      const int probe_bitrate_bps = std::min(send_bitrate_bps, recv_bitrate_bps);
      if (probe_bitrate_bps > highest_probe_bitrate_bps) {
        highest_probe_bitrate_bps = probe_bitrate_bps;
        best_it = it;
      }
    } else {
      LOG(LS_INFO) << "Probe failed, sent at " << send_bitrate_bps
                   << " bps, received at " << recv_bitrate_bps
                   << " bps. Mean send delta: " << it->send_mean_ms
                   << " ms, mean recv delta: " << it->recv_mean_ms
                   << " ms, num probes: " << it->count;
      // The first failed cluster ends the search, and the best one found before it is still
      // returned.
      break;
    }
  }
  return best_it;
}

// Runs after each stored probe, with the lock held by IncomingPacketInfo.
void RemoteBitrateEstimatorAbsSendTime::ProcessClusters(int64_t now_ms) {
  std::list<ProbeCluster> clusters;
  ComputeClusters(&clusters);
  if (clusters.empty()) {
    // A train that never forms a cluster must not grow without bound.
    if (probes_.size() >= kMaxProbePackets)
      probes_.pop_front();
    return;
  }

  std::list<ProbeCluster>::const_iterator best_it = FindBestProbe(clusters);
  if (best_it != clusters.end()) {
    const int probe_bitrate_bps =
        std::min(best_it->GetSendBitrateBps(), best_it->GetRecvBitrateBps());
    // A probe can only raise the estimate, and it must also beat the rate already arriving. The
    // 64-bit casts keep a signed and an unsigned rate from being compared as unsigned.
    if (IsBitrateImproving(probe_bitrate_bps) &&
        static_cast<int64_t>(probe_bitrate_bps) >
            static_cast<int64_t>(incoming_bitrate_.Rate(now_ms))) {
      LOG(LS_INFO) << "Probe successful, sent at "
                   << best_it->GetSendBitrateBps() << " bps, received at "
                   << best_it->GetRecvBitrateBps()
                   << " bps. Mean send delta: " << best_it->send_mean_ms
                   << " ms, mean recv delta: " << best_it->recv_mean_ms
                   << " ms, num probes: " << best_it->count;
      remote_rate_->SetEstimate(probe_bitrate_bps, now_ms);
    }
  }

  // With fewer clusters the probes stay, so the next packet is clustered together with them.
  if (clusters.size() >= kExpectedNumberOfProbes)
    probes_.clear();
}

// Before the first valid estimate a positive rate is enough; after that the new rate must be
// strictly higher.
bool RemoteBitrateEstimatorAbsSendTime::IsBitrateImproving(
    int new_bitrate_bps) const {
  const bool initial_probe = !remote_rate_->ValidEstimate() && new_bitrate_bps > 0;
  const bool bitrate_above_estimate =
      remote_rate_->ValidEstimate() &&
      new_bitrate_bps > static_cast<int>(remote_rate_->LatestEstimate());
  return initial_probe || bitrate_above_estimate;
}

void RemoteBitrateEstimatorAbsSendTime::IncomingPacketFeedbackVector(
    const std::vector<PacketFeedback>& packet_feedback_vector) {
  for (const PacketFeedback& packet_info : packet_feedback_vector) {
    // Through 64 bits: a send time beyond the 32-bit range wraps like the
    // wire value instead of being an undefined conversion.
    const uint32_t timestamp = static_cast<uint32_t>(static_cast<int64_t>(
        packet_info.send_time_ms / kTimestampToMs));
    // The shift drops the low 8 bits to give the 24-bit form IncomingPacketInfo expects, so 1010
    // ms comes back as slightly under 1010 and truncates to 1009. Feedback carries no SSRC here,
    // so all of it counts as stream 0.
    IncomingPacketInfo(packet_info.arrival_time_ms,
                       timestamp >> kAbsSendTimeInterArrivalUpshift,
                       packet_info.payload_size, 0, packet_info.was_paced);
  }
}

void RemoteBitrateEstimatorAbsSendTime::IncomingPacket(int64_t arrival_time_ms,
                                                       size_t payload_size,
                                                       const RTPHeader& header,
                                                       bool was_paced) {
  // Only a warning: the packet is still processed with whatever send time the header holds.
  if (!header.extension.hasAbsoluteSendTime) {
    LOG(LS_WARNING) << "RemoteBitrateEstimatorAbsSendTimeImpl: Incoming packet "
                       "is missing absolute send time extension!";
  }
  IncomingPacketInfo(arrival_time_ms, header.extension.absoluteSendTime,
                     payload_size, header.ssrc, was_paced);
}

void RemoteBitrateEstimatorAbsSendTime::IncomingPacketInfo(
    int64_t arrival_time_ms,
    uint32_t send_time_24bits,
    size_t payload_size,
    uint32_t ssrc,
    bool was_paced) {
  const uint32_t timestamp = send_time_24bits << kAbsSendTimeInterArrivalUpshift;
  // Runs from 0 to 63999 and then starts over, as the wire value does.
  const int64_t send_time_ms = static_cast<int64_t>(timestamp * kTimestampToMs);

  CriticalSectionScoped cs(crit_sect_.get());
  const int64_t now_ms = clock_->TimeInMilliseconds();
  ssrcs_[ssrc] = now_ms;
  incoming_bitrate_.Update(payload_size, now_ms);
  // Taken before the detector runs, so that the check at the end can tell new over-use from
  // continuing over-use.
  const UsageState prior_state = detector_.State();

  if (first_packet_time_ms_ == -1)
    first_packet_time_ms_ = clock_->TimeInMilliseconds();

  // Probing goes on for the first 2 s, and beyond that for as long as there is no valid estimate.
  if (was_paced && (!remote_rate_->ValidEstimate() ||
                    now_ms - first_packet_time_ms_ < kInitialProbingIntervalMs)) {
    // Limits the log lines only; later probes are still stored and clustered. A delta of -1 means
    // there was no earlier probe to compare with.
    if (total_probes_received_ < kMaxProbePackets) {
      int send_delta_ms = -1;
      int recv_delta_ms = -1;
      if (!probes_.empty()) {
        send_delta_ms = static_cast<int>(send_time_ms - probes_.back().send_time_ms);
        recv_delta_ms = static_cast<int>(arrival_time_ms - probes_.back().recv_time_ms);
      }
      LOG(LS_INFO) << "Probe packet received: send time=" << send_time_ms
                   << " ms, recv time=" << arrival_time_ms
                   << " ms, send delta=" << send_delta_ms
                   << " ms, recv delta=" << recv_delta_ms << " ms.";
    }
    probes_.push_back(ProbeRecord(send_time_ms, arrival_time_ms, payload_size));
    ++total_probes_received_;
    ProcessClusters(now_ms);
  }

  // Created on the first packet and again after UpdateEstimate has dropped it because all streams
  // timed out.
  if (!inter_arrival_) {
    inter_arrival_.reset(
        new InterArrivalDeltas(kTimestampGroupLengthTicks, kTimestampToMs, true));
  }
  uint32_t ts_delta = 0;
  int64_t t_delta = 0;
  int size_delta = 0;
  // Without a new delta the filter and the detector stay as they are, but the over-use check below
  // still runs on the last state.
  if (inter_arrival_->ComputeDeltas(timestamp, arrival_time_ms, payload_size,
                                    &ts_delta, &t_delta, &size_delta)) {
    const double ts_delta_ms = ts_delta * kTimestampToMs;
    // The filter must come first, because Detect reads the offset and the delta count it has just
    // updated. The filter itself gets the state from before this delta.
    estimator_.Update(t_delta, ts_delta_ms, size_delta, detector_.State());
    detector_.Detect(estimator_.offset(), ts_delta_ms,
                     estimator_.num_of_deltas(), arrival_time_ms);
    // Positive when the group arrived further apart than it was sent: 36 ms against 33 ms is about
    // 3 ms of added delay.
    UpdateStats(static_cast<int>(t_delta - ts_delta_ms), now_ms);
  }
  if (detector_.State() == kBwOverusing) {
    const uint32_t incoming_bitrate_bps = incoming_bitrate_.Rate(now_ms);
    // Entering over-use updates the estimate immediately; while it lasts, the rate controller
    // decides when another cut is due.
    if (prior_state != kBwOverusing ||
        remote_rate_->TimeToReduceFurther(now_ms, incoming_bitrate_bps)) {
      // Tell the sender at once instead of at the next process time.
      UpdateEstimate(now_ms);
    }
  }
}

int32_t RemoteBitrateEstimatorAbsSendTime::Process() {
  // TimeUntilNextProcess takes the lock itself, so it is asked before the lock is taken here.
  if (TimeUntilNextProcess() > 0)
    return 0;
  CriticalSectionScoped cs(crit_sect_.get());
  UpdateEstimate(clock_->TimeInMilliseconds());
  last_process_time_ = clock_->TimeInMilliseconds();
  return 0;
}

void RemoteBitrateEstimatorAbsSendTime::UpdateEstimate(int64_t now_ms) {
  // Nothing to estimate before the first packet, or after a time-out until another packet arrives.
  if (!inter_arrival_)
    return;
  for (auto it = ssrcs_.begin(); it != ssrcs_.end();) {
    // A stream silent for exactly 2000 ms is kept; one more millisecond drops it.
    if (now_ms - it->second > kStreamTimeOutMs)
      it = ssrcs_.erase(it);
    else
      ++it;
  }
  if (ssrcs_.empty()) {
    // Every stream timed out: the next packet starts a new grouping (the
    // filter and the detector keep what they learned).
    inter_arrival_.reset();
    return;
  }
  const RateControlSignal input(detector_.State(),
                                incoming_bitrate_.Rate(now_ms),
                                estimator_.noise_variance());
  remote_rate_->Update(input, now_ms);
  const uint32_t target_bitrate = remote_rate_->UpdateBandwidthEstimate(now_ms);
  // Without a valid estimate the observer hears nothing and the process interval keeps its last
  // value.
  if (remote_rate_->ValidEstimate()) {
    process_interval_ms_ = remote_rate_->GetFeedbackInterval();
    std::vector<uint32_t> ssrcs;
    for (const auto& entry : ssrcs_)
      ssrcs.push_back(entry.first);
    // The list is a copy: an observer that removes streams from inside the
    // call does not disturb anything walked here.
    observer_->OnReceiveBitrateChanged(ssrcs, target_bitrate);
  }
}

void RemoteBitrateEstimatorAbsSendTime::UpdateStats(int propagation_delta_ms,
                                                    int64_t now_ms) {
  // Both deques are pushed and popped together, so the same index in each belongs to the same
  // delta.
  if (recent_update_time_ms_.size() == kMaxStatsEntries) {
    recent_propagation_delta_ms_.pop_front();
    recent_update_time_ms_.pop_front();
  }
  recent_propagation_delta_ms_.push_back(propagation_delta_ms);
  recent_update_time_ms_.push_back(now_ms);
  while (!recent_update_time_ms_.empty() &&
         recent_update_time_ms_.front() <= now_ms - kStatsWindowMs) {
    recent_propagation_delta_ms_.pop_front();
    recent_update_time_ms_.pop_front();
  }
  // A running sum that stops at zero: from 2, a delta of -5 gives 0 rather than -3, and a
  // following 3 gives 3.
  total_propagation_delta_ms_ =
      std::max(total_propagation_delta_ms_ + propagation_delta_ms, 0);
}

// Zero before the first Process, and negative when overdue: 600 ms after a run with a 500 ms
// interval it returns -100.
int64_t RemoteBitrateEstimatorAbsSendTime::TimeUntilNextProcess() {
  CriticalSectionScoped cs(crit_sect_.get());
  if (last_process_time_ < 0)
    return 0;
  return last_process_time_ + process_interval_ms_ - clock_->TimeInMilliseconds();
}

void RemoteBitrateEstimatorAbsSendTime::OnRttUpdate(int64_t rtt_ms) {
  CriticalSectionScoped cs(crit_sect_.get());
  remote_rate_->SetRtt(rtt_ms);
}

// Takes effect at once, without waiting for the time-out; a later packet with this SSRC adds the
// stream again.
void RemoteBitrateEstimatorAbsSendTime::RemoveStream(uint32_t ssrc) {
  CriticalSectionScoped cs(crit_sect_.get());
  ssrcs_.erase(ssrc);
}

// On false the outputs are untouched. A valid estimate with no streams left returns true with an
// empty list and a bitrate of 0.
bool RemoteBitrateEstimatorAbsSendTime::LatestEstimate(
    std::vector<uint32_t>* ssrcs,
    uint32_t* bitrate_bps) const {
  CriticalSectionScoped cs(crit_sect_.get());
  if (!remote_rate_->ValidEstimate())
    return false;
  ssrcs->clear();
  for (const auto& entry : ssrcs_)
    ssrcs->push_back(entry.first);
  *bitrate_bps = ssrcs_.empty() ? 0 : remote_rate_->LatestEstimate();
  return true;
}

bool RemoteBitrateEstimatorAbsSendTime::GetStats(
    ReceiveBandwidthStats* output) const {
  {
    CriticalSectionScoped cs(crit_sect_.get());
    output->recent_propagation_time_delta_ms.assign(
        recent_propagation_delta_ms_.begin(), recent_propagation_delta_ms_.end());
    output->recent_arrival_time_ms.assign(recent_update_time_ms_.begin(),
                                          recent_update_time_ms_.end());
    output->total_propagation_time_delta_ms = total_propagation_delta_ms_;
  }
  // UpdateStats prunes only when a new delta arrives, so after a quiet spell the copies can hold
  // old entries. They are trimmed here, outside the lock, and the members stay unchanged.
  const int64_t now_ms = clock_->TimeInMilliseconds();
  size_t stale = 0;
  while (stale < output->recent_arrival_time_ms.size() &&
         output->recent_arrival_time_ms[stale] <= now_ms - kStatsWindowMs) {
    ++stale;
  }
  // The same count leaves both vectors, which keeps each delta paired with its time.
  output->recent_propagation_time_delta_ms.erase(
      output->recent_propagation_time_delta_ms.begin(),
      output->recent_propagation_time_delta_ms.begin() + stale);
  output->recent_arrival_time_ms.erase(output->recent_arrival_time_ms.begin(),
                                       output->recent_arrival_time_ms.begin() + stale);
  return true;
}

void RemoteBitrateEstimatorAbsSendTime::SetMinMaxBitrate(uint32_t min_bitrate_bps,
                                                         uint32_t max_bitrate_bps) {
  // Packets and Process use the same rate controller under this lock, so the limits cannot change
  // in the middle of an update.
  CriticalSectionScoped cs(crit_sect_.get());
  remote_rate_->SetMinMaxBitrate(min_bitrate_bps, max_bitrate_bps);
}

size_t RemoteBitrateEstimatorAbsSendTime::ProbeCountForTesting() const {
  CriticalSectionScoped cs(crit_sect_.get());
  return probes_.size();
}

}  // namespace webrtc
