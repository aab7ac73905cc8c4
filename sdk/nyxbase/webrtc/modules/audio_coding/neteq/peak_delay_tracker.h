#pragma once

#include <list>

namespace webrtc {

// Finds recurring delay peaks in the inter-arrival times, so that the target
// buffer level can rise to the highest recent peak.
class PeakDelayTracker {
 public:
  PeakDelayTracker() { Reset(); }
  virtual ~PeakDelayTracker() {}

  virtual void Reset();
  virtual void SetPacketAudioLength(int length_ms);
  virtual bool PeakFound() const { return peak_found_; }
  virtual int MaxPeakHeight() const;
  virtual int MaxPeakPeriod() const;
  // Inter-arrival and target in packets; answers whether peaks recur.
  virtual bool Update(int inter_arrival_time, int target_level);
  virtual void IncrementCounter(int inc_ms);

 private:
  static constexpr int kMaxNumPeaks = 8;
  static constexpr int kMaxPeakPeriodMs = 10000;
  static constexpr int kMaxTimeSincePeakMs = 20000;

  struct Peak {
    int period_ms;
    int height;
  };
  std::list<Peak> peaks_;
  bool peak_found_ = false;
  int threshold_ = 0;
  int period_counter_ms_ = -1;
};

}  // namespace webrtc
