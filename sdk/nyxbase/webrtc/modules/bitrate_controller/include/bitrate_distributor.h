#pragma once

#include <stdint.h>

#include <list>
#include <map>
#include <memory>

#include "webrtc/base/constructormagic.h"

namespace webrtc {

class CriticalSectionWrapper;
class SendBitrateObserver;

// Shares a channel group's sending bitrate among its video encoders, each
// registered with a minimum, a maximum and a start bitrate, and passes a
// per-SSRC bitrate straight to the encoder registered for that SSRC. The
// lock is held while observers are called; an observer may remove itself
// or another one from inside its call.
class BitrateDistributor {
 public:
  BitrateDistributor();
  ~BitrateDistributor();

  // Registers |observer| (again: its record is replaced). Returns the
  // bitrate the encoder should start with; |start_bitrate_out| gets the
  // start value given, or the default when that was 0.
  int AddObserver(SendBitrateObserver* observer,
                  uint32_t ssrc,
                  uint32_t start_bitrate_bps,
                  uint32_t min_bitrate_bps,
                  uint32_t max_bitrate_bps,
                  int* start_bitrate_out);
  void RemoveObserver(SendBitrateObserver* observer);
  // Below the sum of minimums, give every encoder its minimum anyway.
  void EnforceMinBitrate(bool enforce_min_bitrate);
  void GetMinMaxBitrateSumBps(int* min_bitrate_sum_bps,
                              int* max_bitrate_sum_bps) const;

  // A total, shared among all encoders.
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t fraction_loss,
                        int64_t rtt_ms);
  // One SSRC's bitrate, for the encoder registered with that SSRC only.
  void OnSsrcNetworkChanged(uint32_t ssrc, uint32_t bitrate_bps,
                            uint8_t fraction_loss, int64_t rtt_ms);

 private:
  struct Registration {
    SendBitrateObserver* observer;
    uint32_t ssrc;
    uint32_t start_bitrate;
    uint32_t min_bitrate;
    uint32_t max_bitrate;  // twice the maximum given
  };
  typedef std::map<SendBitrateObserver*, uint32_t> Allocation;

  // With the lock held.
  Allocation Allocate(uint32_t bitrate) const;
  bool IsRegistered(SendBitrateObserver* observer) const;

  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  std::list<Registration> registrations_;
  bool enforce_min_bitrate_;
  uint32_t last_bitrate_bps_;
  uint8_t last_fraction_loss_;
  int64_t last_rtt_;

  RTC_DISALLOW_COPY_AND_ASSIGN(BitrateDistributor);
};

}  // namespace webrtc
