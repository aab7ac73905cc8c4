#pragma once

// The last N samples with their count, sum and sum of squares; minimum
// and maximum are kept on insertion and recomputed over the window only
// when the sample that held them has left it.

#include <stddef.h>

#include <algorithm>
#include <vector>

namespace rtc {

template <typename T>
class RollingAccumulator {
 public:
  explicit RollingAccumulator(size_t max_count) : samples_(max_count) {
    Reset();
  }

  size_t count() const { return count_; }

  void Reset() {
    count_ = 0;
    next_index_ = 0;
    sum_ = 0.0;
    sum_2_ = 0.0;
    max_ = T();
    max_stale_ = false;
    min_ = T();
    min_stale_ = false;
  }

  void AddSample(T sample) {
    if (samples_.empty())
      return;
    if (count_ == samples_.size()) {
      // The oldest sample leaves the window.
      T sample_to_remove = samples_[next_index_];
      sum_ -= sample_to_remove;
      sum_2_ -= static_cast<double>(sample_to_remove) * sample_to_remove;
      if (sample_to_remove >= max_)
        max_stale_ = true;
      if (sample_to_remove <= min_)
        min_stale_ = true;
    } else {
      ++count_;
    }
    samples_[next_index_] = sample;
    sum_ += sample;
    sum_2_ += static_cast<double>(sample) * sample;
    if (count_ == 1 || sample >= max_) {
      max_ = sample;
      max_stale_ = false;
    }
    if (count_ == 1 || sample <= min_) {
      min_ = sample;
      min_stale_ = false;
    }
    next_index_ = (next_index_ + 1) % samples_.size();
  }

  double ComputeSum() const { return sum_; }

  double ComputeMean() const {
    return count_ == 0 ? 0.0 : sum_ / count_;
  }

  T ComputeMax() const {
    if (max_stale_) {
      max_ = *std::max_element(samples_.begin(), samples_.begin() + count_);
      max_stale_ = false;
    }
    return max_;
  }

  T ComputeMin() const {
    if (min_stale_) {
      min_ = *std::min_element(samples_.begin(), samples_.begin() + count_);
      min_stale_ = false;
    }
    return min_;
  }

  // Mean of squares minus the squared mean.
  double ComputeVariance() const {
    if (count_ == 0)
      return 0.0;
    double mean = ComputeMean();
    return sum_2_ / count_ - mean * mean;
  }

 private:
  size_t count_;
  size_t next_index_;
  double sum_;
  double sum_2_;
  mutable T max_;
  mutable bool max_stale_;
  mutable T min_;
  mutable bool min_stale_;
  std::vector<T> samples_;
};

}  // namespace rtc
