#include "webrtc/voice/time_scheduler.h"

#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {

TimeScheduler::TimeScheduler(const int64_t periodicityInMs)
    : _isStarted(false),
      _lastPeriodMark(0),
      _periodicityInMs(periodicityInMs),
      _periodicityInTicks(TickTime::MillisecondsToTicks(periodicityInMs)),
      _missedPeriods(0) {}

TimeScheduler::~TimeScheduler() {}

int32_t TimeScheduler::UpdateScheduler() {
  rtc::CritScope lock(&lock_);
  const int64_t now = TickTime::MillisecondTimestamp();
  if (!_isStarted) {
    _isStarted = true;
    _lastPeriodMark = now;
    return 0;
  }
  // Cycles owed from a late pass are run before time is looked at again.
  if (_missedPeriods > 0) {
    _missedPeriods--;
    return 0;
  }
  int64_t amountOfPeriods = (now - _lastPeriodMark) / _periodicityInMs;
  if (amountOfPeriods < 1)
    amountOfPeriods = 1;
  _lastPeriodMark += amountOfPeriods * _periodicityInTicks;
  _missedPeriods += static_cast<uint32_t>(amountOfPeriods - 1);
  return 0;
}

int32_t TimeScheduler::TimeToNextUpdate(int64_t& updateTimeInMS) const {
  rtc::CritScope lock(&lock_);
  if (_missedPeriods > 0) {
    updateTimeInMS = 0;
    return 0;
  }
  const int64_t elapsed = TickTime::MillisecondTimestamp() - _lastPeriodMark;
  updateTimeInMS = _periodicityInMs - elapsed;
  if (updateTimeInMS < 0)
    updateTimeInMS = 0;
  return 0;
}

uint32_t TimeScheduler::MissedPeriods() const {
  rtc::CritScope lock(&lock_);
  return _missedPeriods;
}

}  // namespace webrtc
