// The meeting row: its two modes, when its buttons show, and the signals
// its buttons send.

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <functional>

#include "gtest/gtest.h"
#include "mainwindow/lists/c_meetting_item.h"
#include "testing/qt_log_capture.h"
#include "ui_meeting_item.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

void enter(QWidget* w) {
  // sendEvent() delivers before it returns, so a test can check the row on the next line without a
  // real pointer or an event loop.
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}

void press(QWidget* w) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Which of have-meeting, edit, delete and copy are shown.
std::vector<bool> shown(const CMeettingItem& item) {
  // isHidden() reads each button's own hide flag. isVisible() would be false throughout, because
  // the tests never show the row itself.
  const Ui::meeting_item* f = item.form();
  return {!f->btn_have_meeting->isHidden(), !f->btn_edit->isHidden(),
          !f->pushButton_del->isHidden(), !f->pushButton_copy->isHidden()};
}

// Same order as shown() returns: have-meeting, edit, delete, copy.
const std::vector<bool> kNone = {false, false, false, false};

TEST(CMeettingItemTest, BuildsTheFormAtItsFixedSize) {
  CMeettingItem item;
  EXPECT_EQ(QSize(362, 96), item.size());
  EXPECT_EQ(QSize(362, 96), item.minimumSize());
  EXPECT_EQ(QSize(362, 96), item.maximumSize());
  const Ui::meeting_item* f = item.form();
  // The rows stand in the order the form creates its children, because the loop below compares
  // rows[i] with children[i]. Reordering either side breaks the test. A null text marks the line,
  // which has no text to compare.
  const struct {
    QWidget* widget;
    const char* name;
    QRect geometry;
    const char* text;
  } rows[] = {
      {f->label_time, "label_time", {270, 9, 72, 15}, ""},
      {f->line, "line", {0, 95, 362, 1}, nullptr},
      {f->label_mettingId, "label_mettingId", {20, 50, 158, 13}, ""},
      {f->label_day, "label_day", {20, 1, 158, 18}, ""},
      {f->label_subject, "label_subject", {20, 28, 158, 13}, ""},
      {f->pushButton_copy, "pushButton_copy", {200, 70, 55, 21}, "复制"},
      {f->btn_have_meeting, "btn_have_meeting", {17, 70, 55, 21}, "开会"},
      {f->pushButton_del, "pushButton_del", {139, 70, 55, 21}, "删除"},
      {f->btn_edit, "btn_edit", {78, 70, 55, 21}, "编辑"},
  };
  // Direct children only, so helper widgets nested deeper would not shift the indexes.
  const QList<QWidget*> children =
      item.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  // Has to stop the test on a mismatch: with eight children, children[8] in the loop would be out
  // of range.
  ASSERT_EQ(9, children.size());
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    EXPECT_EQ(r.widget, children[int(i)]) << r.name;
    EXPECT_EQ(QString(r.name), r.widget->objectName());
    EXPECT_EQ(r.geometry, r.widget->geometry()) << r.name;
    if (r.text) {
      // Reading the text as a property serves labels and buttons alike, without a cast.
      EXPECT_EQ(u(r.text), r.widget->property("text").toString()) << r.name;
    }
  }
  EXPECT_EQ(QFrame::HLine, f->line->frameShape());
  EXPECT_EQ(QFrame::Plain, f->line->frameShadow());
  EXPECT_EQ(QSize(55, 21), f->btn_have_meeting->maximumSize());
  EXPECT_EQ(QSize(0, 0), f->btn_have_meeting->minimumSize());
  EXPECT_EQ(QSize(55, 21), f->btn_edit->minimumSize());
  // The escaped literal looks for a backslash followed by the letter n in the style sheet, not for
  // a line break.
  EXPECT_TRUE(f->label_time->styleSheet().contains("\\n"));
  EXPECT_EQ(f->btn_edit->styleSheet(), f->pushButton_copy->styleSheet());
  EXPECT_TRUE(f->btn_edit->styleSheet().contains("#8f8f91"));
}

TEST(CMeettingItemTest, RecordingModeConvertsOpensAndNeverCopies) {
  // Mode 7 stands beside 1 to show that any non-zero mode makes a recording row. The last entry of
  // hovered is the copy button, false for both.
  const struct {
    int mode;
    const char* have;
    const char* edit;
    bool timeShown;
    std::vector<bool> hovered;
  } cases[] = {
      {0, "开会", "编辑", true, {true, true, true, true}},
      {1, "转换", "打开", false, {true, true, true, false}},
      {7, "转换", "打开", false, {true, true, true, false}},
  };
  for (const auto& c : cases) {
    CMeettingItem item(c.mode);
    EXPECT_EQ(u(c.have), item.form()->btn_have_meeting->text()) << c.mode;
    EXPECT_EQ(u(c.edit), item.form()->btn_edit->text()) << c.mode;
    EXPECT_EQ(c.timeShown, !item.form()->label_time->isHidden()) << c.mode;
    EXPECT_EQ(kNone, shown(item)) << c.mode;
    enter(&item);
    EXPECT_EQ(c.hovered, shown(item)) << c.mode;
    // A press and a direct setItemSelected(true) are further ways to show the buttons, and neither
    // may bring out the copy button of a recording row.
    press(&item);
    EXPECT_EQ(c.hovered, shown(item)) << c.mode;
    item.setItemSelected(true);
    EXPECT_EQ(c.hovered, shown(item)) << c.mode;
  }
}

// Walks the press latch through its whole life: a plain hover, a press that survives two leaves,
// then a hide that clears it. The log counts at the end check which branches of event() ran.
TEST(CMeettingItemTest, HoverShowsAndAPressKeepsTheButtonsUntilTheNextHide) {
  QtLogCapture log;
  CMeettingItem item;
  const std::vector<bool> all = {true, true, true, true};
  enter(&item);
  EXPECT_EQ(all, shown(item));
  EXPECT_TRUE(item.buttonsShown());
  leave(&item);
  EXPECT_EQ(kNone, shown(item));
  EXPECT_FALSE(item.buttonsShown());

  enter(&item);
  press(&item);
  leave(&item);
  EXPECT_EQ(all, shown(item)) << "a pressed row lost its buttons";
  // Entering again does not clear the press, so the leave after it still hides nothing.
  enter(&item);
  leave(&item);
  EXPECT_EQ(all, shown(item)) << "still pressed: nothing hid the row yet";
  // The explicit hide resets the latch, which lets the next leave work as in the plain hover.
  item.setItemSelected(false);
  enter(&item);
  leave(&item);
  EXPECT_EQ(kNone, shown(item));
  // Four enters each log a line. Of the four leaves only the first and the last do, since the two
  // in between find the row pressed.
  EXPECT_EQ(4, log.count("enter !"));
  EXPECT_EQ(2, log.count("leave !"));
  EXPECT_EQ(1, log.count(" pressed!"));
}

TEST(CMeettingItemTest, SelectingShowsAndHidesTheButtonsAndForgetsAPress) {
  CMeettingItem item;
  item.setItemSelected(true);
  EXPECT_EQ(std::vector<bool>({true, true, true, true}), shown(item));
  press(&item);
  // Hiding by call must drop the press too; otherwise the enter and leave below would end with the
  // buttons still shown.
  item.setItemSelected(false);
  EXPECT_EQ(kNone, shown(item));
  enter(&item);
  leave(&item);
  EXPECT_EQ(kNone, shown(item)) << "the press outlived a hide";
  // Through the base, as a list tells its rows.
  CitemBase* base = &item;
  // The call must reach the override through virtual dispatch, which buttonsShown() then confirms.
  base->setItemSelected(true);
  EXPECT_TRUE(item.buttonsShown());
}

TEST(CMeettingItemTest, EachButtonSendsItsSignalOncePerClick) {
  using Signal = void (CMeettingItem::*)(meetingifo);
  // Each case names a button, the signal it should send and how often. The copy button of a
  // recording row expects 0, as the constructor connects it in mode 0 only.
  const struct {
    int mode;
    const char* name;
    std::function<QPushButton*(Ui::meeting_item*)> button;
    Signal signal;
    int expected;
  } cases[] = {
      {0, "have", [](Ui::meeting_item* f) { return f->btn_have_meeting; },
       &CMeettingItem::sig_have_meeting, 1},
      {0, "edit", [](Ui::meeting_item* f) { return f->btn_edit; },
       &CMeettingItem::sig_edit_meeting, 1},
      {0, "del", [](Ui::meeting_item* f) { return f->pushButton_del; },
       &CMeettingItem::sig_del_meeting, 1},
      {0, "copy", [](Ui::meeting_item* f) { return f->pushButton_copy; },
       &CMeettingItem::sig_copy_meeting, 1},
      {1, "convert", [](Ui::meeting_item* f) { return f->btn_have_meeting; },
       &CMeettingItem::sig_have_meeting, 1},
      {1, "copy of a recording",
       [](Ui::meeting_item* f) { return f->pushButton_copy; },
       &CMeettingItem::sig_copy_meeting, 0},
  };
  for (const auto& c : cases) {
    CMeettingItem item(c.mode);
    item.setItemSelected(true);
    QSignalSpy have(&item, &CMeettingItem::sig_have_meeting);
    QSignalSpy edit(&item, &CMeettingItem::sig_edit_meeting);
    QSignalSpy del(&item, &CMeettingItem::sig_del_meeting);
    QSignalSpy copy(&item, &CMeettingItem::sig_copy_meeting);
    // Watches the same signal as one of the four spies above. Comparing both counts shows that the
    // right signal fired and no other did: for "have" the sum is 1 + 0 + 0 + 0.
    QSignalSpy mine(&item, c.signal);
    // click() also works on a hidden button, so the 0 for the recording's copy button comes from
    // the missing connection and not from its being hidden.
    c.button(item.form())->click();
    EXPECT_EQ(c.expected, mine.count()) << c.name;
    EXPECT_EQ(c.expected,
              have.count() + edit.count() + del.count() + copy.count())
        << c.name;
    if (c.expected) {
      // The first index picks the emission, the second its argument. With 0 expected, mine is
      // empty and must not be indexed, hence the condition.
      const auto info = mine[0][0].value<meetingifo>();
      EXPECT_TRUE(info.id.isEmpty() && info.subject.isEmpty()) << c.name;
    }
  }
}

}  // namespace
