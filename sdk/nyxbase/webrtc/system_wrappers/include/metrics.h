#pragma once

#include <string>

// The histogram facility of the media modules. No histogram backend is
// installed in this system: every lookup answers none and adding a sample
// to none does nothing, so the statistics modules report are not recorded.

namespace webrtc {
namespace metrics {

class Histogram;

// The counts histogram of |name| with the given range, or null.
inline Histogram* GetCountsHistogram(const std::string& name, int min, int max,
                                     int bucket_count) {
  (void)name;
  (void)min;
  (void)max;
  (void)bucket_count;
  return nullptr;
}

// Adds |sample| to |histogram|; nothing for null.
inline void AddHistogramSample(Histogram* histogram, const std::string& name,
                               int sample) {
  (void)histogram;
  (void)name;
  (void)sample;
}

}  // namespace metrics
}  // namespace webrtc
