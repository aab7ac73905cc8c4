/*
 * Checks the tip window's form, its three-second count, the sticky mode and the close button. The
 * tests use the real dialog and find its timer and form children by type or object name. Expiry is
 * simulated by invoking the timer's timeout signal, which runs close_tips() at once, so no test
 * waits three seconds.
 */
#include "widgets/tips_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "gtest/gtest.h"

namespace {

struct Tips {
  Tips() : timer(dlg.findChild<QTimer*>()) {}
  // What the event loop does when three seconds are up.
  void fire() { QMetaObject::invokeMethod(timer, "timeout"); }
  // Declared before `timer`, whose initializer searches it: members are built in this order.
  CTipsDlg dlg;
  QTimer* timer;
};

TEST(CTipsDlgTest, BuiltHiddenFramelessAndOnTopWithItsForm) {
  Tips t;
  ASSERT_NE(nullptr, t.timer);
  EXPECT_EQ(&t.dlg, t.timer->parent());
  EXPECT_FALSE(t.dlg.isVisible());
  EXPECT_TRUE(t.dlg.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(t.dlg.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(QSize(264, 52), t.dlg.size());
  // Object names with x, y, width and height as the form lays them out inside the 264 by 52
  // window.
  const struct {
    const char* name;
    QRect geometry;
  } children[] = {
      {"label_warn", {10, 10, 32, 32}},
      {"label_msg", {50, 20, 205, 21}},
      {"btn_clos_dlg", {240, 4, 16, 16}},
  };
  for (const auto& c : children) {
    auto* w = t.dlg.findChild<QWidget*>(c.name);
    ASSERT_NE(nullptr, w) << c.name;
    EXPECT_EQ(c.geometry, w->geometry()) << c.name;
  }
  auto* msg = t.dlg.findChild<QLabel*>("label_msg");
  EXPECT_EQ(Qt::PlainText, msg->textFormat());
  EXPECT_TRUE(t.dlg.findChild<QPushButton*>("btn_clos_dlg")->isFlat());
}

TEST(CTipsDlgTest, AutoHideClosesAfterThreeSecondsAndStartsOver) {
  Tips t;
  t.dlg.showTips("first");
  EXPECT_TRUE(t.dlg.isVisible());
  EXPECT_EQ("first", t.dlg.message());
  EXPECT_TRUE(t.timer->isActive());
  EXPECT_EQ(3000, t.timer->interval());
  t.dlg.showTips("second", true);
  EXPECT_TRUE(t.timer->isActive());
  EXPECT_EQ("second", t.dlg.message());
  t.fire();
  EXPECT_FALSE(t.dlg.isVisible());
  // Inactive because close_tips() stopped it; the invoked signal by itself leaves the timer
  // running.
  EXPECT_FALSE(t.timer->isActive());
  EXPECT_EQ("", t.dlg.message());
}

TEST(CTipsDlgTest, StickyTipStaysButAnEarlierCountStillClosesIt) {
  Tips t;
  t.dlg.showTips("sticky", false);
  EXPECT_TRUE(t.dlg.isVisible());
  EXPECT_FALSE(t.timer->isActive());

  t.dlg.showTips("auto", true);
  // A sticky call neither starts nor stops the timer, so the count from "auto" goes on and closes
  // this tip.
  t.dlg.showTips("sticky after auto", false);
  EXPECT_TRUE(t.timer->isActive());
  t.fire();
  EXPECT_FALSE(t.dlg.isVisible());
  EXPECT_EQ("", t.dlg.message());
}

TEST(CTipsDlgTest, CloseOnAHiddenDialogClearsTheText) {
  Tips t;
  t.dlg.close_tips();
  EXPECT_FALSE(t.dlg.isVisible());
  EXPECT_EQ("", t.dlg.message());
}

TEST(CTipsDlgTest, CloseButtonClosesAndHidingItLeavesTheTimer) {
  Tips t;
  auto* button = t.dlg.findChild<QPushButton*>("btn_clos_dlg");
  t.dlg.showTips("x", false);
  button->click();
  EXPECT_FALSE(t.dlg.isVisible());

  t.dlg.setCloseBtnVisible(false);
  t.dlg.showTips("y");
  EXPECT_TRUE(button->isHidden());
  EXPECT_TRUE(t.dlg.findChild<QLabel*>("label_msg")->isVisible());
  EXPECT_TRUE(t.timer->isActive());
  t.fire();
  EXPECT_FALSE(t.dlg.isVisible());
  t.dlg.setCloseBtnVisible(true);
  // isHidden() tells the button's own state; isVisible() would be false here anyway, since the
  // dialog is closed.
  EXPECT_FALSE(button->isHidden());
}

}  // namespace
