// The title bar's meeting clock against the start text and the clock value.

#include "room/window/meeting_clock.h"

#include <QDateTime>

#include "gtest/gtest.h"

namespace {

const char kStart[] = "2026-03-02 08:30:00";

qint64 startMs() {
  return QDateTime::fromString(kStart, "yyyy-MM-dd hh:mm:ss")
      .toMSecsSinceEpoch();
}

TEST(MeetingClockTest, ShowsTheElapsedTimeWithinTheFirstDayOnly) {
  const qint64 s = startMs();
  const struct {
    const char* start;
    qint64 now;
    const char* text;
  } cases[] = {
      {kStart, s, "00:00:00"},
      {kStart, s + 999, "00:00:00"},
      {kStart, s + 61000, "00:01:01"},
      {kStart, s + 13 * 3600000LL + 5000, "13:00:05"},
      {kStart, s + 86399000, "23:59:59"},
      {kStart, s + 86399999, "23:59:59"},
      // Before the start and from a whole day on.
      {kStart, s - 1000, ""},
      {kStart, s - 1, ""},
      {kStart, s + 86400000, ""},
      {kStart, s + 25 * 3600000LL, ""},
      // No start, or a start in another form.
      {"", s, ""},
      {"2026-03-02", s, ""},
      {"2026-03-02T08:30:00", s, ""},
      {"2026-02-30 08:30:00", s, ""},
      {"2026-03-02 08:30:00 ", s, ""},
      {"2026-03-02 24:00:00", s, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(meetingClockText(QString::fromUtf8(c.start), c.now),
              QString::fromUtf8(c.text))
        << c.start << " at start + " << (c.now - s) << " ms";
}

TEST(MeetingClockTest, AClockFarFromTheStartIsEmpty) {
  // The difference does not fit in 64 bits (undefined behaviour the
  // sanitizer build reports): the clock is empty.
  EXPECT_EQ(meetingClockText("0001-01-01 00:00:00", INT64_MAX), QString());
  EXPECT_EQ(meetingClockText("9999-12-31 23:59:59", INT64_MIN), QString());
}

}  // namespace
