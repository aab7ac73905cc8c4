// The floating videos window, driven through its slots and events: page
// sizes, the strip's height, when it shows, its screen and placement,
// dragging, keys and closing.

#include "room/video/c_float_videos.h"

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"

namespace {

// Two screens side by side: the right one starts at x 1920 and has another size, so a place worked
// out from the wrong screen shows up.
const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1280, 1024);

// Gives each test a fresh hidden window on two made-up screens and owns the views added to it.
// Buttons are clicked by object name, and mouse events are sent straight to the window, so no real
// pointer is needed.
class FloatVideosTest : public ::testing::Test {
 protected:
  FloatVideosTest() {
    window = std::make_unique<CFloatVideos>();
    window->setScreenRects({kLeft, kRight});
  }
  CVideoView* view(const QString& userId, const QString& deviceId) {
    views.push_back(std::make_unique<CVideoView>(nullptr, false));
    views.back()->setUserId(userId);
    views.back()->setDeviceId(deviceId);
    return views.back().get();
  }
  // Numbering restarts at 0 on each call, so a second call adds new views under the same ids,
  // u0@20 with d0 and so on.
  void addViews(int n) {
    for (int i = 0; i < n; ++i)
      window->addView(view(QString("u%1@20").arg(i), QString("d%1").arg(i)));
  }
  QToolButton* button(const char* name) {
    return window->findChild<QToolButton*>(name);
  }
  int videos() { return window->videosBar()->views().count(); }
  static void mouse(QWidget* w,
                    QEvent::Type type,
                    QPoint local,
                    QPoint global) {
    // Local and global positions are given apart because the window stores the first on a press
    // and reads the second on a move.
    QMouseEvent event(type, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
  }

  // Declared first: the window goes before the views it shows.
  std::vector<std::unique_ptr<CVideoView>> views;
  std::unique_ptr<CFloatVideos> window;
};

TEST_F(FloatVideosTest, StartsHiddenOnTheMiniPageAtTheRightOfTheScreen) {
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->currentPage(), CFloatVideos::kMiniPage);
  EXPECT_TRUE(button("toolButton_mini")->isChecked());
  // isHidden() tells that the widget itself was hidden; isVisible() would be false anyway inside a
  // window that is not shown.
  EXPECT_TRUE(window->findChild<QWidget*>("widget_btn")->isHidden());
  EXPECT_EQ(window->windowTitle(), "Meeting Client Videos");
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  // Built before the tests' screens were given: on the primary screen.
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window->geometry(),
            QRect(primary.right() - 160 - 80, primary.top() + 160, 160, 200));
  EXPECT_EQ(window->multiSize(), QSize(0, 0));
  EXPECT_EQ(window->maxSize(), QSize(400, 256));
}

TEST_F(FloatVideosTest, EachPageButtonSizesTheWindowAndChecksOnlyItself) {
  addViews(2);  // the strip's size: 228 x (3 * 160 + 40 + 1)
  struct Case {
    const char* button;
    int page;
    QSize size;
  };
  // The mini button starts out checked, so another page must come before it for its click to
  // toggle it on. Hide comes again last to show that the window also shrinks, from 400 x 256 to
  // 228 x 60.
  const Case cases[] = {
      {"toolButton_hide", CFloatVideos::kHidePage, QSize(228, 60)},
      {"toolButton_mini", CFloatVideos::kMiniPage, QSize(228, 206)},
      {"toolButton_muti", CFloatVideos::kMultiPage, QSize(228, 521)},
      {"toolButton_max", CFloatVideos::kMaxPage, QSize(400, 256)},
      {"toolButton_hide", CFloatVideos::kHidePage, QSize(228, 60)},
  };
  const char* names[] = {"toolButton_hide", "toolButton_mini",
                         "toolButton_muti", "toolButton_max"};
  QSignalSpy timer(window.get(), &CFloatVideos::sig_timer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    timer.clear();
    button(c.button)->click();
    EXPECT_EQ(window->currentPage(), c.page);
    EXPECT_EQ(window->size(), c.size);
    // QByteArray compares the text; two plain char pointers would compare addresses.
    for (const char* name : names)
      EXPECT_EQ(button(name)->isChecked(), QByteArray(name) == c.button)
          << name;
    // The strip's page asks for its timer once.
    EXPECT_EQ(timer.size(), c.page == CFloatVideos::kMultiPage ? 1 : 0);
  }
  EXPECT_EQ(window->findChild<QLabel*>("label_hide")->midLineWidth(), 226);
  // A slot told false changes nothing.
  window->slot_max_wnd(false);
  EXPECT_EQ(window->currentPage(), CFloatVideos::kHidePage);
}

TEST_F(FloatVideosTest,
       TheStripIsThreeVideosTallAndSizesTheWindowOnlyOnItsPage) {
  window->addView(view(QString(), "d9"));  // no user: not taken
  EXPECT_EQ(videos(), 0);
  EXPECT_EQ(window->multiSize(), QSize(0, 0));

  const int before = window->height();
  addViews(1);
  EXPECT_EQ(window->multiSize(), QSize(228, 3 * 160 + 40 + 1));
  EXPECT_EQ(window->height(), before);  // the mini page is current

  button("toolButton_muti")->click();
  EXPECT_EQ(window->height(), 521);
  // The bar finds the view by its device id. The resize that follows sets the bottom to top + 520
  // again, so the height stays 521 and does not grow by a row each time.
  window->removeView("d0");
  EXPECT_EQ(videos(), 0);
  EXPECT_EQ(window->height(), 521);
}

TEST_F(FloatVideosTest, OneVideoKeepsTheWindowHidden) {
  addViews(1);
  window->show();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->isPlaced());
  // This view repeats the ids of the first, yet the bar counts it as a second one, so the window
  // may show.
  addViews(1);
  window->show();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isPlaced());
  // Without any video it shows too.
  window->hide();
  window->clearViews();
  EXPECT_EQ(videos(), 0);
  window->show();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(FloatVideosTest, AScreenBeyondTheCountChoosesTheFirst) {
  struct Case {
    int index;
    int screen;
    int previous;
  };
  // Each step starts where the previous one left.
  const Case steps[] = {{1, 1, 0}, {2, 0, 0},  {1, 1, 0},
                        {0, 0, 1}, {-1, 0, 1}, {7, 0, 1}};
  // From screen 1, index 2 falls back to screen 0 and leaves the previous screen at 0. The last
  // two steps likewise keep the 1 stored by the valid step to screen 0.
  for (const Case& s : steps) {
    SCOPED_TRACE(s.index);
    window->setScreen(s.index);
    EXPECT_EQ(window->screen(), s.screen);
    EXPECT_EQ(window->previousScreen(), s.previous);
  }
}

TEST_F(FloatVideosTest, ShowingStandsAtTheRightEdgeOfTheChosenScreen) {
  addViews(2);
  window->setScreen(1);
  window->show();
  EXPECT_TRUE(window->isPlaced());
  // The x is 1920 + 1280 - 1 - 240 = 2959, as QRect::right() is the last column inside the screen.
  EXPECT_EQ(window->pos(), QPoint(kRight.right() - 240, kRight.top() + 160));

  // Moved by hand, the window stays where it is once the screen was
  // chosen again (the screen no longer differs from the previous one).
  window->setScreen(1);
  window->move(2000, 300);
  window->show();
  EXPECT_EQ(window->pos(), QPoint(2000, 300));

  // The large page stays inside the screen's width.
  window->setScreen(0);
  window->show();
  // Screen 0 differs from the previous screen 1, so the window leaves 2000, 300 and stands at x
  // 1919 - 240 = 1679.
  EXPECT_EQ(window->pos(), QPoint(kLeft.right() - 240, 160));
  button("toolButton_max")->click();
  // 1679 + 400 = 2079 passes the screen's 1920, so the window moves to x 1520.
  EXPECT_EQ(window->geometry(), QRect(1920 - 400, 160, 400, 256));
  // Shown again on the large page, it is placed and kept inside again.
  window->hide();
  window->move(1800, 160);
  // The screen and the previous one still differ, so 1800 first gives way to 1679, and the large
  // page's slot then moves that to 1520.
  window->show();
  EXPECT_EQ(window->geometry(), QRect(1920 - 400, 160, 400, 256));
}

TEST_F(FloatVideosTest, ThePressDragsTheWindowAndADoubleClickDoesNot) {
  window->move(100, 100);
  mouse(window.get(), QEvent::MouseButtonDblClick, {10, 10}, {110, 110});
  EXPECT_FALSE(window->isDragging());
  mouse(window.get(), QEvent::MouseButtonPress, {10, 10}, {110, 110});
  EXPECT_TRUE(window->isDragging());
  mouse(window.get(), QEvent::MouseMove, {40, 30}, {140, 130});
  // The pointer at 140, 130 less the grab point 10, 10.
  EXPECT_EQ(window->pos(), QPoint(130, 120));
  mouse(window.get(), QEvent::MouseButtonRelease, {40, 30}, {140, 130});
  EXPECT_FALSE(window->isDragging());
  // The button is still set in this event, so it is dragging_, cleared by the release, that keeps
  // the window in place.
  mouse(window.get(), QEvent::MouseMove, {60, 60}, {300, 300});
  EXPECT_EQ(window->pos(), QPoint(130, 120));
}

TEST_F(FloatVideosTest, EscapeIsAnnouncedAndEveryKeyIsConsumed) {
  QSignalSpy escape(window.get(), &CFloatVideos::sig_esc_key_press);
  for (int key : {Qt::Key_Escape, Qt::Key_A, Qt::Key_Return}) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    // A key event starts out accepted; ignoring it first makes the check prove that the window
    // accepted it.
    event.ignore();
    QCoreApplication::sendEvent(window.get(), &event);
    EXPECT_TRUE(event.isAccepted()) << key;
  }
  EXPECT_EQ(escape.size(), 1);
}

TEST_F(FloatVideosTest, ClosingAShownWindowAnnouncesIt) {
  QSignalSpy closed(window.get(), &CFloatVideos::sig_floatWnd_closed);
  // The window was not shown yet. Its close event still arrives, but the visibility check in
  // closeEvent holds the signal back.
  window->close();
  EXPECT_EQ(closed.size(), 0);
  addViews(2);
  window->show();
  // The window is still visible while closeEvent runs and hides only after the event was accepted.
  window->close();
  EXPECT_EQ(closed.size(), 1);
  EXPECT_FALSE(window->isVisible());
}

// The label joins prefix and name with nothing between them. The window stays hidden throughout,
// so the buttons are checked by their own hidden state.
TEST_F(FloatVideosTest, TheSpeakerLineAndTheButtons) {
  window->setSpeaker(QString::fromUtf8("李雷"));
  EXPECT_EQ(window->findChild<QLabel*>("label_hide")->text(),
            QString::fromUtf8("说话者:李雷"));
  window->showButtons();
  EXPECT_FALSE(window->findChild<QWidget*>("widget_btn")->isHidden());
}

}  // namespace
