#pragma once

// Turns the call's receive-side bandwidth estimate into REMB reports: each
// registered RTP/RTCP module reports for its own remote SSRC, the estimate
// shared equally among the estimated streams, at most every 200 ms unless
// the estimate drops sharply, and only when it changed.

#include <stdint.h>

#include <list>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"

namespace webrtc {

class ModuleRtpRtcpImpl;

class RembReporter : public RemoteRateObserver {
 public:
  static constexpr int64_t kMinReportIntervalMs = 200;
  // A new estimate below this share (percent) of the last sent one goes out
  // at once.
  static constexpr uint32_t kSendThresholdPercent = 97;

  RembReporter();
  ~RembReporter() override;

  // Modules of the receiving channels.
  void AddReceiveChannel(ModuleRtpRtcpImpl* module);
  void RemoveReceiveChannel(ModuleRtpRtcpImpl* module);
  // Modules that may carry the reports.
  void AddRembSender(ModuleRtpRtcpImpl* module);
  void RemoveRembSender(ModuleRtpRtcpImpl* module);

  void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs,
                               uint32_t bitrate_bps) override;

 private:
  typedef std::list<ModuleRtpRtcpImpl*> Modules;

  rtc::CriticalSection crit_;
  int64_t last_remb_time_ms_;
  uint32_t last_send_bitrate_bps_;
  Modules receive_modules_;
  Modules remb_senders_;
  uint32_t bitrate_bps_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RembReporter);
};

}  // namespace webrtc
