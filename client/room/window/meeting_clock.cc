#include "room/window/meeting_clock.h"

#include <QDateTime>
#include <QTime>

namespace {

constexpr qint64 kDayMs = 86400000;

}  // namespace

bool meetingStartMs(const QString& startText, qint64* startMs) {
  const QDateTime start =
      QDateTime::fromString(startText, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (!start.isValid())
    return false;
  // Whole seconds: the text has no finer part.
  *startMs = start.toSecsSinceEpoch() * 1000;
  return true;
}

QString meetingClockText(const QString& startText, qint64 nowMs) {
  qint64 startMs = 0;
  if (!meetingStartMs(startText, &startMs))
    return QString();
  // A clock value far from the start (a broken system clock) would wrap
  // the difference: such a value is out of the day as well.
  qint64 elapsed = 0;
  if (__builtin_sub_overflow(nowMs, startMs, &elapsed))
    return QString();
  if (elapsed < 0 || elapsed >= kDayMs)
    return QString();
  return QTime(0, 0)
      .addMSecs(int(elapsed))
      .toString(QStringLiteral("HH:mm:ss"));
}
