/*
 * Measures the byte and packet rate of a stream, smoothed over the last kRingSize intervals.
 * Updates add to one packed atomic counter without taking the lock. Process must be called
 * regularly: it turns the counter's growth since its previous run into rates, stores them under
 * crit_ and tells the observer. The getters read those stored results under the same lock, and
 * BitrateNow also counts bytes not yet processed.
 */
#include "webrtc/modules/rtp_rtcp/source/bitrate_meter.h"

#include <string.h>

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

namespace {
const int64_t kMinIntervalMs = 100;
const int64_t kMaxIntervalMs = 10000;
}  // namespace

BitrateMeter::BitrateMeter(Clock* clock, BitrateMeterObserver* observer)
    : clock_(clock),
      observer_(observer),
      crit_(CriticalSectionWrapper::CreateCriticalSection()),
      packet_rate_(0),
      bitrate_(0),
      ring_index_(0),
      time_last_rate_update_(0),
      counts_taken_(0),
      counts_(0) {
  memset(packet_rate_ring_, 0, sizeof(packet_rate_ring_));
  memset(bitrate_ring_, 0, sizeof(bitrate_ring_));
  memset(interval_ring_, 0, sizeof(interval_ring_));
}

BitrateMeter::~BitrateMeter() {}

void BitrateMeter::Update(size_t bytes) {
  counts_.fetch_add(OnePacket(bytes), std::memory_order_relaxed);
}

// A separate load and store instead of an atomic add, so no other thread may update the counter
// meanwhile or counts get lost. Process only reads it.
void BitrateMeter::UpdateFromOneThread(size_t bytes) {
  counts_.store(counts_.load(std::memory_order_relaxed) + OnePacket(bytes),
                std::memory_order_relaxed);
}

void BitrateMeter::Process() {
  uint32_t bitrate;
  uint32_t packet_rate;
  int64_t now;
  {
    CriticalSectionScoped lock(crit_.get());
    now = clock_->TimeInMilliseconds();
    const int64_t interval = now - time_last_rate_update_;
    // Returning before anything is consumed leaves these counts for a later call.
    if (interval < kMinIntervalMs)
      return;
    if (interval > kMaxIntervalMs) {
      // Too long ago to say anything about the current rate.
      time_last_rate_update_ = now;
      counts_taken_ = counts_.load(std::memory_order_relaxed);
      return;
    }
    const uint64_t all_counts = counts_.load(std::memory_order_relaxed);
    // The counter is never reset; unsigned subtraction yields just the packets and bytes added
    // since the last run.
    const uint64_t counts = all_counts - counts_taken_;
    counts_taken_ = all_counts;
    const int64_t bytes_count = static_cast<int64_t>(counts & kBytesMask);
    const int64_t packet_count = static_cast<int64_t>(counts >> kPacketShift);
    packet_rate_ring_[ring_index_] = packet_count * 1000 / interval;
    // 25,000 bytes in 200 ms give 125,000 bytes/s, stored as 1,000,000 bit/s.
    bitrate_ring_[ring_index_] = 8 * (bytes_count * 1000 / interval);
    interval_ring_[ring_index_] = interval;
    ring_index_ = (ring_index_ + 1) % kRingSize;

    int64_t sum_bitrate = 0;
    int64_t sum_packet_rate = 0;
    int64_t sum_interval = 0;
    // Weighting by duration: 100 ms at 1,000,000 and 300 ms at 200,000 average 400,000. Unfilled
    // slots have interval 0 and add nothing.
    for (int i = 0; i < kRingSize; ++i) {
      sum_bitrate += bitrate_ring_[i] * interval_ring_[i];
      sum_packet_rate += packet_rate_ring_[i] * interval_ring_[i];
      sum_interval += interval_ring_[i];
    }
    bitrate_ = static_cast<uint32_t>(sum_bitrate / sum_interval);
    packet_rate_ = static_cast<uint32_t>(sum_packet_rate / sum_interval);
    time_last_rate_update_ = now;
    bitrate = bitrate_;
    packet_rate = packet_rate_;
  }
  // Called with copies after crit_ is released, so the callback doesn't run under the lock.
  if (observer_)
    observer_->OnBitrateUpdated(bitrate, packet_rate, now);
}

uint32_t BitrateMeter::BitrateNow() const {
  CriticalSectionScoped lock(crit_.get());
  const int64_t interval =
      clock_->TimeInMilliseconds() - time_last_rate_update_;
  if (interval > kMaxIntervalMs)
    return bitrate_;
  // The bytes since the update count over (interval + 1 s), blended with
  // the last rate's second.
  const int64_t bits = static_cast<int64_t>(bitrate_) * 1000 +
                       8000 * static_cast<int64_t>(
                                    (counts_.load(std::memory_order_relaxed) -
                                     counts_taken_) &
                                    kBytesMask);
  // With 800,000 bit/s stored and 50,000 bytes in the 250 ms since: 1,200,000,000 / 1250 =
  // 960,000.
  return static_cast<uint32_t>(bits / (interval + 1000));
}

uint32_t BitrateMeter::BitrateLast() const {
  CriticalSectionScoped lock(crit_.get());
  return bitrate_;
}

uint32_t BitrateMeter::PacketRate() const {
  CriticalSectionScoped lock(crit_.get());
  return packet_rate_;
}

int64_t BitrateMeter::TimeLastRateUpdate() const {
  CriticalSectionScoped lock(crit_.get());
  return time_last_rate_update_;
}

}  // namespace webrtc
