#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>
#include <random>
#include <vector>

namespace webrtc {
namespace testing {

// One direction of a path with a bottleneck, on simulated time: a drop-tail
// queue served at a capacity that may change on a schedule, then a fixed
// propagation delay, with optional random loss from a seeded generator.
// Service is not preemptive: a packet takes the capacity in force when it
// reaches the head of the queue. Single-threaded.
class BottleneckLink {
 public:
  struct Config {
    Config() {}
    int64_t propagation_delay_ms = 40;
    // A packet that would wait longer than this in the queue is dropped.
    int64_t max_queue_delay_ms = 400;
    // Random loss on the wire, 0..1.
    double loss_rate = 0.0;
    uint32_t seed = 1;
  };

  struct Delivery {
    int64_t arrival_ms;
    int64_t queue_delay_ms;
    std::vector<uint8_t> bytes;
  };

  struct Counters {
    uint64_t packets_sent = 0;
    uint64_t bytes_sent = 0;
    uint64_t packets_dropped = 0;  // queue overflow
    uint64_t packets_lost = 0;     // random loss
    uint64_t packets_delivered = 0;
  };

  BottleneckLink(uint32_t capacity_bps, const Config& config);

  // From |at_ms| on the link serves at |capacity_bps|.
  void ScheduleCapacity(int64_t at_ms, uint32_t capacity_bps);
  uint32_t CapacityAt(int64_t time_ms) const;

  // A datagram entering the queue at |now_us|.
  void Send(std::vector<uint8_t> bytes, int64_t now_us);
  // Moves queued packets into service up to |now_us| and returns those
  // that have arrived at the far end by then, oldest first.
  std::vector<Delivery> Deliver(int64_t now_us);

  // The wait a packet entering now would have before its service starts.
  int64_t QueueDelayMs(int64_t now_us) const;
  const Counters& counters() const { return counters_; }
  const Config& config() const { return config_; }

 private:
  struct Queued {
    int64_t enqueue_us;
    std::vector<uint8_t> bytes;
  };
  struct InFlight {
    int64_t arrival_us;
    int64_t queue_delay_us;
    bool lost;
    std::vector<uint8_t> bytes;
  };

  void Serve(int64_t now_us);

  const Config config_;
  std::map<int64_t, uint32_t> capacity_schedule_;  // from ms → bps
  std::deque<Queued> queue_;
  size_t queued_bytes_;
  std::deque<InFlight> in_flight_;
  int64_t busy_until_us_;
  std::mt19937 random_;
  std::uniform_real_distribution<double> uniform_;
  Counters counters_;
};

}  // namespace testing
}  // namespace webrtc
