// The conference's start text comes from the conference service and the
// clock from the system: whatever they hold, the clock is empty or a time
// of day, and a time only for a start that reads.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <QRegularExpression>
#include <QString>

#include "room/window/meeting_clock.h"

namespace {

[[noreturn]] void fail(const char* what, const QString& start, qint64 now) {
  fprintf(stderr, "%s: \"%s\" at %lld\n", what, start.toUtf8().constData(),
          static_cast<long long>(now));
  abort();
}

}  // namespace

// The first eight bytes are the clock value, the rest the start text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qint64 now = 0;
  const size_t head = size < sizeof(now) ? size : sizeof(now);
  memcpy(&now, data, head);
  const QString start = QString::fromUtf8(
      reinterpret_cast<const char*>(data + head), int(size - head));
  const QString text = meetingClockText(start, now);
  if (text.isEmpty())
    return 0;
  static const QRegularExpression shape(
      QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
  if (!shape.match(text).hasMatch())
    fail("a clock that is no time of day", start, now);
  qint64 startMs = 0;
  if (!meetingStartMs(start, &startMs))
    fail("a clock for a start that does not read", start, now);
  if (now < startMs)
    fail("a clock before the start", start, now);
  return 0;
}
