// The login window's sign-in roads: the account platform, a session id and
// the main window's re-login, driven by replies handed straight to the
// window's slots (as the web-service client's queued signals reach them),
// with the requests caught as they leave through HttpSender.

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QTimerEvent>

#include "agents/im_agent.h"
#include "agents/sdk_agent.h"
#include "core/keep_data.h"
#include "gtest/gtest.h"
#include "http/http_sender.h"
#include "lobby/loginjoin.h"
#include "login/loginframe.h"
#include "login/testing/held_sdk_agent.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "widgets/c_tips_msg.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_init_engine.h"
#include "testing/qt_log_capture.h"
#include "testing/recording_box_presenter.h"
#include "ui_loginframe.h"

namespace {

// Drives one login window by calling its slots and watches what comes out: requests emitted by the
// shared HttpSender, the window's own state, and values saved in CSettingManager. The fixture
// gives the window a fake engine, a recorder for message boxes and a clock that the tests set by
// hand. Its helpers walk the account road in a fixed order: form, environment reply,
// authentication reply, room token, engine start. A test stops at one of these steps or feeds a
// table of replies, and because the spies keep counting through a loop, they are cleared wherever
// a count is meant for one row.
QString text(const char* key) {
  return getStringVar(key);
}

// Members are built in the order of their declaration, so engine_ and the other fakes exist before
// window_, and window_ exists before init_, which spies on it. Destruction runs the other way
// round, which keeps engine_ alive for as long as the window can ask for it. Moving window_ up or
// init_ before it would break this.
class SignInRoadsTest : public testing::Test {
 protected:
  SignInRoadsTest()
      : window_(nullptr, [this] { return &engine_; }),
        env_(HttpSender::instance(), &HttpSender::sig_http_environmentInfo_request),
        auth_(HttpSender::instance(), &HttpSender::sig_http_auth_request),
        token_(HttpSender::instance(), &HttpSender::sig_http_roomtoken_request),
        book_(HttpSender::instance(), &HttpSender::sig_http_AddressBook_request),
        session_(HttpSender::instance(), &HttpSender::sig_loginbySessionid),
        relogin_(HttpSender::instance(), &HttpSender::sig_http_relogin_request),
        params_(HttpSender::instance(), &HttpSender::sig_requestParams),
        refresh_(HttpSender::instance(), &HttpSender::sig_http_refresh_session),
        init_(&window_, &loginframe::sig_initSdkWithToken) {
    // The lambda reads nowMs_ at each call, so a test moves the window's time by assigning to the
    // field.
    window_.setClock([this] { return nowMs_; });
    CSettingManager* s = CSettingManager::instance();
    s->setConfApp("platform.example:4010");
    s->setInitSite("meet.example");
    // Read back instead of repeating the literals, so the expectations hold whatever form the
    // settings manager hands out.
    confApp_ = s->getConfApp();
    site_ = s->getInitSite();
  }

  Ui::loginframeClass* ui() { return window_.form(); }
  // Index 1 is the login page; 2 is the page shown while a sign-in is under way.
  int page() { return ui()->loginStackedWidget->currentIndex(); }

  // Runs a nested event loop in slices of about 10 ms, so queued signals and timers are delivered
  // between two checks. It gives up after 5000 ms, and the condition is evaluated once more at the
  // end, so one that comes true in the last slice still counts.
  template <typename F>
  bool waitFor(F done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
      QEventLoop loop;
      QTimer::singleShot(10, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return done();
  }

  // Returns to page 1 first, because an earlier attempt in the same test may have left page 2
  // showing; this is what lets loops call it again and again. It only submits the form: the
  // replies are left to the test.
  void startRoadA(const QString& user = "alice", const QString& pwd = "secret-pw",
                  bool remember = false) {
    window_.setStackedPages(1);
    ui()->lineEdit_user->setText(user);
    ui()->lineEdit_pwd->setText(pwd);
    ui()->checkBox->setChecked(remember);
    window_.slot_login_hub();
  }
  // The user id matters to the callers: the address book request uses the part before the '@'. The
  // nickname is not ASCII, so a lossy text conversion on its way to LoginRespond would show.
  PBS_UserInfo authReply(const QString& userId = "alice@corp") {
    PBS_UserInfo a;
    a.UserId = userId;
    a.AppId = "app-1";
    a.AppToken = "app-token-1";
    a.VexaHubAccessKey = "access-1";
    a.VexaHubSecretKey = "secret-key-1";
    a.NickName = QString::fromUtf8("爱丽丝");
    return a;
  }
  PBS_UserInfo envReply(int loginWith) {
    PBS_UserInfo e;
    e.LoginWith = loginWith;
    return e;
  }
  // Signs in through the account platform up to the engine's start.
  void signInToEngine(bool remember) {
    // Set before the token reply, since that reply emits the signal that starts the engine.
    engine_.script(0, 0);
    startRoadA("alice", "secret-pw", remember);
    window_.slot_get_environmentInfo_respond(envReply(1));
    window_.slot_get_auth_respond(authReply());
    window_.slot_get_roomtoken_respond("sdk-token-1");
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test goes on with the failure recorded.
    ASSERT_TRUE(waitFor([&] { return window_.isEngineReady(); }));
  }

  QString confApp_, site_;
  // Milliseconds, as the window's clock returns them.
  qint64 nowMs_ = 1000;
  HeldSdkAgent agent_;
  FakeInitEngine engine_;
  RecordingBoxPresenter boxes_;
  loginframe window_;
  QSignalSpy env_, auth_, token_, book_, session_, relogin_, params_, refresh_,
      init_;
};

TEST_F(SignInRoadsTest, AnEmptyUserOrPasswordSendsNothing) {
  // The last row shows the order of the checks: with both fields empty the message is the one for
  // the user, so the user is looked at before the password.
  struct Case {
    const char* user;
    const char* pwd;
    const char* key;
  } cases[] = {{"", "secret-pw", "nyx3.login.fail.mail_account"},
               {"alice", "", "nyx3.login.fail.pwd_is_empty"},
               {"", "", "nyx3.login.fail.mail_account"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.pwd);
    startRoadA(c.user, c.pwd);
    EXPECT_EQ(text(c.key), ui()->label_err_tips->text());
    EXPECT_EQ(1, page());
    EXPECT_FALSE(window_.signInGuard().isActive());
  }
  // Counted after the loop, so it covers the three attempts together.
  EXPECT_EQ(0, env_.count());
}

TEST_F(SignInRoadsTest, TheEnvironmentPicksTheAccountTypeAndItsPlaceholder) {
  startRoadA();
  ASSERT_EQ(1, env_.count());
  // Only the start of this argument is fixed; what follows the prefix is left open.
  EXPECT_TRUE(env_[0][0].toString().startsWith("vistor"));
  EXPECT_EQ(confApp_, env_[0][1].toString());
  EXPECT_TRUE(env_[0][2].toBool());
  EXPECT_EQ(2, page());
  // The order of the rows matters. Value 5 changes nothing, so it expects NickId only because 3
  // comes right before it; after 2 it would have to expect Mobile. The row with 4 then shows that
  // a known value still takes effect afterwards.
  struct Case {
    int loginWith;
    const char* word;
    const char* placeholder;
  } cases[] = {{2, "Mobile", "请输入手机号"},
               {1, "AutoDetectId", "请输入用户名/邮箱/手机号"},
               {3, "NickId", "请输入用户名"},
               {5, "NickId", "请输入用户名"},  // unknown: the last ones stay
               {4, "Email", "请输入邮箱"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loginWith);
    startRoadA();
    // Without this, index 0 below would still be the request of the first row.
    auth_.clear();
    window_.slot_get_environmentInfo_respond(envReply(c.loginWith));
    ASSERT_EQ(1, auth_.count());
    EXPECT_EQ(c.word, auth_[0][0].toString().toStdString());
    EXPECT_EQ("alice", auth_[0][1].toString());
    EXPECT_EQ("secret-pw", auth_[0][2].toString());
    EXPECT_EQ(confApp_, auth_[0][3].toString());
    EXPECT_EQ(QString::fromUtf8(c.placeholder), ui()->lineEdit_user->placeholderText());
  }
}

TEST_F(SignInRoadsTest, ARefusedAuthenticationShowsThePlatformsMessageAndEndsTheRoad) {
  startRoadA();
  window_.slot_get_environmentInfo_respond(envReply(1));
  window_.show();
  window_.slot_get_auth_respond_error("401", QString::fromUtf8("密码错误"));
  EXPECT_EQ(1, page());
  ASSERT_TRUE(window_.tipWidget());
  EXPECT_TRUE(window_.tipWidget()->isVisible());
  EXPECT_EQ(QSize(218, 43), window_.tipWidget()->size());
  EXPECT_FALSE(window_.signInGuard().isActive());
  // The tip's own timer hides it after 2000 ms: driven here, not waited.
  QTimer* hide = window_.tipWidget()->findChild<QTimer*>();
  ASSERT_TRUE(hide);
  EXPECT_TRUE(hide->isActive());
  EXPECT_EQ(2000, hide->interval());
  // The direct connection type makes the call run here instead of being queued, so the tip's state
  // can be checked on the next line.
  QMetaObject::invokeMethod(hide, "timeout", Qt::DirectConnection);
  EXPECT_FALSE(window_.tipWidget()->isVisible());
  // The road is over: a late token signs nobody in.
  window_.slot_get_auth_respond(authReply());
  window_.slot_get_roomtoken_respond("late");
  EXPECT_EQ(0, token_.count());
  EXPECT_EQ(0, init_.count());
}

TEST_F(SignInRoadsTest, TheTokenStartsTheEngineAndAsksForTheAddressBook) {
  QSignalSpy initAgent(SDK_Agent::instance(), &SDK_Agent::sig_InitAgent);
  QSignalSpy dns(SDK_Agent::instance(), &SDK_Agent::sig_setInternalDNS);
  QSignalSpy envType(SDK_Agent::instance(), &SDK_Agent::sig_setServerEnvType);
  QSignalSpy imLogin(SDK_Agent::instance(), &SDK_Agent::sig_login);
  QSignalSpy confirm(IM_Agent::instance(), &IM_Agent::sig_setConfirmMsgVersionFrequency);
  // The address book is asked for the part of the user id before the '@': "alice@corp" gives
  // "alice", "bob" has no '@' and goes whole, and "@x" gives an empty account, with the request
  // still sent.
  struct Case {
    const char* userId;
    const char* bookAccount;
  } cases[] = {{"alice@corp", "alice"}, {"bob", "bob"}, {"@x", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userId);
    // These four are counted per row. The spies for the agents' set-up calls are left to add up
    // and are checked after the loop.
    token_.clear();
    book_.clear();
    init_.clear();
    imLogin.clear();
    startRoadA();
    window_.slot_get_environmentInfo_respond(envReply(1));
    window_.slot_get_auth_respond(authReply(c.userId));
    ASSERT_EQ(1, token_.count());
    EXPECT_EQ("access-1", token_[0][0].toString());
    EXPECT_EQ("secret-key-1", token_[0][1].toString());
    EXPECT_EQ(site_, token_[0][2].toString());
    ASSERT_EQ(1, imLogin.count());
    const auto request = imLogin[0][0].value<Agent_LoginRequest>();
    EXPECT_EQ(1, request.loginType);
    EXPECT_EQ(c.userId, request.userId.toStdString());
    EXPECT_EQ("app-1", request.appId);
    EXPECT_EQ("app-token-1", request.appToken);
    EXPECT_TRUE(window_.joinPage()->loginState());
    // The authentication reply alone sends the IM sign-in and the token request; the engine has to
    // wait for the room token.
    EXPECT_EQ(0, init_.count());

    window_.slot_get_roomtoken_respond("sdk-token-1");
    ASSERT_EQ(1, init_.count());
    EXPECT_EQ("sdk-token-1", init_[0][0].toString());
    EXPECT_FALSE(init_[0][2].toBool());
    const LoginRespond& rep = window_.loginRespond();
    EXPECT_EQ(0, rep.ret);
    EXPECT_EQ("sdk-token-1", rep.room_token);
    EXPECT_EQ("1", rep.site_id);
    // The suffix is added even when the id already has an '@', so "alice@corp" becomes
    // "alice@corp@20". The same value must reach the settings.
    EXPECT_EQ(QString(c.userId) + "@20", rep.user_id);
    EXPECT_EQ(QString::fromUtf8("爱丽丝"), rep.name);
    EXPECT_EQ(rep.user_id, CSettingManager::instance()->getUserId());
    ASSERT_EQ(1, book_.count());
    EXPECT_EQ(c.bookAccount, book_[0][0].toString().toStdString());
    EXPECT_TRUE(book_[0][1].toString().isEmpty());  // never the password
    // The guard covers the wait for replies, so it is stopped once the token is in.
    EXPECT_FALSE(window_.signInGuard().isActive());
  }
  // Never cleared in the loop: 3 is the total for three sign-ins.
  EXPECT_EQ(3, initAgent.count());
  ASSERT_EQ(3, dns.count());
  EXPECT_FALSE(dns[0][0].toBool());
  EXPECT_EQ(-1, dns[0][2].toInt());
  ASSERT_EQ(3, envType.count());
  EXPECT_EQ(CSettingManager::instance()->getSdkServerConfigPath(), envType[0][0].toString());
  EXPECT_EQ(1, envType[0][1].toInt());
  ASSERT_EQ(3, confirm.count());
  EXPECT_EQ(1, confirm[0][0].toInt());
}

TEST_F(SignInRoadsTest, TheEngineOpensTheMainWindowAndKeepsThePasswordOnlyWhenAsked) {
  for (bool remember : {false, true}) {
    SCOPED_TRACE(remember);
    window_.show();
    // The flag is static, so it is set in both rounds rather than left to chance. It follows
    // remember here: in the second round the main window opens on page 4 and emits its signal
    // once. Afterwards the flag must read false, so that it does not act on a later sign-in.
    loginframe::setStartPageFlag(remember);
    QSignalSpy opened(window_.mainWindow(), &hubclient::sig_emit_create_bymainpage);
    signInToEngine(remember);
    hubclient* main = window_.mainWindow();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(window_.isVisible());
    EXPECT_EQ(513, window_.userStatus());
    EXPECT_EQ(258, window_.connectionStatus());
    EXPECT_EQ("sdk-token-1", main->loginRespond().room_token);
    EXPECT_NE(0, window_.refreshTimerId());
    EXPECT_EQ(1, page());
    EXPECT_EQ(remember ? 1 : 0, opened.count());
    EXPECT_EQ(remember ? 4 : 0, main->currentPage());
    EXPECT_FALSE(loginframe::startPageFlag());
    EXPECT_EQ(remember, CSettingManager::instance()->isAutoLogin());

    // A fresh object loaded from storage shows what was really saved, not what the window still
    // holds in memory.
    CKeepData stored;
    stored.load();
    EXPECT_EQ("alice", stored.account);
    EXPECT_EQ(remember ? "secret-pw" : "", stored.password.toStdString());
    QFile file(stored.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("secret-pw"));
    // The plain search above would miss a password that was merely written as hex, so that form is
    // looked for too.
    EXPECT_FALSE(bytes.contains(QString("secret-pw").toUtf8().toHex()));
    // Ends the session so that the next round starts signed out; the refresh timer has to go with
    // it.
    window_.slot_action_log_off();
    EXPECT_EQ(0, window_.refreshTimerId());
  }
}

TEST_F(SignInRoadsTest, TheGuardReturnsToTheLoginPageWhenNoReplyAdvancesTheRoad) {
  startRoadA();
  EXPECT_EQ(257, window_.connectionStatus());
  ASSERT_TRUE(window_.signInGuard().isActive());
  // 65000 ms is the limit for one wait: an environment reply sets the guard going again, so the
  // whole road may take longer than that.
  EXPECT_EQ(65000, window_.signInGuard().interval());
  EXPECT_TRUE(window_.signInGuard().isSingleShot());
  window_.slot_get_environmentInfo_respond(envReply(1));
  EXPECT_TRUE(window_.signInGuard().isActive());  // started again
  // Called directly in place of waiting for the timer.
  window_.slot_signInGuardExpired();
  EXPECT_EQ(1, page());
  EXPECT_EQ(text("nyx3.login.fail.connect_net"), ui()->label_err_tips->text());
  EXPECT_EQ(256, window_.connectionStatus());
  // The replies that come too late are dropped.
  window_.slot_get_auth_respond(authReply());
  window_.slot_get_roomtoken_respond("late");
  EXPECT_EQ(0, token_.count());
  EXPECT_EQ(0, init_.count());
  // A new attempt runs as usual.
  startRoadA();
  window_.slot_get_environmentInfo_respond(envReply(1));
  // One request from the first attempt and one from this one, as the spy was not cleared. The
  // expired attempt does not block the next.
  EXPECT_EQ(2, auth_.count());
}

TEST_F(SignInRoadsTest, AnUnencryptedServiceIsUsedAsSetWithOneWarning) {
  CSettingManager* s = CSettingManager::instance();
  // The settings manager is shared and outlives this test, so the address is kept here and written
  // back at the end.
  const QString confApp = s->getConfApp();
  s->writeSetting("confApp", "http://plain.example:4010");
  ASSERT_TRUE(s->load());
  QtLogCapture log;
  startRoadA();
  // The second attempt sends a second request but must not log a second warning.
  startRoadA();
  ASSERT_EQ(2, env_.count());
  EXPECT_EQ("http://plain.example:4010", env_[1][1].toString());
  EXPECT_EQ(1, log.count("not encrypted: http://plain.example:4010"));
  EXPECT_FALSE(log.all().contains("secret-pw"));
  s->writeSetting("confApp", confApp);
  s->load();
}

TEST_F(SignInRoadsTest, AChangeOfUserEndsARoadHalfWay) {
  startRoadA();
  window_.slot_get_environmentInfo_respond(envReply(1));
  window_.slot_changeuser();
  EXPECT_FALSE(window_.signInGuard().isActive());
  // On a running road this reply would ask for a room token; after the change of user it must be
  // dropped.
  window_.slot_get_auth_respond(authReply());
  EXPECT_EQ(0, token_.count());
}

TEST_F(SignInRoadsTest, ASessionReplyIsHandledAfterItsWait) {
  window_.slot_login_by_session("sess-9");
  EXPECT_EQ(2, page());
  ASSERT_EQ(1, session_.count());
  EXPECT_EQ(site_, session_[0][0].toString());
  EXPECT_EQ("sess-9", session_[0][1].toString());

  enum Outcome { kInit, kBoxMessage, kBoxConnect, kErrorLine };
  // Only a true ret with result 0 starts the engine, whatever the message. Result -1 shows the
  // reply's message in a box, even an empty one. In the remaining rows the message decides: empty
  // gives the connection text in a box, anything else gives the fixed account text on the page. So
  // {false, 7, "wrong"} shows that fixed text and not "wrong".
  struct Case {
    bool ret;
    int result;
    const char* msg;
    Outcome outcome;
  } cases[] = {
      {true, 0, "", kInit},           {true, 0, "ok", kInit},
      {false, 0, "", kBoxConnect},    {false, 0, "no", kErrorLine},
      {true, -1, "bad", kBoxMessage}, {false, -1, "", kBoxMessage},
      {true, 7, "", kBoxConnect},     {false, 7, "wrong", kErrorLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ret << " " << c.result << " " << c.msg);
    boxes_.boxes.clear();
    init_.clear();
    // A failed row leaves page 1 and an empty password field. Setting both again, and clearing the
    // error line, keeps the next row from passing on what the last one left behind.
    window_.setStackedPages(2);
    ui()->label_err_tips->clear();
    ui()->lineEdit_pwd->setText("secret-pw");
    LoginRespond rep;
    rep.ret = c.result;
    rep.msg = c.msg;
    rep.room_token = "room-token";
    rep.session_id = "sess-9";
    rep.site_id = "12";
    rep.room_id = "880001";
    window_.slot_login_respond(c.ret, rep);
    EXPECT_TRUE(window_.sessionReplyTimer().isActive());
    EXPECT_EQ(500, window_.sessionReplyTimer().interval());
    EXPECT_EQ(0, init_.count());  // nothing before the wait is over
    // Stands in for the 500 ms timeout and handles the reply that was kept.
    window_.slot_sessionReplyDue();
    switch (c.outcome) {
      case kInit:
        ASSERT_EQ(1, init_.count());
        EXPECT_EQ("room-token", init_[0][0].toString());
        EXPECT_EQ("room-token", CSettingManager::instance()->getRoomToken());
        EXPECT_EQ("sess-9", CSettingManager::instance()->getSessionId());
        EXPECT_EQ("12", CSettingManager::instance()->getSiteId());
        EXPECT_EQ("880001", CSettingManager::instance()->getRoomId());
        EXPECT_EQ(2, page());
        // Goes on to the next row of the loop, past the checks after the switch, which hold for
        // failures only.
        continue;
      case kBoxMessage:
        ASSERT_EQ(1u, boxes_.boxes.size());
        EXPECT_EQ(c.msg, boxes_.boxes[0].text.toStdString());
        break;
      case kBoxConnect:
        ASSERT_EQ(1u, boxes_.boxes.size());
        EXPECT_EQ(text("nyx3.login.fail.connect_net"), boxes_.boxes[0].text);
        break;
      case kErrorLine:
        EXPECT_TRUE(boxes_.boxes.empty());
        EXPECT_EQ(text("nyx3.login.fail.pwd_account"), ui()->label_err_tips->text());
        break;
    }
    EXPECT_EQ(0, init_.count());
    EXPECT_TRUE(ui()->lineEdit_pwd->text().isEmpty());
    EXPECT_EQ(256, window_.connectionStatus());
    EXPECT_EQ(1, page());
  }
}

TEST_F(SignInRoadsTest, ASecondSessionReplyDuringTheWaitIsHandledAfterTheFirst) {
  LoginRespond bad;
  bad.ret = -1;
  bad.msg = "first";
  LoginRespond good;
  good.ret = 0;
  good.room_token = "second-token";
  // The failure goes in first so that the order shows: if the second reply replaced the waiting
  // one, no box would appear and the engine would start on the first call below.
  window_.slot_login_respond(true, bad);
  window_.slot_login_respond(true, good);
  // Each call handles one waiting reply, the oldest first.
  window_.slot_sessionReplyDue();
  ASSERT_EQ(1u, boxes_.boxes.size());
  EXPECT_EQ("first", boxes_.boxes[0].text);
  EXPECT_EQ(0, init_.count());
  EXPECT_TRUE(window_.sessionReplyTimer().isActive());  // its own wait
  window_.slot_sessionReplyDue();
  ASSERT_EQ(1, init_.count());
  EXPECT_EQ("second-token", init_[0][0].toString());
  EXPECT_FALSE(window_.sessionReplyTimer().isActive());
  // Through the real timer too: the reply waits and is then handled.
  init_.clear();
  window_.slot_login_respond(true, good);
  // The real wait of 500 ms is well inside the 5000 ms limit of waitFor.
  ASSERT_TRUE(waitFor([&] { return init_.count() == 1; }));
}

TEST_F(SignInRoadsTest, TheReloginReplyStartsTheEngineOrTellsWhy) {
  // Supplies the credentials that relogin() sends, so no sign-in has to run first.
  window_.setLastSignIn("alice", "secret-pw");
  window_.relogin();
  ASSERT_EQ(1, relogin_.count());
  EXPECT_EQ((QVariantList{"alice", "secret-pw", site_}), relogin_[0]);
  // A null box marks the row that succeeds. Result -1 shows the reply's own message, while {false,
  // 0, "x"} shows a fixed text and leaves out "x".
  struct Case {
    bool ret;
    int result;
    const char* msg;
    const char* box;  // the text, or a translation key
    bool key;
  } cases[] = {{true, 0, "", nullptr, false},
               {true, -1, "expired", "expired", false},
               {false, 5, "", "nyx3.login.fail.connect_net", true},
               {false, 0, "x", "nyx3.login.fail.get_token", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ret << " " << c.result << " " << c.msg);
    boxes_.boxes.clear();
    init_.clear();
    // The first row sets this flag, so it is reset each time; otherwise a later row would start
    // with it already set.
    window_.setReloginPending(false);
    // Made busy before each reply so that a failure can be seen to release the controls.
    window_.mainWindow()->setControlsBusy(true);
    LoginRespond rep;
    rep.ret = c.result;
    rep.msg = c.msg;
    rep.room_token = "fresh-token";
    window_.slot_reloin_token(c.ret, rep);
    if (!c.box) {
      ASSERT_EQ(1, init_.count());
      EXPECT_EQ("fresh-token", init_[0][0].toString());
      EXPECT_TRUE(window_.reloginPending());
      EXPECT_TRUE(boxes_.boxes.empty());
      continue;
    }
    EXPECT_EQ(0, init_.count());
    EXPECT_FALSE(window_.reloginPending());
    ASSERT_EQ(1u, boxes_.boxes.size());
    EXPECT_EQ(c.key ? text(c.box) : QString(c.box), boxes_.boxes[0].text);
    EXPECT_EQ(256, window_.connectionStatus());
    EXPECT_FALSE(window_.mainWindow()->controlsBusy());
  }
}

TEST_F(SignInRoadsTest, RoomParametersContinueTheMainWindowOrTellWhy) {
  hubclient* main = window_.mainWindow();
  // An empty room id stands for the one in the login reply; a given id is sent as it is.
  window_.requestRoomParams("");
  window_.requestRoomParams("770002");
  ASSERT_EQ(2, params_.count());
  EXPECT_EQ(window_.loginRespond().room_id, params_[0][1].toString());
  EXPECT_EQ("770002", params_[1][1].toString());
  EXPECT_FALSE(params_[1][2].toBool());
  EXPECT_TRUE(params_[1][4].toBool());

  ParamInfo ok;
  ok.ret = 0;
  ok.is_lock = true;
  window_.slot_get_master_param_respond(true, ok);
  EXPECT_EQ(1, main->pendingContinued());
  EXPECT_TRUE(CSettingManager::instance()->isRoomLocked());
  EXPECT_TRUE(boxes_.boxes.empty());

  // Codes 10501 and 10502 have texts of their own and -1 shows the reply's message. Code 3 and a
  // false result, even with ret 0, give the network text. The 10004 row stands last because it
  // signs the user out, while the rows before it expect to come back to the main window.
  struct Case {
    bool result;
    int ret;
    const char* box;
    bool key;
  } cases[] = {{true, 10501, "nyx3.join.fail.meeting_is_closed", true},
               {true, 10502, "nyx3.join.fail.roomid_wrong", true},
               {true, -1, "gone away", false},
               {true, 3, "nyx3.join.fail.net_error", true},
               {false, 0, "nyx3.join.fail.net_error", true},
               {true, 10004, "登录已失效，请重新登录！", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.result << " " << c.ret);
    boxes_.boxes.clear();
    // Hidden first, so that finding it visible afterwards proves that the reply brought it back.
    main->hide();
    main->setControlsBusy(true);
    ParamInfo p;
    p.ret = c.ret;
    p.msg = "gone away";
    window_.slot_get_master_param_respond(c.result, p);
    ASSERT_EQ(1u, boxes_.boxes.size());
    EXPECT_EQ(c.key ? text(c.box) : QString::fromUtf8(c.box), boxes_.boxes[0].text);
    EXPECT_FALSE(main->controlsBusy());
    // Still the one continuation from the successful reply above: a failure must not continue the
    // pending action.
    EXPECT_EQ(1, main->pendingContinued());
    if (c.ret == 10004) {
      // The change of user: back to the login page, signed out.
      EXPECT_FALSE(main->isVisible());
      EXPECT_TRUE(window_.isVisible());
      EXPECT_EQ(1, page());
      EXPECT_EQ(514, window_.userStatus());
    } else {
      EXPECT_TRUE(main->isVisible());
    }
  }
}

TEST_F(SignInRoadsTest, TheSessionAgesByWholeMinutesOfTheMonotonicClock) {
  EXPECT_FALSE(window_.isSessionOlderThan(480));  // no engine yet
  signInToEngine(false);
  // Age counts in whole minutes and reaching the limit is enough. At 479 * 60000 + 59999 ms only
  // 479 minutes are complete, so a limit of 480 is not met; one millisecond later it is. A limit
  // of 0 or below never reports an old session, even after 480 minutes.
  struct Case {
    qint64 afterMs;
    qint64 minutes;
    bool older;
  } cases[] = {{0, 0, false},
               {0, -5, false},
               {479 * 60000 + 59999, 480, false},
               {480 * 60000, 480, true},
               {480 * 60000, 0, false},
               {10 * 60000, 1, true}};
  // The clock has not moved since the sign-in, so this is also the moment the session's age counts
  // from.
  const qint64 start = nowMs_;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.afterMs << " " << c.minutes);
    nowMs_ = start + c.afterMs;
    EXPECT_EQ(c.older, window_.isSessionOlderThan(c.minutes));
  }
  // The main window's join follows the age.
  window_.setLastSignIn("alice", "secret-pw");
  hubclient* main = window_.mainWindow();
  nowMs_ = start + 479 * 60000;
  main->joinRoomById("660003");
  ASSERT_EQ(1, params_.count());
  EXPECT_EQ("660003", params_[0][1].toString());
  EXPECT_EQ(0, relogin_.count());
  nowMs_ = start + 480 * 60000;
  // At 480 minutes the same join asks for a new login instead of the room's parameters, so the
  // first count stays at 1.
  main->joinRoomById("660003");
  EXPECT_EQ(1, params_.count());
  EXPECT_EQ(1, relogin_.count());
}

TEST_F(SignInRoadsTest, TheHourlyRefreshShowsOnlyAFailureOfTheService) {
  signInToEngine(false);
  CSettingManager::instance()->setSessionId("sess-1");
  ASSERT_NE(0, window_.refreshTimerId());
  // The event carries the id of the window's own refresh timer, so the window takes it for a real
  // tick and nobody has to wait an hour.
  QTimerEvent tick(window_.refreshTimerId());
  QCoreApplication::sendEvent(&window_, &tick);
  ASSERT_EQ(1, refresh_.count());
  EXPECT_EQ(site_, refresh_[0][0].toString());
  EXPECT_EQ("sess-1", refresh_[0][1].toString());
  // Only 0 is passed as a success. The failures 10004 and 5 must stay silent as well.
  for (int ret : {0, 10004, 5}) {
    RefreshSession r;
    r.ret = ret;
    r.msg = "m";
    window_.slot_refresh_respond(ret == 0, r);
  }
  EXPECT_TRUE(boxes_.boxes.empty());
  // Here ret keeps its default value, and the same false result now brings up a box with the
  // reply's message.
  RefreshSession failed;
  failed.msg = "session lost";
  window_.slot_refresh_respond(false, failed);
  ASSERT_EQ(1u, boxes_.boxes.size());
  EXPECT_EQ("session lost", boxes_.boxes[0].text);
}

TEST_F(SignInRoadsTest, TheJoinPageHandsOnItsValues) {
  Agent_ConfInfo info;
  info.confId = "conf-5";
  // Set on the login window only; the main window must get the same value handed on.
  window_.setConferenceInfo(info);
  EXPECT_EQ("conf-5", window_.conferenceInfo().confId);
  EXPECT_EQ("conf-5", window_.mainWindow()->conferenceInfo().confId);
  window_.setMainWindowJoinState(3, true);
  EXPECT_EQ(3, window_.mainWindow()->joinState());
  EXPECT_TRUE(window_.mainWindow()->joinValue());
  // The second argument ends up as the room token, and the user id gets the same suffix as on the
  // account road: "carol" becomes "carol@20".
  window_.applyJoinPageLogin(authReply("carol"), "550004");
  EXPECT_EQ("550004", window_.loginRespond().room_token);
  EXPECT_EQ("carol@20", window_.loginRespond().user_id);
  EXPECT_EQ("carol@20", CSettingManager::instance()->getUserId());
}

}  // namespace
