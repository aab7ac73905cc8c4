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
  // The same for a meter all of whose packets are counted by one thread at
  // a time (never also through Update): a plain load and store instead of
  // a locked add, which would also wait for every store before it.
  void UpdateFromOneThread(size_t bytes);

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
  // The counts, in one word so that Process takes both at once: the
  // packets in the top bits, the bytes below them. The word only grows
  // (wrapping); a rate takes the difference to the word at the last one, so
  // the counting side never has to see a reset. The difference splits
  // cleanly while it stays under 2^40 bytes and 2^24 packets, far beyond
  // any stream between two rates.
  static constexpr int kPacketShift = 40;
  static constexpr uint64_t kBytesMask = (uint64_t{1} << kPacketShift) - 1;
  static uint64_t OnePacket(size_t bytes) {
    return (uint64_t{1} << kPacketShift) +
           (static_cast<uint64_t>(bytes) & kBytesMask);
  }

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
  // |counts_| when the last rate was taken (or the counting restarted).
  uint64_t counts_taken_;
  std::atomic<uint64_t> counts_;
};

}  // namespace webrtc
