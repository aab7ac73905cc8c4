/*
 * Converts milliseconds since the epoch to local date and time by a stored zone, or by the C
 * library when that zone is invalid.
 */
#include "shell/local_clock.h"

LocalClock::LocalClock(const QTimeZone& zone) : zone_(zone) {}

QDateTime LocalClock::at(qint64 msecsSinceEpoch) const {
  if (!zone_.isValid())
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch);
  return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, zone_);
}

QDateTime LocalClock::now() const {
  return at(QDateTime::currentMSecsSinceEpoch());
}

QDateTime localNow() {
  static const LocalClock clock(QTimeZone::systemTimeZone());
  return clock.now();
}
