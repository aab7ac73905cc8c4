/*
 * Collects round-trip times and condenses them about once a second. Modules report through RttSink
 * into reports_; Process drops old entries, hands the largest remaining RTT to the observers and
 * folds the mean into the average that the sink returns. crit_ guards the reports, the results and
 * the observer list.
 */
#include "webrtc/video_engine/rtt_statistics.h"

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {

// Forwards to the private methods of its owner. The owner holds it in rtt_sink_, so the pointer
// handed out by rtcp_rtt_stats is valid only as long as the RttStatistics.
class RttStatistics::RttSink : public RttObserver {
 public:
  explicit RttSink(RttStatistics* owner) : owner_(owner) {}
  void OnRttUpdate(int64_t rtt_ms) override { owner_->OnRttUpdate(rtt_ms); }
  int64_t LastProcessedRtt() const override {
    return owner_->average_rtt_ms();
  }

 private:
  RttStatistics* const owner_;
};

RttStatistics::RttStatistics()
    : rtt_sink_(new RttSink(this)),
      last_process_time_ms_(TickTime::MillisecondTimestamp()),
      max_rtt_ms_(0),
      avg_rtt_ms_(0) {}

RttStatistics::~RttStatistics() {}

RttObserver* RttStatistics::rtcp_rtt_stats() const {
  return rtt_sink_.get();
}

void RttStatistics::OnRttUpdate(int64_t rtt_ms) {
  rtc::CritScope lock(&crit_);
  // Stamped while the lock is held, so entries are appended in the order of their times, which the
  // sweep in Process relies on.
  reports_.push_back(Report{rtt_ms, TickTime::MillisecondTimestamp()});
}

int64_t RttStatistics::average_rtt_ms() const {
  rtc::CritScope lock(&crit_);
  return avg_rtt_ms_;
}

void RttStatistics::RegisterStatsObserver(CallStatsObserver* observer) {
  rtc::CritScope lock(&crit_);
  if (std::find(observers_.begin(), observers_.end(), observer) ==
      observers_.end()) {
    observers_.push_back(observer);
  }
}

void RttStatistics::DeregisterStatsObserver(CallStatsObserver* observer) {
  rtc::CritScope lock(&crit_);
  observers_.remove(observer);
}

int64_t RttStatistics::NextProcessDelayMs() {
  rtc::CritScope lock(&crit_);
  // Zero or negative once the interval is over: last run at 5000, now 5300 gives 700, now 6100
  // gives -100.
  return last_process_time_ms_ + kProcessIntervalMs -
         TickTime::MillisecondTimestamp();
}

int32_t RttStatistics::Process() {
  rtc::CritScope lock(&crit_);
  const int64_t now = TickTime::MillisecondTimestamp();
  if (now < last_process_time_ms_ + kProcessIntervalMs)
    return 0;
  last_process_time_ms_ = now;

  // Reports come in time order; one stamped in the future stops the sweep.
  while (!reports_.empty() && reports_.front().time_ms < now &&
         now - reports_.front().time_ms > kMaxReportAgeMs) {
    // The comparison is strict, so a report exactly kMaxReportAgeMs old still counts.
    reports_.pop_front();
  }

  max_rtt_ms_ = 0;
  uint64_t sum = 0;
  for (const Report& report : reports_) {
    max_rtt_ms_ = std::max(max_rtt_ms_, report.rtt_ms);
    sum += static_cast<uint64_t>(report.rtt_ms);
  }
  const uint64_t mean = reports_.empty() ? 0 : sum / reports_.size();
  if (mean == 0) {
    // With no report left the average is cleared at once, and the next mean is then taken whole
    // instead of being smoothed against an old value.
    avg_rtt_ms_ = 0;
  } else if (avg_rtt_ms_ == 0) {
    avg_rtt_ms_ = static_cast<int64_t>(mean);
  } else {
    // The old average weighs 0.7: an average of 100 and a mean of 50 give 85. The cast drops
    // fractions.
    avg_rtt_ms_ = static_cast<int64_t>(0.7f * avg_rtt_ms_ + 0.3f * mean);
  }

  // A maximum of 0 is not passed on. The calls are made with crit_ held, so after
  // DeregisterStatsObserver returns on another thread, no call to that observer is still running.
  if (max_rtt_ms_ > 0) {
    for (CallStatsObserver* observer : observers_)
      observer->OnRttUpdate(max_rtt_ms_);
  }
  return 0;
}

}  // namespace webrtc
