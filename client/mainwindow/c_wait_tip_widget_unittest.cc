/*
 * Checks the waiting overlay against a small animation written to a temporary folder, so that the
 * program's own image is not needed. One test follows position, visibility and playback through
 * repeated shows and a close; the other gives a path with no file behind it.
 */
#include "mainwindow/c_wait_tip_widget.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>

#include "gtest/gtest.h"

namespace {

// A 1 x 1 GIF of two frames a tenth of a second each, looping.
QByteArray twoFrameGif() {
  const QByteArray frame = QByteArray::fromHex(
      "21f90400" "0a000000"              // graphic control: 100 ms
      "2c000000000100010000" "0202440100");  // one pixel, colour 0
  return QByteArray::fromHex("474946383961" "01000100" "800000" "ffffff000000"
                             "21ff0b4e45545343415045322e300301000000") +
         frame + frame + QByteArray::fromHex("3b");
}

class WaitTipTest : public testing::Test {
 protected:
  // The file closes at the end of the constructor, so its bytes are on disk before a test's widget
  // opens it.
  WaitTipTest() {
    gif_ = dir_.filePath("loading_max.gif");
    QFile file(gif_);
    if (file.open(QIODevice::WriteOnly))
      file.write(twoFrameGif());
  }
  QTemporaryDir dir_;
  QString gif_;
};

TEST_F(WaitTipTest, CentredOnTheParentsSizeAtEachShowAndStoppedByClosing) {
  QWidget parent;
  parent.resize(1000, 660);
  parent.show();
  CWaitTipWidget tip(&parent, gif_);
  ASSERT_TRUE(tip.movie()->isValid());
  EXPECT_EQ(Qt::FramelessWindowHint, tip.windowFlags());
  EXPECT_TRUE(tip.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(Qt::ApplicationModal, tip.windowModality());
  EXPECT_EQ(tip.movie(), tip.label()->movie());
  EXPECT_EQ("background-color:transparent", tip.label()->styleSheet());
  // The place is half of the parent's size less 96: 1000 x 660 gives 904 / 2 = 452 and 564 / 2 =
  // 282. Integer division drops fractions towards zero, so a height of 95 gives -1 / 2 = 0, and a
  // parent of 50 x 40 gives -23 and -28.
  struct Case {
    int w, h;
    QPoint at;
  } cases[] = {{1000, 660, {452, 282}},
               {1401, 903, {652, 403}},  // odd widths round down
               {97, 95, {0, 0}},
               {50, 40, {-23, -28}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    parent.resize(c.w, c.h);
    tip.showTip(true);  // again while shown: re-centred, still playing
    EXPECT_EQ(c.at, tip.pos());
    EXPECT_EQ(QSize(96, 96), tip.size());
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(QMovie::Running, tip.movie()->state());
  }
  tip.showTip(false);
  EXPECT_FALSE(tip.isVisible());
  EXPECT_EQ(QMovie::NotRunning, tip.movie()->state());
}

TEST_F(WaitTipTest, WithoutTheImageAnEmptyTransparentSquareShows) {
  QWidget parent;
  parent.resize(400, 300);
  parent.show();
  CWaitTipWidget tip(&parent, dir_.filePath("missing.gif"));
  tip.showTip(true);
  EXPECT_FALSE(tip.movie()->isValid());
  EXPECT_TRUE(tip.isVisible());
  EXPECT_EQ(QSize(96, 96), tip.size());
  EXPECT_EQ(QSize(96, 96), tip.label()->size());
  EXPECT_EQ(QPoint(152, 102), tip.pos());
  const QImage shot = tip.grab().toImage();
  EXPECT_EQ(QSize(96, 96), shot.size());
  EXPECT_EQ(0, qAlpha(shot.pixel(48, 48)));  // nothing drawn
  // The program's own image path is the one read without a path given.
  CWaitTipWidget program(&parent);
  // Only the end is compared, because the front of the path is the program's folder.
  EXPECT_TRUE(program.movie()->fileName().endsWith("custom/images/loading_max.gif"));
}

}  // namespace
