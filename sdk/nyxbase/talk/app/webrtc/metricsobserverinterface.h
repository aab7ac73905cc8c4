#pragma once

// Counts and samples a peer connection reports about itself once ICE
// completes.

#include <string>

#include "webrtc/base/refcount.h"

namespace webrtc {

enum PeerConnectionMetricsCounter {
  kBestConnections_IPv4 = 2,
  kBestConnections_IPv6 = 3,
};

enum PeerConnectionMetricsName {
  kAudioSrtpCipher = 5,
  kAudioSslCipher = 6,
  kVideoSrtpCipher = 7,
  kVideoSslCipher = 8,
  kDataSrtpCipher = 9,
  kDataSslCipher = 10,
};

class MetricsObserverInterface : public rtc::RefCountInterface {
 public:
  virtual void IncrementCounter(int counter) = 0;
  virtual void AddHistogramSample(int histogram, const std::string& value) = 0;

 protected:
  ~MetricsObserverInterface() override {}
};

}  // namespace webrtc
