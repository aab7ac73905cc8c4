#pragma once

// The local time of the system's zone, the zone's rules read once: asking
// the C library for the local time has it look at the zone file again on
// every call.

#include <QDateTime>
#include <QTimeZone>

class LocalClock {
 public:
  // A clock of |zone|; an invalid zone gives the C library's local time.
  explicit LocalClock(const QTimeZone& zone);

  // The local date and time of |msecsSinceEpoch|.
  QDateTime at(qint64 msecsSinceEpoch) const;
  QDateTime now() const;

 private:
  const QTimeZone zone_;
};

// The local time now by the system's zone as it was at the first call.
QDateTime localNow();
