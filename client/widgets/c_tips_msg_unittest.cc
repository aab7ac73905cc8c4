/*
 * Drives a real tip widget and checks its window setup, widths, hide timing, sticky mode and
 * plain-text display. Expected widths are computed with the fonts of the machine that runs the
 * tests, so the wide texts are built to fall just under or over a limit instead of being fixed
 * strings. The timer and label are reached through findChild, and expiry is triggered by invoking
 * the timer's signal, so no test waits for real time.
 */
#include "widgets/c_tips_msg.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

#include "gtest/gtest.h"

namespace {

// Measures without the tip's cache, so a stale or mixed-up cached width would show as a mismatch.
int measured(const QString& text, int pointSize, bool bold) {
  QFont font(QString::fromUtf8("微软雅黑"));
  font.setPointSize(pointSize);
  font.setBold(bold);
  return QFontMetrics(font).horizontalAdvance(text);
}

// The longest run of 'W's whose width stays at or below |limit|, and the
// width of one more.
QString widestUpTo(int limit, int pointSize, bool bold) {
  // The first W is taken unmeasured, so `limit` has to be at least one W wide.
  QString text = "W";
  while (measured(text + "W", pointSize, bold) <= limit)
    text += "W";
  return text;
}

class TipsMsgTest : public testing::Test {
 protected:
  TipsMsgTest() : tip(nullptr, 3000) {}
  QTimer* timer() { return tip.findChild<QTimer*>(); }
  QLabel* label() { return tip.findChild<QLabel*>("tipMsg_lable"); }

  CTipsMsg tip;
};

TEST_F(TipsMsgTest, StartsHiddenFramelessOnTopWithoutFocus) {
  EXPECT_FALSE(tip.isVisible());
  EXPECT_TRUE(tip.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(tip.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(tip.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(tip.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(tip.windowTitle(), " ");
  // The constructor sets no size itself; this one comes from the form.
  EXPECT_EQ(tip.maximumSize(), QSize(370, 52));
  ASSERT_NE(label(), nullptr);
  EXPECT_EQ(label()->textFormat(), Qt::PlainText);
}

TEST_F(TipsMsgTest, AShortTextKeepsTheCallersWidthAWideOneGrowsByForty) {
  tip.setFixedSize(218, 43);
  tip.setMsg("ok", 3000);
  EXPECT_EQ(tip.width(), 218);
  EXPECT_EQ(tip.height(), 43);
  EXPECT_TRUE(tip.isVisible());
  EXPECT_EQ(label()->text(), "ok");

  // Two more than the widest run within 300 is above 300, hence above the 218 set before.
  const QString wide = widestUpTo(300, 12, false) + "WW";
  const int w = measured(wide, 12, false);
  ASSERT_GT(w, 218);
  tip.setMsg(wide, 3000);
  EXPECT_EQ(tip.width(), w + 40);
  EXPECT_EQ(label()->width(), w + 40);
  EXPECT_EQ(tip.height(), 43);
}

TEST_F(TipsMsgTest, ABigTipIs370WideUpTo370AndTextPlusFortyBeyond) {
  // `fits` is at most 370 and gives 370; one more W passes the limit and takes the other branch,
  // text plus 40.
  const QString fits = widestUpTo(370, 16, true);
  tip.setBigMsg(fits, 3000);
  EXPECT_EQ(tip.width(), 370);
  const QString beyond = fits + "W";
  const int w = measured(beyond, 16, true);
  ASSERT_GT(w, 370);
  tip.setBigMsg(beyond, 3000);
  EXPECT_EQ(tip.width(), w + 40);
  // Never narrower than 370, whatever the width was.
  tip.setBigMsg("x", 3000);
  EXPECT_EQ(tip.width(), 370);
}

// One text shown as a tip and as a big tip, again and again, is measured
// in each one's own font every time.
TEST_F(TipsMsgTest, OneTextTakesEachStylesWidth) {
  const QString wide = widestUpTo(400, 16, true) + "WW";
  const int small = measured(wide, 12, false);
  const int big = measured(wide, 16, true);
  ASSERT_GT(small, 218);
  ASSERT_GT(big, 370);
  ASSERT_NE(small, big);
  // The second round finds both widths already cached. The size is reset each time because setMsg
  // would keep the width left by the big tip if that is wide enough for the small text.
  for (int round = 0; round < 2; ++round) {
    tip.setFixedSize(218, 43);
    tip.setMsg(wide, 3000);
    EXPECT_EQ(tip.width(), small + 40) << round;
    tip.setBigMsg(wide, 3000);
    EXPECT_EQ(tip.width(), big + 40) << round;
  }
}

TEST_F(TipsMsgTest, ZeroMillisecondsKeepsTheLastHideTime) {
  tip.setMsg("a", 0);
  EXPECT_EQ(timer()->interval(), 3000);
  tip.setMsg("b", 5000);
  EXPECT_EQ(timer()->interval(), 5000);
  tip.setMsg("c", 0);
  EXPECT_EQ(timer()->interval(), 5000);
  EXPECT_EQ(tip.hideTime(), 5000);
  EXPECT_TRUE(timer()->isActive());
}

TEST_F(TipsMsgTest, ANewTextRestartsTheTimerWithItsTime) {
  tip.setMsg("first", 3000);
  tip.setMsg("second", 4000);
  EXPECT_TRUE(timer()->isActive());
  // The first tip's timer could have at most 3000 left, so more than that proves a restart with
  // 4000.
  EXPECT_GT(timer()->remainingTime(), 3000);
  EXPECT_EQ(tip.text(), "second");
}

TEST_F(TipsMsgTest, TheTimerClearsAndHides) {
  tip.setMsg("gone soon", 3000);
  QMetaObject::invokeMethod(timer(), "timeout");
  EXPECT_FALSE(tip.isVisible());
  EXPECT_TRUE(label()->text().isEmpty());
  EXPECT_FALSE(timer()->isActive());
}

TEST_F(TipsMsgTest, AStickyTipBlocksTimedOnesUntilWithdrawn) {
  tip.setMsg("timed", 3000);
  // A timed tip is running, so the sticky one has to stop its timer, or it would be hidden after
  // three seconds.
  tip.setStickyMsg("connecting", true);
  EXPECT_TRUE(tip.isVisible());
  EXPECT_FALSE(timer()->isActive());
  const int width = tip.width();
  tip.setMsg("ignored", 3000);
  tip.setBigMsg("ignored too", 3000);
  EXPECT_EQ(label()->text(), "connecting");
  EXPECT_EQ(tip.width(), width);
  EXPECT_FALSE(timer()->isActive());

  tip.setStickyMsg("connecting", false);
  EXPECT_FALSE(tip.isVisible());
  tip.setMsg("through again", 3000);
  EXPECT_EQ(label()->text(), "through again");
  EXPECT_TRUE(timer()->isActive());
}

TEST_F(TipsMsgTest, MarkupIsShownAsText) {
  tip.setMsg("<b>Eve</b> joined", 3000);
  EXPECT_EQ(label()->text(), "<b>Eve</b> joined");
  EXPECT_EQ(label()->textFormat(), Qt::PlainText);
}

}  // namespace
