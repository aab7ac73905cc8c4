/*
 * Runs a Kalman filter over the group deltas with two states: slope_, the delay per unit of size
 * change, and offset_, the delay change that size does not explain. Each Update widens the
 * covariance E_, compares the measured delay change with the predicted one, refreshes the noise
 * variance from that residual and corrects both states by the resulting gain. The noise adapts
 * only while the caller's hypothesis is normal, at a pace set by the smallest recent send delta.
 * All state carries over between calls, so deltas must be fed in order.
 */
#include "webrtc/modules/remote_bitrate_estimator/overuse_estimator.h"

#include <math.h>

#include <algorithm>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {
const int kMinFramePeriodHistoryLength = 60;
const int kDeltaCounterMax = 1000;
}  // namespace

OveruseEstimator::OveruseEstimator(const OveruseFilterOptions& options)
    : options_(options),
      num_of_deltas_(0),
      slope_(options_.initial_slope),
      offset_(options_.initial_offset),
      prev_offset_(options_.initial_offset),
      avg_noise_(options_.initial_avg_noise),
      var_noise_(options_.initial_var_noise),
      ts_delta_count_(0),
      last_beta_exponent_(-1.0),
      last_beta_base_(-1.0),
      last_beta_(1.0) {
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j)
      E_[i][j] = options_.initial_e[i][j];
    process_noise_[i] = options_.initial_process_noise[i];
  }
}

void OveruseEstimator::Update(int64_t t_delta,
                              double ts_delta,
                              int size_delta,
                              UsageState current_hypothesis) {
  const double min_frame_period = UpdateMinFramePeriod(ts_delta);
  const double t_ts_delta = t_delta - ts_delta;
  const double fs_delta = size_delta;

  ++num_of_deltas_;
  if (num_of_deltas_ > kDeltaCounterMax)
    num_of_deltas_ = kDeltaCounterMax;

  // Without this growth the gain would fade as deltas accumulate, and the filter would stop
  // following changes.
  E_[0][0] += process_noise_[0];
  E_[1][1] += process_noise_[1];

  // A state the offset has already left behind gets more process noise, so
  // the filter follows the change faster.
  if ((current_hypothesis == kBwOverusing && offset_ < prev_offset_) ||
      (current_hypothesis == kBwUnderusing && offset_ > prev_offset_)) {
    E_[1][1] += 10 * process_noise_[1];
  }

  const double h[2] = {fs_delta, 1.0};
  const double Eh[2] = {E_[0][0] * h[0] + E_[0][1] * h[1],
                        E_[1][0] * h[0] + E_[1][1] * h[1]};

  // Arriving 15 ms apart after being sent 10 ms apart, with equal sizes and a zero offset, leaves
  // a residual of 5.
  const double residual = t_ts_delta - slope_ * h[0] - offset_;

  const bool in_stable_state = (current_hypothesis == kBwNormal);
  // The starting variance of 50 gives a limit of about 21 ms. Only the noise update is limited;
  // the state correction below uses the full residual.
  const double max_residual = 3.0 * sqrt(var_noise_);
  // Outliers are limited so that one late packet does not blow up the
  // noise estimate.
  if (fabs(residual) < max_residual) {
    UpdateNoiseEstimate(residual, min_frame_period, in_stable_state);
  } else {
    UpdateNoiseEstimate(residual < 0 ? -max_residual : max_residual,
                        min_frame_period, in_stable_state);
  }

  const double denom = var_noise_ + h[0] * Eh[0] + h[1] * Eh[1];
  const double K[2] = {Eh[0] / denom, Eh[1] / denom};

  const double IKh[2][2] = {{1.0 - K[0] * h[0], -K[0] * h[1]},
                            {-K[1] * h[0], 1.0 - K[1] * h[1]}};
  // The first row is overwritten before the second is computed, which still needs the old values.
  const double e00 = E_[0][0];
  const double e01 = E_[0][1];

  E_[0][0] = e00 * IKh[0][0] + E_[1][0] * IKh[0][1];
  E_[0][1] = e01 * IKh[0][0] + E_[1][1] * IKh[0][1];
  E_[1][0] = e00 * IKh[1][0] + E_[1][0] * IKh[1][1];
  E_[1][1] = e01 * IKh[1][0] + E_[1][1] * IKh[1][1];

  const bool positive_semi_definite =
      E_[0][0] + E_[1][1] >= 0 &&
      E_[0][0] * E_[1][1] - E_[0][1] * E_[1][0] >= 0 && E_[0][0] >= 0;
  if (!positive_semi_definite) {
    LOG(LS_ERROR)
        << "The over-use estimator's covariance matrix is no longer "
           "semi-definite.";
  }

  slope_ = slope_ + K[0] * residual;
  // Kept from before the correction so that the next Update can tell which way the offset is
  // moving.
  prev_offset_ = offset_;
  offset_ = offset_ + K[1] * residual;
}

double OveruseEstimator::UpdateMinFramePeriod(double ts_delta) {
  // The smallest of |ts_delta| and the 59 deltas before it (the oldest of
  // a full history of 60 drops out first).
  const uint64_t index = ts_delta_count_++;
  while (!ts_delta_min_.empty() &&
         ts_delta_min_.front().first + kMinFramePeriodHistoryLength <= index) {
    ts_delta_min_.pop_front();
  }
  // Older entries that are no smaller expire sooner and can never be the minimum again. Dropping
  // them keeps the front smallest: 33, 40, 35 leaves 33, 35.
  while (!ts_delta_min_.empty() && ts_delta_min_.back().second >= ts_delta)
    ts_delta_min_.pop_back();
  ts_delta_min_.push_back(std::make_pair(index, ts_delta));
  return ts_delta_min_.front().second;
}

void OveruseEstimator::UpdateNoiseEstimate(double residual,
                                           double ts_delta,
                                           bool stable_state) {
  if (!stable_state)
    return;
  // Faster adaptation while the filter is young; the step scales with the
  // frame period against 30 fps.
  double alpha = 0.01;
  if (num_of_deltas_ > 10 * 30)
    alpha = 0.002;
  const double exponent = ts_delta * 30.0 / 1000.0;
  // Saves the pow call while frame period and alpha stay the same; the initial -1 base matches
  // neither alpha, so the first call computes it.
  if (exponent != last_beta_exponent_ || 1 - alpha != last_beta_base_) {
    last_beta_exponent_ = exponent;
    last_beta_base_ = 1 - alpha;
    last_beta_ = pow(last_beta_base_, exponent);
  }
  const double beta = last_beta_;
  avg_noise_ = beta * avg_noise_ + (1 - beta) * residual;
  var_noise_ = beta * var_noise_ +
               (1 - beta) * (avg_noise_ - residual) * (avg_noise_ - residual);
  // Very regular arrivals would otherwise shrink the variance towards zero, and the outlier limit
  // with it; the floor keeps that limit at 3 ms or more.
  if (var_noise_ < 1)
    var_noise_ = 1;
}

}  // namespace webrtc
