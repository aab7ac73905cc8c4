#include "webrtc/modules/video_coding/main/source/frame_jitter_estimator.h"

#include <math.h>

#include <algorithm>

#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {
const int kStartupFrameSizeSamples = 5;
const uint32_t kStartupDelaySamples = 30;
const double kOperatingSystemJitterMs = 10.0;
const double kMaxFramerateEstimate = 200.0;
const double kMaxJitterEstimateMs = 10000.0;
const double kLowRateMinFps = 5.0;
const double kLowRateMaxFps = 10.0;
const double kDefaultFrameRateForAlpha = 30.0;
// The round trip a retransmission is assumed to take until one is measured.
// A stream that only receives learns its RTT late (from reference-time
// reports, a second or two in); without an allowance meanwhile every frame
// repaired by a retransmission comes due before it is whole and is skipped.
const int64_t kAssumedRttMs = 100;
}  // namespace

VCMFrameJitterEstimator::VCMFrameJitterEstimator(const Clock* clock)
    : phi_(0.97),
      psi_(0.9999),
      alpha_count_max_(400),
      theta_low_(0.000001),
      nack_limit_(3),
      num_std_dev_delay_outlier_(15),
      num_std_dev_frame_size_outlier_(3),
      noise_std_devs_(2.33),
      noise_std_dev_offset_(30.0),
      low_rate_experiment_(0),
      clock_(clock) {
  Reset();
}

VCMFrameJitterEstimator::~VCMFrameJitterEstimator() {}

void VCMFrameJitterEstimator::Reset() {
  theta_[0] = 1 / (512e3 / 8);
  theta_[1] = 0;
  var_noise_ = 4.0;
  theta_cov_[0][0] = 1e-4;
  theta_cov_[1][1] = 1e2;
  theta_cov_[0][1] = theta_cov_[1][0] = 0;
  q_cov_[0][0] = 2.5e-10;
  q_cov_[1][1] = 1e-10;
  q_cov_[0][1] = q_cov_[1][0] = 0;
  avg_frame_size_ = 500;
  max_frame_size_ = 500;
  var_frame_size_ = 100;
  last_update_us_ = -1;
  prev_estimate_ = -1.0;
  prev_frame_size_ = 0;
  avg_noise_ = 0.0;
  alpha_count_ = 1;
  filter_jitter_estimate_ = 0.0;
  fs_sum_ = 0;
  fs_count_ = 0;
  startup_count_ = 0;
  nack_count_ = 0;
  rtt_filter_.Reset();
  frame_intervals_us_.clear();
  frame_interval_sum_us_ = 0;
}

void VCMFrameJitterEstimator::ResetNackCount() {
  nack_count_ = 0;
}

void VCMFrameJitterEstimator::AddFrameSample(int64_t frame_delay_ms,
                                             uint32_t frame_size_bytes,
                                             bool incomplete_frame) {
  if (frame_size_bytes == 0)
    return;
  const int32_t delta_fs = static_cast<int32_t>(frame_size_bytes) -
                           static_cast<int32_t>(prev_frame_size_);
  if (fs_count_ < static_cast<uint32_t>(kStartupFrameSizeSamples)) {
    fs_sum_ += frame_size_bytes;
    ++fs_count_;
  } else if (fs_count_ == static_cast<uint32_t>(kStartupFrameSizeSamples)) {
    avg_frame_size_ = static_cast<double>(fs_sum_) / fs_count_;
    ++fs_count_;
  }
  if (!incomplete_frame || frame_size_bytes > avg_frame_size_) {
    const double avg_frame_size =
        phi_ * avg_frame_size_ + (1 - phi_) * frame_size_bytes;
    // Key frames and other outliers must not lift the average.
    if (frame_size_bytes < avg_frame_size_ + 2 * sqrt(var_frame_size_))
      avg_frame_size_ = avg_frame_size;
    const double d = frame_size_bytes - avg_frame_size;
    var_frame_size_ = std::max(phi_ * var_frame_size_ + (1 - phi_) * d * d, 1.0);
  }
  max_frame_size_ = std::max(psi_ * max_frame_size_,
                             static_cast<double>(frame_size_bytes));
  if (prev_frame_size_ == 0) {
    prev_frame_size_ = frame_size_bytes;
    return;
  }
  prev_frame_size_ = frame_size_bytes;

  const double deviation = DeviationFromExpectedDelay(frame_delay_ms, delta_fs);
  if (fabs(deviation) < num_std_dev_delay_outlier_ * sqrt(var_noise_) ||
      frame_size_bytes >
          avg_frame_size_ + num_std_dev_frame_size_outlier_ * sqrt(var_frame_size_)) {
    EstimateRandomJitter(deviation, incomplete_frame);
    if ((!incomplete_frame || deviation >= 0.0) &&
        static_cast<double>(delta_fs) > -0.25 * max_frame_size_)
      KalmanEstimateChannel(frame_delay_ms, delta_fs);
  } else {
    const int sign = deviation >= 0.0 ? 1 : -1;
    EstimateRandomJitter(sign * num_std_dev_delay_outlier_ * sqrt(var_noise_),
                         incomplete_frame);
  }
  if (startup_count_ < kStartupDelaySamples)
    ++startup_count_;
  else
    filter_jitter_estimate_ = CalculateEstimate();
}

void VCMFrameJitterEstimator::KalmanEstimateChannel(int64_t frame_delay_ms,
                                                    int32_t delta_fs_bytes) {
  theta_cov_[0][0] += q_cov_[0][0];
  theta_cov_[0][1] += q_cov_[0][1];
  theta_cov_[1][0] += q_cov_[1][0];
  theta_cov_[1][1] += q_cov_[1][1];
  if (max_frame_size_ < 1.0)
    return;
  const double dfs = delta_fs_bytes;
  const double mh0 = theta_cov_[0][0] * dfs + theta_cov_[0][1];
  const double mh1 = theta_cov_[1][0] * dfs + theta_cov_[1][1];
  // Small changes of frame size say little about the slope: more noise.
  const double sigma =
      std::max((300.0 * exp(-fabs(dfs) / max_frame_size_) + 1) * sqrt(var_noise_),
               1.0);
  const double hmh_sigma = dfs * mh0 + mh1 + sigma;
  if (fabs(hmh_sigma) < 1e-9)
    return;
  const double k0 = mh0 / hmh_sigma;
  const double k1 = mh1 / hmh_sigma;
  const double residual = frame_delay_ms - (dfs * theta_[0] + theta_[1]);
  theta_[0] += k0 * residual;
  theta_[1] += k1 * residual;
  if (theta_[0] < theta_low_)
    theta_[0] = theta_low_;
  const double t00 = theta_cov_[0][0];
  const double t01 = theta_cov_[0][1];
  theta_cov_[0][0] = (1 - k0 * dfs) * t00 - k0 * theta_cov_[1][0];
  theta_cov_[0][1] = (1 - k0 * dfs) * t01 - k0 * theta_cov_[1][1];
  theta_cov_[1][0] = (1 - k1) * theta_cov_[1][0] - k1 * dfs * t00;
  theta_cov_[1][1] = (1 - k1) * theta_cov_[1][1] - k1 * dfs * t01;
}

double VCMFrameJitterEstimator::DeviationFromExpectedDelay(
    int64_t frame_delay_ms,
    int32_t delta_fs_bytes) const {
  return frame_delay_ms - (theta_[0] * delta_fs_bytes + theta_[1]);
}

void VCMFrameJitterEstimator::EstimateRandomJitter(double d_dt,
                                                   bool incomplete_frame) {
  const int64_t now = clock_->TimeInMicroseconds();
  if (last_update_us_ != -1) {
    const uint64_t interval = static_cast<uint64_t>(now - last_update_us_);
    frame_intervals_us_.push_back(interval);
    frame_interval_sum_us_ += interval;
    if (frame_intervals_us_.size() > static_cast<size_t>(kFrameIntervalWindow)) {
      frame_interval_sum_us_ -= frame_intervals_us_.front();
      frame_intervals_us_.pop_front();
    }
  }
  last_update_us_ = now;
  if (alpha_count_ == 0)
    return;
  double alpha = static_cast<double>(alpha_count_ - 1) / alpha_count_;
  alpha_count_ = std::min(alpha_count_ + 1, alpha_count_max_);
  const double fps = FrameRate();
  if (LowRateExperimentEnabled() && fps > 0.0) {
    // The filter is tuned for 30 fps; slower streams weigh each sample more.
    double rate_scale = kDefaultFrameRateForAlpha / fps;
    if (alpha_count_ < kStartupDelaySamples)
      rate_scale = (alpha_count_ * rate_scale + (kStartupDelaySamples - alpha_count_)) /
                   kStartupDelaySamples;
    alpha = pow(alpha, rate_scale);
  }
  const double avg_noise = alpha * avg_noise_ + (1 - alpha) * d_dt;
  const double var_noise =
      alpha * var_noise_ + (1 - alpha) * (d_dt - avg_noise_) * (d_dt - avg_noise_);
  if (!incomplete_frame || var_noise > var_noise_) {
    avg_noise_ = avg_noise;
    var_noise_ = var_noise;
  }
  if (var_noise_ < 1.0)
    var_noise_ = 1.0;
}

double VCMFrameJitterEstimator::NoiseThreshold() const {
  const double threshold =
      noise_std_devs_ * sqrt(var_noise_) - noise_std_dev_offset_;
  return threshold < 1.0 ? 1.0 : threshold;
}

double VCMFrameJitterEstimator::CalculateEstimate() {
  double ret = theta_[0] * (max_frame_size_ - avg_frame_size_) + NoiseThreshold();
  if (ret < 1.0)
    ret = prev_estimate_ <= 0.01 ? 1.0 : prev_estimate_;
  if (ret > kMaxJitterEstimateMs)
    ret = kMaxJitterEstimateMs;
  prev_estimate_ = ret;
  return ret;
}

void VCMFrameJitterEstimator::NoteRetransmittedFrame() {
  if (nack_count_ < nack_limit_)
    ++nack_count_;
}

void VCMFrameJitterEstimator::SetRttMs(int64_t rtt_ms) {
  rtt_filter_.AddSample(rtt_ms);
}

double VCMFrameJitterEstimator::FrameRate() const {
  if (frame_intervals_us_.empty() || frame_interval_sum_us_ == 0)
    return 0;
  const double mean = static_cast<double>(frame_interval_sum_us_) /
                      frame_intervals_us_.size();
  const double fps = 1000000.0 / mean;
  return std::min(fps, kMaxFramerateEstimate);
}

int VCMFrameJitterEstimator::JitterMs(double rtt_multiplier) {
  double jitter_ms = CalculateEstimate() + kOperatingSystemJitterMs;
  if (filter_jitter_estimate_ > jitter_ms)
    jitter_ms = filter_jitter_estimate_;
  if (nack_count_ >= nack_limit_) {
    const int64_t rtt_ms =
        rtt_filter_.HasSample() ? rtt_filter_.FilteredRttMs() : kAssumedRttMs;
    jitter_ms += rtt_ms * rtt_multiplier;
  }
  if (LowRateExperimentEnabled()) {
    const double fps = FrameRate();
    if (fps == 0.0)
      return static_cast<int>(jitter_ms);
    if (fps < kLowRateMinFps)
      return 0;
    if (fps < kLowRateMaxFps)
      return static_cast<int>((fps - kLowRateMinFps) * 0.2 * jitter_ms + 0.5);
  }
  return static_cast<int>(jitter_ms + 0.5);
}

bool VCMFrameJitterEstimator::LowRateExperimentEnabled() {
  if (low_rate_experiment_ == 0) {
    low_rate_experiment_ =
        field_trial::FindFullName("WebRTC-ReducedJitterDelay") == "Disabled" ? 2
                                                                             : 1;
  }
  return low_rate_experiment_ == 1;
}

}  // namespace webrtc
