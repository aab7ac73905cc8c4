// The account platform's road with its replies coming from the threads
// that send them in the client: the web-service client's and the agents',
// while the start-up worker initialises the engine on its own; and a change
// of user in the middle of it.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QCheckBox>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <atomic>

#include "agents/sdk_agent.h"
#include "gtest/gtest.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "login/loginframe.h"
#include "login/testing/held_sdk_agent.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "testing/fake_init_engine.h"
#include "testing/qt_wait.h"
#include "testing/recording_box_presenter.h"
#include "testing/thread_handover.h"
#include "ui_loginframe.h"

namespace {

// Stands in for the services: each request, taken on its own thread, is
// answered from there.
class ThreadedServices : public QObject {
 public:
  ThreadedServices() {
    http_.setObjectName("http");
    agent_.setObjectName("agent");
    http_.start();
    agent_.start();
    httpSide_.moveToThread(&http_);
    agentSide_.moveToThread(&agent_);
    HttpSender* s = HttpSender::instance();
    connect(s, &HttpSender::sig_http_environmentInfo_request, &httpSide_,
            [](QString, QString, bool) {
              PBS_UserInfo env;
              env.LoginWith = 1;
              Q_EMIT CHttpHandle::instance()->sig_get_environmentInfo_respond(env);
            });
    connect(s, &HttpSender::sig_http_auth_request, &httpSide_,
            [](QString, QString, QString, QString) {
              PBS_UserInfo auth;
              auth.UserId = "alice@corp";
              auth.VexaHubAccessKey = "a";
              auth.VexaHubSecretKey = "s";
              Q_EMIT CHttpHandle::instance()->sig_get_auth_respond(auth);
            });
    connect(s, &HttpSender::sig_http_roomtoken_request, &httpSide_,
            [this](QString, QString, QString) {
              ++tokens;
              Q_EMIT CHttpHandle::instance()->sig_get_roomtoken_respond("sdk-token");
            });
    connect(s, &HttpSender::sig_http_AddressBook_request, &httpSide_,
            [this](QString, QString, QString) { ++books; });
    // The agent thread takes each IM sign-in (the request's record stays
    // on this side).
    connect(SDK_Agent::instance(), &SDK_Agent::sig_login, &agentSide_,
            [this](Agent_LoginRequest) {
              QMetaObject::invokeMethod(&agentSide_, [this] { ++imLogins; });
            },
            Qt::DirectConnection);
  }
  ~ThreadedServices() override {
    disconnect(HttpSender::instance(), nullptr, &httpSide_, nullptr);
    disconnect(SDK_Agent::instance(), nullptr, &agentSide_, nullptr);
    http_.quit();
    agent_.quit();
    http_.wait();
    agent_.wait();
  }
  std::atomic<int> tokens{0}, books{0}, imLogins{0};

 private:
  QThread http_, agent_;
  QObject httpSide_, agentSide_;
};

TEST(SignInThreadsTest, RepliesFromTheServiceThreadsReachTheMainWindow) {
  HeldSdkAgent held;
  FakeInitEngine engine;
  RecordingBoxPresenter boxes;
  loginframe window(nullptr, [&engine] { return &engine; });
  ThreadedServices services;
  engine.script(0, 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    window.setStackedPages(1);
    window.form()->lineEdit_user->setText("alice");
    window.form()->lineEdit_pwd->setText("secret-pw");
    window.slot_login_hub();
    ASSERT_TRUE(waitFor([&] { return window.mainWindow()->isVisible(); }));
    EXPECT_EQ(513, window.userStatus());
    EXPECT_EQ("alice@corp@20", window.loginRespond().user_id);
    window.slot_changeuser();
    EXPECT_FALSE(window.mainWindow()->isVisible());
  }
  EXPECT_TRUE(waitFor([&] { return services.books == 3 && services.imLogins == 3; }));
}

TEST(SignInThreadsTest, AChangeOfUserWhileTheEngineStartsKeepsTheMainWindowClosed) {
  HeldSdkAgent held;
  FakeInitEngine engine;
  RecordingBoxPresenter boxes;
  loginframe window(nullptr, [&engine] { return &engine; });
  ThreadedServices services;
  engine.script(0, 0);
  // The worker's answer is on its way to this thread when the user
  // changes: the change comes first, the answer after it.
  std::atomic<int> answered{0};
  QObject::connect(window.worker(), &initworker::sig_onInitResult, window.worker(),
                   [&answered](vexo::nyx::Result) { ++answered; }, Qt::DirectConnection);
  bool changed = false;
  QObject::connect(&window, &loginframe::sig_initSdkWithToken, &window,
                   [&](QString, QString, bool) {
                     if (changed)
                       return;
                     QElapsedTimer clock;
                     clock.start();
                     while (answered == 0 && clock.elapsed() < 5000)
                       QThread::msleep(1);
                     changed = true;
                     window.slot_changeuser();
                   });
  window.setStackedPages(1);
  window.form()->lineEdit_user->setText("alice");
  window.form()->lineEdit_pwd->setText("secret-pw");
  window.slot_login_hub();
  ASSERT_TRUE(waitFor([&] { return changed && window.isEngineReady(); }));
  EXPECT_EQ(1, answered.load());
  EXPECT_FALSE(window.mainWindow()->isVisible());
  EXPECT_EQ(514, window.userStatus());
  EXPECT_EQ(1, window.form()->loginStackedWidget->currentIndex());
}

}  // namespace
