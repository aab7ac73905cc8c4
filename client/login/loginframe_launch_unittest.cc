#include "login/loginframe.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "gtest/gtest.h"
#include "http/http_sender.h"
#include "lobby/loginjoin.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/setting_manager.h"
#include "testing/fake_init_engine.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"
#include "ui_joinpage.h"
#include "ui_loginframe.h"

namespace {

using Step = loginframe::LaunchStep;

// Status x session x same room x previous status -> what happens, and
// whether the parameters stay pending.
TEST(LaunchStepTable, EachStatusAndParameterLeadsToItsStep) {
  const struct {
    int status;
    int prev;
    bool session;
    bool sameLoginRoom;
    bool sameRoom;
    Step step;
    bool keeps;
  } cases[] = {
      {513, 514, false, false, false, Step::kJoinFromMain, false},
      {516, 514, false, true, false, Step::kJoinFromMain, false},
      {513, 514, true, true, false, Step::kOpenStartPage, false},
      {513, 517, true, false, false, Step::kChangeUser, true},
      {516, 519, true, false, false, Step::kChangeUser, true},
      {513, 520, true, false, false, Step::kAskChangeUser, true},
      {513, 513, true, false, false, Step::kAskChangeUser, true},
      {514, 514, false, false, false, Step::kJoinFromFront, false},
      {514, 517, true, false, false, Step::kSignInBySession, false},
      {517, 513, false, false, true, Step::kAlreadyInRoom, false},
      {519, 513, true, false, true, Step::kAlreadyInRoom, false},
      {517, 513, false, false, false, Step::kAskLeaveToJoin, true},
      {519, 513, true, false, false, Step::kAskLeaveToSwitch, true},
      {520, 514, false, false, true, Step::kAlreadyInRoom, false},
      {520, 514, false, false, false, Step::kAskLeaveToJoin, true},
      {520, 514, true, false, true, Step::kAskLeaveToSignIn, true},
      {515, 514, false, false, false, Step::kWait, true},
      {518, 514, true, false, false, Step::kWait, true},
      {256, 514, false, false, false, Step::kWait, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " prev " << c.prev << " session "
                                    << c.session << " login room " << c.sameLoginRoom
                                    << " room " << c.sameRoom);
    const Step step =
        loginframe::launchStep(c.status, c.prev, c.session, c.sameLoginRoom, c.sameRoom);
    EXPECT_EQ(int(step), int(c.step));
    EXPECT_EQ(loginframe::launchStepKeeps(step), c.keeps);
  }
}

class LaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    settings_ = std::make_unique<CSettingManager>(dir_.filePath("setting.ini"), &face_);
    settings_->load();
    setRoomWindowParts(room_.parts(settings_.get()));
    window_ = std::make_unique<loginframe>(nullptr, [this] { return &engine_; });
    main_ = window_->mainWindow();
    LoginRespond rep;
    rep.room_id = "900100";
    rep.user_id = "alice";
    rep.name = "Alice";
    main_->setLoginRespond(rep);
    QObject::connect(HttpSender::instance(), &HttpSender::sig_loginbySessionid, &catcher_,
                     [this](QString, QString session) { sessions_ << session; });
  }
  void TearDown() override {
    window_.reset();
    setRoomWindowParts(RoomWindowParts());
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
  // The main window's own meeting of room 900100: status 517.
  RoomWindow* enterMeeting() {
    window_->setUserStatus(loginframe::kConOn, loginframe::kSignedIn);
    main_->slot_open_videometting();
    main_->setWaiting(true);
    main_->openMeetingByMode();
    auto* frame = qobject_cast<CWndManger*>(main_->getRoomFrame());
    if (!frame)
      return nullptr;
    Q_EMIT frame->getRoomWindow()->sig_joinresult_notifypage(0);
    return frame->getRoomWindow();
  }
  QStringList questions() const {
    QStringList q;
    for (const auto& b : boxes_.boxes)
      q << b.text;
    return q;
  }

  QTemporaryDir dir_;
  RecordingEngineFace face_;
  ScopedEngineFace scopedFace_{&face_};
  std::unique_ptr<CSettingManager> settings_;
  FakeRoom room_{"900100"};
  FakeInitEngine engine_;
  RecordingBoxPresenter boxes_;
  std::unique_ptr<loginframe> window_;
  hubclient* main_ = nullptr;
  QObject catcher_;
  QStringList sessions_;
};

// Signed out, a session signs in at once (the start page to follow);
// "uninstall=TRUE" does not quit, and the rest of the message is handled.
TEST_F(LaunchTest, SignedOutASessionSignsIn) {
  QtLogCapture log;
  loginframe::setStartPageFlag(false);
  window_->directJoinMeeting({{"sessionId", "sess-1"}, {"uninstall", "TRUE"}});
  EXPECT_EQ(sessions_, QStringList{"sess-1"});
  EXPECT_TRUE(loginframe::startPageFlag());
  EXPECT_EQ(window_->form()->loginStackedWidget->currentIndex(), 2);
  EXPECT_TRUE(window_->pendingLaunchParams().isEmpty());
  EXPECT_TRUE(window_->paramsArrived());
  EXPECT_FALSE(log.all().contains("sess-1"));
  loginframe::setStartPageFlag(false);
}

// Signed in with a session of another account: the question; no clears,
// yes changes the user, which ends in the session's sign-in.
TEST_F(LaunchTest, SignedInAnotherAccountAsksBeforeTheChangeOfUser) {
  window_->setUserStatus(loginframe::kConOn, loginframe::kSignedIn);
  boxes_.result = 0;
  window_->directJoinMeeting({{"sessionId", "sess-2"}, {"id", "1"}});
  EXPECT_EQ(questions(), QStringList{"是否切换用户，登录指定账户"});
  EXPECT_TRUE(window_->pendingLaunchParams().isEmpty());
  EXPECT_TRUE(sessions_.isEmpty());
  EXPECT_EQ(window_->userStatus(), loginframe::kSignedIn);

  boxes_.result = 1;
  window_->directJoinMeeting({{"sessionId", "sess-2"}, {"id", "1"}});
  EXPECT_EQ(window_->userStatus(), loginframe::kSignedOut);
  EXPECT_EQ(sessions_, QStringList{"sess-2"});
  EXPECT_TRUE(window_->pendingLaunchParams().isEmpty());
  loginframe::setStartPageFlag(false);
}

// In the meeting of room 900100: the same room only shows the tip; another
// room asks, and a yes leaves with 457 keeping the parameters, a no
// clears them so that nothing happens when the meeting ends.
TEST_F(LaunchTest, InAMeetingTheSameRoomTipsAndAnotherAsks) {
  RoomWindow* room = enterMeeting();
  ASSERT_TRUE(room);
  ASSERT_EQ(window_->userStatus(), loginframe::kMeetingFromMain);
  QSignalSpy leaves(room, &RoomWindow::sig_room_levae);

  window_->directJoinMeeting({{"id", "900100"}});
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_TRUE(leaves.isEmpty());
  EXPECT_TRUE(window_->pendingLaunchParams().isEmpty());

  const struct {
    int answer;
    int leaves;
    bool kept;
  } answers[] = {{0, 0, false}, {1, 1, true}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.answer);
    boxes_.boxes.clear();
    leaves.clear();
    boxes_.result = a.answer;
    window_->directJoinMeeting({{"id", "6"}, {"name", "bob"}});
    EXPECT_EQ(questions(), QStringList{"是否退出当前房间，加入指定房间"});
    ASSERT_EQ(leaves.size(), a.leaves);
    if (a.leaves)
      EXPECT_EQ(leaves[0][0].toInt(), 457);
    EXPECT_EQ(!window_->pendingLaunchParams().isEmpty(), a.kept);
  }
}

// The parameters kept for the meeting's end are handled when the status
// leaves the meeting: signed in, no session -> the join by number.
TEST_F(LaunchTest, KeptParametersGoOnWhenTheMeetingEnds) {
  ASSERT_TRUE(enterMeeting());
  boxes_.result = 1;
  window_->directJoinMeeting({{"id", "6"}});
  ASSERT_FALSE(window_->pendingLaunchParams().isEmpty());
  // Another status than a meeting's end changes nothing.
  window_->applyActionStatus();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window_->pendingLaunchParams().isEmpty());

  window_->setUserStatus(loginframe::kConOn, loginframe::kSignedIn);
  window_->applyActionStatus();
  QCoreApplication::processEvents();
  // No name is remembered: the main window's page waits with the number.
  EXPECT_EQ(window_->joinPage()->form()->lineEdit_roomId->text(), "6");
}

}  // namespace
