/*
 * Turns a stream of packets into the differences between successive send-time groups. Each packet
 * is ignored as reordered, joins the current group, or closes it; a closed group is measured
 * against the one before and then takes its place as the reference. BelongsToBurst lets a packet
 * beyond the group length join when it arrives bunched up. Packets must come in arrival order,
 * because the last one accepted sets the group's completion time.
 */
#include "webrtc/modules/remote_bitrate_estimator/inter_arrival_deltas.h"

namespace webrtc {

namespace {

// The later of two 32-bit timestamps, across the wrap. Exactly half the
// range apart is ambiguous; the numerically larger wins then.
uint32_t LatestTimestamp(uint32_t a, uint32_t b) {
  // Unsigned subtraction carries the order across the wrap: a = 5 and b = 0xFFFFFFFB give 10,
  // below half the range, so a is the later.
  const uint32_t diff = a - b;
  if (diff == 0x80000000u)
    return a > b ? a : b;
  return (a != b && diff < 0x80000000u) ? a : b;
}

}  // namespace

InterArrivalDeltas::InterArrivalDeltas(uint32_t group_length_ticks,
                                       double timestamp_to_ms,
                                       bool enable_burst_grouping)
    : group_length_ticks_(group_length_ticks),
      timestamp_to_ms_coeff_(timestamp_to_ms),
      burst_grouping_(enable_burst_grouping) {}

bool InterArrivalDeltas::ComputeDeltas(uint32_t timestamp,
                                       int64_t arrival_time_ms,
                                       size_t packet_size,
                                       uint32_t* timestamp_delta,
                                       int64_t* arrival_time_delta_ms,
                                       int* packet_size_delta) {
  bool calculated_deltas = false;
  if (current_group_.complete_time_ms == -1) {
    current_group_.timestamp = timestamp;
    current_group_.first_timestamp = timestamp;
  } else if (static_cast<int32_t>(timestamp - current_group_.first_timestamp) <
             0) {
    // Reordered: it belongs to a group already measured.
    return false;
  } else if (timestamp - current_group_.first_timestamp <= group_length_ticks_ ||
             BelongsToBurst(arrival_time_ms, timestamp)) {
    current_group_.timestamp =
        LatestTimestamp(current_group_.timestamp, timestamp);
  } else {
    // The first group to close has no predecessor, so the outputs stay unwritten and the result is
    // false.
    if (prev_group_.complete_time_ms >= 0) {
      *timestamp_delta = current_group_.timestamp - prev_group_.timestamp;
      *arrival_time_delta_ms =
          current_group_.complete_time_ms - prev_group_.complete_time_ms;
      *packet_size_delta = static_cast<int>(current_group_.size) -
                           static_cast<int>(prev_group_.size);
      calculated_deltas = true;
    }
    prev_group_ = current_group_;
    current_group_.first_timestamp = timestamp;
    current_group_.timestamp = timestamp;
    current_group_.size = 0;
  }
  // Also runs for the packet that opened a new group, which therefore counts there and not in the
  // group just measured.
  current_group_.size += packet_size;
  current_group_.complete_time_ms = arrival_time_ms;
  return calculated_deltas;
}

bool InterArrivalDeltas::BelongsToBurst(int64_t arrival_time_ms,
                                        uint32_t timestamp) const {
  if (!burst_grouping_)
    return false;
  const int64_t arrival_time_delta_ms =
      arrival_time_ms - current_group_.complete_time_ms;
  const uint32_t timestamp_diff = timestamp - current_group_.timestamp;
  const int64_t ts_delta_ms =
      static_cast<int64_t>(timestamp_to_ms_coeff_ * timestamp_diff + 0.5);
  if (ts_delta_ms == 0)
    return true;
  // Negative when the packet caught up on the group: sent 10 ms later but arriving 3 ms later
  // gives -7, and it joins.
  const int propagation_delta_ms =
      static_cast<int>(arrival_time_delta_ms - ts_delta_ms);
  return propagation_delta_ms < 0 &&
         arrival_time_delta_ms <= kBurstDeltaThresholdMs;
}

}  // namespace webrtc
