/*
 * Tests a room window end to end against a fake room, a recording engine face and a settings file
 * in a temporary directory. A test writes settings, builds the window, then drives it through
 * toolbar buttons, page signals, listener calls or its public methods. The outcome is read back
 * from the calls the fakes recorded, from captured log lines, from signal spies and from the state
 * of the widgets. Settings have to be in place before the window is built, because the window is
 * handed the store at construction. Tests that build several windows in a loop release one before
 * preparing the next.
 */
#include "room/window/room_window.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMoveEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "agents/conference_agent.h"
#include "http/http_handle.h"
#include "nyx_os/virtual_window_system.h"
#include "room/pages/c_set_whiteboard.h"
#include "panels/c_shared_page.h"
#include "panels/cinvite_page.h"
#include "panels/clive_page.h"
#include "panels/crecord_manager.h"
#include "panels/cnet_state_dlg.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_chats_page.h"
#include "widgets/c_tips_msg.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/c_screen_page.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/video_host_wgt.h"
#include "shell/msg_box.h"
#include "room/window/c_users_page.h"
#include "room/participants/c_user_page_ui.h"
#include "settings/c_audio_set_menu.h"
#include "settings/c_video_set_menu.h"
#include "shell/app_dir.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_videos_bar.h"
#include "testing/engine_option_readback.h"
#include "testing/recording_engine_face.h"

namespace {

using Settings = QList<QPair<QString, QVariant>>;

// A room window on a FakeRoom, with its own settings file and engine face.
class RoomWindowTest : public ::testing::Test {
 protected:
  // The engine face is put in place before a window exists, so option calls made while one is
  // being built are recorded too.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    setEngineFace(&engine);
  }
  // The window goes first, while the recording face is still set, so whatever its destructor asks
  // of the engine lands there. The face is then taken off because the engine member dies with the
  // fixture.
  void TearDown() override {
    window.reset();
    setEngineFace(nullptr);
  }
  // Writes |values| under "setting/", loads the store and gives it |params|.
  void writeSettings(const Settings& values) { writeSettings(values, nullptr); }
  void writeSettings(const Settings& values, const ParamInfo& params) {
    writeSettings(values, &params);
  }
  // Replaces the whole store: the old file is removed first, so a key from an earlier call can't
  // leak into this one. The previous store is destroyed here, so a window built on it must be gone
  // before the next call. A null params skips updateRoomParams and leaves the store as load() made
  // it.
  void writeSettings(const Settings& values, const ParamInfo* params) {
    const QString path = dir.filePath("setting.ini");
    QFile::remove(path);
    {
      // The block ends before the store loads the file: QSettings writes its pending values out
      // when it is destroyed.
      QSettings s(path, QSettings::IniFormat);
      for (const auto& v : values)
        s.setValue("setting/" + v.first, v.second);
    }
    // The store gets settingsEngine and not the fixture's engine, so the media values it pushes
    // don't mix with the options a test expects from a join.
    settings = std::make_unique<CSettingManager>(path, &settingsEngine);
    settings->load();
    if (params)
      settings->updateRoomParams(*params);
  }
  // Writes empty settings when the test wrote none. The returned pointer is owned by the fixture
  // and is valid until window.reset(). The new window is constructed before an old one is
  // released, and a window's destructor sets the room's listener to null; a test that builds twice
  // therefore calls window.reset() in between, or the old window would take the new one's listener
  // off.
  RoomWindow* build(bool withRoom = true) {
    if (!settings)
      writeSettings({});
    window = std::make_unique<RoomWindow>("r1", nullptr,
                                          room.parts(settings.get(), withRoom));
    return window.get();
  }
  // Finds a part by object name and type. A frame toolbar is asked through button() first; if that
  // yields nothing of type T, as for a QAction, the search goes on through the children at any
  // depth. A miss, or a null parent, is recorded as a test failure and comes back as null.
  template <typename T = QToolButton>
  T* child(QWidget* parent, const char* name) {
    // The frame toolbar's hidden buttons come with their first use.
    T* found = nullptr;
    if (auto* bar = qobject_cast<FrameToolbar*>(parent))
      found = qobject_cast<T*>(static_cast<QObject*>(bar->button(QString::fromLatin1(name))));
    if (!found && parent)
      found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Goes through getTipsMsg() because the tips panel has no parent widget, so a search from the
  // window would not find its label.
  QString tipText() {
    return window->getTipsMsg()->findChild<QLabel*>("tipMsg_lable")->text();
  }

  // Members are destroyed in reverse order: the window before the room and the settings store it
  // works on, the store before the engine it pushes into, and the directory with the settings file
  // last.
  QTemporaryDir dir;
  // The settings store pushes its media values into an engine of its own.
  RecordingEngineFace settingsEngine;
  RecordingEngineFace engine;
  // Holds the title and text of the warning boxes raised during a test, in the order they came, so
  // a test can read them without a user closing a box.
  RecordingBoxPresenter boxes;
  std::unique_ptr<CSettingManager> settings;
  FakeRoom room;
  std::unique_ptr<RoomWindow> window;
};

// ---- Creation ----

TEST_F(RoomWindowTest, WithoutARoomTheWindowStaysEmptyAndJoinSendsTheLobbyBack) {
  // Captured before the build, because the line about the missing room is written while the window
  // is constructed.
  QtLogCapture log;
  RoomWindow* w = build(false);
  EXPECT_EQ(log.count("error ,room null."), 1);
  EXPECT_EQ(w->getRoom(), nullptr);
  EXPECT_EQ(w->getVideoPage(), nullptr);
  EXPECT_EQ(w->getFrameToolbar(), nullptr);
  EXPECT_TRUE(w->findChildren<QWidget*>().isEmpty());
  EXPECT_TRUE(w->modulePages().isEmpty());

  QSignalSpy result(w, &RoomWindow::sig_joinresult_notifypage);
  EXPECT_EQ(w->joinRoom("Ann", "a", "pw", true), RoomWindow::kNoRoomResult);
  // Queued: the lobby's handler runs after the lobby's own join call.
  EXPECT_EQ(result.count(), 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(result.count(), 1);
  EXPECT_EQ(result.at(0).at(0).toInt(), 1005);
  // Neither the construction nor the join touched the fakes: the room saw no call at all, not even
  // setListener, and the engine got no option.
  EXPECT_TRUE(room.calls().isEmpty());
  EXPECT_TRUE(engine.options.empty());
  // Every later step keeps working on the empty window.
  w->LeavRoom();
  w->handleDeviceError(1011, 1);
  w->onMicrophoneOnOff();
  w->onCameraPublishChanged("c1", true);
  EXPECT_FALSE(w->isUserCameraPublished(nullptr));
}

TEST_F(RoomWindowTest, WithARoomTheWindowListensAndBuildsItsParts) {
  RoomWindow* w = build();
  EXPECT_EQ(w->objectName(), "roomwindow");
  EXPECT_EQ(w->focusPolicy(), Qt::ClickFocus);
  EXPECT_TRUE(room.hasListener());
  // The listener is set before any other call on the room, so nothing the window asks for
  // afterwards can be answered while no one listens.
  EXPECT_EQ(room.calls().first(), "setListener(set)");
  EXPECT_TRUE(room.calls().contains("enableStats(1)"));
  ASSERT_NE(w->getFrameToolbar(), nullptr);
  EXPECT_EQ(w->getFrameToolbar()->objectName(), "roomToolbarinFrame");
  EXPECT_FALSE(w->getFrameToolbar()->showBitstream());
  // The page list: audio, video, screen, (participants,) chat, remote.
  const QList<CModBase*> pages = w->modulePages();
  QList<CModBase*> expected;
  expected << w->getAudioPage() << w->getVideoPage() << w->getScreenPage()
           << w->getUsersPage() << w->getChatsPage() << w->getRemoteModPage();
  // Compares the order as well as the content, so a page added or moved in the window's list has
  // to be changed here too.
  EXPECT_EQ(pages, expected);
  EXPECT_FALSE(pages.contains(nullptr));
  // The participants page listens to the user manager and stays hidden.
  EXPECT_TRUE(room.users.hasListener());
  EXPECT_TRUE(w->getUsersPage()->isHidden());
  // The two lists differ in their parent: the floating one is a top-level widget of its own, the
  // docked one a child of the window.
  EXPECT_EQ(w->getUsersPage()->floatingList()->parentWidget(), nullptr);
  EXPECT_EQ(w->getUsersPage()->dockedList()->parentWidget(), w);
  // The cast is there to compare addresses; the resulting pointer is not dereferenced. It shows
  // that the whiteboard is kept apart from the module pages.
  EXPECT_FALSE(pages.contains(reinterpret_cast<CModBase*>(w->getWhiteBoardPage())));
  // Top-level panels, the screen toolbar hidden, the info bar invisible.
  EXPECT_EQ(w->getScreenToolbar()->parentWidget(), nullptr);
  EXPECT_TRUE(w->getScreenToolbar()->isHidden());
  EXPECT_EQ(w->getTipsMsg()->parentWidget(), nullptr);
  ASSERT_NE(w->getSetWhiteboard(), nullptr);
  EXPECT_EQ(w->getSetWhiteboard()->parentWidget(), nullptr);
  EXPECT_NE(w->getSharedPage(), nullptr);
  EXPECT_NE(w->getLivePage(), nullptr);
  EXPECT_NE(w->getInvitePage(), nullptr);
  EXPECT_TRUE(w->getRoomInfoToolBar()->isHidden());
  EXPECT_EQ(w->getRoomInfoToolBar()->height(), 30);
  // The remote module reaches the screen module.
  EXPECT_EQ(room.screen.remoteCtrlSet, &room.remote);
  EXPECT_EQ(w->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(w->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST_F(RoomWindowTest, TheParticipantsPageEmptiesAndHidesBothLists) {
  RoomWindow* w = build();
  CUsersPage* page = w->getUsersPage();
  vexo::nyx::User user;
  user.userId = "u2@20";
  user.userName = "U2";
  // Both lists get an entry and are shown first, so that finding them empty and hidden afterwards
  // is the work of clearUsers() and hideLists() and not their initial state.
  for (CUserPageUi* list : {page->dockedList(), page->floatingList()}) {
    list->addUserItem(user, false, false, QString());
    list->show();
  }
  page->clearUsers();
  page->hideLists();
  for (CUserPageUi* list : {page->dockedList(), page->floatingList()}) {
    EXPECT_TRUE(list->getUserItems().isEmpty());
    EXPECT_TRUE(list->isHidden());
  }
  // Gone with the window: the user manager no longer calls it.
  window.reset();
  EXPECT_FALSE(room.users.hasListener());
}

TEST_F(RoomWindowTest, TheLockStateLabelsTheInfoBarAndTheLockAction) {
  // The label names what a click would do, not the present state: a locked room offers to unlock,
  // an unlocked one to lock. The flag reaches the window through the store's room parameters, so
  // each round needs a new store and a new window.
  for (bool locked : {false, true}) {
    ParamInfo params;
    params.is_lock = locked;
    writeSettings({}, params);
    RoomWindow* w = build();
    QAction* lock = w->getFrameToolbar()->findChild<QAction*>("outboundcall");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->text(), QString::fromUtf8(locked ? "解除锁定" : "锁定会议"))
        << locked;
    window.reset();
  }
}

TEST_F(RoomWindowTest, TheRemoteControlTitleExistsOnlyWithItsFlag) {
  for (bool on : {false, true}) {
    ParamInfo params;
    params.is_remote_control_on = on;
    writeSettings({}, params);
    RoomWindow* w = build();
    // Without the flag the getter returns null, so code that uses the title has to check for it.
    EXPECT_EQ(w->getRemoteLabe() != nullptr, on);
    window.reset();
  }
}

TEST_F(RoomWindowTest, AvcModeKeepsTheVideoPageActivationAwayAndHidesTheSwitches) {
  for (bool avc : {false, true}) {
    ParamInfo params;
    params.is_auto_avc_mode = avc;
    writeSettings({}, params);
    QtLogCapture log;
    RoomWindow* w = build();
    EXPECT_EQ(w->isAvcMode(), avc);
    EXPECT_EQ(log.count("------------AVC MODE-----------------"), avc ? 1 : 0);
    // The start line is expected twice in AVC mode and not at all otherwise, while the mode line
    // and the uid line come once.
    EXPECT_EQ(log.count("-----------------start----------------------"),
              avc ? 2 : 0);
    EXPECT_EQ(log.count("avc uid = "), avc ? 1 : 0);
    if (avc) {
      // isVisibleTo(w) tells whether the button would show if the window did. The window is not
      // shown here, so plain isVisible() would be false in both modes and prove nothing.
      EXPECT_FALSE(child(w->getSwitchToolbar(), "videlayout")->isVisibleTo(w));
      EXPECT_FALSE(child(w->getSwitchToolbar(), "fullscreen")->isVisibleTo(w));
    }
    // An activation shows the toolbars only where it is connected.
    w->getFrameToolbar()->hide();
    // The signal is emitted by hand with the toolbar hidden. If the toolbar comes back, the page's
    // activation is connected; in AVC mode it has to stay hidden.
    Q_EMIT w->getVideoPage()->videoPageActived();
    EXPECT_EQ(w->getFrameToolbar()->isVisibleTo(w), !avc);
    window.reset();
  }
}

// ---- The connections ----

enum class Sender { Frame, FrameAction, FrameText, Switch, Screen, ScreenAction };

// One toolbar entry: the sender picks the toolbar and whether a button is clicked or an action
// triggered. The name is an object name, except for FrameText, where it is the text the user sees.
struct Row {
  Sender sender;
  const char* name;
  const char* logged;  // a line the slot writes
};

TEST_F(RoomWindowTest, EachToolbarEntryReachesItsSlot) {
  const Row rows[] = {
      {Sender::Frame, "userslist", "showUsersList"},
      {Sender::Frame, "screenshare", "showShareSelectPage"},
      {Sender::Frame, "inviteing", "showInviteing"},
      {Sender::Frame, "morelist", "showMoreItem"},
      {Sender::Frame, "layoutMode", "selectMode"},
      {Sender::Frame, "settingMedia", "settingMedia"},
      {Sender::Frame, "chatslist", "showChatsList"},
      {Sender::Frame, "fullScreen", "find mgr =NULL,roomid="},
      {Sender::FrameAction, "settingMenu", "settingMedia"},
      {Sender::FrameAction, "confInfo", "slot_confInfoMenu"},
      {Sender::FrameAction, "switchbitstream", "slot_switchBitStream"},
      {Sender::FrameAction, "outboundcall", "slots_lockmeeting"},
      {Sender::FrameAction, "liveFunciton", "slot_liveFunction"},
      {Sender::FrameText, "1V3模式", "slot_switchOneToThree"},
      {Sender::FrameText, "1V1模式", "slot_switchOneToOne"},
      {Sender::Switch, "fullscreen", "find mgr =NULL,roomid="},
      {Sender::Screen, "sc_userslist", "showUsersList"},
      {Sender::Screen, "sc_annotation", "slots_open_Annotation"},
      {Sender::Screen, "sharestop", "shareScreenMode"},
      {Sender::Screen, "sc_allothers", "slot_up_screen_menu"},
      {Sender::ScreenAction, "chatslist", "showChatsList"},
      {Sender::ScreenAction, "inviteing", "showInviteing"},
  };
  RoomWindow* w = build();
  // The menu runners are replaced by empty ones that return at once. A menu that waited for a
  // choice would stop the test at the first entry that opens one.
  w->getScreenToolbar()->setMenuRunner([](QMenu*, const QPoint&) {});
  w->setMenuRunner([](QMenu*, const QPoint&) {});
  for (const Row& row : rows) {
    // A fresh capture for each row keeps the lines of earlier rows out. The count must be exactly
    // one, so an entry connected twice fails just as one that isn't connected.
    QtLogCapture log;
    switch (row.sender) {
      case Sender::Frame:
        child(w->getFrameToolbar(), row.name)->click();
        break;
      case Sender::Switch:
        child(w->getSwitchToolbar(), row.name)->click();
        break;
      case Sender::Screen:
        child(w->getScreenToolbar(), row.name)->click();
        break;
      case Sender::FrameAction:
        child<QAction>(w->getFrameToolbar(), row.name)->trigger();
        break;
      case Sender::ScreenAction:
        child<QAction>(w->getScreenToolbar(), row.name)->trigger();
        break;
      case Sender::FrameText:
        // These actions are looked up by their visible text. Each match is triggered, so two
        // actions with the same text would log twice and fail the count below.
        for (QAction* a : w->getFrameToolbar()->findChildren<QAction*>()) {
          if (a->text() == QString::fromUtf8(row.name))
            a->trigger();
        }
        break;
    }
    EXPECT_EQ(log.count(row.logged), 1) << row.name << "\n" << log.all().toStdString();
  }
}

TEST_F(RoomWindowTest, TheLeaveEntriesAskTheFrameToLeaveWithReasonZero) {
  RoomWindow* w = build();
  // The signal is a request: the spy takes the frame's place, and one spy counts both entries, so
  // each has to emit exactly once.
  QSignalSpy leave(w, &RoomWindow::sig_room_levae);
  child(w->getFrameToolbar(), "room_exit")->click();
  child<QAction>(w->getScreenToolbar(), "room_exit")->trigger();
  ASSERT_EQ(leave.count(), 2);
  EXPECT_EQ(leave.at(0).at(0).toInt(), 0);
  EXPECT_EQ(leave.at(1).at(0).toInt(), 0);
}

TEST_F(RoomWindowTest, TheDeviceButtonsReachTheAudioAndVideoPages) {
  // Listed before the window is built, so the microphone buttons have a device to work with.
  room.audio.device.addMicrophone("m1", "Mic");
  RoomWindow* w = build();
  // The microphone buttons: a click opens, the next closes.
  for (const char* name : {"microphone", "sc_microphone"}) {
    QWidget* bar = QByteArray(name).startsWith("sc_")
                       ? static_cast<QWidget*>(w->getScreenToolbar())
                       : w->getFrameToolbar();
    // Cleared for each button, so the record holds just the two clicks. The first button's second
    // click closes the microphone again, which is why the second button also starts with an open.
    room.audio.calls.clear();
    child(bar, name)->click();
    child(bar, name)->click();
    EXPECT_EQ(room.audio.calls,
              QStringList({"openMicrophone()", "closeMicrophone()"}))
        << name;
  }
  for (const char* name : {"locacamera", "sc_locacamera"}) {
    QtLogCapture log;
    QWidget* bar = QByteArray(name).startsWith("sc_")
                       ? static_cast<QWidget*>(w->getScreenToolbar())
                       : w->getFrameToolbar();
    // The check is just that the click made the video module receive more calls than before; it
    // doesn't fix which ones.
    const int before = room.video.calls().size();
    QToolButton* b = child(bar, name);
    b->click();
    EXPECT_GT(room.video.calls().size(), before)
        << name << "\n" << log.all().toStdString();
  }
}

// The small recording toolbar is not built with the window: the first
// recording builds it, in the place the window last gave it, stacked where
// a toolbar built with the window stands (right under the info bar), with
// the clock the stop before it reset.
TEST_F(RoomWindowTest, TheRecordToolbarComesWithTheFirstRecordingInItsPlaceAndStack) {
  // Gives the fake recorder a screen, so that the click on the start button below can begin a
  // recording.
  room.screenRecorder.screens.push_back(FakeScreenRecorder::screen("1", "Desktop"));
  RoomWindow* w = build();
  w->resize(800, 600);
  w->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w->builtRecordToolbar(), nullptr);
  EXPECT_EQ(w->findChild<RecordToolbar*>(), nullptr);
  // State told before the toolbar exists must not build it. The early pause must not show up later
  // either: once the recording starts, the toolbar is expected not to be paused.
  w->showRecordTime(false);
  w->setRecordPauseState(true);
  EXPECT_EQ(w->builtRecordToolbar(), nullptr);

  child(w->getFrameToolbar(), "startRecord")->click();
  ASSERT_TRUE(w->getRecordManager()->isRecording());
  RecordToolbar* small = w->builtRecordToolbar();
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(small->isVisible());
  EXPECT_FALSE(small->paused());
  EXPECT_NE(small->clockTimerId(), 0);
  // With the info bar showing, the toolbar sits below it: the bar's 30 pixels of height plus a
  // margin of 5 give 35. Without the bar the margin alone remains.
  const int recordTop = w->getRoomInfoToolBar()->isVisible() ? 35 : 5;
  EXPECT_EQ(small->geometry(), QRect(15, recordTop, 160, small->height()));
  const QObjectList& order = w->children();
  // Qt stacks sibling widgets in the order of the parent's children, later ones on top. The
  // recording toolbar must come directly before the info bar and somewhere after the frame
  // toolbar.
  EXPECT_EQ(order.indexOf(small) + 1, order.indexOf(w->getRoomInfoToolBar()));
  EXPECT_LT(order.indexOf(w->getFrameToolbar()), order.indexOf(small));
  bool reset = false;
  for (QLabel* label : small->findChildren<QLabel*>())
    reset = reset || label->text() == "00:00:00";
  EXPECT_TRUE(reset);
  child(small, "stopRecord_min")->click();
  // Stopping hides the toolbar but keeps it, so the pointer stays valid and the next recording can
  // use the same one.
  EXPECT_FALSE(small->isVisible());
}

// The network state dialog is not built with the window: the pointer over
// the info bar's network mark builds and shows it, at the place the
// window's last move gave it, in its size, with the own camera's state
// told before, and its hint stacked where a dialog built with the window
// keeps it (right above the module pages).
TEST_F(RoomWindowTest, TheNetworkStateDialogComesWithTheFirstHoverInItsPlaceAndState) {
  RoomWindow* w = build();
  w->resize(800, 600);
  w->show();
  QCoreApplication::processEvents();
  // Two states are told while there is no dialog. The later one has to win: the dialog built below
  // shows the camera as off and offers to open it.
  w->updateCameraState(true);
  w->updateCameraState(false);
  // The move event is sent by hand, so the position doesn't depend on where a window system puts
  // the window. The dialog is later expected 100 to the right of and 60 below it: 30 + 100 = 130
  // and 40 + 60 = 100.
  QMoveEvent move(QPoint(30, 40), QPoint(0, 0));
  QCoreApplication::sendEvent(w, &move);
  EXPECT_EQ(w->builtNetStateDlg(), nullptr);
  // Looks for the dialog among the application's top-level widgets as well, which would reveal one
  // that was built but not reported by builtNetStateDlg().
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<CnetStateDlg*>(top), nullptr);

  QLabel* mark = w->getRoomInfoToolBar()->netStateLabel();
  ASSERT_NE(mark, nullptr);
  // An enter event sent straight to the label takes the place of a real pointer.
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(mark, &enter);
  CnetStateDlg* dlg = w->builtNetStateDlg();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->size(), QSize(200, 100));
  EXPECT_EQ(dlg->pos(), QPoint(130, 100));
  QToolButton* local = child(dlg, "btn_operate_local");
  ASSERT_NE(local, nullptr);
  EXPECT_FALSE(local->isChecked());
  EXPECT_EQ(local->text(), QString::fromUtf8("打开本地视频"));
  QWidget* hint = dlg->hint();
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->parentWidget(), w);
  EXPECT_EQ(hint->pos().y(), 130);
  EXPECT_EQ(hint->pos().x(), (w->width() - hint->width()) / 2);
  const QObjectList& order = w->children();
  // The remote module's page is the last of the module pages, so the index right after it puts the
  // hint above the pages and still below the toolbars.
  EXPECT_EQ(order.indexOf(hint), order.indexOf(w->getRemoteModPage()) + 1);
  EXPECT_LT(order.indexOf(hint), order.indexOf(w->getFrameToolbar()));
  // Built, it hears the camera at once, and is the one asked for.
  w->updateCameraState(true);
  EXPECT_TRUE(local->isChecked());
  EXPECT_EQ(local->text(), QString::fromUtf8("关闭本地视频"));
  EXPECT_EQ(w->getNetStateDlg(), dlg);
}

// The host's confirmation box is no window of the join: the first
// question builds it, and later questions use the same box.
TEST_F(RoomWindowTest, TheConfirmationBoxComesWithTheFirstQuestion) {
  // Counts the confirmation boxes among the application's top-level widgets. This local name hides
  // the fixture's boxes member within this test. The checks compare with the count taken before
  // the build, so a box that already exists elsewhere doesn't disturb them.
  auto boxes = [] {
    int n = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
      n += qobject_cast<MsgBox*>(top) ? 1 : 0;
    return n;
  };
  const int before = boxes();
  RoomWindow* w = build();
  EXPECT_EQ(boxes(), before);
  MsgBox* box = w->getMsgBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(boxes(), before + 1);
  EXPECT_EQ(w->getMsgBox(), box);
  // The box goes with the window, so a pointer from getMsgBox() must not be kept longer than the
  // window.
  window.reset();
  EXPECT_EQ(boxes(), before);
}

TEST_F(RoomWindowTest, TheRecordButtonsOfBothToolbarsReachTheRecordManager) {
  room.screenRecorder.screens.push_back(FakeScreenRecorder::screen("1", "Desktop"));
  RoomWindow* w = build();
  ASSERT_NE(w->getRecordManager(), nullptr);
  // Drops the calls made while the window was built, so the first check below sees just what its
  // click caused.
  room.screenRecorder.takeCalls();
  // Tells whether a call was made since the last look. takeCalls() also empties the record, so
  // each check covers the step right before it, and asking twice about the same step would fail
  // the second time.
  auto ran = [this](const std::string& call) {
    const std::vector<std::string> calls = room.screenRecorder.takeCalls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  FrameToolbar* frame = w->getFrameToolbar();
  // Unlike builtRecordToolbar(), which returns null until there is a toolbar, this getter builds
  // it on demand, so its buttons can be used before a recording has started.
  RecordToolbar* small = w->getRecordToolbar();
  child(frame, "startRecord")->click();
  EXPECT_TRUE(ran("startScreenRecord()"));
  EXPECT_TRUE(w->getRecordManager()->isRecording());
  // The started look: start hidden, stop offered.
  EXPECT_FALSE(child(frame, "startRecord")->isVisibleTo(w));
  EXPECT_TRUE(child(frame, "stopRecord")->isVisibleTo(w));
  child(frame, "pauseRecord")->click();
  EXPECT_TRUE(ran("pauseScreenRecord()"));
  EXPECT_TRUE(small->paused());
  child(frame, "restoreRecord")->click();
  EXPECT_TRUE(ran("restoreScreenRecord()"));
  child(small, "pauseRecord_min")->click();
  EXPECT_TRUE(ran("pauseScreenRecord()"));
  child(small, "restoreRecord_min")->click();
  EXPECT_TRUE(ran("restoreScreenRecord()"));
  // The microphone's state reaches the running recording's sound.
  w->updateMicrophoneState(true);
  // Taken directly and not through ran(), because the number of calls matters here: one change of
  // the microphone has to reach the recorder exactly once.
  const std::vector<std::string> audio = room.screenRecorder.takeCalls();
  EXPECT_EQ(std::count_if(audio.begin(), audio.end(),
                          [](const std::string& c) {
                            // rfind with position 0 tests for a prefix, so the call is counted
                            // whatever its arguments are.
                            return c.rfind("setRecordedAudio(", 0) == 0;
                          }),
            1);
  child(small, "stopRecord_min")->click();
  EXPECT_TRUE(ran("stopScreenRecord()"));
  EXPECT_FALSE(w->getRecordManager()->isRecording());
  // The first recording hid this button. Showing it by hand keeps the second start independent of
  // how the stop left it.
  child(frame, "startRecord")->show();
  child(frame, "startRecord")->click();
  EXPECT_TRUE(ran("startScreenRecord()"));
  child(frame, "stopRecord")->click();
  EXPECT_TRUE(ran("stopScreenRecord()"));
  EXPECT_FALSE(w->getRecordManager()->isRecording());
}

TEST_F(RoomWindowTest, TheRecordedMonitorIsTheOneUnderMostOfTheWindowElseTheNearest) {
  RoomWindow* w = build();
  // Takes the place of the real desktop, so the monitors and their places are the test's own.
  // While it has no monitor, the id is empty.
  nyx_os::VirtualWindowSystem desktop;
  nyx_os::SetWindowSystem(&desktop);
  EXPECT_EQ(w->roomMonitorId(), QString());
  const nyx_os::MonitorId left = desktop.AddMonitor({0, 0, 1920, 1080}, true);
  const nyx_os::MonitorId right =
      desktop.AddMonitor({1920, 0, 3840, 1080}, false);
  struct MonitorRow {
    QRect window;
    nyx_os::MonitorId monitor;
  };
  // The monitors meet at x = 1920. A window at 1800 with width 400 reaches to 2200 and has 120
  // pixels on the left one and 280 on the right, so the right one is chosen. At 1600 it reaches to
  // 2000, with 320 on the left and 80 on the right, so the left one is. The windows at 5000 and
  // -900 touch neither, and the nearer edge decides.
  const MonitorRow rows[] = {
      {{100, 100, 400, 300}, left},    // inside the left one
      {{1800, 100, 400, 300}, right},  // mostly on the right one
      {{1600, 100, 400, 300}, left},   // mostly on the left one
      {{5000, 100, 400, 300}, right},  // on none: the nearest
      {{-900, 100, 400, 300}, left},
  };
  for (const MonitorRow& row : rows) {
    w->setGeometry(row.window);
    EXPECT_EQ(w->roomMonitorId(), QString::number(row.monitor))
        << row.window.x();
  }
  // Taken off here because the virtual desktop dies at the end of this test's body, while the
  // window lives on until TearDown().
  nyx_os::SetWindowSystem(nullptr);
}

TEST_F(RoomWindowTest, TheOtherSendersReachTheirSlots) {
  RoomWindow* w = build();
  {
    // The signals are emitted directly on their senders, so what is tested is the connection and
    // not the widget behind it. The lock answer comes from an application-wide object that would
    // reach any living window; the count of one also shows that no other window is listening.
    QtLogCapture log;
    Q_EMIT w->getAudioSetMenu()->clickAudioSet();
    Q_EMIT w->getVideoSetMenu()->clickVideoSet();
    Q_EMIT w->getVideoPage()->sigvideoRightClickded(nullptr);
    Q_EMIT w->getVideoPage()->videoPageDoubleClick();
    Q_EMIT CHttpHandle::instance()->sig_room_lock_respond(true, RoomLock());
    Q_EMIT w->getSharedPage()->closeSharePage();
    EXPECT_EQ(log.count("showAudioSetPage"), 1);
    EXPECT_EQ(log.count("showVideoSetPage"), 1);
    EXPECT_EQ(log.count("slot_rightclicked"), 1);
    EXPECT_EQ(log.count("find mgr =NULL,roomid="), 1);
    EXPECT_EQ(log.count("slots_lockmeetingRespond"), 1);
    EXPECT_EQ(log.count("slot_close_sharepage"), 1);
  }
  // The layout switch toggles the video page.
  const bool centre = w->getVideoPage()->isCenterMode();
  child(w->getSwitchToolbar(), "videlayout")->click();
  EXPECT_NE(w->getVideoPage()->isCenterMode(), centre);
  // The network dialog's camera switch reaches the video page.
  const int before = room.video.calls().size();
  // getNetStateDlg() builds the dialog if there is none yet, so the signals have a sender without
  // any hover.
  Q_EMIT w->getNetStateDlg()->sig_operate_remote(false);
  Q_EMIT w->getNetStateDlg()->sig_operate_local(true);
  EXPECT_GT(room.video.calls().size(), before);
}

TEST_F(RoomWindowTest, ListenerCallsFromTheRoomsThreadReachTheSlotsQueued) {
  RoomWindow* w = build();
  QSignalSpy leaveRoom(w, &RoomWindow::sig_onLeaveRoom);
  QtLogCapture log;
  // fire() hands the call to the room's own thread, as a real room would make it. The calls pile
  // up until drain() has seen them through, and the window's slots then wait for the GUI thread's
  // event loop.
  room.fire([](vexo::nyx::IRoom::IListener* l) { l->onJoinResult(0); });
  room.fire([](vexo::nyx::IRoom::IListener* l) {
    l->onLeaveIndication(810, "host@20");
  });
  room.fire([](vexo::nyx::IRoom::IListener* l) {
    l->onAppDataNotify("meeting_host", "host@20");
  });
  room.fire([](vexo::nyx::IRoom::IListener* l) {
    l->onConnectionStatus(vexo::nyx::cs_connection_failed);
  });
  room.fire([](vexo::nyx::IRoom::IListener* l) {
    // The array holds a zero byte in the middle, and sizeof counts that one and the closing one
    // too: 5 + 1 + 4 + 1 = 11 bytes.
    const char text[] = "hello\0tail";
    l->onPublicData(text, sizeof text, "u2@20");
    l->onPrivateData(text, sizeof text, "u2@20");
  });
  room.fire([](vexo::nyx::IRoom::IListener* l) {
    l->onOutgoingInviteStatusNotify(vexo::nyx::oit_sip, "r9", "sip:1",
                                    vexo::nyx::OutgoingStatus(3), "ok");
  });
  room.fire([this](vexo::nyx::IRoom::IListener*) {
    vexo::nyx::User user;
    user.userId = "u3@20";
    // The user notices go through the user manager's listener, which belongs to the participants
    // page and not to the window.
    room.users.fire([&](vexo::nyx::IMUserManager::IListener* l) {
      l->onUserJoinNotify(user);
      l->onUserLeaveNotify(5, user);
      l->onUserLeaveNotify(user);
      l->onUserDataNotify("{}", "u3@20");
    });
  });
  room.drain();
  // Nothing runs on the room's thread but the re-emission.
  EXPECT_EQ(log.count("RoomWindow::slot_"), 0);
  QSignalSpy data(w, &RoomWindow::sig_onPublicData);
  QCoreApplication::processEvents();
  // Matched as a whole line, because the success line counted next also begins with the same name.
  EXPECT_EQ(log.lines().filter(QRegularExpression("^onJoinResult 0$")).size(), 1);
  EXPECT_EQ(log.count("onJoinResult,success"), 1);
  EXPECT_EQ(log.count("RoomWindow::slot_onLeaveIndication"), 1);
  EXPECT_EQ(log.count("onAppDataNotify, key:meeting_host"), 1);
  EXPECT_EQ(log.count("onConnectionStatus, status:"), 1);
  EXPECT_EQ(log.count("onPublicData, len:"), 1);
  EXPECT_EQ(log.count("onPrivateData, len:"), 1);
  EXPECT_EQ(log.count("onOutgoingInviteStatusNotify,roomid="), 1);
  EXPECT_EQ(log.count("slot_onOutgoingInviteStatusNotify,roomId = r9"), 1);
  EXPECT_EQ(log.count("CUsersPage::slot_onUserJoinNotify"), 1);
  // Both forms of the leave notice were fired above, one with a reason and one without, yet a
  // single slot call is expected: one user leaving must not be handled twice.
  EXPECT_EQ(log.count("CUsersPage::slot_onUserLeaveNotify"), 1);
  EXPECT_EQ(log.count("CUsersPage::slot_onUserDataNotify"), 1);
  // The room's leave indication leaves the room without releasing it.
  ASSERT_EQ(leaveRoom.count(), 1);
  EXPECT_FALSE(leaveRoom.at(0).at(0).toBool());
  // Emitted on the GUI thread, this reaches the slot at once, without an event loop run. The
  // capture still holds the first leave, so the total is two. The argument is true here and false
  // for the room's own leave indication.
  w->emitLeaveRoom();
  EXPECT_EQ(log.count("RoomWindow::slot_onLeaveRoom"), 2);
  ASSERT_EQ(leaveRoom.count(), 2);
  EXPECT_TRUE(leaveRoom.at(1).at(0).toBool());
}

TEST_F(RoomWindowTest, RoomDataStopsAtItsFirstZeroByte) {
  RoomWindow* w = build();
  QSignalSpy pub(w, &RoomWindow::sig_onPublicData);
  QSignalSpy priv(w, &RoomWindow::sig_onPrivateData);
  // The word ends in the two UTF-8 bytes of an accented letter, followed by a zero byte and more
  // text. Public data is read as Latin-1, so those two bytes become two characters and the text
  // has five; private data is read as UTF-8 and has four.
  const char text[] = "caf\xc3\xa9\0rest";
  w->onPublicData(text, sizeof text, "u2@20");
  w->onPrivateData(text, sizeof text, "u2@20");
  // No data still gives a signal, with an empty text, so a listener has to expect that.
  w->onPublicData(nullptr, 0, "u2@20");
  ASSERT_EQ(pub.count(), 2);
  ASSERT_EQ(priv.count(), 1);
  EXPECT_EQ(pub.at(0).at(0).toString(), QString::fromLatin1("caf\xc3\xa9"));
  EXPECT_EQ(priv.at(0).at(0).toString(), QString::fromUtf8("café"));
  // The length is passed on as it came: 3 + 2 + 1 + 4 + 1 = 11 bytes, although the text stops at
  // the zero. It must not be used as the length of the text.
  EXPECT_EQ(pub.at(0).at(1).toUInt(), sizeof text);
  EXPECT_EQ(pub.at(1).at(0).toString(), QString());
}

// ---- Join ----

struct JoinRow {
  // The id given to joinRoom, whether the user joins as host, the id the window keeps afterwards
  // and the one the room is sent.
  const char* given;
  bool host;
  const char* stored;
  const char* sent;
};

TEST_F(RoomWindowTest, JoinStoresTheIdAndSendsItWithTheDeviceCode) {
  // An empty id falls back to the stored setting, here "me". The device code is added unless the
  // id already ends in exactly "@20": "a@20" is sent unchanged, while "a@20 " with its trailing
  // space becomes "a@20 @20" and "a@2" becomes "a@2@20". The window keeps the id without the added
  // code.
  const JoinRow rows[] = {
      {"", false, "me", "me@20"},         {"", true, "me", "me@20"},
      {"a", false, "a", "a@20"},          {"a", true, "a", "a@20"},
      {"a@20", false, "a@20", "a@20"},    {"a@20", true, "a@20", "a@20"},
      {"a@20 ", false, "a@20 ", "a@20 @20"},
      {"a@2", true, "a@2", "a@2@20"},     {"a@2", false, "a@2", "a@2@20"},
  };
  writeSettings({{"userid", "me"}});
  for (const JoinRow& row : rows) {
    SCOPED_TRACE(std::string(row.given) + (row.host ? " host" : " guest"));
    // An arbitrary value, returned by the fake's join, to show that joinRoom passes the room's
    // result through unchanged.
    room.joinResult = 77;
    RoomWindow* w = build();
    room.clearCalls();
    // Shown beforehand, so that a hidden button after a guest's join is the join's doing. For the
    // host it has to stay visible.
    child(w->getFrameToolbar(), "startRecord")->show();
    EXPECT_EQ(w->joinRoom(QString::fromUtf8("Änne"), row.given, "pw", row.host),
              77);
    EXPECT_EQ(w->getUserId(), row.stored);
    EXPECT_EQ(room.joinedUser().userId, row.sent);
    EXPECT_EQ(room.joinedUser().userName, "Änne");
    EXPECT_EQ(room.joinPassword(), "pw");
    EXPECT_TRUE(room.calls().contains(
        QString("join(%1,Änne,null)").arg(row.sent)));
    EXPECT_EQ(w->isHost(), row.host);
    EXPECT_EQ(w->isHostAtJoin(), row.host);
    // The host id is the stored form, without the device code the room was sent. A guest doesn't
    // know the host yet, so it stays empty.
    EXPECT_EQ(w->getHostId(), row.host ? QString(row.stored) : QString());
    EXPECT_EQ(child(w->getFrameToolbar(), "startRecord")->isVisibleTo(w),
              row.host);
    window.reset();
  }
}

TEST_F(RoomWindowTest, JoinHandsTheCodecAndEchoSettingsOn) {
  for (bool echo : {false, true}) {
    writeSettings({{"audioCodec", "opus"}, {"audioAecDAEcho", echo ? 1 : 0}});
    // Cleared before the build and not just before the join, so an option set during construction
    // would show up in the list as well. The list has to hold exactly these three codes, in this
    // order, all with the setting's value.
    engine.options.clear();
    QtLogCapture log;
    RoomWindow* w = build();
    w->joinRoom("Ann", "a", "pw", false);
    EXPECT_EQ(room.textOption(6), "opus");
    EXPECT_EQ(log.count("setAudioCodec type = "), 1);
    std::vector<int> codes;
    for (const auto& o : engine.options) {
      codes.push_back(o.code);
      EXPECT_EQ(o.boolValue, echo) << o.code;
    }
    EXPECT_EQ(codes, (std::vector<int>{19, 20, 23}));
    window.reset();
  }
}

// On the engine's own face the echo setting of the join is the engine's.
TEST_F(RoomWindowTest, JoinSetsTheEnginesEchoOptions) {
  // Leaves the fixture's recording face aside. Releasing the engine before and after gives the
  // test a fresh one and keeps its options from later tests.
  setEngineFace(nullptr);
  releaseEngine();
  // On comes first, so the second round has to overwrite a value that was really set and can't
  // pass on a default of off.
  for (bool echo : {true, false}) {
    writeSettings({{"audioAecDAEcho", echo ? 1 : 0}});
    RoomWindow* w = build();
    w->joinRoom("Ann", "a", "pw", false);
    for (int option : {19, 20, 23})
      EXPECT_EQ(engineOption(option).boolValue, echo) << option;
    window.reset();
  }
  releaseEngine();
}

// The audio page's microphone notices reach the thumbnail bar's views.
TEST_F(RoomWindowTest, AUsersAudioLevelReachesTheThumbnailBar) {
  RoomWindow* w = build();
  CVideoPage* page = w->getVideoPage();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->centerLayout(), nullptr);
  CVideosBar* bar = page->centerLayout()->bar();
  ASSERT_NE(bar, nullptr);
  bar->addVideo(page->findOrCreateView("u1@20", QString()));
  // The bar's slot that shows the user.
  CVideoView* view = nullptr;
  // Searches the bar's slots for the one showing the user, because the view in a slot need not be
  // the one that was handed to addVideo().
  for (int i = 0; i < 3 && !view; ++i) {
    if (bar->host(i)->view()->getUserId() == "u1@20")
      view = bar->host(i)->view();
  }
  ASSERT_NE(view, nullptr);
  // Goes to 0 and back to -1, so each notice has to replace the one before it.
  for (int level : {-1, 0, -1}) {
    w->setUserAudioLevel("u1@20", level);
    EXPECT_EQ(view->audioLevel(), level);
  }
  // A level for a user the bar doesn't show must leave the others' views as they are: 7 is dropped
  // and -1 stays.
  w->setUserAudioLevel("someone-else", 7);
  EXPECT_EQ(view->audioLevel(), -1);
}

TEST_F(RoomWindowTest, MediaUsesDtlsUnlessTheSettingTurnsItOff) {
  struct DtlsRow {
    const char* name;
    Settings values;
    bool dtls;
    bool warned;
  };
  // A missing key counts as on and is not logged, so the default never looks like a choice.
  // Turning it off is the one case that leaves a line naming the setting.
  const DtlsRow rows[] = {
      {"missing", {}, true, false},
      {"0", {{"mediausedtls", 0}}, false, true},
      {"1", {{"mediausedtls", 1}}, true, false},
  };
  for (const DtlsRow& row : rows) {
    SCOPED_TRACE(row.name);
    writeSettings(row.values);
    QtLogCapture log;
    RoomWindow* w = build();
    w->joinRoom("Ann", "a", "pw", false);
    // Asked first, because an option that was never set could otherwise pass for one set to false.
    ASSERT_TRUE(room.hasBoolOption(2));
    EXPECT_EQ(room.boolOption(2), row.dtls);
    EXPECT_EQ(log.count("mediausedtls"), row.warned ? 1 : 0);
    window.reset();
  }
}

TEST_F(RoomWindowTest, NoLogLineHoldsThePassword) {
  // The capture starts before the build and is read after the window is gone, so it covers
  // construction, join, leave and destruction. The last check makes sure lines were captured at
  // all; an empty log would hold no password either.
  QtLogCapture log;
  RoomWindow* w = build();
  w->joinRoom("Ann", "a", "s3cr3t-Pa55", true);
  w->LeavRoom();
  window.reset();
  EXPECT_FALSE(log.all().contains("s3cr3t-Pa55"));
  EXPECT_GT(log.lines().size(), 0);
}

// ---- Leave and destruction ----

TEST_F(RoomWindowTest, LeaveReleasesRolesAndPanelsBeforeLeavingTheRoom) {
  QtLogCapture log;
  RoomWindow* w = build();
  w->joinRoom("Ann", "a", "pw", false);
  bool leavingAtLeave = false;
  int linesAtLeave = -1;
  // The fake calls the observer as a room call comes in, which freezes the state at the moment of
  // leave(0): whether the window already counts as leaving, and how many log lines there are. It
  // captures locals by reference and is therefore cleared right after the leave.
  room.observer = [&](const QString& call) {
    if (call == "leave(0)") {
      leavingAtLeave = !w->is_working();
      linesAtLeave = log.lines().size();
    }
  };
  EXPECT_TRUE(w->is_working());
  log.lines();
  w->LeavRoom();
  room.observer = nullptr;
  EXPECT_TRUE(leavingAtLeave);
  const QStringList lines = log.lines();
  // Searching a string list with a regular expression needs the whole line to match, hence the
  // wildcards at both ends.
  const int begin = lines.indexOf(QRegularExpression(".*RoomWindow::LeavRoom.*begin.*"));
  const int roles = lines.indexOf(QRegularExpression(".*releaseOwnRoles.*"));
  const int end = lines.indexOf(QRegularExpression(".*RoomWindow::LeavRoom.*end.*"));
  ASSERT_GE(begin, 0);
  EXPECT_LT(begin, roles);
  // The panels are released (the leaving flag set) before the room leaves.
  EXPECT_LT(roles, linesAtLeave);
  EXPECT_GE(end, linesAtLeave);
  // The room stays held: released by the leave's own slot.
  EXPECT_EQ(w->getRoom(), &room);
  EXPECT_FALSE(room.calls().contains("release()"));
  EXPECT_FALSE(room.calls().contains("close()"));
}

TEST_F(RoomWindowTest, TheDestructorTakesTheWindowOffTheRoomBeforeItsPages) {
  build();
  bool audioPageListening = false;
  // Looks at the audio module at the moment the window takes itself off the room. If the audio
  // page is still registered there, the pages have not been destroyed yet. In this order no room
  // call can reach a window that is half taken apart.
  room.observer = [&](const QString& call) {
    if (call == "setListener(null)") {
      std::lock_guard<std::mutex> lock(room.audio.listenerMutex);
      audioPageListening = room.audio.listener != nullptr;
    }
  };
  // Drops the construction's calls, so the first one on record is the destructor's.
  room.clearCalls();
  window.reset();
  room.observer = nullptr;
  EXPECT_TRUE(audioPageListening);
  ASSERT_FALSE(room.calls().isEmpty());
  EXPECT_EQ(room.calls().first(), "setListener(null)");
  // Not joined, no timer: nothing else happens to the room.
  EXPECT_FALSE(room.calls().contains("release()"));
  EXPECT_FALSE(room.calls().contains("leave(0)"));
}

TEST_F(RoomWindowTest, RoomAndAgentCallsRacingTheDestructorNeverReachTheGoneWindow) {
  // Repeated because the outcome depends on timing: each round meets the destructor at a different
  // point of the room's calls.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    QtLogCapture log;
    build();
    // The room's thread calls the listener all through the destruction.
    for (int i = 0; i < 100; ++i) {
      room.fire([this](vexo::nyx::IRoom::IListener* l) {
        l->onConnectionStatus(vexo::nyx::cs_connection_connected);
        l->onAppDataNotify("k", "v");
        l->onPublicData("x", 1, "u2@20");
        room.users.fire([](vexo::nyx::IMUserManager::IListener* u) {
          u->onUserDataNotify("{}", "u2@20");
        });
      });
    }
    // The conference agent's results come from its own thread; they are
    // still queued when the frame closes.
    std::thread agent([] {
      for (int i = 0; i < 20; ++i) {
        Q_EMIT Conference_Agent::instance()->sig_onUpdateConference(
            Agent_RequestUpdateConf(), 7, QString("n"));
      }
    });
    // The thread has ended, so its 20 results are waiting in the GUI thread's queue. Running the
    // events delivers them and proves that the connection works; without this, the silence after
    // the destruction would prove nothing.
    agent.join();
    QCoreApplication::processEvents();
    const int agentHandled = log.count("RoomWindow::slot_onUpdateConference");
    std::thread lateAgent([] {
      for (int i = 0; i < 20; ++i) {
        Q_EMIT Conference_Agent::instance()->sig_onUpdateConference(
            Agent_RequestUpdateConf(), 7, QString("n"));
      }
    });
    // These 20 are left in the queue on purpose. Qt drops queued calls whose receiver is
    // destroyed, so none of them may reach a slot later.
    lateAgent.join();
    // The window goes while the room's thread still calls it.
    window.reset();
    // Both counts are taken once the window is gone. The remaining room calls and queued events
    // are then run to the end, and neither count may rise.
    const int reached = room.delivered();
    const int handled = log.count("::slot_");
    room.drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(agentHandled, 20);
    EXPECT_EQ(room.delivered(), reached);
    EXPECT_EQ(log.count("::slot_"), handled);
    EXPECT_FALSE(room.hasListener());
    EXPECT_FALSE(room.users.hasListener());
  }
}

// ---- Local microphone and camera ----

TEST_F(RoomWindowTest, DeviceStatesCheckBothToolbarsButtons) {
  RoomWindow* w = build();
  for (bool on : {true, false}) {
    // Hidden before each update, so that finding the toolbar visible afterwards shows the update
    // itself brought it back.
    w->getFrameToolbar()->hide();
    w->updateCameraState(on);
    EXPECT_EQ(child(w->getFrameToolbar(), "locacamera")->isChecked(), on);
    EXPECT_EQ(child(w->getScreenToolbar(), "sc_locacamera")->isChecked(), on);
    EXPECT_TRUE(w->getFrameToolbar()->isVisibleTo(w));
    w->getFrameToolbar()->hide();
    w->updateMicrophoneState(on);
    EXPECT_EQ(child(w->getFrameToolbar(), "microphone")->isChecked(), on);
    EXPECT_EQ(child(w->getScreenToolbar(), "sc_microphone")->isChecked(), on);
    EXPECT_TRUE(w->getFrameToolbar()->isVisibleTo(w));
  }
}

TEST_F(RoomWindowTest, DeviceErrorsTurnTheDeviceOffAndExplainThemselves) {
  struct ErrorRow {
    // Kind 1 means the camera; any other value, 7 as well as 0, is treated as the microphone. A
    // null tip means the label must keep the text it had.
    int code;
    int kind;
    bool off;        // the device's buttons go off
    QString tip;     // empty: no tip at all
  };
  // The tips' translations, in a translations file of the data root.
  const QString defaultVars = getStringVarsFile();
  // Points the application at a translations file of the test's own, so the expected tips don't
  // depend on the installed one. The former name is put back at the end.
  setStringVarsFile("custom/room_window_tips.json");
  const QString vars = getDataPath() + getStringVarsFile();
  QDir().mkpath(QFileInfo(vars).path());
  {
    QFile f(vars);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"nyx3.meeting.tip.lack_video_device":"no camera",
                "nyx3.meeting.tip.lack_audio_device":"no microphone",
                "nyx3.meeting.tip.local_camera_occupied":"camera busy"})");
  }
  // The engine has a text for 802 and for 1011 as well, yet neither is expected: 802 gives no tip
  // and 1011 has a translation of its own. 1099 has neither rule nor translation, so the engine's
  // text is shown.
  engine.errorTexts[1099] = "engine text";
  engine.errorTexts[802] = "busy";
  engine.errorTexts[1011] = "no device";
  const QString lackVideo = "no camera";
  const QString lackAudio = "no microphone";
  const QString occupied = "camera busy";
  const ErrorRow rows[] = {
      {0, 1, false, QString()},         {802, 1, true, QString()},
      {802, 0, true, QString()},        {1021, 1, true, QString()},
      {1011, 1, true, lackVideo},       {1011, 0, true, lackAudio},
      {1011, 7, true, lackAudio},       {1020, 1, true, occupied},
      {1020, 0, true, occupied},        {1099, 0, true, "engine text"},
  };
  RoomWindow* w = build();
  for (const ErrorRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.code) + "/" + std::to_string(row.kind));
    // Both devices are switched on and the label is set to a known word for each row, so a device
    // that went off or a tip that appeared belongs to this row's error.
    w->updateCameraState(true);
    w->updateMicrophoneState(true);
    w->getTipsMsg()->findChild<QLabel*>("tipMsg_lable")->setText("none");
    w->handleDeviceError(row.code, row.kind);
    const bool camera = row.kind == 1;
    // Just the device at fault may go off. For code 1011 and kind 1 the camera button is unchecked
    // and the microphone button stays checked; for code 0 both stay checked.
    EXPECT_EQ(child(w->getFrameToolbar(), "locacamera")->isChecked(),
              !(row.off && camera));
    EXPECT_EQ(child(w->getFrameToolbar(), "microphone")->isChecked(),
              !(row.off && !camera));
    EXPECT_EQ(tipText(), row.tip.isNull() ? QString("none") : row.tip);
  }
  setStringVarsFile(defaultVars);
  QFile::remove(vars);
}

TEST_F(RoomWindowTest, ThePublishedCamerasKeepOneEntryEach) {
  RoomWindow* w = build();
  using List = std::vector<std::string>;
  w->onCameraPublishChanged("c1", true);
  w->onCameraPublishChanged("c2", true);
  // Publishing c1 again neither adds a second entry nor moves the first. Without that, one
  // unpublish would leave a stale entry behind. Removing an unknown camera, or the same one twice,
  // changes nothing.
  w->onCameraPublishChanged("c1", true);
  EXPECT_EQ(w->publishedCameras(), (List{"c1", "c2"}));
  w->onCameraPublishChanged("unknown", false);
  EXPECT_EQ(w->publishedCameras(), (List{"c1", "c2"}));
  w->onCameraPublishChanged("c1", false);
  EXPECT_EQ(w->publishedCameras(), (List{"c2"}));
  w->onCameraPublishChanged("c2", false);
  w->onCameraPublishChanged("c2", false);
  EXPECT_TRUE(w->publishedCameras().empty());
}

TEST_F(RoomWindowTest, AUsersCameraIsPublishedWhenOneOfItsDevicesIs) {
  RoomWindow* w = build();
  // The published list holds device ids while a view knows its user, so the fake names the owner
  // of each device. Publishing c1 doesn't help the view of u2, because c1 belongs to u1; c2 does.
  room.video.owners["c1"] = {"u1@20", "U1"};
  room.video.owners["c2"] = {"u2@20", "U2"};
  CVideoView view(nullptr, false);
  view.setUserId("u2@20");
  EXPECT_FALSE(w->isUserCameraPublished(&view));
  w->onCameraPublishChanged("c1", true);
  EXPECT_FALSE(w->isUserCameraPublished(&view));
  w->onCameraPublishChanged("c2", true);
  EXPECT_TRUE(w->isUserCameraPublished(&view));
  w->onCameraPublishChanged("c2", false);
  EXPECT_FALSE(w->isUserCameraPublished(&view));
  EXPECT_FALSE(w->isUserCameraPublished(nullptr));
}

TEST_F(RoomWindowTest, DirectOpensWarnWithTheEngineText) {
  engine.errorTexts[1011] = "no device";
  RoomWindow* w = build();
  // The successful opens come first and must raise no box, so the two boxes counted later belong
  // to the failures.
  room.audio.openResult = 0;
  w->onMicrophoneOnOff();
  w->onLocacameraOnOff();
  EXPECT_TRUE(boxes.boxes.empty());
  room.audio.openResult = 1011;
  // Both devices fail with the same code, so the engine's text is the same in both boxes and the
  // leading words tell them apart.
  room.video.result["publishLocalCamera"] = 1011;
  w->onMicrophoneOnOff();
  w->onLocacameraOnOff();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].title, "warning");
  EXPECT_EQ(boxes.boxes[0].text,
            QString::fromUtf8("麦克风开启失败，错误信息：no device"));
  EXPECT_EQ(boxes.boxes[1].text,
            QString::fromUtf8("摄像头开启失败，错误信息：no device"));
  EXPECT_TRUE(room.audio.calls.contains("openMicrophone()"));
  EXPECT_TRUE(room.video.calls().contains("publishLocalCamera()"));
}

TEST_F(RoomWindowTest, DirectOpensWithoutTheirModuleWarnOfTheRoom) {
  writeSettings({});
  RoomWindowParts parts = room.parts(settings.get());
  // The room itself exists, but its audio and video modules are null, which differs from the
  // window that got no room. The window is built by hand because build() uses the fixture's parts
  // as they are.
  parts.obtainRoom = [this](const std::string&) {
    RoomModules m = room.modules();
    m.audio = nullptr;
    m.video = nullptr;
    return m;
  };
  window = std::make_unique<RoomWindow>("r1", nullptr, parts);
  window->onMicrophoneOnOff();
  window->onLocacameraOnOff();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text,
            QString::fromUtf8("房间状态异常，无法获取音频操作接口！"));
  EXPECT_EQ(boxes.boxes[1].text,
            QString::fromUtf8("房间状态异常，无法获取视频操作接口！"));
}

}  // namespace
