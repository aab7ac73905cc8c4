// The layout chooser: what a confirmation reports, that cancelling
// reports nothing, that the dialog goes after one choice, the highlight
// and dragging.

#include "panels/layout_mode.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "gtest/gtest.h"

namespace {

QPushButton* button(QWidget* w, const char* name) {
  return w->findChild<QPushButton*>(name);
}

// The name must be an object name in the form, since the result of findChild is used directly.
QString tileStyle(QWidget* w, const char* name) {
  return w->findChild<QWidget*>(name)->styleSheet();
}

TEST(LayoutModeTest, ConfirmingReportsTheCheckedLayoutAndDeletesTheDialog) {
  struct Case {
    int preselect;  // -1 none, 0 setLayoutMode(false), 1 setLayoutMode(true)
    const char* click;  // a choice clicked before confirming, or null
    int reported;
  };
  // The first row relies on the form having 1V1 checked: without a preselection or a click the
  // report is 0. The last clicks the choice that is already checked, which must stay checked and
  // report 1.
  const Case cases[] = {
      {-1, nullptr, 0},          {1, nullptr, 1},          {0, nullptr, 0},
      {1, "btn_layout_1v1", 0},  {-1, "btn_layout_1v3", 1}, {1, "btn_layout_1v3", 1},
  };
  for (const Case& c : cases) {
    // Made with new because confirming ends in deleteLater; the QPointer turns null once the
    // dialog is gone.
    QPointer<LayoutMode> dialog = new LayoutMode;
    if (c.preselect >= 0)
      dialog->setLayoutMode(c.preselect == 1);
    dialog->show();
    if (c.click)
      button(dialog, c.click)->click();
    QSignalSpy chosen(dialog.data(), &LayoutMode::sig_layoutMode);
    button(dialog, "btn_layout_Yes")->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), c.reported);
    EXPECT_FALSE(dialog->isVisible());
    // No event loop runs in the test, so the delete that deleteLater posted is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
  }
}

TEST(LayoutModeTest, CancelAndCloseReportNothingAndDeleteTheDialog) {
  for (const char* name : {"btn_layout_No", "main_close"}) {
    QPointer<LayoutMode> dialog = new LayoutMode;
    dialog->setLayoutMode(true);
    dialog->show();
    QSignalSpy chosen(dialog.data(), &LayoutMode::sig_layoutMode);
    button(dialog, name)->click();
    // Still readable here: the dialog is closed, but its delete is only posted until the events
    // are sent below.
    EXPECT_EQ(dialog->mode(), -1);
    EXPECT_FALSE(dialog->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << name;
    // Counted after the deletion, so a report made while the dialog is destroyed would show as
    // well. The spy keeps its own records and outlives the dialog.
    EXPECT_EQ(chosen.count(), 0) << name;
  }
}

TEST(LayoutModeTest, TheHighlightFollowsTheCheckedButton) {
  // On the stack, since this test neither confirms nor cancels; either would post a delete for an
  // object that new did not make.
  LayoutMode dialog;
  dialog.show();
  const QString on = "background-color:#eeeeee;";
  const QString off = "background:transparent;";
  struct Step {
    const char* click;
    bool oneByThree;
  };
  EXPECT_EQ(tileStyle(&dialog, "widget_1v1"), on);
  EXPECT_EQ(tileStyle(&dialog, "widget_1v3"), off);
  // Clicking the checked choice again keeps it (an exclusive group).
  for (const Step& s : {Step{"btn_layout_1v3", true}, Step{"btn_layout_1v3", true},
                        Step{"btn_layout_1v1", false}, Step{"btn_layout_1v1", false}}) {
    button(&dialog, s.click)->click();
    EXPECT_EQ(button(&dialog, "btn_layout_1v3")->isChecked(), s.oneByThree);
    EXPECT_EQ(button(&dialog, "btn_layout_1v1")->isChecked(), !s.oneByThree);
    EXPECT_EQ(tileStyle(&dialog, "widget_1v3"), s.oneByThree ? on : off) << s.click;
    EXPECT_EQ(tileStyle(&dialog, "widget_1v1"), s.oneByThree ? off : on) << s.click;
    EXPECT_EQ(dialog.mode(), s.oneByThree ? 1 : 0);
  }
  // The steps above end on 1V1, so this preselection is a real change and has to move the
  // highlight back.
  dialog.setLayoutMode(true);
  EXPECT_EQ(tileStyle(&dialog, "widget_1v3"), on);
  EXPECT_EQ(tileStyle(&dialog, "widget_1v1"), off);
  // Checked without a click, as assistive tools do it.
  button(&dialog, "btn_layout_1v1")->toggle();
  EXPECT_EQ(tileStyle(&dialog, "widget_1v1"), on);
  EXPECT_EQ(tileStyle(&dialog, "widget_1v3"), off);
  EXPECT_EQ(dialog.mode(), 0);
}

TEST(LayoutModeTest, TheFramelessWindowIsDraggedByItsBody) {
  LayoutMode dialog;
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
  EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
  dialog.move(100, 100);
  dialog.show();
  // Read back after show instead of assuming 100, 100, because the window system may place the
  // window elsewhere.
  const QPoint start = dialog.pos();
  QWidget* body = dialog.findChild<QWidget*>("widget_layout_body");
  const QPoint at(10, 10);
  QTest::mousePress(body, Qt::LeftButton, Qt::NoModifier, at);
  // The global position is what the dialog's handler reads. It is mapped before the window moves:
  // from 10, 10 to 40, 30 in the body is a step of 30, 20. The left button is given as held, not
  // as newly pressed.
  QMouseEvent move(QEvent::MouseMove, at + QPoint(30, 20), body->mapToGlobal(at + QPoint(30, 20)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  // Sent to the body, not to the dialog: the drag works because a mouse event the child does not
  // accept goes on to its parent.
  QCoreApplication::sendEvent(body, &move);
  QTest::mouseRelease(body, Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 20));
  EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
}

}  // namespace
