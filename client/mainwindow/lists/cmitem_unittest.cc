// The invited-meeting row: its date and time texts, the topic's elision
// and tool tip, and the one button it shows while hovered.

#include <QEnterEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "gtest/gtest.h"
#include "http/testing/time_zone.h"
#include "mainwindow/lists/cmitem.h"
#include "ui_mylistItem.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Pins the default locale for a test.
class ScopedLocale {
 public:
  // The row formats with the default locale, so this must be set before a Cmitem is built. The
  // previous default is copied first and comes back even when an assertion leaves the test early.
  explicit ScopedLocale(const char* name) : old_(QLocale()) { QLocale::setDefault(QLocale(name)); }
  ~ScopedLocale() { QLocale::setDefault(old_); }

 private:
  QLocale old_;
};

// 2026-12-19 10:00 UTC, a Saturday.
const qint64 kNow = 1797674400;

// Every field gets a value, so that sameInfo notices one that is lost on the way through a signal.
InviteMeetingInfo invite(qint64 start, qint64 end, const QString& topic = "Weekly") {
  InviteMeetingInfo info;
  info.room_id = "81234567";
  info.owner_id = "owner";
  info.start_time = QString::number(start);
  info.end_time = QString::number(end);
  info.topic = topic;
  info.description = "d";
  info.host_id = "host";
  info.extra = 3;
  return info;
}

bool sameInfo(const InviteMeetingInfo& a, const InviteMeetingInfo& b) {
  return a.room_id == b.room_id && a.owner_id == b.owner_id && a.start_time == b.start_time &&
         a.end_time == b.end_time && a.extra == b.extra && a.topic == b.topic &&
         a.description == b.description && a.host_id == b.host_id;
}

// The position does not matter to the row, which reacts to the event alone. Sending it directly
// makes the hover independent of the real pointer.
void enter(QWidget* w) {
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}

// The last case is 2 to the power of 64, one more than a quint64 holds; like the malformed texts
// it must give 0 and not wrap.
TEST(CmitemTest, ReadsTimesAsUnsignedSeconds) {
  const struct {
    const char* text;
    quint64 value;
  } cases[] = {{"0", 0},         {"86400", 86400}, {"1797674400", 1797674400},
               {"x", 0},         {"", 0},          {"-5", 0},
               {"12x", 0},       {"1e3", 0},       {"18446744073709551616", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(readInviteTime(c.text), c.value) << c.text;
}

TEST(CmitemTest, DateSaysTodayOrGivesTheDayAndWeekday) {
  // The day limits depend on the zone and the weekday names on the locale, so both are pinned.
  ScopedTimeZone zone("UTC");
  ScopedLocale locale("zh_CN");
  const QDateTime now = QDateTime::fromSecsSinceEpoch(kNow);
  // The day of kNow runs from 1797638400 to 1797724799, which is 86399 seconds later. One second
  // to either side must already show a date, and an unreadable start counts as second 0, a
  // Thursday.
  const struct {
    const char* start;
    const char* shown;
  } cases[] = {
      {"1797638400", "今天"},               // 00:00 today
      {"1797724799", "今天"},               // 23:59:59 today
      {"1797724800", "2026.12.20 星期日"},  // tomorrow
      {"1797638399", "2026.12.18 星期五"},  // yesterday
      {"x", "1970.01.01 星期四"},
  };
  for (const auto& c : cases) {
    InviteMeetingInfo info = invite(0, 0);
    info.start_time = c.start;
    Cmitem item(info, now);
    EXPECT_EQ(item.form()->label_date->text(), u(c.shown)) << c.start;
  }
}

TEST(CmitemTest, TimeSpanOnTheTwelveHourClock) {
  ScopedTimeZone zone("UTC");
  ScopedLocale locale("en_US");
  const qint64 nine = 1797674400 - 3600;  // 09:00
  Cmitem morning(invite(nine, nine + 5400), QDateTime::fromSecsSinceEpoch(kNow));
  EXPECT_EQ(morning.form()->label_time->text(), u("09:00AM 到 10:30AM"));
  // Starts at 09:00 plus 4 hours and 300 seconds, 13:05, and ends 15 hours after 09:00. That is
  // midnight of the next day, which the twelve-hour clock writes as 12:00AM.
  Cmitem afternoon(invite(nine + 4 * 3600 + 300, nine + 15 * 3600),
                   QDateTime::fromSecsSinceEpoch(kNow));
  EXPECT_EQ(afternoon.form()->label_time->text(), u("01:05PM 到 12:00AM"));
}

TEST(CmitemTest, TopicIsElidedAndWholeInTheToolTip) {
  // The markup case is short enough to stay whole, so it must appear in the label exactly as
  // typed.
  const struct {
    const char* topic;
    bool elided;
  } cases[] = {
      {"Short", false},
      {"A very long meeting topic that cannot possibly fit into the row's topic label", true},
      {"<img src=x.png> & <b>b</b>", false},
  };
  for (const auto& c : cases) {
    Cmitem item(invite(0, 0, u(c.topic)));
    QLabel* label = item.form()->label_topic;
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text().endsWith(QChar(0x2026)), c.elided) << c.topic;
    if (!c.elided) {
      EXPECT_EQ(label->text(), u(c.topic));
    }
    QTextDocument tip;
    // Parses the tool tip as the rich text it is. An unescaped topic would lose its tags here, so
    // getting the same plain text back proves the escaping.
    tip.setHtml(label->toolTip());
    EXPECT_EQ(tip.toPlainText(), u(c.topic));
    EXPECT_FALSE(label->toolTip().contains("<img")) << label->toolTip().toStdString();
  }
  Cmitem item(invite(0, 0));
  EXPECT_EQ(item.form()->label_roomId->text(), "81234567");
  EXPECT_EQ(item.form()->label_roomId->textFormat(), Qt::PlainText);
}

TEST(CmitemTest, HoverShowsTheOwnersOrTheJoinersButton) {
  const struct {
    bool owned;
    const char* text;
    bool start;
  } cases[] = {{true, "开始", true}, {false, "加入", false}};
  for (const auto& c : cases) {
    const InviteMeetingInfo info = invite(100, 200);
    Cmitem item(info);
    item.setOwnedMeeting(c.owned);
    item.show();
    // isVisible is true only when the parents are shown too, so the row needs a real, exposed
    // window before the buttons can be checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&item));
    EXPECT_FALSE(item.form()->stackedWidget->isVisible());
    enter(&item);
    // The button checks below depend on this: with the stack hidden, neither button would count as
    // visible.
    ASSERT_TRUE(item.form()->stackedWidget->isVisible());
    QPushButton* shown = c.start ? item.form()->pushButton_startMeetting
                                 : item.form()->pushButton_joinMeetting;
    QPushButton* other = c.start ? item.form()->pushButton_joinMeetting
                                 : item.form()->pushButton_startMeetting;
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(shown->text(), u(c.text));
    QSignalSpy starts(&item, &Cmitem::sig_start_meeting);
    QSignalSpy joins(&item, &Cmitem::sig_join_meeting);
    QTest::mouseClick(shown, Qt::LeftButton);
    // The matching signal must fire once and the other not at all, whichever button the case
    // expects.
    QSignalSpy& fired = c.start ? starts : joins;
    EXPECT_EQ((c.start ? joins : starts).count(), 0);
    ASSERT_EQ(fired.count(), 1);
    // The spy keeps the argument as a QVariant; the record is unpacked and compared field by field
    // with the one the row was built from.
    EXPECT_TRUE(sameInfo(fired[0][0].value<InviteMeetingInfo>(), info));
    leave(&item);
    EXPECT_FALSE(item.form()->stackedWidget->isVisible());
  }
}

TEST(CmitemTest, HiddenButtonsStayHiddenOnHover) {
  Cmitem item(invite(0, 0));
  // Makes the join page the current one, so after showButtons(true) it is the join button that
  // must come back; the start button's page stays hidden.
  item.setOwnedMeeting(false);
  item.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&item));
  item.showButtons(false);
  enter(&item);
  EXPECT_FALSE(item.form()->pushButton_joinMeetting->isVisible());
  EXPECT_FALSE(item.form()->pushButton_startMeetting->isVisible());
  item.showButtons(true);
  EXPECT_TRUE(item.form()->pushButton_joinMeetting->isVisible());
}

TEST(CmitemTest, FormHasItsFixedSizes) {
  Cmitem item(invite(0, 0));
  EXPECT_EQ(item.size(), QSize(362, 94));
  EXPECT_EQ(item.minimumSize(), QSize(362, 94));
  EXPECT_EQ(item.maximumSize(), QSize(362, 130));
  // The width of 301 feeds the elision: Cmitem cuts the topic at 301 - 15 = 286 pixels, so a
  // change to the form also moves the point where topics are cut.
  EXPECT_EQ(item.form()->label_topic->geometry(), QRect(60, 30, 301, 16));
  EXPECT_EQ(item.form()->stackedWidget->geometry(), QRect(17, 69, 61, 23));
}

}  // namespace
