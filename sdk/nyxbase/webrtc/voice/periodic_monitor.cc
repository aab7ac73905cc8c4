#include "webrtc/voice/periodic_monitor.h"

#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace voe {

PeriodicMonitor::PeriodicMonitor()
    : last_process_time_ms_(TickTime::MillisecondTimestamp()) {}

PeriodicMonitor::~PeriodicMonitor() {}

int32_t PeriodicMonitor::RegisterObserver(MonitorObserver& observer) {
  rtc::CritScope cs(&lock_);
  if (observer_ != nullptr)
    return -1;
  observer_ = &observer;
  return 0;
}

int32_t PeriodicMonitor::DeRegisterObserver() {
  rtc::CritScope cs(&lock_);
  observer_ = nullptr;
  return 0;
}

int64_t PeriodicMonitor::NextProcessDelayMs() {
  rtc::CritScope cs(&lock_);
  return last_process_time_ms_ + 1000 - TickTime::MillisecondTimestamp();
}

int32_t PeriodicMonitor::Process() {
  rtc::CritScope cs(&lock_);
  last_process_time_ms_ = TickTime::MillisecondTimestamp();
  if (observer_ != nullptr)
    observer_->OnMonitorTick();
  return 0;
}

}  // namespace voe
}  // namespace webrtc
