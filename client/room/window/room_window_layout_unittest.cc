// The room window while a meeting runs, on a FakeRoom: geometry, the
// toolbars' hiding, full screen, the layout switch, tips, notices, boxes,
// the bit-rate title and the tear-down. Timer ticks are delivered by hand
// and the leave time and the cursor come from the tests.

#include "room/window/room_window.h"

#include <memory>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>
#include <QToolButton>

#include "gtest/gtest.h"
#include "widgets/tips_dlg.h"
#include "panels/c_shared_page.h"
#include "panels/cinvite_page.h"
#include "panels/clive_page.h"
#include "panels/cnet_state_dlg.h"
#include "panels/crecord_manager.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_chat_page_ui.h"
#include "room/pages/c_chats_page.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/c_remote_title_lab.h"
#include "room/pages/c_screen_page.h"
#include "widgets/c_tips_msg.h"
#include "room/pages/c_white_board.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/toolbars/testing/room_texts.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/window/c_users_page.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window_placement.h"
#include "settings/c_audio_set_menu.h"
#include "settings/c_video_set_menu.h"
#include "shell/msg_box.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"

namespace {

// Source literals here are UTF-8, and the Chinese labels and the arrows of the title must be
// compared as decoded QStrings, so tests wrap such text in this.
QString u(const char* text) {
  return QString::fromUtf8(text);
}

// Common ground for the tests: a fake room, a settings file in a temporary folder, and a window
// made on demand by framed() or alone(). The window's clock and cursor read the fields now and
// cursor, so a test sets these before it delivers the event that needs them.
class RoomWindowLayoutTest : public testing::Test {
 protected:
  // The translation file in force is remembered in the initializer list, before installRoomTexts()
  // puts another in its place, so that the destructor can bring it back. The room parts are also
  // set program-wide, because framed() hands its frame nothing but the room id; alone() passes
  // them directly.
  RoomWindowLayoutTest() : texts(getStringVarsFile()) {
    installRoomTexts();
    const QString path = dir.filePath("setting.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("[setting]\nuserid=me\n");
    // Closing flushes the buffered text to disk; the manager below reads the same path and would
    // otherwise find the file without the user id.
    f.close();
    settings = std::make_unique<CSettingManager>(path, &engine);
    settings->load();
    setRoomWindowParts(room.parts(settings.get()));
  }
  ~RoomWindowLayoutTest() override {
    // Both windows go first, while the fake room, the settings and the installed parts they were
    // built on still exist. Only then are the parts replaced by empty ones and the texts put back.
    frame.reset();
    bare.reset();
    setRoomWindowParts(RoomWindowParts());
    // The other tests of the program read their own translations.
    setStringVarsFile(texts);
  }

  // A room window inside its frame (registered under "r1"), shown.
  RoomWindow& framed() {
    frame = std::make_unique<CWndManger>("r1");
    frame->show();
    QApplication::processEvents();
    // Until this point the window runs on its own clock and cursor, including for the events that
    // showing it causes. Tests therefore start with a settled window whose next events use the
    // test's values.
    prepare(frame->getRoomWindow());
    return *frame->getRoomWindow();
  }
  // A room window without frame, shown at 1024 x 650.
  RoomWindow& alone() {
    bare =
        std::make_unique<RoomWindow>("r1", nullptr, room.parts(settings.get()));
    // Sized before it is shown, so the first layout already runs at 1024 x 650.
    bare->resize(1024, 650);
    bare->show();
    QApplication::processEvents();
    prepare(bare.get());
    return *bare;
  }
  void prepare(RoomWindow* w) {
    // The lambdas read the fields at each call, not once here, so a test may change now or cursor
    // at any time after this. They hold the fixture's this, which is why a window must not outlive
    // the fixture.
    w->setLayoutClock([this] { return now; });
    w->setCursorSource([this] { return cursor; });
  }

  // One tick of timer |id| of |w|, as the event loop would deliver it.
  static void tick(QObject* w, int id) {
    // An id of 0 means that the timer is not running. The assertion leaves this helper only: the
    // test is marked as failed but goes on with its next line.
    ASSERT_GT(id, 0);
    QTimerEvent event(id);
    // sendEvent() calls the handler before it returns, so the effect of the tick can be checked on
    // the next line without waiting for real time to pass.
    QCoreApplication::sendEvent(w, &event);
  }
  static void send(QObject* w, QEvent::Type type) {
    QEvent event(type);
    QCoreApplication::sendEvent(w, &event);
  }
  static void moveMouse(QWidget* w, QPoint at = QPoint(10, 10)) {
    // No button is down, as in a plain hover. The position travels in the event alone; the cursor
    // field, which the window asks for separately, stays as the test left it.
    QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
  }
  // Sends key |key| to |w|; whether the window accepted it.
  static bool key(QWidget* w, int key, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent event(type, key, Qt::NoModifier);
    // Qt passes a key event that a widget ignores on to its parent widget. For a child such as the
    // video page the answer therefore covers the whole chain: true may mean that the page took the
    // key or that the window behind it did.
    QCoreApplication::sendEvent(w, &event);
    return event.isAccepted();
  }
  static bool toolbarsShown(RoomWindow& w) {
    const bool bottom = w.getFrameToolbar()->isVisible();
    // The two toolbars are expected to show and hide together. A mismatch is reported here but
    // does not stop the test, and the bottom one decides the result.
    EXPECT_EQ(bottom, w.getSwitchToolbar()->isVisible());
    return bottom;
  }
  static QToolButton* button(QWidget* parent, const char* name) {
    // Searches all descendants by object name and gives null when there is no match, so callers
    // assert on the result before they rely on it.
    return parent->findChild<QToolButton*>(name);
  }
  // The switches show once the room is joined.
  static void showSwitches(RoomWindow& w) {
    // Both buttons are shown by hand because no join happens in these tests. The toolbar must then
    // take its new size before the window places it, as its left edge is computed from the width
    // of its buttons.
    button(w.getSwitchToolbar(), "videlayout")->show();
    button(w.getSwitchToolbar(), "fullscreen")->show();
    w.getSwitchToolbar()->adjustSize();
    // Old and new size are equal on purpose: QWidget::resize() to the present size would deliver
    // no event, while this one makes the window run its layout again.
    QResizeEvent resize(w.size(), w.size());
    QCoreApplication::sendEvent(&w, &resize);
  }

  // Members are destroyed in reverse order, so this order matters: the engine outlives the
  // settings that hold a pointer to it, and the room outlives both windows.
  const QString texts;
  QTemporaryDir dir;
  RecordingEngineFace engine;
  std::unique_ptr<CSettingManager> settings;
  FakeRoom room;
  std::unique_ptr<CWndManger> frame;
  std::unique_ptr<RoomWindow> bare;
  qint64 now = 1000;
  QPoint cursor;
  // Being a member, the capture is in place before the constructor's body runs, so messages logged
  // while a window is built are counted as well.
  QtLogCapture log;
};

// ---- Geometry ------------------------------------------------------------

// Where every widget stands in a window of |size|.
void expectPlaces(RoomWindow& w) {
  const QSize size = w.size();
  // An empty window would let several of the sums below agree by accident.
  ASSERT_GT(size.height(), 0);
  FrameToolbar* bottom = w.getFrameToolbar();
  EXPECT_EQ(bottom->geometry(), QRect(0, size.height() - bottom->height(),
                                      size.width(), bottom->height()));
  SwitchToolbar* top = w.getSwitchToolbar();
  // With the switches hidden there would be no width to place; showSwitches() has to run before
  // this check.
  ASSERT_GT(top->buttonsWidth(), 0);
  // The right edge stays 20 pixels clear of the window's edge and the top 5 pixels. In a window
  // 1024 wide, buttons 100 wide would start at 1024 - 100 - 20 = 904.
  EXPECT_EQ(top->geometry(), QRect(size.width() - top->buttonsWidth() - 20, 5,
                                   top->buttonsWidth(), top->height()));
  // The info bar keeps the fixed height it was built with.
  EXPECT_EQ(w.getRoomInfoToolBar()->geometry(), QRect(15, 5, 140, 30));
  EXPECT_EQ(w.getVideoPage()->geometry(), QRect(QPoint(0, 0), size));
  EXPECT_EQ(w.getNetStateDlg()->size(), QSize(200, 100));
  // The record toolbar stands directly under the info bar, at 5 + 30 = 35, and moves up to the
  // info bar's own place at 5 when that bar is hidden.
  const int recordTop = w.getRoomInfoToolBar()->isVisible() ? 35 : 5;
  EXPECT_EQ(w.getRecordToolbar()->geometry(),
            QRect(15, recordTop, 160, w.getRecordToolbar()->height()));
  // The page buttons are windows of their own, so their positions are in screen coordinates and
  // have to start from the window's origin on the screen. At 1024 x 650 they stand (650 - 50) / 2
  // = 300 below it, 5 to the right for the left button and 1024 - 50 - 5 = 969 for the right one.
  const QRect global(w.mapToGlobal(QPoint(0, 0)), size);
  const int middle = global.y() + (size.height() - 50) / 2;
  EXPECT_EQ(w.leftPageButton()->pos(), QPoint(global.x() + 5, middle));
  EXPECT_EQ(w.rightPageButton()->pos(),
            QPoint(global.x() + size.width() - 50 - 5, middle));
}

TEST_F(RoomWindowLayoutTest, ToolbarsAndPanelsTakeTheirPlacesAt1024x650) {
  RoomWindow& w = alone();
  showSwitches(w);
  // The window has this size already, so the places checked below come from the resize event that
  // showSwitches() sent.
  w.resize(1024, 650);
  ASSERT_EQ(w.size(), QSize(1024, 650));
  expectPlaces(w);
}

TEST_F(RoomWindowLayoutTest, ToolbarsAndPanelsTakeTheirPlacesInFullScreen) {
  RoomWindow& w = framed();
  showSwitches(w);
  w.showFrameScreen();
  QApplication::processEvents();
  ASSERT_TRUE(frame->isFullScreen());
  // The frame's clock shows the info bar in full screen only.
  frame->slot_confTimeout();
  ASSERT_TRUE(w.getRoomInfoToolBar()->isVisible());
  // The info bar appeared after the last layout, and the record toolbar's top depends on it. The
  // layout has to run once more before the places can be compared.
  QResizeEvent resize(w.size(), w.size());
  QCoreApplication::sendEvent(&w, &resize);
  expectPlaces(w);
}

TEST_F(RoomWindowLayoutTest,
       ResizeAndMovePlaceTheNetworkStateDialogFromTheirOwnOrigins) {
  RoomWindow& w = alone();
  w.resize(900, 600);
  // A resize measures from the window's own origin on the screen, with an offset of (115, 60).
  EXPECT_EQ(w.getNetStateDlg()->pos(),
            w.mapToGlobal(QPoint(0, 0)) + QPoint(115, 60));
  // The frame hands its moves on: the dialog follows the frame's position.
  QMoveEvent move(QPoint(300, 40), QPoint(0, 0));
  QCoreApplication::sendEvent(&w, &move);
  EXPECT_EQ(w.getNetStateDlg()->pos(), QPoint(400, 100));
}

// The page buttons come with the first page to turn to: a window whose
// gallery never had a second page has none, and made after the window was
// resized they stand where the resize would have put them.
TEST_F(RoomWindowLayoutTest, ThePageButtonsComeWithTheFirstPageToTurnTo) {
  RoomWindow& w = alone();
  w.resize(900, 600);
  w.applyPageButtons();
  // Existence is checked through hasPageButtons() and findChild(), because leftPageButton() and
  // rightPageButton() build the buttons when they are missing and would spoil the check.
  EXPECT_FALSE(w.hasPageButtons());
  EXPECT_EQ(w.findChild<QToolButton*>("left_page_btn"), nullptr);
  // This call records which buttons are wanted, the right one alone; the next one builds and shows
  // them.
  w.setPageButtonsVisible(false, true);
  w.applyPageButtons();
  ASSERT_TRUE(w.hasPageButtons());
  QToolButton* left = w.findChild<QToolButton*>("left_page_btn");
  QToolButton* right = w.findChild<QToolButton*>("right_page_btn");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(w.leftPageButton(), left);
  EXPECT_EQ(w.rightPageButton(), right);
  EXPECT_FALSE(left->isVisible());
  EXPECT_TRUE(right->isVisible());
  EXPECT_EQ(right->accessibleName(), QString::fromUtf8("下一页"));
  const QRect global(w.mapToGlobal(QPoint(0, 0)), w.size());
  // For 900 x 600 that is (600 - 50) / 2 = 275 below the window's origin, and 900 - 50 - 5 = 845
  // to the right for the right button.
  const int middle = global.y() + (w.height() - 50) / 2;
  EXPECT_EQ(left->pos(), QPoint(global.x() + 5, middle));
  EXPECT_EQ(right->pos(), QPoint(global.x() + w.width() - 50 - 5, middle));
}

TEST_F(RoomWindowLayoutTest,
       PageButtonsAreFramelessOnTopAndShowOnlyWhenApplied) {
  RoomWindow& w = alone();
  // The getters make the buttons here, although there is no page to turn to. Being made does not
  // show them, as the last check of the loop confirms.
  for (QToolButton* b : {w.leftPageButton(), w.rightPageButton()}) {
    EXPECT_EQ(b->size(), QSize(50, 50));
    EXPECT_TRUE(b->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(b->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(b->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(b->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(b->isVisible());
  }
  // The wish alone changes nothing on the screen until applyPageButtons() runs.
  w.setPageButtonsVisible(false, true);
  EXPECT_FALSE(w.rightPageButton()->isVisible());
  w.applyPageButtons();
  EXPECT_FALSE(w.leftPageButton()->isVisible());
  EXPECT_TRUE(w.rightPageButton()->isVisible());
  // As separate windows the buttons would stay on the screen when the room window hides, so they
  // have to be hidden along with it. The wanted state is kept, and showing the window brings the
  // right button back without another apply.
  w.hide();
  EXPECT_FALSE(w.rightPageButton()->isVisible());
  w.show();
  EXPECT_TRUE(w.rightPageButton()->isVisible());
}

// A recording's start and stop through the record manager place the record
// toolbar again: under the info bar as it stands since the last placement,
// with the centre view's top offset of full screen with and without a
// recording.
TEST_F(RoomWindowLayoutTest,
       StartingAndStoppingARecordingPlacesTheRecordToolbarAgain) {
  // The fake recorder starts without a screen to record; one is added before the start button is
  // clicked.
  room.screenRecorder.screens.push_back(
      FakeScreenRecorder::screen("1", "Desktop"));
  RoomWindow& w = framed();
  w.showFrameScreen();
  QApplication::processEvents();
  ASSERT_TRUE(frame->isFullScreen());
  frame->slot_confTimeout();
  ASSERT_TRUE(w.getRoomInfoToolBar()->isVisible());
  CVideoView* centre = w.getVideoPage()->centerLayout()->getCenterVideo();
  ASSERT_NE(centre, nullptr);
  // This button's y is used as the measure of the centre view's top offset: 62 during the
  // recording and 5 after it.
  QPushButton* focus = centre->findChild<QPushButton*>("center_wnd_btn");
  ASSERT_NE(focus, nullptr);

  w.getFrameToolbar()->button(FrameToolbar::StartRecord)->click();
  ASSERT_TRUE(w.getRecordManager()->isRecording());
  // Reads the toolbar that the start of the recording has built. getRecordToolbar() is avoided,
  // since the point is that the recording itself brought the toolbar up.
  RecordToolbar* small = w.builtRecordToolbar();
  ASSERT_NE(small, nullptr);
  // The top is 35 because the info bar, 30 high from 5, is visible in full screen.
  EXPECT_EQ(small->geometry(), QRect(15, 35, 160, small->height()));
  EXPECT_EQ(focus->y(), 62);

  // Placed by a resize while recording, then the info bar goes.
  QResizeEvent resize(w.size(), w.size());
  QCoreApplication::sendEvent(&w, &resize);
  ASSERT_EQ(focus->y(), 62);
  // Hiding the bar sends the window no resize. The record toolbar can therefore reach y = 5 below
  // only because stopping the recording places it again.
  w.getRoomInfoToolBar()->hide();
  button(small, "stopRecord_min")->click();
  ASSERT_FALSE(w.getRecordManager()->isRecording());
  EXPECT_EQ(small->geometry(), QRect(15, 5, 160, small->height()));
  EXPECT_EQ(focus->y(), 5);
}

// ---- Hiding the toolbars -------------------------------------------------

TEST_F(RoomWindowLayoutTest,
       AfterALeaveTheToolbarsHideEachSecondUntilTheMouseComesBack) {
  RoomWindow& w = alone();
  w.showToolbar(true);
  now = 5000;
  send(&w, QEvent::Leave);
  const int hide = w.toolbarHideTimerId();
  ASSERT_GT(hide, 0);
  // The start of the leave is the injected clock's value at the first leave event. The second
  // leave at 5500 must not move it, or repeated leaves would keep putting the hiding off.
  EXPECT_EQ(w.leaveStart(), 5000);
  // A second leave while the timer runs starts nothing new.
  now = 5500;
  send(&w, QEvent::Leave);
  EXPECT_EQ(w.toolbarHideTimerId(), hide);
  EXPECT_EQ(w.leaveStart(), 5000);

  EXPECT_TRUE(toolbarsShown(w));
  tick(&w, hide);
  EXPECT_FALSE(toolbarsShown(w));
  // Something shows them again: the timer, still running, hides them.
  w.showToolbar(true);
  tick(&w, hide);
  EXPECT_FALSE(toolbarsShown(w));
  EXPECT_EQ(w.toolbarHideTimerId(), hide);

  // The return of the mouse has to stop the timer as well as show the toolbars; a timer left
  // running would hide them again at its next tick.
  send(&w, QEvent::Enter);
  EXPECT_EQ(w.toolbarHideTimerId(), 0);
  EXPECT_TRUE(toolbarsShown(w));
}

TEST_F(RoomWindowLayoutTest, AnIdleMouseHidesTheToolbarsUnlessItRestsOnOne) {
  RoomWindow& w = alone();
  showSwitches(w);
  // Starting from hidden toolbars makes the next check prove that the move itself shows them.
  w.showToolbar(false);
  moveMouse(&w);
  EXPECT_TRUE(toolbarsShown(w));
  const int idle = w.mouseIdleTimerId();
  ASSERT_GT(idle, 0);

  struct Case {
    const char* where;
    QPoint at;
    bool stays;
  };
  const QRect bottom = w.getFrameToolbar()->geometry();
  const QRect top = w.getSwitchToolbar()->geometry();
  // The third case lies one pixel above the bottom toolbar's top edge, so it catches an area that
  // is one row too tall; the fourth is far from both toolbars.
  const Case cases[] = {
      {"on the bottom toolbar", bottom.center(), true},
      {"on the top-right toolbar", top.center(), true},
      {"just above the bottom toolbar",
       QPoint(bottom.center().x(), bottom.top() - 1), false},
      {"in the middle", QPoint(512, 300), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    w.showToolbar(true);
    // The window compares screen positions, so the point inside the window is mapped before it
    // becomes the cursor.
    cursor = w.mapToGlobal(c.at);
    // The id is read again for each case, since a tick may have started the timer anew. tick()
    // fails on 0, so the loop also requires an idle timer after each case.
    tick(&w, w.mouseIdleTimerId());
    EXPECT_EQ(toolbarsShown(w), c.stays);
  }
  // A move shows them again and starts the idle time over.
  moveMouse(&w);
  EXPECT_TRUE(toolbarsShown(w));
  EXPECT_NE(w.mouseIdleTimerId(), 0);
}

TEST_F(RoomWindowLayoutTest, OnceThePanelsAreReleasedNoTickChangesTheToolbars) {
  RoomWindow& w = framed();
  // Leave and move set both timers going, and the cursor is put away from the toolbars. In a
  // working window the ticks further down would hide the toolbars, so that they stay visible shows
  // that the release stopped the effect.
  send(&w, QEvent::Leave);
  moveMouse(&w);
  w.showToolbar(true);
  cursor = w.mapToGlobal(QPoint(512, 200));
  vexo::nyx::RoomStats stats;
  // A rate other than zero gives a title update something to write; without it an unchanged title
  // would prove little.
  stats.sendBitrate = 4096;
  room.setStats(stats);
  const QString title = frame->windowTitle();
  ASSERT_TRUE(w.is_working());

  w.releaseRoomPanels();
  EXPECT_FALSE(w.is_working());
  // The ids are read after the release and tick() requires them to be above 0. The timers thus
  // survive the release, and it is their handlers that must do nothing.
  tick(&w, w.toolbarHideTimerId());
  tick(&w, w.mouseIdleTimerId());
  EXPECT_TRUE(w.getFrameToolbar()->isVisible());
  EXPECT_EQ(frame->windowTitle(), title);
  EXPECT_FALSE(w.getVideoPage()->isVisible());
  // Released, not closed: the room is left by LeavRoom.
  EXPECT_FALSE(room.calls().contains("close()"));
}

// ---- Full screen and layouts ---------------------------------------------

TEST_F(RoomWindowLayoutTest,
       FullScreenTogglesAndEscapeLeavesItButStillTravelsOn) {
  RoomWindow& w = framed();
  QToolButton* full = button(w.getSwitchToolbar(), "fullscreen");
  ASSERT_TRUE(full);
  EXPECT_FALSE(w.isFrameFullScreen());

  // Outside full screen Escape changes nothing and is not taken.
  EXPECT_FALSE(key(&w, Qt::Key_Escape));
  EXPECT_FALSE(frame->isFullScreen());
  // Other keys end here.
  EXPECT_TRUE(key(&w, Qt::Key_A));

  w.showFrameScreen();
  EXPECT_TRUE(frame->isFullScreen());
  EXPECT_TRUE(w.isFrameFullScreen());
  EXPECT_TRUE(w.isFullScreenFlag());
  EXPECT_TRUE(full->isChecked());
  EXPECT_EQ(full->toolTip(), roomText("nyx3.meeting.exit_full_screen"));
  EXPECT_TRUE(w.getFrameToolbar()->isVisible());

  // The key is used, yet reported as not accepted: leaving full screen must not keep Escape from
  // whoever else waits for it. The video page behaves differently and accepts the key there.
  EXPECT_FALSE(key(&w, Qt::Key_Escape));
  EXPECT_FALSE(frame->isFullScreen());
  EXPECT_FALSE(w.isFullScreenFlag());
  EXPECT_FALSE(full->isChecked());
  EXPECT_EQ(full->toolTip(), roomText("nyx3.meeting.enter_full_screen"));

  // The tip widget watches for Escape as well.
  w.slot_fullScreen(true);
  EXPECT_TRUE(frame->isFullScreen());
  // The tip acts on the release of the key, while the window and the video page act on the press.
  key(w.getTipsMsg(), Qt::Key_Escape, QEvent::KeyRelease);
  EXPECT_FALSE(frame->isFullScreen());
  // A double click on the centre toggles, and full screen has just been left, so this one enters
  // it again.
  w.onCenterDoubleClicked();
  EXPECT_TRUE(frame->isFullScreen());
}

TEST_F(RoomWindowLayoutTest, EscapeOnTheVideoPageLeavesFullScreenOnce) {
  RoomWindow& w = framed();
  CVideoPage* page = w.getVideoPage();
  ASSERT_TRUE(page);
  // Counts how often the page reports Escape: not at all outside full screen, once inside it.
  QSignalSpy escapes(page, &CVideoPage::sigVideoEcsKeyPrss);
  // Outside full screen the page lets Escape travel on, and nothing
  // changes.
  EXPECT_FALSE(key(page, Qt::Key_Escape));
  EXPECT_EQ(0, escapes.count());
  EXPECT_FALSE(frame->isFullScreen());

  w.showFrameScreen();
  ASSERT_TRUE(frame->isFullScreen());
  // The page takes it: the window must not toggle full screen once more.
  EXPECT_TRUE(key(page, Qt::Key_Escape));
  EXPECT_EQ(1, escapes.count());
  EXPECT_FALSE(frame->isFullScreen());
  EXPECT_FALSE(w.isFullScreenFlag());
  QToolButton* full = button(w.getSwitchToolbar(), "fullscreen");
  ASSERT_TRUE(full);
  EXPECT_FALSE(full->isChecked());
  EXPECT_EQ(full->toolTip(), roomText("nyx3.meeting.enter_full_screen"));
  // Other keys still end at the window.
  EXPECT_TRUE(key(page, Qt::Key_A));
  EXPECT_FALSE(frame->isFullScreen());
}

TEST_F(RoomWindowLayoutTest,
       WithTheChatOpenAfterASendThePointerBringsTheToolbarBack) {
  RoomWindow& w = framed();
  frame->resize(1024, 700);
  QApplication::processEvents();
  w.showChatsList(true);
  CChatPageUI* chat = w.getChatsPage()->getChatPageUI();
  ASSERT_TRUE(chat->isVisible());
  // Key focus needs an active window, so the chat is made active before its input takes the focus.
  QApplication::setActiveWindow(chat);
  chat->input()->setFocus();
  QTest::keyClicks(chat->input(), "hello");
  QTest::keyClick(chat->input(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(chat->input()->toPlainText().isEmpty());
  // The pointer rested while the user typed: the toolbars hid.
  w.showToolbar(false);
  ASSERT_FALSE(toolbarsShown(w));
  // The user moves the pointer over the room, the chat still open.
  QTest::mouseMove(w.getVideoPage(), QPoint(400, 300));
  QTest::mouseMove(w.getVideoPage(), QPoint(420, 310));
  QApplication::processEvents();
  EXPECT_TRUE(chat->isVisible());
  ASSERT_TRUE(toolbarsShown(w));
  // And its buttons take a click: leaving is within reach.
  QList<int> leaves;
  // Connected just before the click, so the list holds what the click on the leave button causes:
  // a single code 0.
  QObject::connect(&w, &RoomWindow::sig_room_levae,
                   [&](int code) { leaves << code; });
  QToolButton* leave = w.getFrameToolbar()->button(FrameToolbar::RoomExit);
  ASSERT_TRUE(leave);
  leave->show();
  QTest::mouseClick(leave, Qt::LeftButton);
  EXPECT_EQ(leaves, QList<int>({0}));
}

TEST_F(RoomWindowLayoutTest, WithoutAFrameFullScreenIsLoggedAndSkipped) {
  RoomWindow& w = alone();
  w.showFrameScreen();
  EXPECT_FALSE(w.isFullScreenFlag());
  EXPECT_FALSE(w.isFullScreen());
  // The missing frame must show up in the log under the room's id, and both full screen flags stay
  // off.
  EXPECT_GT(log.count("find mgr =NULL,roomid=r1"), 0);
  EXPECT_FALSE(w.isFrameFullScreen());
}

TEST_F(RoomWindowLayoutTest, TheLayoutButtonNamesTheLayoutAClickSwitchesTo) {
  RoomWindow& w = alone();
  QToolButton* layout = button(w.getSwitchToolbar(), "videlayout");
  ASSERT_TRUE(layout);
  ASSERT_TRUE(w.getVideoPage()->isCenterMode());
  // The window starts in the centre layout. The first switch goes to the gallery and the button
  // then offers the orator view; the second goes back and offers the gallery; the third ends in
  // the gallery, which the last check confirms.
  const char* const expected[] = {"nyx3.meeting.orator_mode",
                                  "nyx3.meeting.gallery_mode",
                                  "nyx3.meeting.orator_mode"};
  for (const char* key : expected) {
    w.showVideoLayout();
    EXPECT_EQ(layout->text(), roomText(key));
    EXPECT_EQ(layout->toolTip(), roomText(key));
    // The switch leaves the toolbars shown and the idle time running.
    EXPECT_TRUE(toolbarsShown(w));
    EXPECT_GT(w.mouseIdleTimerId(), 0);
  }
  EXPECT_FALSE(w.getVideoPage()->isCenterMode());
}

// ---- Tips, notices, status lines and boxes -------------------------------

// The window's tip comes with the first tip: a window that never showed
// one made none, and the first one stands where every tip stands.
TEST_F(RoomWindowLayoutTest, TheTipComesWithTheFirstTip) {
  // Counts the tip widgets among the program's top-level windows. Asking the window through
  // getTipsMsg() would not do, because that call makes the tip when there is none.
  auto tips = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      n += qobject_cast<CTipsMsg*>(w) != nullptr;
    return n;
  };
  // Taken before the window exists, so that tips belonging to other windows of the program do not
  // count.
  const int before = tips();
  RoomWindow& w = alone();
  EXPECT_EQ(tips(), before);
  w.showTipMsg(u("会议开始"), 0);
  ASSERT_EQ(tips(), before + 1);
  CTipsMsg* tip = w.getTipsMsg();
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->text(), u("会议开始"));
  const QRect r = w.geometry();
  // Centred across and 40 below the middle: in a window of 1024 x 650 the tip's top is at 325 + 40
  // = 365 and its centre at x = 512.
  EXPECT_EQ(tip->pos(), QPoint(r.width() / 2 - tip->width() / 2,
                               r.height() / 2 + 40));
  EXPECT_EQ(tips(), before + 1);
}

TEST_F(RoomWindowLayoutTest, TipsSitBelowTheMiddleOfTheWindowOffsetByTheFrame) {
  for (bool withFrame : {false, true}) {
    SCOPED_TRACE(withFrame ? "framed" : "alone");
    RoomWindow& w = withFrame ? framed() : alone();
    CTipsMsg* tip = w.getTipsMsg();
    // A window inside a frame adds the frame's position; one without a frame counts from (0, 0),
    // wherever it stands on the screen.
    const QPoint origin = withFrame ? frame->pos() : QPoint(0, 0);
    w.showTipMsg(u("会议开始"), 0);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), u("会议开始"));
    // A time of 0 stands for the default of 3000; the call with 1500 further down keeps its own
    // value.
    EXPECT_EQ(tip->hideTime(), 3000);
    const QRect r = w.geometry();
    EXPECT_EQ(tip->pos(), QPoint(r.width() / 2 + origin.x() - tip->width() / 2,
                                 origin.y() + r.height() / 2 + 40));

    w.showStatusMsg(u("正在重连"), true);
    EXPECT_TRUE(tip->isSticky());
    EXPECT_EQ(tip->pos(), QPoint(r.width() / 2 + origin.x() - tip->width() / 2,
                                 origin.y() + r.height() / 2 + 40));
    // A status line holds timed tips off until it goes.
    w.showTipMsg("later", 1500);
    EXPECT_EQ(tip->text(), u("正在重连"));
    // An empty text with false ends the status line. The next timed tip is accepted again, which
    // shows that the hold is really lifted.
    w.showStatusMsg(QString(), false);
    EXPECT_FALSE(tip->isVisible());
    w.showTipMsg("later", 1500);
    EXPECT_EQ(tip->hideTime(), 1500);
    EXPECT_EQ(tip->text(), "later");
    // Each round needs a fresh window. framed() and alone() replace only their own pointer, so
    // without this the lone window would live on beside the framed one. The reference w is invalid
    // from here on.
    frame.reset();
    bare.reset();
  }
}

TEST_F(RoomWindowLayoutTest, NoticesShowAtTheTopRightThroughTheFrameOnly) {
  RoomWindow& lone = alone();
  lone.showNotice("nobody sees this");  // no frame: nothing, no crash
  bare.reset();

  RoomWindow& w = framed();
  CTipsDlg* tips = frame->getTipsDlg();
  w.showNotice(u("主持人已静音"));
  EXPECT_TRUE(tips->isVisible());
  EXPECT_EQ(tips->message(), u("主持人已静音"));
  const QRect r = w.geometry();
  // The right edge stays 10 pixels inside the window's width and the top 10 below the window's y.
  EXPECT_EQ(tips->pos(), QPoint(r.width() - tips->width() - 10, r.y() + 10));
}

TEST_F(RoomWindowLayoutTest, EachMessageBoxCallShowsOneBoxOfItsType) {
  RoomWindow& w = alone();
  // Stands in for the screen: boxes are noted down and answered at once, where a real modal box
  // would block the test until somebody clicked.
  RecordingBoxPresenter boxes;
  struct Case {
    const char* type;
    const char* title;
    QMessageBox::Icon icon;
    const char* button;
  };
  // Title and icon follow the type, with one exception: a question is shown as a critical box with
  // an Abort button.
  const Case cases[] = {
      {"information", "information", QMessageBox::Information, "OK"},
      {"warning", "warning", QMessageBox::Warning, "OK"},
      {"critical", "critical", QMessageBox::Critical, "Abort"},
      {"question", "critical", QMessageBox::Critical, "Abort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Emptied for each case, so that the size check means one box for this call and not a running
    // total.
    boxes.boxes.clear();
    w.showMessageBox(c.type, "text");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, c.title);
    EXPECT_EQ(boxes.boxes[0].text, "text");
    EXPECT_EQ(boxes.boxes[0].standardIcon, c.icon);
    EXPECT_EQ(boxes.boxes[0].buttons, QStringList(c.button));
    EXPECT_TRUE(boxes.boxes[0].modal);
  }

  boxes.boxes.clear();
  boxes.result = QMessageBox::Yes;
  EXPECT_EQ(w.askInformation("information", "sure?"), int(QMessageBox::Yes));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  QStringList buttons = boxes.boxes[0].buttons;
  // The order of buttons in a box depends on the platform, so the names are sorted before they are
  // compared; the ampersand of &Yes sorts before the C of Cancel.
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({"&Yes", "Cancel"}));
  // Only information boxes ask.
  EXPECT_EQ(w.askInformation("warning", "sure?"), 0);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// ---- Bit-rate title ------------------------------------------------------

TEST_F(RoomWindowLayoutTest,
       TheFrameTitleCarriesTheRatesAndTheThirdOnlyWhenPositive) {
  RoomWindow& w = framed();
  vexo::nyx::RoomStats stats;
  // The title shows the rates divided by 1024, so 512 * 1024 received becomes 512 after the down
  // arrow and 64 * 1024 sent becomes 64 after the up arrow. A lost rate of 0 adds nothing, while 3
  // is appended after a space.
  stats.recvBitrate = 512 * 1024;
  stats.sendBitrate = 64 * 1024;
  stats.lostRate = 0;
  room.setStats(stats);
  w.updateStatsTitle();
  EXPECT_EQ(frame->windowTitle(), u("会议号r1   ↑64 ↓512"));
  stats.lostRate = 3;
  room.setStats(stats);
  w.updateStatsTitle();
  EXPECT_EQ(frame->windowTitle(), u("会议号r1   ↑64 ↓512 3"));
  w.clearStatsTitle();
  // Clearing removes the rates but keeps the room's number and the three spaces that follow it.
  EXPECT_EQ(frame->windowTitle(), u("会议号r1   "));
}

// ---- Tear-down -----------------------------------------------------------

TEST_F(RoomWindowLayoutTest, ClosingTheRoomReleasesThePanelsThenClosesIt) {
  RoomWindow& w = alone();
  // Drops the calls made while the window was built, so the comparison below can demand that
  // closing makes exactly one call.
  room.clearCalls();
  w.closeRoom();
  EXPECT_FALSE(w.is_working());
  EXPECT_FALSE(w.getVideoPage()->isVisible());
  EXPECT_EQ(room.calls(), QStringList({"close()"}));
}

TEST_F(RoomWindowLayoutTest, HidingThePopupsHidesTheTipAndTheMessageBox) {
  RoomWindow& w = alone();
  w.showTipMsg("tip", 0);
  MsgBox* box = w.getMsgBox();
  ASSERT_TRUE(box);
  // Everything to be hidden is shown first; a popup that was not open would pass the checks
  // without proving anything.
  box->show();
  CUsersPage* users = w.getUsersPage();
  ASSERT_TRUE(users);
  QWidget* lists[] = {users->dockedList(), users->floatingList()};
  for (QWidget* list : lists)
    list->show();
  w.hidePopups();
  EXPECT_FALSE(w.getTipsMsg()->isVisible());
  EXPECT_FALSE(box->isVisible());
  for (QWidget* list : lists)
    EXPECT_FALSE(list->isVisible());
}

TEST_F(RoomWindowLayoutTest, TheLeaveSignalsCarryTheirCodes) {
  RoomWindow& w = alone();
  QList<int> codes;
  QList<bool> leaves;
  QObject::connect(&w, &RoomWindow::sig_room_levae, [&](int c) { codes << c; });
  QObject::connect(&w, &RoomWindow::sig_onLeaveRoom,
                   [&](bool l) { leaves << l; });
  w.onRoomdoleave();
  w.emitRoomLeaveCode();
  w.emitLeaveRoom();
  // The codes arrive in the order of the calls: 0 from the first, 457 from the second. The third
  // call uses the other signal and leaves this list alone.
  EXPECT_EQ(codes, QList<int>({0, 457}));
  EXPECT_EQ(leaves, QList<bool>({true}));
}

TEST_F(RoomWindowLayoutTest,
       ReleasingThePanelsClosesTheOpenOnesAndEmptiesTheParticipantsLists) {
  RoomWindow& w = alone();
  QWidget* panels[] = {w.getInvitePage(), w.getSharedPage(), w.getLivePage()};
  for (QWidget* panel : panels) {
    ASSERT_TRUE(panel);
    panel->show();
  }
  vexo::nyx::User ann;
  ann.userId = "ann@20";
  ann.userName = "Ann";
  CUserPageUi* lists[] = {w.getUsersPage()->dockedList(),
                          w.getUsersPage()->floatingList()};
  // The docked and the floating list hold items of their own, so both are filled, and the release
  // has to empty both.
  for (CUserPageUi* list : lists) {
    list->addUserItem(ann, false, false, QString());
    ASSERT_EQ(list->getUserItems().size(), 1);
  }
  w.releaseRoomPanels();
  for (QWidget* panel : panels)
    EXPECT_FALSE(panel->isVisible()) << panel->metaObject()->className();
  for (CUserPageUi* list : lists)
    EXPECT_TRUE(list->getUserItems().isEmpty());
  EXPECT_FALSE(w.getVideoPage()->isVisible());
}

TEST_F(RoomWindowLayoutTest,
       TheShareSelectorStandsOverTheShareButtonAndGoesWithTheToolbar) {
  RoomWindow& w = alone();
  w.showToolbar(true);
  QToolButton* share = button(w.getFrameToolbar(), "screenshare");
  ASSERT_TRUE(share);
  w.getSharedPage()->showSelector(true, 1, 1);
  QWidget* selector = w.getSharedPage()->selector();
  ASSERT_TRUE(selector && selector->isVisible());
  // The selector is open already, so its place below must come from the resize and not from its
  // opening.
  w.resize(900, 600);
  const QPoint at = share->mapTo(&w, QPoint(0, 0));
  // QRect::bottomLeft() names the last row inside the rectangle; adding 1 gives the edge below it.
  // That edge lies one button height above the bottom of the 600 high window, and the left side 20
  // pixels left of the share button.
  EXPECT_EQ(selector->geometry().bottomLeft() + QPoint(0, 1),
            QPoint(at.x() - 20, 600 - share->height()));
  w.showToolbar(false);
  EXPECT_FALSE(selector->isVisible());
}

TEST_F(RoomWindowLayoutTest, TheWindowDeletesWhatItOwnsInItsOrder) {
  RoomWindow& w = alone();
  QStringList order;
  // Notes an object's name when its destroyed signal fires, which happens in the QObject
  // destructor. The getters passed in below also build what is made on demand, such as the tip and
  // the page buttons; without that their names would be missing from the order.
  auto watch = [&order](QObject* object, const char* name) {
    ASSERT_TRUE(object) << name;
    QObject::connect(object, &QObject::destroyed,
                     [&order, name] { order << name; });
  };
  watch(static_cast<QObject*>(w.getMsgBox()), "message box");
  watch(w.getTipsMsg(), "tip");
  watch(static_cast<QObject*>(w.getWhiteBoardPage()), "whiteboard");
  watch(static_cast<QObject*>(w.getRemoteModPage()), "remote control");
  watch(w.getScreenToolbar(), "screen toolbar");
  watch(w.getVideoPage(), "video page");
  watch(static_cast<QObject*>(w.getAudioPage()), "audio page");
  watch(static_cast<QObject*>(w.getChatsPage()), "chat page");
  watch(static_cast<QObject*>(w.getScreenPage()), "screen page");
  watch(static_cast<QObject*>(w.getAudioSetMenu()), "audio menu");
  watch(static_cast<QObject*>(w.getVideoSetMenu()), "video menu");
  watch(w.leftPageButton(), "left page button");
  watch(w.rightPageButton(), "right page button");
  watch(w.getNetStateDlg(), "network state");
  watch(static_cast<QObject*>(w.getInvitePage()), "invite page");
  // Deletes the window and, with it, the watched objects. Changing the order in which the window
  // deletes them breaks the comparison that follows.
  bare.reset();
  EXPECT_EQ(order,
            QStringList({"message box", "tip", "whiteboard", "remote control",
                         "screen toolbar", "video page", "audio page",
                         "chat page", "screen page", "audio menu", "video menu",
                         "left page button", "right page button",
                         "network state", "invite page"}));
}

TEST_F(RoomWindowLayoutTest,
       TheNetworkStateLabelOpensItsDialogAndCountsAsTheWindow) {
  RoomWindow& w = alone();
  QLabel* label = w.getRoomInfoToolBar()->netStateLabel();
  ASSERT_TRUE(label);
  // The events go to the label itself, not to the window. That the window's hide timer starts and
  // stops nevertheless shows that the label's events are handled as the window's own.
  send(label, QEvent::Leave);
  EXPECT_GT(w.toolbarHideTimerId(), 0);
  EXPECT_FALSE(w.getNetStateDlg()->isVisible());
  send(label, QEvent::Enter);
  EXPECT_EQ(w.toolbarHideTimerId(), 0);
  EXPECT_TRUE(w.getNetStateDlg()->isVisible());
}

TEST_F(RoomWindowLayoutTest,
       WhileAScreenIsSharedTheLayoutSwitchHidesTheStripAndTitleForTheGallery) {
  ParamInfo params = settings->getRoomParams();
  // Remote control is switched on before alone() builds the window, so the window has the setting
  // from its start.
  params.is_remote_control_on = true;
  settings->updateRoomParams(params);
  RoomWindow& w = alone();
  w.setScreenSharing(true);
  QWidget* strip = w.getVideoPage()->centerLayout()->bar();
  QWidget* title = w.getRemoteLabe();
  ASSERT_TRUE(strip);
  ASSERT_TRUE(title);
  strip->show();
  // From the centre layout the switch goes to the gallery: the strip and
  // the remote-control title go.
  w.showVideoLayout();
  // isHidden() tells whether the widget itself was hidden, whatever the state of its parents, so
  // the check does not depend on the page around the strip being shown.
  EXPECT_TRUE(strip->isHidden());
  EXPECT_TRUE(title->isHidden());
  // Back to the centre: the title shows again.
  w.showVideoLayout();
  EXPECT_FALSE(title->isHidden());
}

TEST_F(RoomWindowLayoutTest,
       NoticesReachTheScreenToolbarWhileTheWindowIsHiddenDuringAShare) {
  RoomWindow& w = framed();
  w.setScreenSharing(true);
  w.showNotice("one");
  // While the room window is visible the frame's notice is enough, and the screen toolbar has not
  // even made a tips dialog.
  EXPECT_FALSE(w.getScreenToolbar()->tipsDialog());
  w.hide();
  w.showNotice("two");
  // The second notice goes to both places: the frame still receives it, and the screen toolbar
  // shows it for a user who has the room window hidden.
  EXPECT_EQ(frame->getTipsDlg()->message(), "two");
  ASSERT_TRUE(w.getScreenToolbar()->tipsDialog());
  EXPECT_EQ(w.getScreenToolbar()->tipsDialog()->message(), "two");
}

TEST_F(RoomWindowLayoutTest,
       APressDuringAShareActivatesTheFloatingWidgetUnderTheCursor) {
  RoomWindow& w = alone();
  QWidget* invite = w.getInvitePage();
  // Only a top-level widget can become the active window, so the checks below depend on the page
  // being one.
  ASSERT_TRUE(invite->isWindow());
  invite->setGeometry(100, 100, 300, 200);
  invite->show();
  // Showing the page may have made it active; the room window takes activation back, so that a
  // later change can only come from a press.
  w.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &w);
  // Sets the cursor and the event to the same screen point, since the window may ask for either.
  // Pending events are then processed, as activation can arrive through the event loop.
  auto press = [this, &w](const QPoint& globalAt) {
    cursor = globalAt;
    QMouseEvent event(QEvent::MouseButtonPress, w.mapFromGlobal(globalAt),
                      globalAt, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
    QApplication::processEvents();
  };
  const QPoint onInvite = invite->frameGeometry().center();
  // Without a share a press activates nothing.
  press(onInvite);
  EXPECT_EQ(QApplication::activeWindow(), &w);
  w.setScreenSharing(true);
  // Outside every floating widget, nothing either.
  press(invite->frameGeometry().bottomRight() + QPoint(20, 20));
  EXPECT_EQ(QApplication::activeWindow(), &w);
  press(onInvite);
  EXPECT_EQ(QApplication::activeWindow(), invite);
}

TEST_F(RoomWindowLayoutTest,
       AWindowWithoutARoomTakesEveryLayoutCallWithoutPages) {
  // With false the parts come without a room, and the window builds no toolbars or pages. It is a
  // local, so it is gone before the fixture's destructor clears the shared parts.
  RoomWindow w("r1", nullptr, room.parts(settings.get(), false));
  prepare(&w);
  ASSERT_FALSE(w.getFrameToolbar());
  w.resize(800, 500);
  w.show();
  // From here to closeRoom() the calls only have to return without touching a page that is not
  // there; the two checks at the end look at the state they leave.
  send(&w, QEvent::Enter);
  send(&w, QEvent::Leave);
  moveMouse(&w);
  key(&w, Qt::Key_Escape);
  w.showToolbar(false);
  w.showVideoLayout();
  w.showFrameScreen();
  w.showTipMsg("tip", 0);
  w.showStatusMsg("status", true);
  w.showNotice("notice");
  w.updateStatsTitle();
  w.clearStatsTitle();
  w.hideLayoutButton();
  w.hidePopups();
  w.closeRoom();
  EXPECT_FALSE(w.is_working());
  // Without a room in its parts the window has nothing to close, so the fake room must not see the
  // call.
  EXPECT_FALSE(room.calls().contains("close()"));
}

}  // namespace
