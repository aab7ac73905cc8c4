#pragma once

// The round-trip times of one call: every RTP/RTCP module of the call
// reports what its RTCP receiver measured, reads back a smoothed average,
// and the registered observers (the video channels) hear the largest recent
// RTT once a second.

#include <stdint.h>

#include <list>
#include <memory>
#include <utility>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/utility/include/process_module.h"

namespace webrtc {

class RttObserver;

// Told the largest recent RTT of the call.
class CallStatsObserver {
 public:
  virtual void OnRttUpdate(int64_t rtt_ms) = 0;

 protected:
  virtual ~CallStatsObserver() {}
};

class RttStatistics : public ProcessModule {
 public:
  static constexpr int64_t kProcessIntervalMs = 1000;
  // Reports older than this are dropped.
  static constexpr int64_t kMaxReportAgeMs = 1500;

  RttStatistics();
  ~RttStatistics() override;

  // The sink the RTP/RTCP modules of the call report into.
  RttObserver* rtcp_rtt_stats() const;

  void RegisterStatsObserver(CallStatsObserver* observer);
  void DeregisterStatsObserver(CallStatsObserver* observer);

  int64_t NextProcessDelayMs() override;
  int32_t Process() override;

 private:
  class RttSink;
  struct Report {
    int64_t rtt_ms;
    int64_t time_ms;
  };

  void OnRttUpdate(int64_t rtt_ms);
  int64_t average_rtt_ms() const;

  mutable rtc::CriticalSection crit_;
  std::unique_ptr<RttSink> rtt_sink_;
  int64_t last_process_time_ms_;
  int64_t max_rtt_ms_;
  int64_t avg_rtt_ms_;
  std::list<Report> reports_;
  std::list<CallStatsObserver*> observers_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RttStatistics);
};

}  // namespace webrtc
