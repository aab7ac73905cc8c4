#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Groups packets by send timestamp (everything sent within one group
// length, or a burst that arrives together) and yields, for each finished
// group, its send-time, arrival-time and size deltas to the group before.
// Called under its estimator's lock.
class InterArrivalDeltas {
 public:
  // Bursts arriving within this many ms of each other join one group.
  static constexpr int kBurstDeltaThresholdMs = 5;

  // |group_length_ticks| in timestamp units; |timestamp_to_ms| converts
  // those units to ms.
  InterArrivalDeltas(uint32_t group_length_ticks,
                     double timestamp_to_ms,
                     bool enable_burst_grouping);

  // true when |timestamp| starts a new group and two complete groups lie
  // behind it: the deltas between them are written out. A packet older
  // than the current group is dropped without effect.
  bool ComputeDeltas(uint32_t timestamp,
                     int64_t arrival_time_ms,
                     size_t packet_size,
                     uint32_t* timestamp_delta,
                     int64_t* arrival_time_delta_ms,
                     int* packet_size_delta);

 private:
  struct PacketGroup {
    PacketGroup()
        : size(0), first_timestamp(0), timestamp(0), complete_time_ms(-1) {}
    size_t size;
    uint32_t first_timestamp;
    uint32_t timestamp;
    int64_t complete_time_ms;
  };

  bool BelongsToBurst(int64_t arrival_time_ms, uint32_t timestamp) const;

  const uint32_t group_length_ticks_;
  const double timestamp_to_ms_coeff_;
  const bool burst_grouping_;
  PacketGroup current_group_;
  PacketGroup prev_group_;
};

}  // namespace webrtc
