#pragma once

#include <stdint.h>

#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/utility/include/process_module.h"

namespace webrtc {
namespace voe {

class MonitorObserver {
 public:
  virtual void OnMonitorTick() = 0;

 protected:
  virtual ~MonitorObserver() {}
};

// Ticks its observer about once per second on the process thread.
class PeriodicMonitor : public ProcessModule {
 public:
  PeriodicMonitor();
  ~PeriodicMonitor() override;

  // -1 when one is registered already.
  int32_t RegisterObserver(MonitorObserver& observer);
  int32_t DeRegisterObserver();

  int64_t NextProcessDelayMs() override;
  int32_t Process() override;
  void OnProcessThreadAttached(ProcessThread* /* process_thread */) override {}

 private:
  rtc::CriticalSection lock_;
  MonitorObserver* observer_ = nullptr;
  int64_t last_process_time_ms_;
};

}  // namespace voe
}  // namespace webrtc
