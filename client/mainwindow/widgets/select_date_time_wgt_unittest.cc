/*
 * Drives the date and time picker through its buttons, its calendar's signal and its editors, then
 * checks what it shows and emits. Tests call open() first, which builds a picker on a clock that
 * reads the fixture's now. The picker's signals are appended to one list, events, so a test
 * compares which were emitted and in what order. A past day refused on the calendar emits nothing,
 * so that refusal is counted in the captured log instead.
 */
#include "mainwindow/widgets/select_date_time_wgt.h"

#include <stdlib.h>
#include <time.h>

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "gtest/gtest.h"
#include "testing/qt_log_capture.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// A picker on a pinned clock, time zone and locale, with its children
// found as a user finds them: by their texts and accessible names.
class PickerTest : public ::testing::Test {
 protected:
  PickerTest() {
    // tzset() makes the C library reread TZ, so it has to follow setenv(). The moments used here
    // are in local time, and a fixed zone keeps them the same on every machine.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    QLocale::setDefault(QLocale::c());
  }
  // A test whose slot deletes the picker must set the pointer to null, or it would be deleted
  // twice here.
  ~PickerTest() override { delete picker; }

  // Does not delete an earlier picker or clear events: a test that opens a second one does both
  // itself first.
  void open(const QDateTime& at) {
    now = at;
    // The clock reads now at each call, so a test can let time pass by changing now after opening.
    picker = new SelectDateTimeWgt(nullptr, [this] { return now; });
    calendar = picker->findChild<QCalendarWidget*>();
    for (auto* b : picker->findChildren<QPushButton*>()) {
      const QString name =
          b->accessibleName().isEmpty() ? b->text() : b->accessibleName();
      buttons[name] = b;
    }
    // The left button reads "返回" on the time page.
    buttons[u("返回")] = buttons.value(u("取消"));
    // An editor not named 小时 is taken for the minute editor, and the last one found wins.
    for (auto* e : picker->findChildren<QLineEdit*>())
      (e->accessibleName() == u("小时") ? hourEdit : minuteEdit) = e;
    // Qt runs slots in the order they were connected, so these record a signal before a slot that
    // the test connects later, even one that deletes the picker.
    QObject::connect(picker, &SelectDateTimeWgt::signal_SendDateTime, &context,
                     [this](QDateTime t) {
                       events << "SendDateTime " +
                                     t.toString("yyyy-MM-dd hh:mm:ss");
                     });
    QObject::connect(picker, &SelectDateTimeWgt::signal_CloseWgt, &context,
                     [this] { events << "CloseWgt"; });
    QObject::connect(picker, &SelectDateTimeWgt::signal_ErrorTime, &context,
                     [this] { events << "ErrorTime"; });
    QObject::connect(picker, &SelectDateTimeWgt::signal_SendDate, &context,
                     [this](QDate) { events << "SendDate"; });
  }

  // A failed assertion leaves only this helper, not the test. click() does nothing on a disabled
  // button, so such a press shows up only as missing events.
  void press(const char* name) {
    QPushButton* b = buttons.value(u(name));
    ASSERT_NE(nullptr, b) << name;
    b->click();
  }
  // Emits the calendar's signal directly, so a day can be clicked whichever month is shown.
  void clickDay(const QDate& d) { Q_EMIT calendar->clicked(d); }
  QColor background(const QDate& d) const {
    return calendar->dateTextFormat(d).background().color();
  }
  QColor foreground(const QDate& d) const {
    return calendar->dateTextFormat(d).foreground().color();
  }
  // The picker is never shown here, so isVisible() would be false throughout; isVisibleTo() asks
  // whether the label would appear if the picker did. An empty result means no such label.
  QString labelText(const QString& text) const {
    for (auto* l : picker->findChildren<QLabel*>())
      if (l->text() == text && l->isVisibleTo(picker))
        return text;
    return QString();
  }
  bool onTimePage() const {
    return hourEdit->isVisibleTo(picker) && !calendar->isVisibleTo(picker);
  }

  QObject context;
  QDateTime now;
  SelectDateTimeWgt* picker = nullptr;
  QCalendarWidget* calendar = nullptr;
  // The pointers belong to the current picker and dangle once it is deleted, until open() fills
  // them in again.
  QMap<QString, QPushButton*> buttons;
  QLineEdit* hourEdit = nullptr;
  QLineEdit* minuteEdit = nullptr;
  QStringList events;
};

const QDate kToday(2026, 3, 10);
// The 30 seconds matter: a chosen time has zero seconds, so 14:25:00 is already past while
// 14:26:00 still lies ahead.
const QDateTime kAfternoon(kToday, QTime(14, 25, 30), Qt::LocalTime);

TEST_F(PickerTest, OpensOnTheDatePageWithTodayChosenAndCancelCloses) {
  open(kAfternoon);
  EXPECT_EQ(QSize(256, 256), picker->size());
  EXPECT_EQ(0, picker->currentPage());
  EXPECT_TRUE(calendar->isVisibleTo(picker));
  EXPECT_FALSE(hourEdit->isVisibleTo(picker));
  EXPECT_EQ(kToday, picker->chosenDate());
  // Today is also the chosen day, and the chosen look wins: light text on green. Today unchosen
  // has the two colours swapped.
  EXPECT_EQ(QColor("#1FAB89"), background(kToday));
  EXPECT_EQ(QColor("#F9F9F9"), foreground(kToday));
  EXPECT_FALSE(buttons[u("确定")]->isEnabled());
  EXPECT_TRUE(buttons.contains(u("取消")));
  EXPECT_EQ(u("2026年"), labelText(u("2026年")));
  EXPECT_EQ(u("3月"), labelText(u("3月")));
  EXPECT_EQ(Qt::Sunday, calendar->firstDayOfWeek());
  EXPECT_FALSE(calendar->isNavigationBarVisible());
  EXPECT_EQ(QCalendarWidget::NoVerticalHeader,
            calendar->verticalHeaderFormat());
  press("取消");
  EXPECT_EQ(QStringList{"CloseWgt"}, events);
}

TEST_F(PickerTest, APastDayIsRefusedAndOnlyTheFormatsChange) {
  open(kAfternoon);
  QtLogCapture log;
  press("上个月");
  EXPECT_EQ(u("2月"), labelText(u("2月")));
  // One day in an earlier month and then yesterday; each adds one log line, hence the count of 2
  // below.
  clickDay(QDate(2026, 2, 20));
  clickDay(kToday.addDays(-1));
  EXPECT_EQ(kToday, picker->chosenDate());
  EXPECT_EQ(0, picker->currentPage());
  EXPECT_TRUE(events.isEmpty());
  EXPECT_EQ(2, log.count(u("此时间已过，请输入有效时间！")));
  // The chosen day lost its chosen look; today shows as today.
  EXPECT_EQ(QColor("#F9F9F9"), background(kToday));
  EXPECT_EQ(QColor("#1FAB89"), foreground(kToday));
  // The month shown is still February after the refusals, so two steps lead to April.
  press("下个月");
  press("下个月");
  EXPECT_EQ(u("4月"), labelText(u("4月")));
}

TEST_F(PickerTest, TodayOpensTheTimePageAtNowWhichIsRefused) {
  open(kAfternoon);
  clickDay(kToday);
  ASSERT_TRUE(onTimePage());
  EXPECT_EQ(1, picker->currentPage());
  // The editors start from the clock's hour and minute. Confirmed unchanged, that is 14:25:00
  // against a clock at 14:25:30, so it is refused and the page stays open.
  EXPECT_EQ("14", hourEdit->text());
  EXPECT_EQ("25", minuteEdit->text());
  EXPECT_EQ(u("2026年3月"), labelText(u("2026年3月")));
  EXPECT_EQ(u("10日"), labelText(u("10日")));
  EXPECT_TRUE(buttons[u("确定")]->isEnabled());
  EXPECT_EQ(u("返回"), buttons[u("取消")]->text());
  QtLogCapture log;
  press("确定");
  EXPECT_EQ(QStringList{"ErrorTime"}, events);
  EXPECT_TRUE(onTimePage());
  EXPECT_EQ(1, log.count(u("此时间已过，请输入有效时间！")));
}

TEST_F(PickerTest, TheNextMinuteIsSentThenTheCloseRequest) {
  open(kAfternoon);
  clickDay(kToday);
  press("分钟+");
  EXPECT_EQ("26", minuteEdit->text());
  press("确定");
  // The order is part of the contract: the moment must go out before the close request, whose slot
  // may delete the picker.
  EXPECT_EQ((QStringList{"SendDateTime 2026-03-10 14:26:00", "CloseWgt"}),
            events);
}

// Hours and minutes wrap at midnight without carrying into the date: 22:10 plus three hours reads
// 01:10, still on the same day.
TEST_F(PickerTest, ClockArithmeticWrapsWithinTheChosenDay) {
  const struct {
    QTime now;
    const char* button;
    int presses;
    const char* hour;
    const char* minute;
  } cases[] = {
      {QTime(23, 59, 10), "分钟+", 1, "00", "00"},
      {QTime(0, 30, 0), "小时-", 1, "23", "30"},
      {QTime(0, 0, 5), "分钟-", 1, "23", "59"},
      {QTime(22, 10, 0), "小时+", 3, "01", "10"},
  };
  for (const auto& c : cases) {
    // On the first pass the pointer is null, and deleting null does nothing.
    delete picker;
    events.clear();
    buttons.clear();
    open(QDateTime(kToday, c.now, Qt::LocalTime));
    clickDay(kToday);
    for (int i = 0; i < c.presses; ++i)
      press(c.button);
    EXPECT_EQ(c.hour, hourEdit->text()) << c.button;
    EXPECT_EQ(c.minute, minuteEdit->text()) << c.button;
    EXPECT_EQ(kToday, picker->chosenDate());
    EXPECT_EQ(0, picker->chosenTime().second());
  }
  // 00:30 less an hour is 23:30 of today, which lies ahead; 23:59 plus a
  // minute is today's midnight, which lies behind.
  delete picker;
  events.clear();
  open(QDateTime(kToday, QTime(23, 59, 10), Qt::LocalTime));
  clickDay(kToday);
  press("分钟+");
  press("确定");
  EXPECT_EQ(QStringList{"ErrorTime"}, events);
}

TEST_F(PickerTest, DayButtonsCanGoBeforeTodayUntilOk) {
  open(kAfternoon);
  // Three steps back from 12 March give the 9th, yesterday. The day buttons accept it; only OK
  // compares the moment with the clock.
  clickDay(kToday.addDays(2));
  press("前一天");
  press("前一天");
  press("前一天");
  EXPECT_EQ(kToday.addDays(-1), picker->chosenDate());
  EXPECT_EQ(u("9日"), labelText(u("9日")));
  press("小时+");
  press("确定");
  EXPECT_EQ(QStringList{"ErrorTime"}, events);
  // The refusal kept both day and time, so two steps forward from the 9th give 11 March, still at
  // 15:25.
  press("后一天");
  press("后一天");
  press("确定");
  EXPECT_EQ((QStringList{"ErrorTime", "SendDateTime 2026-03-11 15:25:00",
                         "CloseWgt"}),
            events);
}

TEST_F(PickerTest, TypedTimeCountsAnEmptyEditorAsZero) {
  open(kAfternoon);
  clickDay(kToday.addDays(1));
  hourEdit->clear();
  // clear() does not emit textEdited, which Qt reserves for the user's own edits, so the signal is
  // emitted by hand.
  Q_EMIT hourEdit->textEdited(QString());
  minuteEdit->clear();
  QTest::keyClicks(minuteEdit, "7");
  // The empty hour counts as 0 and the typed 7 as the minute, and the hour editor is left empty
  // rather than filled with a zero.
  EXPECT_EQ(QTime(0, 7, 0), picker->chosenTime());
  EXPECT_EQ("", hourEdit->text());
  // Out of range, though as many digits as the largest minute: refused.
  QTest::keyClicks(minuteEdit, "9");
  EXPECT_EQ("7", minuteEdit->text());
  // The 2 is accepted, but the 4 would make 24, past the last hour, so only the 2 remains.
  QTest::keyClicks(hourEdit, "24");
  EXPECT_EQ("2", hourEdit->text());
  hourEdit->clear();
  Q_EMIT hourEdit->textEdited(QString());
  press("确定");
  EXPECT_EQ((QStringList{"SendDateTime 2026-03-11 00:07:00", "CloseWgt"}),
            events);
}

TEST_F(PickerTest, BackThenALaterDayRestartsTheEditorsFromTheClock) {
  open(kAfternoon);
  clickDay(kToday.addDays(1));
  press("分钟+");
  press("分钟+");
  // This is the button that reads 取消 on the date page; here it returns to the calendar.
  press("返回");
  EXPECT_EQ(0, picker->currentPage());
  EXPECT_TRUE(calendar->isVisibleTo(picker));
  EXPECT_FALSE(buttons[u("确定")]->isEnabled());
  now = now.addSecs(120);
  clickDay(kToday.addDays(5));
  EXPECT_TRUE(onTimePage());
  EXPECT_EQ("14", hourEdit->text());
  EXPECT_EQ("27", minuteEdit->text());
  EXPECT_EQ(kToday.addDays(5), picker->chosenDate());
  // The day left behind loses its chosen look.
  EXPECT_EQ(QColor("#F9F9F9"), background(kToday.addDays(1)));
  EXPECT_EQ(QColor("#1FAB89"), background(kToday.addDays(5)));
}

TEST_F(PickerTest, TheOwnerMayDeleteThePickerWhenAskedToClose) {
  for (const char* last : {"确定", "取消"}) {
    events.clear();
    buttons.clear();
    open(kAfternoon);
    // A QPointer turns null when its object is destroyed, which shows that the slot really deleted
    // the picker during the press.
    QPointer<SelectDateTimeWgt> watch(picker);
    QObject::connect(picker, &SelectDateTimeWgt::signal_CloseWgt, &context,
                     [this] {
                       delete picker;
                       // Keeps the fixture's destructor from deleting the picker again.
                       picker = nullptr;
                     });
    // OK is enabled only on the time page, and tomorrow at the clock's time lies ahead, so it is
    // accepted. Cancel closes straight from the date page.
    if (QString(last) == u("确定")) {
      clickDay(kToday.addDays(1));
    }
    press(last);
    EXPECT_TRUE(watch.isNull()) << last;
    EXPECT_EQ("CloseWgt", events.value(events.size() - 1)) << last;
  }
}

TEST_F(PickerTest, LosingTheFocusChangesNothing) {
  open(kAfternoon);
  clickDay(kToday.addDays(1));
  // sendEvent() delivers at once and does not take ownership, so the event may live on the stack.
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(picker, &out);
  EXPECT_TRUE(onTimePage());
  EXPECT_TRUE(events.isEmpty());
}

}  // namespace
