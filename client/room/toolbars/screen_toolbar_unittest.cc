// The toolbar over the shared screen: its build, the idle slide on a fake
// clock, forwarded presses and the remote-control user list.

#include "room/toolbars/screen_toolbar.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTimerEvent>
#include <QToolButton>

#include "gtest/gtest.h"
#include "shell/param_info.h"
#include "widgets/tips_dlg.h"
#include "room/toolbars/c_num_tool_button.h"
#include "room/toolbars/testing/room_texts.h"
#include "room/toolbars/testing/styled_bar.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/qt_log_capture.h"

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// The second screen starts away from the origin, at (1280, 100), so a position worked out without
// the screen's own offset shows up as wrong.
const QRect kScreen0(0, 0, 1280, 800);
const QRect kScreen1(1280, 100, 1920, 1080);

// Translations before the toolbar reads them.
struct RoomTexts {
  RoomTexts() { installRoomTexts(); }
};

class ScreenToolbarTest : public testing::Test {
 protected:
  ScreenToolbarTest() {
    // The clock reads the fixture's counter at each call, so a test moves time on with "now +="
    // and never has to wait.
    bar.setClock([this] { return now; });
    bar.setScreenRects({kScreen0, kScreen1});
    // Menus are recorded in ran instead of being opened, so a click that runs a menu returns at
    // once and the test can tell which menu it was.
    bar.setMenuRunner([this](QMenu* menu, const QPoint&) { ran << menu; });
  }
  // The destructor body runs before the members are destroyed, so the bar is hidden while the
  // room, the counter and the list its callbacks use still exist.
  ~ScreenToolbarTest() override { bar.hide(); }

  // Sends the bar a timer event carrying its own check timer's id, so one idle check runs at once.
  // The bar must be shown: hidden, it has no check timer and the id is 0.
  void check() {
    QTimerEvent event(bar.checkTimerId());
    QCoreApplication::sendEvent(&bar, &event);
  }
  // Lets a running slide end where it goes.
  void finishSlide() {
    // Moves the animation to the end it is heading for, the full duration when running forward and
    // 0 when running backward. Reaching that end also stops it, and a new slide is accepted only
    // after that.
    QPropertyAnimation* a = bar.slideAnimation();
    a->setCurrentTime(a->direction() == QAbstractAnimation::Forward
                          ? a->duration()
                          : 0);
  }
  QWidget* part(const char* name) { return bar.findChild<QWidget*>(name); }
  // Flattens the user menu to "id=text/data" strings, so one comparison covers order, captions and
  // marks. An entry without data would read as 0; a plain user Ann with the id a gives "a=Ann/0".
  QStringList userEntries() {
    QStringList entries;
    for (QAction* a : bar.remoteUserMenu()->actions())
      entries << a->objectName() + "=" + a->text() + "/" +
                     QString::number(a->data().toInt());
    return entries;
  }
  // Finds the first entry with the given id, or null when there is none. With duplicate ids the
  // later ones are not reached.
  QAction* entry(const QString& name) {
    for (QAction* a : bar.remoteUserMenu()->actions()) {
      if (a->objectName() == name)
        return a;
    }
    return nullptr;
  }

  // Declaration order matters here: the translations and the log stand ready before the bar is
  // built, and the room, whose address the bar takes, is built before it and destroyed after it.
  RoomTexts texts;
  QtLogCapture log;
  qint64 now = 100000;
  FakeRoomWindow room;
  ScreenToolbar bar{nullptr, &room};
  QList<QMenu*> ran;
};

TEST_F(ScreenToolbarTest, BuildsItsPartsAndSizes) {
  EXPECT_TRUE(bar.isHidden());
  EXPECT_TRUE(bar.windowFlags() & Qt::Tool);
  EXPECT_TRUE(bar.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(bar.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(bar.height(), 90);
  // Equal minimum and maximum heights show that the height is fixed, not just the one the bar
  // happens to start with.
  EXPECT_EQ(bar.minimumHeight(), 90);
  EXPECT_EQ(bar.maximumHeight(), 90);
  EXPECT_EQ(part("roomid")->width(), 220);
  EXPECT_EQ(part("sharestop")->width(), 220);
  EXPECT_EQ(static_cast<QLabel*>(part("roomid"))->text(), "ID:r1000");
  bar.setRoomId("8001");
  EXPECT_EQ(static_cast<QLabel*>(part("roomid"))->text(), "ID:8001");
  EXPECT_TRUE(part("sc_remotectrl")->isHidden());
  EXPECT_TRUE(part("sc_recordingTip")->isHidden());
  const struct {
    const char* name;
    const char* text;
    bool checkable;
  } buttons[] = {{"sc_microphone", "麦克风", true},
                 {"sc_locacamera", "摄像头", true},
                 {"sc_userslist", "参会者", false},
                 {"sc_annotation", "注释", true}};
  for (const auto& b : buttons) {
    auto* button = bar.findChild<QToolButton*>(b.name);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->text(), u(b.text));
    EXPECT_EQ(button->toolTip(), u(b.text));
    EXPECT_EQ(button->isCheckable(), b.checkable);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  }
  // A separator is noted as "-", so its place among the named actions is compared along with their
  // order.
  QStringList menu;
  for (QAction* a : bar.allOthersMenu()->actions())
    menu << (a->isSeparator() ? "-" : a->objectName() + "=" + a->text());
  EXPECT_EQ(menu, QStringList({"chatslist=" + roomText("nyx3.meeting.chat"),
                               "inviteing=" + roomText("nyx3.meeting.invite"),
                               "-",
                               "room_exit=" + roomText("nyx3.meeting.leave")}));
  // With no users the menu is not empty: it holds one placeholder entry whose data is 0.
  EXPECT_EQ(userEntries(), QStringList({u("nobojet=无用户可邀请/0")}));
  EXPECT_EQ(bar.slideAnimation()->duration(), 1500);
}

// In the client's look the strip of buttons and the bar below it share
// the toolbar's 90 pixels: each button stands whole in the strip, and the
// strip leaves the bar below it room for its text.
TEST_F(ScreenToolbarTest, StyledButtonsStandWholeInTheirStrip) {
  // The look is applied before the bar is shown, so that the first layout already uses the style
  // sheet's sizes.
  ClientLook look;
  ASSERT_TRUE(look.loaded());
  bar.show();
  // Lets the pending layout work run, since the heights and button positions below are read from
  // the finished layout.
  QCoreApplication::processEvents();
  QWidget* up = part("upWininScreenTool");
  QWidget* down = part("downScreenTool");
  EXPECT_LE(up->height() + down->height(), bar.height());
  EXPECT_GE(down->height(), down->sizeHint().height());
  for (QToolButton* b : up->findChildren<QToolButton*>()) {
    // A hidden button takes no part in the layout, so its geometry says nothing about the strip.
    if (b->isHidden())
      continue;
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_GE(b->geometry().top(), 0);
    // QRect::bottom() is the last row inside the rectangle, so equality still means that the
    // button fits.
    EXPECT_LE(b->geometry().bottom(), up->rect().bottom());
  }
}

TEST_F(ScreenToolbarTest, ShowOpensAtTheTopOfTheChosenScreen) {
  bar.setScreen(1);
  bar.show();
  EXPECT_TRUE(bar.isVisible());
  EXPECT_TRUE(bar.isOpen());
  EXPECT_NE(bar.checkTimerId(), 0);
  // Centred across the screen and flush with its top: a bar 600 wide would stand at x = 1280 +
  // (1920 - 600) / 2 = 1940 and y = 100.
  EXPECT_EQ(bar.pos(),
            QPoint(kScreen1.left() + (kScreen1.width() - bar.width()) / 2,
                   kScreen1.top()));
  // The slide's end value is the open place and its start value the collapsed one, so running
  // forward opens the bar and running backward collapses it.
  const QPoint open = bar.slideAnimation()->endValue().toPoint();
  const QPoint collapsed = bar.slideAnimation()->startValue().toPoint();
  EXPECT_EQ(open, bar.pos());
  // Collapsing lifts the bar by 60 of its 90 pixels, which leaves the lowest 30 on the screen as
  // the strip that can open it again.
  EXPECT_EQ(collapsed, bar.pos() - QPoint(0, 60));

  // An index past the last screen falls back to the first.
  bar.setScreen(2);
  EXPECT_EQ(bar.screenIndex(), 0);
  EXPECT_EQ(bar.slideAnimation()->endValue().toPoint(),
            QPoint((kScreen0.width() - bar.width()) / 2, 0));
  // A negative index falls back to the first screen as well.
  bar.setScreen(-1);
  EXPECT_EQ(bar.screenIndex(), 0);
  bar.hide();
  // Hiding ends the idle check, so no timer runs for a bar nobody sees.
  EXPECT_EQ(bar.checkTimerId(), 0);
}

TEST_F(ScreenToolbarTest, IdleCollapsesTheStripReopensAndNothingElseDoes) {
  bar.setScreen(1);
  bar.show();
  // The limit is exclusive: exactly 6000 since the bar was shown keeps it open, and 6001 collapses
  // it.
  now += 6000;
  check();
  EXPECT_TRUE(bar.isOpen());  // not yet past the idle time
  now += 1;
  check();
  EXPECT_FALSE(bar.isOpen());
  // isOpen() changes as soon as the slide starts, while the bar itself is still moving.
  EXPECT_EQ(bar.slideAnimation()->state(), QAbstractAnimation::Running);
  finishSlide();
  // The second screen's top is 100, so the collapsed bar stands at y = 40.
  EXPECT_EQ(bar.pos().y(), kScreen1.top() - 60);

  // Left alone it stays collapsed.
  for (int i = 0; i < 20; ++i) {
    now += 600;
    check();
  }
  EXPECT_FALSE(bar.isOpen());
  EXPECT_EQ(bar.slideAnimation()->state(), QAbstractAnimation::Stopped);

  // A move over the strip opens it at the next check, with the cursor
  // elsewhere (the move arrives, the forwarding does not act).
  QCursor::setPos(5, 5);
  QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(part("downScreenTool"), &move);
  // The move over the strip is only remembered; the check that follows acts on it.
  EXPECT_FALSE(bar.isOpen());
  now += 600;
  check();
  EXPECT_TRUE(bar.isOpen());
  finishSlide();
  EXPECT_EQ(bar.pos().y(), kScreen1.top());

  // Moves over the upper part keep it open.
  for (int i = 0; i < 5; ++i) {
    now += 5000;
    QMouseEvent upMove(QEvent::MouseMove, QPointF(3, 3), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(part("upWininScreenTool"), &upMove);
    check();
    EXPECT_TRUE(bar.isOpen());
  }
}

TEST_F(ScreenToolbarTest, AForwardedMoveOverTheStripOpensAtOnce) {
  bar.setScreen(0);
  bar.show();
  QApplication::processEvents();
  // Collapses the bar directly, without waiting out the idle time. The slide has to be finished
  // first, because an opening asked for during it would be dropped.
  bar.moveAnimation(false);
  finishSlide();
  // Taken after the slide, since the strip moved up with the bar and an earlier point would miss
  // it.
  const QPoint strip =
      part("downScreenTool")->mapToGlobal(part("downScreenTool")->rect().center());
  QCursor::setPos(strip);
  QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  // The event goes to the bar itself at (0, 0), which is not on the strip. What counts is the
  // cursor's place, set just before.
  QApplication::sendEvent(&bar, &move);
  EXPECT_TRUE(bar.isOpen()) << "cursor " << QCursor::pos().x() << ","
                            << QCursor::pos().y() << " bar " << bar.x() << ","
                            << bar.y() << " strip "
                            << part("downScreenTool")->y();
  EXPECT_EQ(bar.slideAnimation()->direction(), QAbstractAnimation::Forward);
}

TEST_F(ScreenToolbarTest, ASlideDuringASlideIsDroppedAndLogged) {
  bar.show();
  bar.moveAnimation(false);
  // The first slide is still running, so this call changes neither the state nor the direction and
  // leaves only a log line.
  bar.moveAnimation(true);
  EXPECT_FALSE(bar.isOpen());
  EXPECT_EQ(bar.slideAnimation()->direction(), QAbstractAnimation::Backward);
  EXPECT_EQ(log.count("moveAnimation, invalid animation. show: true"), 1)
      << log.all().toStdString();
  finishSlide();
  // The same call is accepted once the slide has ended.
  bar.moveAnimation(true);
  EXPECT_TRUE(bar.isOpen());
}

TEST_F(ScreenToolbarTest, AForwardedPressClicksTheButtonUnderTheCursor) {
  bar.setScreen(0);
  bar.show();
  QApplication::processEvents();
  // Each press goes to the bar at (0, 0) whatever the target, so the button has to be found from
  // the cursor's place.
  auto press = [this] {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(0, 0), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &event);
  };
  for (const char* name :
       {"sc_microphone", "sc_locacamera", "sc_userslist", "sc_annotation",
        "sc_allothers"}) {
    SCOPED_TRACE(name);
    auto* button = bar.findChild<QToolButton*>(name);
    QSignalSpy clicked(button, &QToolButton::clicked);
    const bool before = button->isChecked();
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    press();
    EXPECT_EQ(clicked.count(), 1);
    // A checkable button must have flipped its state, which also shows that it was clicked once
    // and not twice; the others stay unchecked.
    EXPECT_EQ(button->isChecked(), button->isCheckable() ? !before : false);
  }
  // Over the lower part, or while the mouse is inside, nothing is clicked.
  auto* mic = bar.findChild<QToolButton*>("sc_microphone");
  QSignalSpy clicked(mic, &QToolButton::clicked);
  QCursor::setPos(part("sharestop")->mapToGlobal(QPoint(2, 2)));
  press();
  QCursor::setPos(mic->mapToGlobal(mic->rect().center()));
  QEvent enter(QEvent::Enter);
  // Enter marks the mouse as inside the bar, and until Leave arrives a press sent to the bar is
  // not passed on, even with the cursor over the microphone button.
  QApplication::sendEvent(&bar, &enter);
  press();
  EXPECT_EQ(clicked.count(), 0);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&bar, &leave);
  press();
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ScreenToolbarTest, UserListAddsRemovesAndKeepsThePlaceholder) {
  bar.updateUserList("a@20", "Ann");
  // The same id added twice gives two entries; nothing is merged. The removal below goes by id
  // alone, needs no name and takes both.
  bar.updateUserList("a@20", "Ann");
  bar.updateUserList("b@1", "Bob", true);
  EXPECT_EQ(userEntries(),
            QStringList({"a@20=Ann/0", "a@20=Ann/0", "b@1=Bob/0"}));
  bar.updateUserList("a@20", "", false);
  EXPECT_EQ(userEntries(), QStringList({"b@1=Bob/0"}));
  // Removing the last user brings the placeholder back, so the menu is never left empty.
  bar.updateUserList("b@1", "", false);
  EXPECT_EQ(userEntries(), QStringList({u("nobojet=无用户可邀请/0")}));
  // The placeholder is inert, and the menu no longer reaches the slot.
  bar.remoteUserMenu()->actions()[0]->trigger();
  EXPECT_EQ(room.calls, QStringList());
  bar.updateUserList("c", "Cy");
  bar.updateUserList("c", "Cy");  // one connection, not two
  // Two entries share the id c, but one trigger must reach the room exactly once.
  entry("c")->trigger();
  EXPECT_EQ(room.calls, QStringList({"invateRemoteContrl(c,Cy)"}));
}

TEST_F(ScreenToolbarTest, ControlStatusMarksTheControllingParticipant) {
  bar.updateUserList("a", "Ann");
  bar.updateUserList("b", "Bob");
  bar.updateInviteUserStatus("a", 1);
  // The status 1 adds the control suffix to the caption and sets the entry's data to 1000, which
  // later decides what a click on it does.
  EXPECT_EQ(userEntries(), QStringList({u("a=Ann (控制)/1000"), "b=Bob/0"}));
  bar.updateInviteUserStatus("a", 1);
  EXPECT_EQ(entry("a")->text(), u("Ann (控制) (控制)"));
  // One participant is marked at a time: marking b gives a its plain name and the data 0 again.
  bar.updateInviteUserStatus("b", 1);
  EXPECT_EQ(userEntries(), QStringList({"a=Ann/0", u("b=Bob (控制)/1000")}));
  // A status without a meaning here, such as 7, leaves the mark alone, while 1003 below takes it
  // off.
  bar.updateInviteUserStatus("b", 7);
  EXPECT_EQ(entry("b")->data().toInt(), 1000);
  bar.updateInviteUserStatus("b", 1003);
  EXPECT_EQ(userEntries(), QStringList({"a=Ann/0", "b=Bob/0"}));
  bar.updateInviteUserStatus("a", 1);
  bar.clearInviteUserStatus();
  EXPECT_EQ(userEntries(), QStringList({"a=Ann/0", "b=Bob/0"}));

  // Somebody else shares: the reports are not ours.
  room.selfSharing = false;
  bar.updateInviteUserStatus("a", 1);
  EXPECT_EQ(userEntries(), QStringList({"a=Ann/0", "b=Bob/0"}));
  EXPECT_EQ(log.count("not myself shared screen"), 1);
}

TEST_F(ScreenToolbarTest, InvitationResultsAndEndingControl) {
  bar.updateUserList("a", "Ann");
  struct Case {
    int result;
    QString tip;
  };
  // Result 0 is silent, while 2004 and 2003 have tips of their own. 1 and -5 stand for the
  // remaining results, positive or negative, which share one tip.
  const Case cases[] = {
      {0, ""},
      {2004, u("showTipMsg(请先结束当前用户控制!,3000)")},
      {2003, u("showTipMsg(邀请失败,你正在控制对方!!,3000)")},
      {1, u("showTipMsg(邀请失败,当前正在邀请,请不要重复邀请!,3000)")},
      {-5, u("showTipMsg(邀请失败,当前正在邀请,请不要重复邀请!,3000)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    room.calls.clear();
    room.inviteResult = c.result;
    entry("a")->trigger();
    QStringList expected = {"invateRemoteContrl(a,Ann)"};
    if (!c.tip.isEmpty())
      expected << c.tip;
    EXPECT_EQ(room.calls, expected);
    // Inviting does not mark the entry, whatever the result; the mark comes with
    // updateInviteUserStatus().
    EXPECT_EQ(entry("a")->text(), "Ann");
  }
  // The controlling participant's entry ends the control instead.
  room.calls.clear();
  // The room now knows the user under another name. Ending the control takes the caption from
  // there, so the entry reads "Ann Lee" and not the "Ann" it was added with.
  room.userNames["a"] = "Ann Lee";
  bar.updateInviteUserStatus("a", 1);
  entry("a")->trigger();
  EXPECT_EQ(room.calls, QStringList({"termialRemoteContrl()"}));
  EXPECT_EQ(userEntries(), QStringList({"a=Ann Lee/0"}));
}

TEST_F(ScreenToolbarTest, RemoteControlButtonFollowsTheRoomParameter) {
  // This is a copy, so a change to it counts only once updateRoomParams() has handed it back.
  ParamInfo params = CSettingManager::instance()->getRoomParams();
  params.is_remote_control_on = false;
  CSettingManager::instance()->updateRoomParams(params);
  bar.showInviteRemoteBtn(true);
  EXPECT_TRUE(part("sc_remotectrl")->isHidden());
  EXPECT_EQ(log.count("not open Remote Control"), 1);
  params.is_remote_control_on = true;
  CSettingManager::instance()->updateRoomParams(params);
  bar.showInviteRemoteBtn(true);
  EXPECT_FALSE(part("sc_remotectrl")->isHidden());
  bar.showInviteRemoteBtn(false);
  EXPECT_TRUE(part("sc_remotectrl")->isHidden());
  // The settings object is shared by the whole process, so the switch is left off for the tests
  // that follow.
  params.is_remote_control_on = false;
  CSettingManager::instance()->updateRoomParams(params);
  // Its click runs the user menu.
  static_cast<QToolButton*>(part("sc_remotectrl"))->click();
  EXPECT_EQ(ran, QList<QMenu*>({bar.remoteUserMenu()}));
}

TEST_F(ScreenToolbarTest, RecordingTipTimerAndTipsPlacement) {
  bar.showRecordingTip(true);
  EXPECT_FALSE(part("sc_recordingTip")->isHidden());
  EXPECT_NE(bar.blinkTimerId(), 0);
  bar.showRecordingTip(true);
  // The bar was never shown, so its idle check is not running and the single timer is the blinking
  // one. A second start would make it two.
  EXPECT_EQ(QAbstractEventDispatcher::instance()->registeredTimers(&bar).size(),
            1);
  bar.showRecordingTip(false);
  EXPECT_EQ(bar.blinkTimerId(), 0);
  EXPECT_TRUE(part("sc_recordingTip")->isHidden());

  bar.setScreen(1);
  bar.showTips("hello");
  ASSERT_NE(bar.tipsDialog(), nullptr);
  // QRect::right() is one less than left plus width, hence the + 1: the screen's edge is 3200, and
  // a dialog 200 wide would stand at x = 2990, y = 110.
  EXPECT_EQ(bar.tipsDialog()->pos(),
            QPoint(kScreen1.right() + 1 - bar.tipsDialog()->width() - 10,
                   kScreen1.top() + 10));
}

TEST_F(ScreenToolbarTest, MoreMenuShowsTheUnreadCount) {
  // The slot is called by its name through the meta-object, and the assertion fails if no slot of
  // that name exists.
  ASSERT_TRUE(QMetaObject::invokeMethod(&bar, "slot_createMemu"));
  EXPECT_EQ(bar.allOthersMenu()->actions()[0]->text(),
            roomText("nyx3.meeting.chat"));
  bar.findChild<CNumToolButton*>("sc_allothers")->setNum("3");
  ASSERT_TRUE(QMetaObject::invokeMethod(&bar, "slot_createMemu"));
  // The count is read again each time the menu is run: with "3" set, the chat caption gains "
  // (3)".
  EXPECT_EQ(bar.allOthersMenu()->actions()[0]->text(),
            roomText("nyx3.meeting.chat") + " (3)");
  EXPECT_EQ(ran.size(), 2);
}

}  // namespace
