#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;

// Told the new rates after each update of a BitrateMeter, outside its lock.
class BitrateMeterObserver {
 public:
  virtual void OnBitrateUpdated(uint32_t bitrate_bps, uint32_t packet_rate,
                                int64_t now_ms) = 0;

 protected:
  virtual ~BitrateMeterObserver() {}
};

// Measures a byte stream's bit rate and packet rate: bytes are counted as
// they pass, and Process (called periodically) turns the counts since the
// last update into a rate, averaged over the last ten updates weighted by
// their intervals. Update may come from one thread while Process runs on
// another.
class BitrateMeter {
 public:
  // |observer| may be null.
  BitrateMeter(Clock* clock, BitrateMeterObserver* observer);
  ~BitrateMeter();

  // Counts one packet of |bytes|. Takes no lock: a packet's bytes and the
  // packet itself are added to one word in one step.
  void Update(size_t bytes);

  // Takes a new rate when at least 100 ms passed since the last one; after
  // more than 10 s only restarts the counts.
  void Process();

  // The last rate with the bytes counted since, bits/s.
  uint32_t BitrateNow() const;
  uint32_t BitrateLast() const;
  uint32_t PacketRate() const;
  int64_t TimeLastRateUpdate() const;

 private:
  static constexpr int kRingSize = 10;
  // The counts since the last rate, in one word so that Process takes
  // both at once: the packets in the top bits, the bytes below them (2^40
  // bytes, 2^24 packets between two rates are far beyond any stream).
  static constexpr int kPacketShift = 40;
  static constexpr uint64_t kBytesMask = (uint64_t{1} << kPacketShift) - 1;

  Clock* const clock_;
  BitrateMeterObserver* const observer_;
  const std::unique_ptr<CriticalSectionWrapper> crit_;
  uint32_t packet_rate_;
  uint32_t bitrate_;
  int ring_index_;
  int64_t packet_rate_ring_[kRingSize];
  int64_t bitrate_ring_[kRingSize];
  int64_t interval_ring_[kRingSize];
  int64_t time_last_rate_update_;
  std::atomic<uint64_t> counts_;
};

}  // namespace webrtc
