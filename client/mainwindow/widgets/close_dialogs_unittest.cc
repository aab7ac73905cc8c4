// The leave and end dialogs: the result of each way out of exec(), the
// master and participant modes, a missing style sheet and dragging.

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "gtest/gtest.h"
#include "mainwindow/widgets/close_dialogs.h"
#include "ui_close_guest.h"
#include "ui_close_master.h"

namespace {

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Runs |answer| once the dialog's exec() loop runs and returns exec()'s
// result.
int execAnswered(QDialog* dialog, std::function<void()> answer) {
  // Posted before exec() starts, so it fires inside the dialog's own event loop. With the dialog
  // as context, it is dropped if the dialog is gone by then.
  QTimer::singleShot(0, dialog, [dialog, answer] {
    EXPECT_TRUE(dialog->isVisible());
    answer();
  });
  // Returns only when the answer has ended the dialog; one that did not would leave the test
  // waiting here.
  return dialog->exec();
}

TEST(CloseDialogsTest, MasterResultsPerWayOut) {
  // One dialog serves all the cases, which also shows that exec() can be run again after each
  // result.
  CCloseMaster dialog;
  dialog.setMasterMode(true);
  const struct {
    const char* name;
    std::function<void()> answer;
    int result;
  } cases[] = {
      {"title close", [&] { dialog.form()->main_close->click(); }, 0},
      {"leave", [&] { dialog.form()->pushButton_leave->click(); }, 1},
      {"finish", [&] { dialog.form()->pushButton_finish->click(); }, 2},
      {"owner's reason", [&] { dialog.done(7); }, 7},
      {"Escape", [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }, 0},
      {"cancel slot", [&] { dialog.slot_clicked_cancel(); }, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(execAnswered(&dialog, c.answer), c.result) << c.name;
    // The dialog has to be hidden again, or the visibility check of the next case would prove
    // nothing.
    EXPECT_FALSE(dialog.isVisible()) << c.name;
  }
}

TEST(CloseDialogsTest, GuestResultsPerWayOut) {
  // Two buttons and Escape all mean stay here, and no button gives 2; a reason passed to done()
  // comes out unchanged.
  CCloseGuest dialog;
  const struct {
    const char* name;
    std::function<void()> answer;
    int result;
  } cases[] = {
      {"title close", [&] { dialog.form()->toolButton_close->click(); }, 0},
      {"leave", [&] { dialog.form()->pushButton_leave->click(); }, 1},
      {"cancel", [&] { dialog.form()->pushButton_cancel->click(); }, 0},
      {"owner's reason", [&] { dialog.done(7); }, 7},
      {"Escape", [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(execAnswered(&dialog, c.answer), c.result) << c.name;
}

TEST(CloseDialogsTest, MasterModeShowsTheFinishButtonAndHeading) {
  CCloseMaster dialog;
  const auto* f = dialog.form();
  dialog.setTitleAndTips(u("结束会议？"), u("离开还是结束？"));
  // Back to true at the end, to show that the mode can be switched both ways.
  for (bool master : {true, false, true}) {
    dialog.setMasterMode(master);
    // isHidden() works without showing the dialog, while isVisible() would be false for every
    // child.
    EXPECT_EQ(!f->pushButton_finish->isHidden(), master);
    EXPECT_EQ(!f->lab_leave_conf_tip1->isHidden(), master);
    EXPECT_FALSE(f->lab_leave_conf_tip2->isHidden());
    EXPECT_FALSE(f->pushButton_leave->isHidden());
  }
  EXPECT_EQ(f->lab_leave_conf_tip1->text(), u("结束会议？"));
  EXPECT_EQ(f->lab_leave_conf_tip2->text(), u("离开还是结束？"));
  dialog.setTips("<b>removed by the host</b>");
  EXPECT_EQ(f->lab_leave_conf_tip2->text(), "<b>removed by the host</b>");
  // text() gives back the markup in either format, so this is the check that it is shown
  // literally.
  EXPECT_EQ(f->lab_leave_conf_tip2->textFormat(), Qt::PlainText);
  // setTips() leaves the heading from setTitleAndTips() as it was.
  EXPECT_EQ(f->lab_leave_conf_tip1->text(), u("结束会议？"));
}

TEST(CloseDialogsTest, GuestCanHideItsCancelButton) {
  CCloseGuest dialog;
  EXPECT_FALSE(dialog.form()->pushButton_cancel->isHidden());
  dialog.hide_cancle();
  EXPECT_TRUE(dialog.form()->pushButton_cancel->isHidden());
  EXPECT_FALSE(dialog.form()->pushButton_leave->isHidden());
  dialog.setTips("bye");
  EXPECT_EQ(dialog.form()->label_tips->text(), "bye");
}

TEST(CloseDialogsTest, WindowsAreFramelessOnTopAndTranslucent) {
  CCloseMaster master;
  CCloseGuest guest;
  // The list type is spelled out because the two pointers differ in type and none could be
  // deduced.
  for (QDialog* d : std::initializer_list<QDialog*>{&master, &guest}) {
    // Qt adds the Qt::Window bit to a top-level widget by itself, so it is masked out before the
    // exact comparison.
    EXPECT_EQ(d->windowFlags() & ~Qt::Window,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(d->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(d->windowTitle(), u("提示"));
  }
  EXPECT_EQ(master.size(), QSize(440, 271));
  EXPECT_EQ(guest.size(), QSize(438, 271));
  // Passes only if the default style files are found and have content.
  EXPECT_FALSE(master.styleSheet().isEmpty());
  EXPECT_FALSE(guest.styleSheet().isEmpty());
}

TEST(CloseDialogsTest, AMissingStyleSheetLeavesThemUnstyledAndWorking) {
  CCloseMaster master(nullptr, "custom/qss/NoSuchDialog.qss");
  CCloseGuest guest(nullptr, "custom/qss/NoSuchDialog.qss");
  EXPECT_TRUE(master.styleSheet().isEmpty());
  EXPECT_TRUE(guest.styleSheet().isEmpty());
  // The buttons are connected whether or not a style was loaded, so the result is still 1.
  EXPECT_EQ(execAnswered(&master, [&] { master.form()->pushButton_leave->click(); }), 1);
  EXPECT_EQ(execAnswered(&guest, [&] { guest.form()->pushButton_leave->click(); }), 1);
}

// Sends a mouse event made from a global position, the one the dragging code reads. On release no
// button counts as held. sendEvent() delivers at once, so the window's position can be checked
// straight after.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint global) {
  QMouseEvent e(type, w->mapFromGlobal(global), global, button,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

TEST(CloseDialogsTest, OnlyTheLeftButtonDrags) {
  CCloseMaster master;
  CCloseGuest guest;
  for (QDialog* d : std::initializer_list<QDialog*>{&master, &guest}) {
    d->move(100, 100);
    // A right press does not start a drag, so the move after it changes nothing.
    mouse(d, QEvent::MouseButtonPress, Qt::RightButton, QPoint(150, 150));
    mouse(d, QEvent::MouseMove, Qt::RightButton, QPoint(190, 170));
    EXPECT_EQ(d->pos(), QPoint(100, 100));
    mouse(d, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(190, 170));
    mouse(d, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(150, 150));
    mouse(d, QEvent::MouseMove, Qt::LeftButton, QPoint(190, 170));
    EXPECT_EQ(d->pos(), QPoint(140, 120));
    // The step counts from the last move, not from the press: (10,-10) takes (140,120) to
    // (150,110).
    mouse(d, QEvent::MouseMove, Qt::LeftButton, QPoint(200, 160));
    EXPECT_EQ(d->pos(), QPoint(150, 110));
    mouse(d, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(200, 160));
    // After the release the same kind of move, now by (50,90), is ignored.
    mouse(d, QEvent::MouseMove, Qt::NoButton, QPoint(250, 250));
    EXPECT_EQ(d->pos(), QPoint(150, 110));
  }
}

}  // namespace
