#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>

namespace webrtc {

// Shapes the first packets the pacer sends into two short trains, at three
// and six times the pacer's rate, so that the far end's send-time estimator
// can measure the available bandwidth from their arrival spacing before any
// regular estimate exists. Owned by the pacer and called only under its lock.
class BitrateProber {
 public:
  enum ProbingState {
    kDisabled = 0,
    kAllowed = 1,
    kProbing = 2,
    kWait = 3,
  };

  BitrateProber();

  // true: disabled becomes allowed (other states stay); false: disabled.
  void SetEnabled(bool enable);

  bool IsProbing() const;

  // When allowed, fills the probe list from |bitrate_bps| and starts probing.
  void MaybeInitializeProbe(int bitrate_bps);

  // Milliseconds until the next probe packet may go, or -1 when there is
  // nothing to probe.
  int TimeUntilNextProbe(int64_t now_ms);

  // Records a send; while probing, consumes one probe entry.
  void PacketSent(int64_t now_ms, size_t packet_size);

  // The size of the last packet sent: the padding asked for while probing.
  size_t RecommendedPacketSize() const;

  ProbingState state() const { return probing_state_; }
  size_t probes_left() const { return probe_bitrates_.size(); }

 private:
  ProbingState probing_state_;
  // One entry per probe packet still to send: the rate it is paced at.
  std::list<int> probe_bitrates_;
  size_t packet_size_last_send_;
  int64_t time_last_send_ms_;
};

}  // namespace webrtc
