#include "webrtc/modules/remote_bitrate_estimator/testing/bottleneck_link.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace webrtc {
namespace testing {

BottleneckLink::BottleneckLink(uint32_t capacity_bps, const Config& config)
    : config_(config),
      queued_bytes_(0),
      busy_until_us_(0),
      random_(config.seed),
      uniform_(0.0, 1.0) {
  capacity_schedule_[std::numeric_limits<int64_t>::min()] = capacity_bps;
}

void BottleneckLink::ScheduleCapacity(int64_t at_ms, uint32_t capacity_bps) {
  capacity_schedule_[at_ms] = capacity_bps;
}

uint32_t BottleneckLink::CapacityAt(int64_t time_ms) const {
  auto it = capacity_schedule_.upper_bound(time_ms);
  --it;  // the first entry is at the smallest time, so never begin()
  return it->second;
}

int64_t BottleneckLink::QueueDelayMs(int64_t now_us) const {
  // What is already in service, then the queue at the capacity of now.
  int64_t wait_us = std::max<int64_t>(busy_until_us_ - now_us, 0);
  const uint32_t capacity = CapacityAt(now_us / 1000);
  wait_us += static_cast<int64_t>(queued_bytes_) * 8 * 1000000 / capacity;
  return wait_us / 1000;
}

void BottleneckLink::Send(std::vector<uint8_t> bytes, int64_t now_us) {
  Serve(now_us);
  ++counters_.packets_sent;
  counters_.bytes_sent += bytes.size();
  if (QueueDelayMs(now_us) > config_.max_queue_delay_ms) {
    ++counters_.packets_dropped;
    return;
  }
  queued_bytes_ += bytes.size();
  queue_.push_back(Queued{now_us, std::move(bytes)});
  Serve(now_us);
}

void BottleneckLink::Serve(int64_t now_us) {
  while (!queue_.empty()) {
    const int64_t start_us = std::max(busy_until_us_, queue_.front().enqueue_us);
    if (start_us > now_us)
      break;
    Queued& head = queue_.front();
    const uint32_t capacity = CapacityAt(start_us / 1000);
    const int64_t service_us =
        static_cast<int64_t>(head.bytes.size()) * 8 * 1000000 / capacity;
    busy_until_us_ = start_us + service_us;
    const bool lost = config_.loss_rate > 0 && uniform_(random_) < config_.loss_rate;
    in_flight_.push_back(InFlight{
        busy_until_us_ + config_.propagation_delay_ms * 1000,
        start_us - head.enqueue_us, lost, std::move(head.bytes)});
    queued_bytes_ -= in_flight_.back().bytes.size();
    queue_.pop_front();
  }
}

std::vector<BottleneckLink::Delivery> BottleneckLink::Deliver(int64_t now_us) {
  Serve(now_us);
  std::vector<Delivery> delivered;
  while (!in_flight_.empty() && in_flight_.front().arrival_us <= now_us) {
    InFlight& p = in_flight_.front();
    if (p.lost) {
      ++counters_.packets_lost;
    } else {
      ++counters_.packets_delivered;
      delivered.push_back(
          Delivery{p.arrival_us / 1000, p.queue_delay_us / 1000, std::move(p.bytes)});
    }
    in_flight_.pop_front();
  }
  return delivered;
}

}  // namespace testing
}  // namespace webrtc
