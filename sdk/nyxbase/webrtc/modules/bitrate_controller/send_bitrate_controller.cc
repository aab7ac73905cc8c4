/*
 * Keeps one rate estimator per SSRC and reports the resulting sending bitrates to a single
 * observer. Setters and the RTCP listener change an estimator or the reserve under the lock, and
 * Process updates the estimators once the interval has passed. Apart from DeactivateSsrc, these
 * paths end in CheckAndNotify, which compares the active streams with what was last reported and
 * calls the observer only on a difference. The reserve is taken off in that comparison and in
 * AvailableBandwidth, not in the rates the observer is told.
 */
#include <algorithm>
#include <limits>

#include "webrtc/modules/bitrate_controller/controller_rtcp_listener.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

namespace {
const int64_t kUpdateIntervalMs = 25;

// Clamps instead of truncating: a sum of 5000000000 becomes 4294967295, where a plain cast would
// give 705032704.
uint32_t Saturate(uint64_t value) {
  return static_cast<uint32_t>(
      std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}
}  // namespace

SendBitrateController::SendBitrateController(Clock* clock,
                                             SendBitrateObserver* observer)
    : clock_(clock),
      observer_(observer),
      last_bitrate_update_ms_(clock_->TimeInMilliseconds()),
      critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      reserved_bitrate_bps_(0),
      last_bitrate_bps_(0),
      last_fraction_loss_(0),
      last_rtt_ms_(0),
      last_reserved_bitrate_bps_(0) {
  // There are no estimators yet, so this returns without calling the observer.
  CheckAndNotify();
}

SendBitrateController::~SendBitrateController() {}

RtcpBandwidthListener* SendBitrateController::CreateRtcpBandwidthListener() {
  return new ControllerRtcpListener(this);
}

// The first mention of an SSRC creates its entry, whichever setter or RTCP message it comes from.
// The pointer stays valid when others are added, since inserting into a std::map does not move its
// elements.
SendSideRateEstimator* SendBitrateController::Estimator(uint32_t ssrc) {
  // A new entry starts from a freshly built estimator, active.
  return &estimators_[ssrc];
}

void SendBitrateController::SetStartBitrate(uint32_t ssrc, int start_bitrate_bps) {
  {
    CriticalSectionScoped cs(critsect_.get());
    Estimator(ssrc)->SetSendBitrate(static_cast<uint32_t>(start_bitrate_bps));
    // Report the next check even when nothing else changed.
    last_bitrate_bps_ = 0;
  }
  CheckAndNotify();
}

void SendBitrateController::SetMinMaxBitrate(uint32_t ssrc,
                                             int min_bitrate_bps,
                                             int max_bitrate_bps) {
  {
    CriticalSectionScoped cs(critsect_.get());
    Estimator(ssrc)->SetMinMaxBitrate(min_bitrate_bps, max_bitrate_bps);
  }
  CheckAndNotify();
}

// One reserve serves the whole controller, so the SSRC is ignored and the last value set wins.
void SendBitrateController::SetReservedBitrate(uint32_t /* ssrc */,
                                               uint32_t reserved_bitrate_bps) {
  {
    CriticalSectionScoped cs(critsect_.get());
    reserved_bitrate_bps_ = reserved_bitrate_bps;
  }
  CheckAndNotify();
}

// Does not notify: the observer sees the smaller total at the next check that finds a difference.
// The estimator itself stays in the map.
void SendBitrateController::DeactivateSsrc(uint32_t ssrc) {
  CriticalSectionScoped cs(critsect_.get());
  Estimator(ssrc)->SetActive(false);
}

int64_t SendBitrateController::TimeUntilNextProcess() {
  CriticalSectionScoped cs(critsect_.get());
  const int64_t since = clock_->TimeInMilliseconds() - last_bitrate_update_ms_;
  // 10 ms after the last update this gives 15; after 40 ms it gives 0, not a negative delay.
  return std::max<int64_t>(kUpdateIntervalMs - since, 0);
}

int32_t SendBitrateController::Process() {
  if (TimeUntilNextProcess() > 0)
    return 0;
  {
    CriticalSectionScoped cs(critsect_.get());
    const int64_t now_ms = clock_->TimeInMilliseconds();
    for (auto& entry : estimators_)
      entry.second.UpdateEstimate(now_ms);
  }
  CheckAndNotify();
  CriticalSectionScoped cs(critsect_.get());
  // Stamped after the notifications, so time spent in the observer does not count towards the next
  // interval.
  last_bitrate_update_ms_ = clock_->TimeInMilliseconds();
  return 0;
}

std::vector<SendBitrateController::ActiveEntry> SendBitrateController::ActiveSet()
    const {
  std::vector<ActiveEntry> active;
  for (const auto& entry : estimators_) {
    // Key 0 is left out because the observer is told the total under SSRC 0.
    if (entry.first == 0 || !entry.second.IsActive())
      continue;
    ActiveEntry e;
    e.ssrc = entry.first;
    entry.second.CurrentEstimate(&e.bitrate, &e.fraction_loss, &e.rtt_ms);
    active.push_back(e);
  }
  return active;
}

void SendBitrateController::CheckAndNotify() {
  std::vector<ActiveEntry> active;
  {
    CriticalSectionScoped cs(critsect_.get());
    active = ActiveSet();
    if (active.empty())
      return;
    uint64_t sum = 0;
    for (const ActiveEntry& e : active)
      sum += e.bitrate;
    // The map is ordered by SSRC, so these are the loss and round-trip time of the highest active
    // SSRC; they stand for the whole set in the comparison below.
    const uint8_t loss = active.back().fraction_loss;
    const int64_t rtt = active.back().rtt_ms;
    // The reserve is limited to the sum, so a reserve of 500000 against 300000 gives 0 instead of
    // wrapping.
    const uint64_t net = sum - std::min<uint64_t>(reserved_bitrate_bps_, sum);
    if (net == last_bitrate_bps_ && loss == last_fraction_loss_ &&
        rtt == last_rtt_ms_ && reserved_bitrate_bps_ == last_reserved_bitrate_bps_) {
      return;
    }
    // Stored before the lock is released, so a nested check from inside the observer finds nothing
    // new and returns, unless the callback really changed something.
    last_bitrate_bps_ = net;
    last_fraction_loss_ = loss;
    last_rtt_ms_ = rtt;
    last_reserved_bitrate_bps_ = reserved_bitrate_bps_;
  }
  // The observer is called without the lock, so that it may call back in.
  uint64_t total = 0;
  for (const ActiveEntry& e : active) {
    observer_->OnSsrcNetworkChanged(e.ssrc, e.bitrate, e.fraction_loss, e.rtt_ms);
    total += e.bitrate;
  }
  observer_->OnSsrcNetworkChanged(0, Saturate(total), 0, 0);
}

bool SendBitrateController::AvailableBandwidth(uint32_t* bandwidth) const {
  CriticalSectionScoped cs(critsect_.get());
  uint64_t sum = 0;
  for (const ActiveEntry& e : ActiveSet())
    sum += e.bitrate;
  // On false the output is left untouched. A reserve that uses up a nonzero sum is different: it
  // gives true with 0.
  if (sum == 0)
    return false;
  *bandwidth = Saturate(sum - std::min<uint64_t>(reserved_bitrate_bps_, sum));
  return true;
}

bool SendBitrateController::AvailableBandwidth(uint32_t ssrc,
                                               uint32_t* bandwidth) const {
  CriticalSectionScoped cs(critsect_.get());
  // Looks up with find rather than Estimator, so asking about an unknown SSRC does not create it.
  auto it = estimators_.find(ssrc);
  if (it == estimators_.end())
    return false;
  uint32_t bitrate = 0;
  uint8_t loss = 0;
  int64_t rtt = 0;
  it->second.CurrentEstimate(&bitrate, &loss, &rtt);
  if (bitrate == 0)
    return false;
  // The whole reserve comes off this one stream, but the result does not drop below its minimum:
  // 300000 less 290000 leaves 10000, which a minimum of 30000 lifts to 30000.
  const uint32_t available = bitrate - std::min(reserved_bitrate_bps_, bitrate);
  *bandwidth = std::max(available, it->second.GetMinBitrate());
  return true;
}

}  // namespace webrtc
