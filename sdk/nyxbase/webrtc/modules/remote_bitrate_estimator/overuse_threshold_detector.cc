/*
 * Turns a series of delay offsets into an over-use, under-use or normal state. Detect scales the
 * offset, compares it with the threshold, and wants over-use to last a while before declaring it.
 * The threshold moves only afterwards, so a sample is judged by the threshold its predecessors
 * left. The field trial is read once, in the constructor; without it the threshold stays at 12.5.
 */
#include "webrtc/modules/remote_bitrate_estimator/overuse_threshold_detector.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <string>

#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {

namespace {

const char kAdaptiveThresholdExperiment[] = "WebRTC-AdaptiveBweThreshold";
const char kEnabledPrefix[] = "Enabled";
const size_t kEnabledPrefixLength = sizeof(kEnabledPrefix) - 1;
// Ten characters, so a bare "Enabled" leaves the trial off.
const size_t kMinExperimentLength = kEnabledPrefixLength + 3;

const double kMaxAdaptOffsetMs = 15.0;
const int kMinNumDeltas = 60;

// k_up and k_down from the trial's value "Enabled-<k_up>,<k_down>"; false
// unless both numbers are there.
bool ReadExperimentConstants(double* k_up, double* k_down) {
  const std::string experiment_string =
      field_trial::FindFullName(kAdaptiveThresholdExperiment);
  if (experiment_string.length() <= kEnabledPrefixLength + 1)
    return false;
  // sscanf can fill k_up and still miss k_down, so on false the outputs may be half written.
  return sscanf(experiment_string.substr(kEnabledPrefixLength + 1).c_str(),
                "%lf,%lf", k_up, k_down) == 2;
}

}  // namespace

bool IsAdaptiveThresholdTrialEnabled() {
  const std::string experiment_string =
      field_trial::FindFullName(kAdaptiveThresholdExperiment);
  return experiment_string.length() >= kMinExperimentLength &&
         experiment_string.substr(0, kEnabledPrefixLength) == kEnabledPrefix;
}

OveruseThresholdDetector::OveruseThresholdDetector(
    const OveruseFilterOptions& options)
    : options_(options),
      adaptive_threshold_enabled_(IsAdaptiveThresholdTrialEnabled()),
      k_up_(0.01),
      k_down_(0.00018),
      overusing_time_threshold_(100),
      threshold_(12.5),
      last_update_ms_(-1),
      prev_offset_(0.0),
      time_over_using_(-1),
      overuse_counter_(0),
      hypothesis_(kBwNormal) {
  if (adaptive_threshold_enabled_) {
    overusing_time_threshold_ = 10;
    // Locals, so a partly parsed value leaves the default gains in place; the trial stays on
    // either way.
    double k_up = 0.0;
    double k_down = 0.0;
    if (ReadExperimentConstants(&k_up, &k_down)) {
      k_up_ = k_up;
      k_down_ = k_down;
    }
  }
}

UsageState OveruseThresholdDetector::Detect(double offset,
                                            double ts_delta,
                                            int num_of_deltas,
                                            int64_t now_ms) {
  if (num_of_deltas < 2)
    return kBwNormal;
  const double prev_offset = prev_offset_;
  prev_offset_ = offset;
  // The count stops adding weight at 60: an offset of 0.3 gives 6 after 20 deltas but 18 from 60
  // deltas on, which passes a threshold of 12.5.
  const double T = std::min(num_of_deltas, kMinNumDeltas) * offset;
  if (T > threshold_) {
    if (time_over_using_ == -1) {
      // Start half a delta in: the first group was probably over-using for
      // some of its span already.
      time_over_using_ = ts_delta / 2;
    } else {
      time_over_using_ += ts_delta;
    }
    overuse_counter_++;
    // With 30 ms deltas the time runs 15, 45, 75, 105, so a limit of 100 is passed on the fourth.
    // While the offset is falling, the previous state stands and the time keeps adding up.
    if (time_over_using_ > overusing_time_threshold_ && overuse_counter_ > 1) {
      if (offset >= prev_offset) {
        time_over_using_ = 0;
        overuse_counter_ = 0;
        hypothesis_ = kBwOverusing;
      }
    }
  } else if (T < -threshold_) {
    time_over_using_ = -1;
    overuse_counter_ = 0;
    hypothesis_ = kBwUnderusing;
  } else {
    time_over_using_ = -1;
    overuse_counter_ = 0;
    hypothesis_ = kBwNormal;
  }

  UpdateThreshold(T, now_ms);
  return hypothesis_;
}

void OveruseThresholdDetector::UpdateThreshold(double modified_offset,
                                               int64_t now_ms) {
  if (!adaptive_threshold_enabled_)
    return;
  if (last_update_ms_ == -1)
    last_update_ms_ = now_ms;
  if (fabs(modified_offset) > threshold_ + kMaxAdaptOffsetMs) {
    // A spike (a large key frame, a path change) must not drag the
    // threshold with it.
    last_update_ms_ = now_ms;
    return;
  }
  const double k = fabs(modified_offset) < threshold_ ? k_down_ : k_up_;
  // The step grows with the gap and the elapsed time: from 12.5, a magnitude of 20 after 30 ms
  // adds 0.01 * 7.5 * 30 = 2.25, while a magnitude of 2.5 takes off only 0.054.
  threshold_ += k * (fabs(modified_offset) - threshold_) * (now_ms - last_update_ms_);
  const double kMinThreshold = 6;
  const double kMaxThreshold = 600;
  threshold_ = std::min(std::max(threshold_, kMinThreshold), kMaxThreshold);
  last_update_ms_ = now_ms;
}

}  // namespace webrtc
