#include "shell/local_clock.h"

#include "gtest/gtest.h"

namespace {

qint64 utc(const char* iso) {
  QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
  t.setTimeSpec(Qt::UTC);
  return t.toMSecsSinceEpoch();
}

// The local wall time of instants around the zones' changes of offset: the
// clock follows each zone's rules, not the offset it had when made.
TEST(LocalClockTest, GivesTheZonesWallTimeAcrossItsChanges) {
  struct Case {
    const char* zone;
    const char* instant;  // UTC
    const char* local;
  };
  const Case cases[] = {
      {"Europe/Berlin", "2026-03-29T00:59:59", "2026-03-29 01:59:59"},
      {"Europe/Berlin", "2026-03-29T01:00:00", "2026-03-29 03:00:00"},
      {"Europe/Berlin", "2026-10-25T00:59:59", "2026-10-25 02:59:59"},
      {"Europe/Berlin", "2026-10-25T01:00:00", "2026-10-25 02:00:00"},
      {"America/New_York", "2026-03-08T06:59:59", "2026-03-08 01:59:59"},
      {"America/New_York", "2026-03-08T07:00:00", "2026-03-08 03:00:00"},
      {"America/New_York", "2026-11-01T05:59:59", "2026-11-01 01:59:59"},
      {"America/New_York", "2026-11-01T06:00:00", "2026-11-01 01:00:00"},
      {"Asia/Shanghai", "2026-12-31T16:00:00", "2027-01-01 00:00:00"},
      {"Australia/Lord_Howe", "2026-04-04T14:59:59", "2026-04-05 01:59:59"},
      {"Australia/Lord_Howe", "2026-04-04T15:00:00", "2026-04-05 01:30:00"},
      // Past the zone file's table: its rule for later years.
      {"Europe/Berlin", "2045-07-01T12:00:00", "2045-07-01 14:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.instant);
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid()) << "tzdata is needed";
    const QDateTime local = LocalClock(zone).at(utc(c.instant));
    EXPECT_EQ(local.toString("yyyy-MM-dd hh:mm:ss").toStdString(), c.local);
    EXPECT_EQ(local.toMSecsSinceEpoch(), utc(c.instant));
  }
}

// Without a zone the clock is the C library's local time.
TEST(LocalClockTest, AnInvalidZoneGivesTheLibrarysLocalTime) {
  const qint64 at = utc("2026-06-01T10:20:30");
  const QDateTime local = LocalClock(QTimeZone()).at(at);
  EXPECT_EQ(local, QDateTime::fromMSecsSinceEpoch(at));
  EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
}

// The process's clock is the system zone's: the same wall time as the C
// library gives.
TEST(LocalClockTest, ProcessClockReadsAsTheSystemsLocalTime) {
  const QDateTime ours = localNow();
  const QDateTime library = QDateTime::fromMSecsSinceEpoch(ours.toMSecsSinceEpoch());
  EXPECT_EQ(ours.toString("yyyy-MM-dd hh:mm:ss.zzz"),
            library.toString("yyyy-MM-dd hh:mm:ss.zzz"));
  EXPECT_EQ(ours.offsetFromUtc(), library.offsetFromUtc());
}

}  // namespace
