// The join page's road from a typed number to a room window, inside a real
// login window (its start-up worker on a fake engine): the form's checks,
// the guest and member roads, the room parameters' gates, the password
// check, the token, the room frame on a FakeRoom, the join result, the
// history and the frame's close reasons. Replies of the meeting service
// come from a helper thread as the HTTP thread sends them; the conference
// agent calls the library's simulation, whose answers run on its own
// callback thread.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "agents/agent_sim_test.h"
#include "agents/conference_agent.h"
#include "agents/sdk_agent.h"
#include "core/keep_data.h"
#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "lobby/c_pass_validate_dlg.h"
#include "lobby/loginjoin.h"
#include "lobby/testing/recording_face_once.h"
#include "login/loginframe.h"
#include "login/testing/held_sdk_agent.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "shell/app_dir.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_init_engine.h"
#include "testing/fake_room.h"
#include "testing/qt_log_capture.h"
#include "testing/qt_wait.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"
#include "testing/thread_handover.h"
#include "ui_joinpage.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// Each message key of the road translates to itself.
const char* const kKeys[] = {
    "nyx3.join.fail.roomid_contain_space", "nyx3.join.fail.roomid_is_empty",
    "nyx3.join.fail.user_name_empty",      "nyx3.join.fail.meeting_is_closed",
    "nyx3.join.fail.roomid_wrong",         "nyx3.join.fail.connect_net",
    "nyx3.join.fail.get_room_token",
};

// One request that left through the REST front end.
struct Sent {
  QString kind;
  QStringList args;
};

class JoinRoadTest : public ::testing::Test {
 protected:
  JoinRoadTest()
      : face_(recordingFaceOnce()), window_(nullptr, [this] { return &engine_; }) {}

  void SetUp() override {
    ASSERT_EQ(mxsim::SignIn("alice"), 0);
    mxsim::Reset();
    Conference_Agent::instance();

    QDir().mkpath(getDataPath() + "custom");
    QFile texts(getDataPath() + "custom/join_texts.json");
    ASSERT_TRUE(texts.open(QIODevice::WriteOnly));
    QStringList pairs;
    for (const char* key : kKeys)
      pairs << QString("\"%1\": \"%1\"").arg(key);
    texts.write(("{" + pairs.join(",") + "}").toUtf8());
    texts.close();
    oldTexts_ = getStringVarsFile();
    setStringVarsFile("custom/join_texts.json");

    join_ = window_.joinPage();
    ASSERT_NE(join_, nullptr);
    join_->setClock([] { return qint64(1700000000); });
    setRoomWindowParts(room_.parts(CSettingManager::instance()));
    CSettingManager::instance()->setUserId("stored@20");
    helper_.start();

    HttpSender* s = HttpSender::instance();
    QObject::connect(s, &HttpSender::sig_http_environmentInfo_request, &catcher_,
                     [this](QString id, QString url, bool v) {
                       sent_.push_back({"environment", {id, url, v ? "true" : "false"}});
                     });
    QObject::connect(s, &HttpSender::sig_requestRoomToken, &catcher_,
                     [this](QString url, QString room, QString name) {
                       sent_.push_back({"token", {url, room, name}});
                       typeAtToken_ = CHttpHandle::instance()->requestType();
                     });
    QObject::connect(s, &HttpSender::sig_http_room_pass_validate, &catcher_,
                     [this](QString url, QString room, QString digest) {
                       sent_.push_back({"password", {url, room, digest}});
                     });
  }

  void TearDown() override {
    if (CWndManger* frame = loginjoin::roomFrame())
      delete frame;
    settle();
    helper_.quit();
    helper_.wait();
    room_.drain();
    setRoomWindowParts(RoomWindowParts());
    setStringVarsFile(oldTexts_);
    drainAgentThread();
    mxsim::WaitIdle();
    Logout();
    MXSDK_UnInitialize();
    mxsim::Reset();
  }

  // Emits |reply| on the helper thread, as the HTTP thread does, and lets
  // the page handle it.
  void fromHttpThread(std::function<void()> reply) {
    runOnThread(&helper_, std::move(reply));
    settle();
  }
  void settle() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }
  void type(const QString& number, const QString& name) {
    join_->form()->lineEdit_roomId->setText(number);
    join_->form()->comboBox_userName->setEditText(name);
  }
  void replyParams(ParamInfo info, bool ok = true) {
    fromHttpThread([info, ok] { Q_EMIT CHttpHandle::instance()->sig_get_param_respond(ok, info); });
  }
  static ParamInfo goodParams(bool lock = false, bool password = false) {
    ParamInfo p;
    p.ret = 0;
    p.msg = "success";
    p.is_lock = lock;
    p.is_have_password = password;
    p.room_password = "roompw-77";
    return p;
  }
  // The road up to the room frame, the engine ready: a member (own id and
  // own room given) or a guest.
  CWndManger* enterAs(bool member, const QString& userId = "bob@20",
                      const QString& ownRoom = QString()) {
    join_->setLoginState(member);
    join_->m_userId = userId;
    join_->m_ownRoomId = ownRoom;
    join_->_joinRoomId = "900100";
    join_->m_userName = "Bob";
    join_->m_roomParams = goodParams();
    join_->enterRoom();
    return loginjoin::roomFrame();
  }
  // The room's answer to the join, from the room's thread.
  void roomAnswers(int result) {
    room_.fire([result](vexo::nyx::IRoom::IListener* l) { l->onJoinResult(result); });
    room_.drain();
    settle();
  }
  QStringList boxTexts() const {
    QStringList out;
    for (const auto& b : boxes_.boxes)
      out << b.text;
    return out;
  }
  std::vector<Sent> sentOf(const QString& kind) const {
    std::vector<Sent> out;
    for (const Sent& s : sent_)
      if (s.kind == kind)
        out.push_back(s);
    return out;
  }

  EngineFace* face_;
  FakeInitEngine engine_;
  RecordingBoxPresenter boxes_;
  HeldSdkAgent heldAgent_;
  loginframe window_;
  loginjoin* join_ = nullptr;
  FakeRoom room_{"900100"};
  QThread helper_;
  QObject catcher_;
  std::vector<Sent> sent_;
  int typeAtToken_ = 0;
  QString oldTexts_;
};

TEST_F(JoinRoadTest, TheFormsChecksStopBeforeAnythingIsSent) {
  struct Case {
    const char* number;
    const char* name;
    const char* box;     // the translation key shown, or null
    const char* joined;  // the number the road goes on with
  } cases[] = {
      {"12 34", "Bob", "nyx3.join.fail.roomid_contain_space", nullptr},
      {"1-2 3", "Bob", "nyx3.join.fail.roomid_contain_space", nullptr},
      {"- 5", "Bob", "nyx3.join.fail.roomid_contain_space", nullptr},
      {"", "Bob", "nyx3.join.fail.roomid_is_empty", nullptr},
      {"---", "Bob", "nyx3.join.fail.roomid_is_empty", nullptr},
      {"900100", "  ", "nyx3.join.fail.user_name_empty", nullptr},
      {"  900-100 ", " Bob ", nullptr, "900100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    boxes_.boxes.clear();
    sent_.clear();
    join_->setLoginState(false);
    join_->form()->pushButton_join->setEnabled(true);
    type(u8(c.number), u8(c.name));
    join_->form()->pushButton_join->click();
    if (c.box) {
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      EXPECT_EQ(boxTexts().first(), c.box);
      EXPECT_TRUE(sent_.empty());
      EXPECT_TRUE(join_->form()->pushButton_join->isEnabled());
      if (QString(c.box).endsWith("user_name_empty")) {
        EXPECT_TRUE(join_->form()->comboBox_userName->currentText().isEmpty());
      }
      continue;
    }
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(join_->_joinRoomId, c.joined);
    EXPECT_EQ(join_->m_userName, "Bob");
    EXPECT_FALSE(join_->form()->pushButton_join->isEnabled());
  }
}

TEST_F(JoinRoadTest, AGuestAsksForAVisitorEnvironmentAMemberForTheConference) {
  CSettingManager::instance()->setConfApp("platform.example");
  type("900100", "Guest");
  join_->form()->pushButton_join->click();
  ASSERT_EQ(sentOf("environment").size(), 1u);
  EXPECT_EQ(sentOf("environment")[0].args,
            QStringList({"vistor1700000000", CSettingManager::instance()->getConfApp(), "false"}));
  EXPECT_EQ(join_->m_guestId, "vistor1700000000");
  EXPECT_TRUE(mxsim::JournalOf("GetConferenceInfo").empty());

  // The visitor's environment reply signs it in under its visitor id.
  PBS_UserInfo env;
  env.UserId = "platform-id";
  env.AppId = "app";
  fromHttpThread([env] {
    Q_EMIT CHttpHandle::instance()->sig_get_environmentInfo_unLogin_respond(env);
  });
  EXPECT_EQ(window_.loginRespond().user_id, "vistor1700000000@20");
  EXPECT_EQ(CSettingManager::instance()->getUserId(), "vistor1700000000@20");

  sent_.clear();
  join_->setLoginState(true);
  join_->form()->pushButton_join->setEnabled(true);
  type("900200", "Member");
  join_->form()->pushButton_join->click();
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(join_->m_pendingOp, loginjoin::kOpMemberJoin);
  const auto rows = mxsim::JournalOf("GetConferenceInfo");
  ASSERT_EQ(rows.size(), 1u);
  bool named = false;
  for (const mxsdk::Arg& a : rows[0].args)
    named = named || a.bytes == "900200";
  EXPECT_TRUE(named);
}

TEST_F(JoinRoadTest, TheRoomParametersGatesByLockPasswordAndOwnRoom) {
  struct Case {
    bool member;
    bool ownRoom;
    bool lock;
    bool password;
    const char* outcome;  // "lock", "password" or "token"
  } cases[] = {
      {false, false, false, false, "token"},   {false, false, true, false, "lock"},
      {false, false, false, true, "password"}, {false, false, true, true, "lock"},
      {true, false, true, false, "lock"},      {true, false, false, true, "password"},
      {true, true, true, true, "token"},       {true, true, false, false, "token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.member << c.ownRoom << c.lock << c.password);
    boxes_.boxes.clear();
    sent_.clear();
    join_->passValidateDlg()->hide();
    join_->setLoginState(c.member);
    join_->m_ownRoomId = c.ownRoom ? "900100" : "700700";
    join_->_joinRoomId = "900100";
    join_->m_userName = "Bob";
    join_->setPage(loginjoin::kPageLoad);
    replyParams(goodParams(c.lock, c.password));
    const QString outcome = u8(c.outcome);
    EXPECT_EQ(join_->m_roomParams.is_lock, c.lock);
    EXPECT_EQ(boxTexts(), outcome == "lock" ? QStringList({u8("房间已经锁定，禁止加入会议！")})
                                            : QStringList());
    EXPECT_EQ(join_->passValidateDlg()->isVisible(), outcome == "password");
    EXPECT_EQ(sentOf("token").size(), outcome == "token" ? 1u : 0u);
    if (outcome != "token") {
      EXPECT_EQ(join_->page(), loginjoin::kPageJoin);
      EXPECT_TRUE(join_->form()->pushButton_join->isEnabled());
    }
  }
  join_->passValidateDlg()->hide();
}

TEST_F(JoinRoadTest, FailedRepliesGoBackToTheFormWithTheirMessage) {
  struct Case {
    const char* reply;  // "params" or "token"
    int ret;
    const char* msg;
    const char* box;
  } cases[] = {
      {"params", 10501, "", "nyx3.join.fail.meeting_is_closed"},
      {"params", 10502, "", "nyx3.join.fail.roomid_wrong"},
      {"params", -1, "服务器忙", "服务器忙"},
      {"params", 7, "", "nyx3.join.fail.connect_net"},
      {"token", 10103, "", "nyx3.join.fail.get_room_token"},
      {"token", -1, "令牌失败", "令牌失败"},
      {"token", 42, "", "nyx3.join.fail.connect_net"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reply << " " << c.ret);
    boxes_.boxes.clear();
    join_->setPage(loginjoin::kPageLoad);
    join_->form()->pushButton_join->setEnabled(false);
    if (QString(c.reply) == "params") {
      ParamInfo p;
      p.ret = c.ret;
      p.msg = u8(c.msg);
      replyParams(p);
    } else {
      RoomToken t;
      t.ret = c.ret;
      t.msg = u8(c.msg);
      fromHttpThread([t] { Q_EMIT CHttpHandle::instance()->sig_room_token_respond(true, t); });
    }
    EXPECT_EQ(boxTexts(), QStringList({u8(c.box)}));
    EXPECT_EQ(join_->page(), loginjoin::kPageJoin);
    EXPECT_TRUE(join_->form()->pushButton_join->isEnabled());
    EXPECT_TRUE(engine_.calls().empty());
  }
}

TEST_F(JoinRoadTest, ThePasswordTravelsAsItsDigestAndNoSecretIsLogged) {
  QtLogCapture log;
  CSettingManager::instance()->setInitSite("meet.example");
  join_->setLoginState(false);
  join_->_joinRoomId = "900100";
  join_->m_userName = "Bob";
  replyParams(goodParams(false, true));
  ASSERT_TRUE(join_->passValidateDlg()->isVisible());

  // A wrong password, then a failure with the service's text, then the
  // right one.
  const QString digest = "a8105204604a0b11e916f3879aae3b0b";  // MD5 of "密码"
  Q_EMIT join_->passValidateDlg()->sig_confirm_click(u8("密码"));
  ASSERT_EQ(sentOf("password").size(), 1u);
  EXPECT_EQ(sentOf("password")[0].args,
            QStringList({CSettingManager::instance()->getInitSite(), "900100", digest}));
  struct Case {
    bool ok;
    int ret;
    const char* msg;
    const char* box;
  } failures[] = {{true, 3, "wrong", "密码错误"},
                  {true, 0, "Success", "密码错误"},  // the word is case-sensitive
                  {false, 0, "success", "密码错误"},
                  {true, -1, "服务不可用", "服务不可用"}};
  for (const Case& c : failures) {
    SCOPED_TRACE(c.msg);
    boxes_.boxes.clear();
    PassValidate r;
    r.ret = c.ret;
    r.msg = u8(c.msg);
    const bool ok = c.ok;
    fromHttpThread([r, ok] { Q_EMIT CHttpHandle::instance()->sig_room_pass_invalidate(ok, r); });
    EXPECT_EQ(boxTexts(), QStringList({u8(c.box)}));
    EXPECT_TRUE(join_->passValidateDlg()->isVisible());
  }
  // The dialog holds the typed text when the service accepts it.
  auto* field = join_->passValidateDlg()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->setText(u8("密码"));
  CHttpHandle::instance()->setRequestType(1003);
  PassValidate good;
  good.ret = 0;
  good.msg = "success";
  fromHttpThread([good] { Q_EMIT CHttpHandle::instance()->sig_room_pass_invalidate(true, good); });
  EXPECT_EQ(join_->m_roomParams.room_password, u8("密码"));
  EXPECT_TRUE(join_->passValidateDlg()->password().isEmpty());
  EXPECT_FALSE(join_->passValidateDlg()->isVisible());
  EXPECT_EQ(join_->page(), loginjoin::kPageLoad);
  ASSERT_EQ(sentOf("token").size(), 1u);
  EXPECT_EQ(typeAtToken_, 1005);

  const QString all = log.all();
  for (const QString& secret : {u8("密码"), digest, QString("roompw-77")})
    EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
}

TEST_F(JoinRoadTest, TheTokenStartsTheEngineWithTheJoinTagAndTheRoomOpens) {
  QtLogCapture log;
  CSettingManager::instance()->setInitSite("meet.example");
  CSettingManager::instance()->setSiteId("old");
  join_->setLoginState(true);
  join_->m_ownRoomId = "900100";
  join_->_joinRoomId = "900100";
  join_->m_userName = "Bob";
  replyParams(goodParams());
  ASSERT_EQ(sentOf("token").size(), 1u);
  EXPECT_EQ(sentOf("token")[0].args, QStringList({CSettingManager::instance()->getInitSite(), "900100", "Bob"}));

  engine_.script(0, 0);
  RoomToken t;
  t.ret = 0;
  t.room_token = "room-token-1";
  t.site_id = "7";
  fromHttpThread([t] { Q_EMIT CHttpHandle::instance()->sig_room_token_respond(true, t); });
  EXPECT_EQ(CSettingManager::instance()->getSiteId(), "7");
  EXPECT_EQ(CSettingManager::instance()->getRoomToken(), "room-token-1");
  // The worker initialises; its answer opens the room.
  ASSERT_TRUE(waitFor([&] { return loginjoin::roomFrame() != nullptr; }));
  ASSERT_EQ(engine_.calls().size(), 2u);  // uninit, then init
  EXPECT_EQ(engine_.calls()[1].token, "room-token-1");
  EXPECT_EQ(join_->engineAnswers(), 1);
  EXPECT_EQ(CSettingManager::instance()->getRoomId(), "900100");
  EXPECT_EQ(room_.calls().filter("join(").size(), 1);
  // The parameters' room password went to the settings store, not the log.
  EXPECT_EQ(CSettingManager::instance()->getRoomParams().room_password, "roompw-77");
  EXPECT_FALSE(log.all().contains("roompw-77"));

  // With the engine ready (a member's frame leaves it so) the next join
  // enters at once.
  delete loginjoin::roomFrame();
  settle();
  sent_.clear();
  replyParams(goodParams());
  EXPECT_TRUE(sent_.empty());
  EXPECT_NE(loginjoin::roomFrame(), nullptr);
}

TEST_F(JoinRoadTest, OnlyTheEngineOfThisPagesTokenOpensARoom) {
  // A join-tagged initialisation the page did not ask for opens nothing.
  engine_.script(0, 0);
  window_.requestSdkInit("other", true);
  ASSERT_TRUE(waitFor([&] { return join_->engineAnswers() == 1; }));
  EXPECT_EQ(loginjoin::roomFrame(), nullptr);
  EXPECT_TRUE(room_.calls().filter("join(").isEmpty());
}

TEST_F(JoinRoadTest, TheRoomWindowsRequestsReachTheMainWindowAndThePage) {
  CWndManger* frame = enterAs(true);
  ASSERT_NE(frame, nullptr);
  QSignalSpy sharingEnd(window_.mainWindow(), &hubclient::sig_WirelessSharingBtn_close);
  Q_EMIT frame->getRoomWindow()->sig_WirelessSharing_close();
  EXPECT_EQ(sharingEnd.size(), 1);
  // The invitation request comes back to the page through the main window.
  Q_EMIT frame->getRoomWindow()->sig_Invite_onConference();
  EXPECT_TRUE(join_->isVisible());
  EXPECT_EQ(join_->page(), loginjoin::kPageInvite);
}

// The room hides the lobby as it joins: a member's shown main window is
// minimised, a guest's never shown one stays unmapped.
TEST_F(JoinRoadTest, TheRoomMinimisesTheMembersLobbyAndLeavesAGuestWithout) {
  for (bool member : {true, false}) {
    SCOPED_TRACE(member);
    hubclient* main = window_.mainWindow();
    main->hide();
    if (member)
      main->show();
    CWndManger* frame = enterAs(member);
    ASSERT_NE(frame, nullptr);
    Q_EMIT frame->getRoomWindow()->sig_hideMainWidget();
    EXPECT_EQ(main->isVisible(), member);
    EXPECT_EQ(main->isMinimized(), member);
    main->showNormal();
    main->hide();
    delete frame;
    settle();
  }
}

TEST_F(JoinRoadTest, TheHostJoinNeedsTheExactCreatorOrTheOwnRoom) {
  struct Case {
    bool member;
    const char* userId;
    const char* creator;
    const char* ownRoom;
    const char* paramsMsg;
    const char* joinedAs;  // the room's user
    bool host;
  } cases[] = {
      {true, "alice@20", "alice", "", "success", "alice@20", true},
      {true, "alice", "alice", "", "success", "alice@20", true},
      {true, "xalice@20", "alice", "", "success", "stored@20", false},
      {true, "alice@20", "alic", "", "success", "stored@20", false},
      {true, "bob@20", "alice", "900100", "", "bob@20", true},
      {true, "bob@20", "alice", "700700", "success", "stored@20", false},
      {true, "bob@20", "", "", "", "stored@20", false},
      {false, "alice@20", "alice", "900100", "success", "stored@20", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.member << " " << c.userId << " " << c.creator);
    room_.clearCalls();
    join_->m_confInfo.ownerId = c.creator;
    join_->setLoginState(c.member);
    join_->m_userId = c.userId;
    join_->m_ownRoomId = c.ownRoom;
    join_->_joinRoomId = "900100";
    join_->m_userName = "Bob";
    join_->m_roomParams = goodParams();
    join_->m_roomParams.msg = c.paramsMsg;
    join_->enterRoom();
    CWndManger* frame = loginjoin::roomFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getRoomWindow()->isHostAtJoin(), c.host);
    EXPECT_EQ(room_.calls().filter("join(").size(), 1);
    EXPECT_EQ(room_.calls().filter(QString("join(%1,Bob,").arg(c.joinedAs)).size(), 1)
        << room_.calls().join(" ").toStdString();
    EXPECT_TRUE(frame->testAttribute(Qt::WA_DeleteOnClose));
    if (!c.member) {
      EXPECT_TRUE(join_->m_userId.isEmpty());
      EXPECT_TRUE(join_->m_ownRoomId.isEmpty());
    }
    delete frame;
    settle();
  }
}

TEST_F(JoinRoadTest, TheJoinResultSetsTheStatusAndKeepsThreeNumbers) {
  struct Case {
    bool member;
    const char* userId;
    const char* ownRoom;
    int status;
  } cases[] = {{true, "bob@20", "900100", 517}, {true, "bob@20", "700700", 519},
               {false, "", "", 520}};
  CKeepData* kept = window_.keepData();
  kept->recentRooms = QStringList({"111", "222", "333"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    window_.setLobbyFree(true);
    join_->show();
    QSignalSpy status(join_, &loginjoin::sig_update_status);
    CWndManger* frame = enterAs(c.member, c.userId, c.ownRoom);
    ASSERT_NE(frame, nullptr);
    roomAnswers(0);
    ASSERT_GE(status.size(), 1);
    EXPECT_EQ(status.last().at(0).toInt(), c.status);
    EXPECT_EQ(status.last().at(1).toInt(), 258);
    EXPECT_EQ(window_.userStatus(), c.status);
    EXPECT_TRUE(join_->inMeeting());
    EXPECT_TRUE(window_.inMeeting());
    EXPECT_FALSE(join_->isVisible());
    EXPECT_TRUE(frame->isVisible());
    // The oldest numbers go; a number already held changes nothing.
    EXPECT_EQ(kept->recentRooms, QStringList({"222", "333", "900100"}));
    EXPECT_EQ(join_->form()->comboBox_roomId->itemText(0), "900100");
    EXPECT_EQ(join_->form()->comboBox_roomId->count(), 3);
    delete frame;
    settle();
  }
  CKeepData reread;
  reread.load();
  EXPECT_EQ(reread.recentRooms, QStringList({"222", "333", "900100"}));
}

TEST_F(JoinRoadTest, AFailedJoinDestroysTheFrameAndFreesTheLobby) {
  window_.setLobbyFree(false);
  CWndManger* frame = enterAs(true);
  QPointer<CWndManger> watched(frame);
  roomAnswers(1005);
  EXPECT_EQ(loginjoin::roomFrame(), nullptr);
  ASSERT_TRUE(waitFor([&] { return watched.isNull(); }));
  EXPECT_FALSE(join_->inMeeting());
  EXPECT_FALSE(window_.inMeeting());
  EXPECT_TRUE(join_->isVisible());
  EXPECT_TRUE(join_->_joinRoomId.isEmpty());
  EXPECT_EQ(join_->page(), loginjoin::kPageJoin);
}

TEST_F(JoinRoadTest, CloseReasonsForMembersAndGuests) {
  struct Case {
    bool member;
    int reason;
    bool busy;
    bool quits;  // the member quit goes to the agent
    int status;  // 0: unchanged
  } cases[] = {
      {true, 200, true, false, 0},  {true, 404, false, false, 0},
      {true, 0, false, true, 513},  {false, 200, true, false, 0},
      {false, 404, false, false, 0}, {false, 457, false, true, 514},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.member << " " << c.reason);
    mxsim::Reset();
    CWndManger* frame = enterAs(c.member);
    roomAnswers(0);
    join_->setBusy(c.reason == 404);
    QSignalSpy status(join_, &loginjoin::sig_update_status);
    Q_EMIT frame->sig_close_hide(c.reason);
    settle();
    EXPECT_EQ(join_->isBusy(), c.busy);
    EXPECT_EQ(window_.joinPageLeaveFlag(), c.busy);
    EXPECT_EQ(mxsim::JournalOf("MemberQuitConference").size(), c.quits ? 1u : 0u);
    EXPECT_EQ(join_->inMeeting(), !c.quits);
    EXPECT_EQ(window_.inMeeting(), !c.quits);
    if (c.status) {
      ASSERT_EQ(status.size(), 1);
      EXPECT_EQ(status[0].at(0).toInt(), c.status);
      EXPECT_TRUE(join_->m_userName.isEmpty());
      EXPECT_EQ(join_->isVisible(), !c.member);
    } else {
      EXPECT_EQ(status.size(), 0);
    }
    join_->hide();
    delete frame;
    settle();
  }
}

// After the meeting the guest's page is its only window: it comes back on
// the join form, titled as the quick join (a guest who came by launch
// parameters never saw that entry: the form's own title is the wireless
// sharing's), with the button the join disabled enabled again.
TEST_F(JoinRoadTest, AGuestsPageComesBackReadyForTheNextJoin) {
  CWndManger* frame = enterAs(false);
  ASSERT_NE(frame, nullptr);
  roomAnswers(0);
  join_->form()->pushButton_join->setEnabled(false);
  join_->setPage(loginjoin::kPageLoad);
  Q_EMIT frame->sig_close_hide(457);
  settle();
  EXPECT_TRUE(join_->isVisible());
  EXPECT_EQ(join_->page(), loginjoin::kPageJoin);
  EXPECT_EQ(join_->form()->joinpage_title_lab->text(), QString::fromUtf8("快速入会"));
  EXPECT_TRUE(join_->form()->pushButton_join->isEnabled());
  join_->hide();
  delete frame;
  settle();
}

TEST_F(JoinRoadTest, AGuestsDestroyedFrameReleasesTheEngine) {
  for (bool member : {true, false}) {
    SCOPED_TRACE(member);
    window_.uninitEngine();
    engine_.script(0, 0);
    window_.requestSdkInit("t", false);
    ASSERT_TRUE(waitFor([&] { return window_.isEngineReady(); }));
    CWndManger* frame = enterAs(member);
    ASSERT_NE(frame, nullptr);
    const size_t before = engine_.calls().size();
    delete frame;
    settle();
    EXPECT_EQ(loginjoin::roomFrame(), nullptr);
    EXPECT_FALSE(join_->inMeeting());
    EXPECT_EQ(window_.isEngineReady(), member);
    if (!member) {
      ASSERT_TRUE(waitFor([&] { return engine_.calls().size() > before; }));
      EXPECT_EQ(engine_.calls().back().name, "uninit");
    }
  }
}

TEST_F(JoinRoadTest, OtherThreadsRepliesMeetTheUsersClicksAndTheWorkersStart) {
  // The conference agent's answers come from the library's thread, the
  // meeting service's from the HTTP thread, the engine's from the worker,
  // while the user presses join again and again.
  std::atomic<int> infos{0};
  QObject::connect(Conference_Agent::instance(), &Conference_Agent::sig_onGetConferenceInfo,
                   &catcher_, [&](Agent_RequestGetConfInfo, int, Agent_ConfInfo, QString) {
                     ++infos;
                   });
  mxsim::Script("GetConferenceInfo", [](const mxsim::Row& call) {
    mxsim::ConferenceTable()->onGetConferenceInfo(call.key, 200, nullptr, "");
  });
  join_->setLoginState(true);
  const int rounds = 12;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    join_->m_ownRoomId = "900100";
    join_->m_userId = "ann@20";
    window_.uninitEngine();
    engine_.script(0, 0);
    window_.requestSdkInit("t", false);
    const ParamInfo params = goodParams(true, true);
    RoomToken token;
    token.ret = 0;
    token.room_token = "tok";
    postToThread(&helper_, [params, token] {
      Q_EMIT CHttpHandle::instance()->sig_get_param_respond(true, params);
      Q_EMIT CHttpHandle::instance()->sig_room_token_respond(true, token);
    });
    join_->form()->pushButton_join->setEnabled(true);
    type("900100", "Ann");
    join_->form()->pushButton_join->click();
    ASSERT_TRUE(waitFor([&] { return infos.load() == round + 1 && loginjoin::roomFrame(); }));
    EXPECT_EQ(join_->_joinRoomId, "900100");
    delete loginjoin::roomFrame();
    settle();
  }
  EXPECT_EQ(mxsim::JournalOf("GetConferenceInfo").size(), size_t(rounds));
}

TEST_F(JoinRoadTest, LaunchParametersTakeAGuestAllTheWayIntoTheRoom) {
  // The conference service answers from the library's thread: the
  // conference of the number, then the member join.
  auto block = std::make_unique<ConferenceInfoData>();
  std::memset(block.get(), 0, sizeof(ConferenceInfoData));
  mxsim::FillText(block->confId, "900100");
  ConferenceInfoData* info = block.get();
  mxsim::Script("GetConferenceInfo", [info](const mxsim::Row& call) {
    mxsim::ConferenceTable()->onGetConferenceInfo(call.key, 200, info, "");
  });
  mxsim::Script("MemberJoinConference", [info](const mxsim::Row& call) {
    mxsim::ConferenceTable()->onMemberJoinConference(call.key, 200, info, "");
  });
  std::vector<QStringList> paramRequests;
  QObject::connect(HttpSender::instance(), &HttpSender::sig_requestParams, &catcher_,
                   [&](QString url, QString room, bool host, QString session, bool login) {
                     paramRequests.push_back({url, room, host ? "1" : "0", session,
                                              login ? "1" : "0"});
                   });
  engine_.script(0, 0);
  QSignalSpy status(join_, &loginjoin::sig_update_status);

  window_.directJoinMeeting({{"id", "900100"}, {"name", "guest"}});
  ASSERT_EQ(sentOf("environment").size(), 1u);
  PBS_UserInfo env;
  env.UserId = "platform-id";
  fromHttpThread([env] {
    Q_EMIT CHttpHandle::instance()->sig_get_environmentInfo_unLogin_respond(env);
  });
  // The IM service reports the visitor connected.
  fromHttpThread([] { Q_EMIT SDK_Agent::instance()->sig_onConnectState(Agent_ConnectState()); });
  ASSERT_TRUE(waitFor([&] { return !paramRequests.empty(); }));
  EXPECT_EQ(paramRequests[0][1], "900100");
  EXPECT_EQ(paramRequests[0][3], "");  // a guest has no session
  EXPECT_EQ(join_->m_pendingOp, loginjoin::kOpGuestJoin);
  const auto joins = mxsim::JournalOf("MemberJoinConference");
  ASSERT_EQ(joins.size(), 1u);

  replyParams(goodParams());
  ASSERT_EQ(sentOf("token").size(), 1u);
  EXPECT_EQ(sentOf("token")[0].args[2], "guest");
  RoomToken t;
  t.ret = 0;
  t.room_token = "guest-token";
  fromHttpThread([t] { Q_EMIT CHttpHandle::instance()->sig_room_token_respond(true, t); });
  ASSERT_TRUE(waitFor([&] { return loginjoin::roomFrame() != nullptr; }));
  EXPECT_EQ(room_.calls().filter("join(vistor1700000000@20,guest,").size(), 1)
      << room_.calls().join(" ").toStdString();
  roomAnswers(0);
  ASSERT_FALSE(status.isEmpty());
  EXPECT_EQ(status.last().at(0).toInt(), 520);
  EXPECT_TRUE(loginjoin::roomFrame()->isVisible());
  EXPECT_TRUE(window_.pendingLaunchParams().isEmpty());
}

TEST_F(JoinRoadTest, LaunchParametersJoinAsAGuestButNotDuringAMeeting) {
  QtLogCapture log;
  // Without a name (none given, none remembered) the page waits for one.
  CSettingManager::instance()->setIsUserNext(false);
  window_.directJoinMeeting({{"id", "700700"}});
  EXPECT_TRUE(join_->isVisible());
  EXPECT_EQ(join_->form()->lineEdit_roomId->text(), "700700");
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(boxes_.boxes.empty());
  join_->hide();

  window_.directJoinMeeting({{"id", "900-100"}, {"name", "guest"}, {"isOpenVideo", "TRUE"}});
  EXPECT_TRUE(join_->isVisible());
  EXPECT_EQ(join_->form()->lineEdit_roomId->text(), "900-100");
  EXPECT_TRUE(join_->form()->checkBox_con_video->isChecked());
  EXPECT_FALSE(join_->form()->checkBox_con_audio->isChecked());
  EXPECT_EQ(join_->_joinRoomId, "900100");
  EXPECT_EQ(sentOf("environment").size(), 1u);
  EXPECT_TRUE(window_.paramsArrived());

  // In a meeting the fields fill, and nothing leaves.
  sent_.clear();
  mxsim::Reset();
  join_->setInMeeting(true);
  join_->joinWithParams("555", "late", "pw", false, true);
  EXPECT_EQ(join_->form()->lineEdit_roomId->text(), "555");
  EXPECT_EQ(join_->form()->comboBox_userName->currentText(), "late");
  EXPECT_TRUE(join_->form()->checkBox_con_audio->isChecked());
  EXPECT_EQ(log.count("meeting now ,not need join"), 1);
  EXPECT_TRUE(sent_.empty());
  join_->setLoginState(true);
  join_->joinWithParams("555", "late", "pw", false, true);
  EXPECT_TRUE(mxsim::Journal().empty());
  EXPECT_FALSE(log.all().contains("pw\""));

  // The room that opens ends the launch parameters' join.
  join_->setInMeeting(false);
  enterAs(false);
  EXPECT_TRUE(window_.pendingLaunchParams().isEmpty());
  EXPECT_FALSE(window_.paramsArrived());
}

}  // namespace
