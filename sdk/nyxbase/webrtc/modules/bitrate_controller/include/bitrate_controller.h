#pragma once

// The send side of congestion control: per-SSRC sending bitrates from RTCP
// feedback, told to the channel group.

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/bitrate_controller/send_side_rate_estimator.h"
#include "webrtc/modules/utility/include/process_module.h"

namespace webrtc {

class Clock;
class CriticalSectionWrapper;
class RtcpBandwidthListener;

// Told new sending bitrates: by the controller per SSRC (SSRC 0 for the
// total), by the distributor per encoder.
class SendBitrateObserver {
 public:
  virtual void OnNetworkChanged(uint32_t bitrate_bps,
                                uint8_t fraction_loss,
                                int64_t rtt_ms) = 0;
  virtual void OnSsrcNetworkChanged(uint32_t ssrc,
                                    uint32_t bitrate_bps,
                                    uint8_t fraction_loss,
                                    int64_t rtt_ms) = 0;
  virtual ~SendBitrateObserver() {}
};

// Turns REMB values and receiver-report loss into one sending bitrate per
// SSRC, updates them every 25 ms and tells the observer every active
// SSRC's bitrate, then SSRC 0 with their sum. One lock guards the state;
// the observer is called without it.
class SendBitrateController : public ProcessModule {
 public:
  SendBitrateController(Clock* clock, SendBitrateObserver* observer);
  ~SendBitrateController() override;

  virtual int64_t TimeUntilNextProcess();
  int64_t NextProcessDelayMs() override { return TimeUntilNextProcess(); }
  int32_t Process() override;

  // A listener for one RTCP receiver, bound to this controller; the caller
  // owns it and destroys it before the controller.
  virtual RtcpBandwidthListener* CreateRtcpBandwidthListener();
  virtual void SetStartBitrate(uint32_t ssrc, int start_bitrate_bps);
  virtual void SetMinMaxBitrate(uint32_t ssrc, int min_bitrate_bps,
                                int max_bitrate_bps);
  // The active SSRCs' sum less the reserve; false when the sum is 0.
  virtual bool AvailableBandwidth(uint32_t* bandwidth) const;
  virtual bool AvailableBandwidth(uint32_t ssrc, uint32_t* bandwidth) const;
  virtual void SetReservedBitrate(uint32_t ssrc, uint32_t reserved_bitrate_bps);
  virtual void DeactivateSsrc(uint32_t ssrc);

 private:
  friend class ControllerRtcpListener;

  struct ActiveEntry {
    uint32_t ssrc;
    uint32_t bitrate;
    uint8_t fraction_loss;
    int64_t rtt_ms;
  };

  // With the lock held.
  SendSideRateEstimator* Estimator(uint32_t ssrc);
  std::vector<ActiveEntry> ActiveSet() const;
  // Takes the lock itself; calls the observer without it.
  void CheckAndNotify();

  Clock* const clock_;
  SendBitrateObserver* const observer_;
  int64_t last_bitrate_update_ms_;
  const std::unique_ptr<CriticalSectionWrapper> critsect_;
  std::map<uint32_t, SendSideRateEstimator> estimators_;
  uint32_t reserved_bitrate_bps_;
  // Sums are 64-bit: several streams near the default maximum overflow 32.
  uint64_t last_bitrate_bps_;
  uint8_t last_fraction_loss_;
  int64_t last_rtt_ms_;
  uint32_t last_reserved_bitrate_bps_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SendBitrateController);
};

}  // namespace webrtc
