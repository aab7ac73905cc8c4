/*
 * Estimates the receive bitrate from how packet arrival spacing drifts from RTP timestamp spacing,
 * stream by stream. Each packet goes through its stream's delta computation, delay filter and
 * over-use detector, and its size is added to one rate counter common to all streams.
 * UpdateEstimate then merges the streams into one signal for the rate control and reports the
 * result to the observer. It runs periodically from Process, and straight from IncomingPacket when
 * over-use calls for a quick cut.
 */
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"

#include "webrtc/base/logging.h"
#include "webrtc/modules/remote_bitrate_estimator/inter_arrival_deltas.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_threshold_detector.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

namespace {
// 5 ms at 90 kHz.
const uint32_t kTimestampGroupLengthTicks = 5 * 90;
const double kTimestampToMs = 1.0 / 90.0;
// Silence must exceed this: a stream last heard exactly 2000 ms ago is kept.
const int64_t kStreamTimeOutMs = 2000;
// Holds until the first valid estimate; from then on the rate control supplies the interval.
const int64_t kInitialProcessIntervalMs = 500;
}  // namespace

// Heap-allocated and owned by the map through raw pointers, so each path that drops an entry must
// delete it first.
struct RemoteBitrateEstimatorSingleStream::StreamDelayDetector {
  explicit StreamDelayDetector(int64_t last_packet_time_ms)
      : last_packet_time_ms(last_packet_time_ms),
        inter_arrival(kTimestampGroupLengthTicks, kTimestampToMs, true),
        estimator(OveruseFilterOptions()),
        detector(OveruseFilterOptions()) {}

  // Read from clock_, not from the packet's arrival time, so that it compares with the now_ms of
  // UpdateEstimate.
  int64_t last_packet_time_ms;
  InterArrivalDeltas inter_arrival;
  OveruseEstimator estimator;
  OveruseThresholdDetector detector;
};

// The negative last_process_time_ makes the first Process call due at once.
RemoteBitrateEstimatorSingleStream::RemoteBitrateEstimatorSingleStream(
    RemoteRateObserver* observer,
    Clock* clock,
    uint32_t min_bitrate_bps)
    : clock_(clock),
      incoming_bitrate_(1000, 8000),
      remote_rate_(new AimdRateController(min_bitrate_bps)),
      observer_(observer),
      crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      last_process_time_(-1),
      process_interval_ms_(kInitialProcessIntervalMs) {
  LOG(LS_INFO) << "RemoteBitrateEstimatorSingleStream: Instantiating.";
}

RemoteBitrateEstimatorSingleStream::~RemoteBitrateEstimatorSingleStream() {
  for (auto& entry : overuse_detectors_)
    delete entry.second;
}

void RemoteBitrateEstimatorSingleStream::IncomingPacket(int64_t arrival_time_ms,
                                                        size_t payload_size,
                                                        const RTPHeader& header,
                                                        bool /* was_paced */) {
  const uint32_t ssrc = header.ssrc;
  // Unsigned addition wraps modulo 2^32, so a negative offset subtracts: 1000 with offset -90
  // gives 910. The offset is added without looking at its presence flag, so it must be 0 when the
  // packet carries none.
  const uint32_t rtp_timestamp =
      header.timestamp + static_cast<uint32_t>(header.extension.transmissionTimeOffset);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  CriticalSectionScoped cs(crit_sect_.get());
  SsrcDetectorMap::iterator it = overuse_detectors_.find(ssrc);
  if (it == overuse_detectors_.end()) {
    it = overuse_detectors_
             .insert(std::make_pair(ssrc, new StreamDelayDetector(now_ms)))
             .first;
  }
  StreamDelayDetector* stream = it->second;
  stream->last_packet_time_ms = now_ms;
  incoming_bitrate_.Update(payload_size, now_ms);
  // Taken before Detect can change the state, so that the step into over-use can be told from
  // over-use that goes on.
  const UsageState prior_state = stream->detector.State();
  uint32_t timestamp_delta = 0;
  int64_t time_delta = 0;
  int size_delta = 0;
  if (stream->inter_arrival.ComputeDeltas(rtp_timestamp, arrival_time_ms,
                                          payload_size, &timestamp_delta,
                                          &time_delta, &size_delta)) {
    // For example, 3000 ticks are 33.3 ms; a time_delta of 36 ms then means about 2.7 ms of added
    // delay.
    const double timestamp_delta_ms = timestamp_delta * kTimestampToMs;
    stream->estimator.Update(time_delta, timestamp_delta_ms, size_delta,
                             stream->detector.State());
    stream->detector.Detect(stream->estimator.offset(), timestamp_delta_ms,
                            stream->estimator.num_of_deltas(), now_ms);
  }
  if (stream->detector.State() == kBwOverusing) {
    const uint32_t incoming_bitrate_bps = incoming_bitrate_.Rate(now_ms);
    // Entering over-use updates at once instead of waiting for Process; while it lasts, the rate
    // control decides when another cut is due.
    if (prior_state != kBwOverusing ||
        remote_rate_->TimeToReduceFurther(now_ms, incoming_bitrate_bps)) {
      // Nothing may use the stream pointer after this, because the observer called from here may
      // remove that stream.
      UpdateEstimate(now_ms);
    }
  }
}

int32_t RemoteBitrateEstimatorSingleStream::Process() {
  // Asked before locking, since this call takes the lock itself.
  if (TimeUntilNextProcess() > 0)
    return 0;
  CriticalSectionScoped cs(crit_sect_.get());
  UpdateEstimate(clock_->TimeInMilliseconds());
  last_process_time_ = clock_->TimeInMilliseconds();
  return 0;
}

int64_t RemoteBitrateEstimatorSingleStream::TimeUntilNextProcess() {
  CriticalSectionScoped cs(crit_sect_.get());
  if (last_process_time_ < 0)
    return 0;
  // Negative when overdue: last run at 1000, interval 500, clock at 1600 gives -100.
  return last_process_time_ + process_interval_ms_ - clock_->TimeInMilliseconds();
}

void RemoteBitrateEstimatorSingleStream::UpdateEstimate(int64_t now_ms) {
  UsageState bw_state = kBwNormal;
  double sum_var_noise = 0.0;
  SsrcDetectorMap::iterator it = overuse_detectors_.begin();
  while (it != overuse_detectors_.end()) {
    const int64_t time_of_last_received_packet = it->second->last_packet_time_ms;
    if (time_of_last_received_packet >= 0 &&
        now_ms - time_of_last_received_packet > kStreamTimeOutMs) {
      delete it->second;
      it = overuse_detectors_.erase(it);
    } else {
      // Only surviving streams are summed, matching the map size that divides the sum below.
      sum_var_noise += it->second->estimator.noise_variance();
      // The worst state of any stream rules.
      if (it->second->detector.State() > bw_state)
        bw_state = it->second->detector.State();
      ++it;
    }
  }
  if (overuse_detectors_.empty()) {
    // Nothing left to measure: start from scratch with the next stream.
    remote_rate_.reset(new AimdRateController(remote_rate_->GetMinBitrate()));
    // The observer is not called, and process_interval_ms_ keeps its last value.
    return;
  }
  // The map is not empty here, so the division is defined. Three streams at 50 each give 150 / 3 =
  // 50, independent of the stream count.
  const double mean_noise_var =
      sum_var_noise / static_cast<double>(overuse_detectors_.size());
  const RateControlSignal input(bw_state, incoming_bitrate_.Rate(now_ms),
                                mean_noise_var);
  remote_rate_->Update(input, now_ms);
  const uint32_t target_bitrate = remote_rate_->UpdateBandwidthEstimate(now_ms);
  if (remote_rate_->ValidEstimate()) {
    process_interval_ms_ = remote_rate_->GetFeedbackInterval();
    // A copy: the observer may remove streams from inside the call.
    observer_->OnReceiveBitrateChanged(Ssrcs(), target_bitrate);
  }
}

void RemoteBitrateEstimatorSingleStream::IncomingPacketFeedbackVector(
    const std::vector<PacketFeedback>& /* packet_feedback_vector */) {}

void RemoteBitrateEstimatorSingleStream::OnRttUpdate(int64_t rtt_ms) {
  CriticalSectionScoped cs(crit_sect_.get());
  remote_rate_->SetRtt(rtt_ms);
}

// Unknown SSRCs are ignored. Removing the last stream leaves the rate control in place until the
// next UpdateEstimate finds the map empty and replaces it.
void RemoteBitrateEstimatorSingleStream::RemoveStream(uint32_t ssrc) {
  CriticalSectionScoped cs(crit_sect_.get());
  SsrcDetectorMap::iterator it = overuse_detectors_.find(ssrc);
  if (it != overuse_detectors_.end()) {
    delete it->second;
    overuse_detectors_.erase(it);
  }
}

// On false the outputs are left untouched. With a valid estimate but no streams left it returns
// true with an empty list and a bitrate of 0.
bool RemoteBitrateEstimatorSingleStream::LatestEstimate(
    std::vector<uint32_t>* ssrcs,
    uint32_t* bitrate_bps) const {
  CriticalSectionScoped cs(crit_sect_.get());
  if (!remote_rate_->ValidEstimate())
    return false;
  *ssrcs = Ssrcs();
  *bitrate_bps = ssrcs->empty() ? 0 : remote_rate_->LatestEstimate();
  return true;
}

bool RemoteBitrateEstimatorSingleStream::GetStats(
    ReceiveBandwidthStats* /* output */) const {
  return false;
}

// The limits live in the rate control, so when that is replaced after all streams fall silent,
// only the minimum is carried over.
void RemoteBitrateEstimatorSingleStream::SetMinMaxBitrate(uint32_t min_bitrate_bps,
                                                          uint32_t max_bitrate_bps) {
  CriticalSectionScoped cs(crit_sect_.get());
  remote_rate_->SetMinMaxBitrate(min_bitrate_bps, max_bitrate_bps);
}

bool RemoteBitrateEstimatorSingleStream::ValidEstimateForTesting() const {
  CriticalSectionScoped cs(crit_sect_.get());
  return remote_rate_->ValidEstimate();
}

RateControlSignal RemoteBitrateEstimatorSingleStream::LastSignalForTesting() const {
  CriticalSectionScoped cs(crit_sect_.get());
  return remote_rate_->current_signal();
}

// Ascending SSRC order, from the map's ordering, whatever order the streams appeared in.
std::vector<uint32_t> RemoteBitrateEstimatorSingleStream::Ssrcs() const {
  std::vector<uint32_t> ssrcs;
  for (const auto& entry : overuse_detectors_)
    ssrcs.push_back(entry.first);
  return ssrcs;
}

}  // namespace webrtc
