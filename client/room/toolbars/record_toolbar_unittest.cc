/*
 * Checks both bars without waiting for real time: the fixture hands timer events straight to the
 * RecordToolbar and reads the outcome from its labels, buttons and registered timers. The record
 * tests get a fresh bar and log capture each from the fixture, while the room-info tests build
 * their own bar. Widgets are found by object name, so those names, and the place of the unnamed
 * clock in the layout, are part of what the tests rely on.
 */
#include "room/toolbars/record_toolbar.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QToolButton>

#include "gtest/gtest.h"
#include "testing/qt_log_capture.h"

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

class RecordToolbarTest : public testing::Test {
 protected:
  // The clock label has an empty object name, so it is found by place: index 5, after the five
  // named widgets. A widget inserted before it breaks this lookup.
  QLabel* clock() {
    return qobject_cast<QLabel*>(bar.layout()->itemAt(5)->widget());
  }
  // Asks isHidden() and not isVisible(): children of a hidden bar are not visible, while
  // isHidden() gives the child's own state even before the bar shows.
  bool shown(const char* name) {
    return !bar.findChild<QWidget*>(name)->isHidden();
  }
  // One tick of |id|, as the event loop would deliver it.
  void tick(int id, int times = 1) {
    for (int i = 0; i < times; ++i) {
      QTimerEvent event(id);
      // sendEvent runs the handler before it returns, so the label can be read right after.
      QCoreApplication::sendEvent(&bar, &event);
    }
  }
  void tick() { tick(bar.clockTimerId()); }
  // Counts the timers registered for the bar itself, not those of its children.
  int timersRunning() {
    return QAbstractEventDispatcher::instance()->registeredTimers(&bar).size();
  }

  // Declared before the bar, so it is built first and destroyed last and is there for the bar's
  // whole life.
  QtLogCapture log;
  RecordToolbar bar{nullptr};
};

TEST_F(RecordToolbarTest, WidgetsInOrderAndHiddenAtStart) {
  EXPECT_TRUE(bar.isHidden());
  QStringList names;
  for (int i = 0; i < bar.layout()->count(); ++i)
    names << bar.layout()->itemAt(i)->widget()->objectName();
  EXPECT_EQ(names, QStringList({"recordingTip", "recordPauseTip",
                                "pauseRecord_min", "restoreRecord_min",
                                "stopRecord_min", ""}));
  auto* tip = bar.findChild<QPushButton*>("recordingTip");
  EXPECT_EQ(tip->text(), u("录制中..."));
  EXPECT_FALSE(tip->isCheckable());
  EXPECT_EQ(bar.findChild<QLabel*>("recordPauseTip")->text(), u("录制已暂停"));
  EXPECT_TRUE(shown("recordingTip"));
  EXPECT_FALSE(shown("recordPauseTip"));
  EXPECT_FALSE(shown("restoreRecord_min"));
  EXPECT_TRUE(shown("pauseRecord_min"));
  EXPECT_TRUE(shown("stopRecord_min"));
  for (const char* name :
       {"pauseRecord_min", "restoreRecord_min", "stopRecord_min"})
    EXPECT_EQ(bar.findChild<QToolButton*>(name)->cursor().shape(),
              Qt::PointingHandCursor);
  EXPECT_EQ(clock()->size(), QSize(60, 20));
  // A new clock is blank; it reads "00:00:00" after a stop, as the next test shows.
  EXPECT_EQ(clock()->text(), "");
  EXPECT_EQ(timersRunning(), 0);
}

TEST_F(RecordToolbarTest, ClockCountsStandsStillWhilePausedAndResets) {
  bar.setIntervalScale(0.5);
  bar.showRecordTime(true);
  EXPECT_FALSE(bar.isHidden());
  ASSERT_EQ(timersRunning(), 1);
  EXPECT_EQ(QAbstractEventDispatcher::instance()->registeredTimers(&bar)[0]
                .interval,
            500);
  tick();
  EXPECT_EQ(clock()->text(), "00:00:01");
  EXPECT_EQ(log.count("recording time:00:00:01"), 1);
  // 1 + 64 = 65 seconds, which reads one minute and five seconds.
  tick(bar.clockTimerId(), 64);
  EXPECT_EQ(clock()->text(), "00:01:05");

  bar.setPauseState(true);
  // These ten ticks are dropped, not saved up: the first tick after resuming gives 66 seconds, not
  // 76.
  tick(bar.clockTimerId(), 10);
  EXPECT_EQ(clock()->text(), "00:01:05");
  bar.setPauseState(false);
  tick();
  EXPECT_EQ(clock()->text(), "00:01:06");
  // Another timer of the widget is not the clock.
  tick(bar.clockTimerId() + 1000);
  EXPECT_EQ(clock()->text(), "00:01:06");

  bar.showRecordTime(false);
  EXPECT_TRUE(bar.isHidden());
  EXPECT_EQ(clock()->text(), "00:00:00");
  EXPECT_EQ(bar.elapsedSeconds(), 0);
  EXPECT_EQ(timersRunning(), 0);
  EXPECT_EQ(bar.clockTimerId(), 0);
  // A stray tick after the stop changes nothing.
  tick(0);
  EXPECT_EQ(clock()->text(), "00:00:00");

  // Counting starts from zero again; without the reset the next tick would read "00:01:07".
  bar.showRecordTime(true);
  tick();
  EXPECT_EQ(clock()->text(), "00:00:01");
}

TEST_F(RecordToolbarTest, ClockReadsHoursUpTo23AndIsEmptyFrom24) {
  bar.showRecordTime(true);
  // Hidden again so that the many ticks skip painting.
  bar.hide();
  // 86399 ticks reach the last second of a day; the 86400th blanks the clock.
  tick(bar.clockTimerId(), 24 * 3600 - 1);
  EXPECT_EQ(clock()->text(), "23:59:59");
  tick();
  EXPECT_EQ(clock()->text(), "");
  tick();
  EXPECT_EQ(clock()->text(), "");
}

// Passes whether the second show keeps the running timer or replaces it. What must hold is that
// one timer remains and, if the id changed, that ticks of the old id no longer count.
TEST_F(RecordToolbarTest, ASecondShowKeepsOneTimer) {
  bar.showRecordTime(true);
  const int first = bar.clockTimerId();
  bar.showRecordTime(true);
  EXPECT_EQ(timersRunning(), 1);
  EXPECT_NE(bar.clockTimerId(), 0);
  tick(bar.clockTimerId());
  EXPECT_EQ(clock()->text(), "00:00:01");
  if (bar.clockTimerId() != first) {
    tick(first);
    EXPECT_EQ(clock()->text(), "00:00:01");
  }
}

TEST_F(RecordToolbarTest, PauseStateShowsTheMatchingControls) {
  struct Step {
    const char* action;
    bool paused, recordingTip, pausedTip, pause, resume, stop;
  };
  // Stop and hide are each reached from the paused state, and both must bring back the unpaused
  // controls. The stop button stays shown in each row.
  const Step walk[] = {
      {"show", false, true, false, true, false, true},
      {"slot_click_pauseRecord", true, false, true, false, true, true},
      {"slot_click_restoreRecord", false, true, false, true, false, true},
      {"slot_click_pauseRecord", true, false, true, false, true, true},
      {"slot_click_stopRecord", false, true, false, true, false, true},
      {"slot_click_pauseRecord", true, false, true, false, true, true},
      {"hide", false, true, false, true, false, true},
  };
  // Actions other than "show" and "hide" are slot names; invokeMethod returns false if the bar has
  // no such slot.
  for (const Step& s : walk) {
    SCOPED_TRACE(s.action);
    if (QString(s.action) == "show")
      bar.showRecordTime(true);
    else if (QString(s.action) == "hide")
      bar.showRecordTime(false);
    else
      ASSERT_TRUE(QMetaObject::invokeMethod(&bar, s.action));
    EXPECT_EQ(bar.paused(), s.paused);
    EXPECT_EQ(shown("recordingTip"), s.recordingTip);
    EXPECT_EQ(shown("recordPauseTip"), s.pausedTip);
    EXPECT_EQ(shown("pauseRecord_min"), s.pause);
    EXPECT_EQ(shown("restoreRecord_min"), s.resume);
    EXPECT_EQ(shown("stopRecord_min"), s.stop);
  }
  // The buttons reach the same slots.
  bar.showRecordTime(true);
  bar.findChild<QToolButton*>("pauseRecord_min")->click();
  EXPECT_TRUE(bar.paused());
  bar.findChild<QToolButton*>("restoreRecord_min")->click();
  EXPECT_FALSE(bar.paused());
  // The bar is not paused here, so a stop would change nothing to see. The altered text shows that
  // the slot ran by being put back.
  bar.findChild<QPushButton*>("recordingTip")->setText("x");
  bar.findChild<QToolButton*>("stopRecord_min")->click();
  EXPECT_EQ(bar.findChild<QPushButton*>("recordingTip")->text(), u("录制中..."));
}

TEST(RoomInfoToolBarTest, LayoutAndStartState) {
  RoomInfoToolBar bar(nullptr);
  auto* layout = qobject_cast<QHBoxLayout*>(bar.layout());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->contentsMargins(), QMargins(10, 0, 10, 0));
  EXPECT_EQ(layout->spacing(), 10);
  QStringList names;
  for (int i = 0; i < layout->count(); ++i)
    names << layout->itemAt(i)->widget()->objectName();
  EXPECT_EQ(names,
            QStringList({"lable_roomid", "roomlockTip", "lable_netState"}));
  EXPECT_EQ(bar.minimumHeight(), 20);
  EXPECT_EQ(bar.maximumHeight(), 20);
  EXPECT_TRUE(bar.netStateLabel()->isHidden());
  auto* lock = bar.findChild<QPushButton*>("roomlockTip");
  EXPECT_TRUE(lock->isHidden());
  EXPECT_FALSE(lock->isEnabled());

  bar.setRoomId("ID: 8001");
  EXPECT_EQ(bar.findChild<QLabel*>("lable_roomid")->text(), "ID: 8001");
  bar.setLockState(true);
  // setChecked works on a hidden, disabled button, but only if it is checkable.
  EXPECT_TRUE(lock->isChecked());
  EXPECT_TRUE(lock->isHidden());
  bar.setLockState(false);
  EXPECT_FALSE(lock->isChecked());
}

TEST(RoomInfoToolBarTest, NetStateShowsAPictureThatLoadsAndKeepsItOtherwise) {
  QTemporaryDir dir;
  const QString good = dir.filePath("net.png");
  // The odd 7 by 5 size identifies this picture in the checks below.
  QImage image(7, 5, QImage::Format_ARGB32);
  image.fill(Qt::green);
  ASSERT_TRUE(image.save(good));
  const QString garbage = dir.filePath("bad.png");
  {
    // The block closes the file, so its text is written out before the bar tries to load it.
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }

  RoomInfoToolBar bar(nullptr);
  // No picture was loaded before, so there is none to keep: the label shows, but empty.
  bar.setNetState(dir.filePath("missing.png"));
  EXPECT_FALSE(bar.netStateLabel()->isHidden());
  EXPECT_TRUE(bar.netStateLabel()->pixmap(Qt::ReturnByValue).isNull());

  bar.setNetState(good);
  EXPECT_EQ(bar.netStateLabel()->pixmap(Qt::ReturnByValue).size(),
            QSize(7, 5));
  // A file that does not decode, a file that does not exist and an empty path must each leave the
  // 7 by 5 picture.
  for (const QString& bad : {garbage, dir.filePath("missing.png"), QString()}) {
    bar.setNetState(bad);
    EXPECT_FALSE(bar.netStateLabel()->isHidden());
    EXPECT_EQ(bar.netStateLabel()->pixmap(Qt::ReturnByValue).size(),
              QSize(7, 5));
  }
}

}  // namespace
