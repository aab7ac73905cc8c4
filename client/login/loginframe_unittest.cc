/*
 * Drives a real login window with a fake engine and recorded message boxes, and checks its pages,
 * form, tray, sign-off and teardown. Engine results arrive asynchronously, so tests script an
 * answer, send a request and wait for the window's state to change. The first fixture covers the
 * window with its main window and join page; the second adds a fake room, so that real meeting
 * frames can be opened, raised from the tray and closed by quitting. Style sheets, settings and
 * URL handlers are shared by the process, so a test must not rely on another having left them
 * alone.
 */
#include "login/loginframe.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "agents/sdk_agent.h"
#include "core/keep_data.h"
#include "gtest/gtest.h"
#include "lobby/loginjoin.h"
#include "testing/qt_log_capture.h"
#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "widgets/c_tips_msg.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "settings/c_set_page_simple.h"
#include "shell/setting_manager.h"
#include "testing/fake_init_engine.h"
#include "testing/fake_room.h"
#include "testing/qt_wait.h"
#include "testing/recording_box_presenter.h"
#include "testing/recording_engine_face.h"
#include "ui_loginframe.h"

namespace {

// Stands in for the browser. QDesktopServices calls the handler by the slot's name, "open", so the
// class needs Q_OBJECT and a public slot that takes a QUrl; the moc file included at the end
// supplies the rest.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public Q_SLOTS:
  void open(const QUrl& url) { urls.append(url); }
};

// The window is declared last and so destroyed first: its destructor tears the engine down and
// needs engine_ to be still there. The callback hands the window the fake in place of a real
// engine.
class LoginFrameTest : public testing::Test {
 protected:
  LoginFrameTest() : window_(nullptr, [this] { return &engine_; }) {}

  Ui::loginframeClass* ui() { return window_.form(); }
  FakeInitEngine engine_;
  RecordingBoxPresenter boxes_;
  loginframe window_;
};

TEST_F(LoginFrameTest, FivePagesWithTheirTitleBar) {
  EXPECT_EQ(&window_, loginframe::instance());
  EXPECT_TRUE(window_.pipeListener()->isRunning());
  EXPECT_EQ(&window_, window_.pipeListener()->receiver());
  EXPECT_EQ(5, ui()->loginStackedWidget->count());
  EXPECT_EQ(0, ui()->loginStackedWidget->currentIndex());
  // The order of the rows matters. A row without a title does not check it, and page 3 expects the
  // title that page 4 set, which has to survive the visit to page 2 in between.
  struct Case {
    int page;
    bool bar;
    const char* title;
  } cases[] = {{1, true, "登录"}, {0, false, nullptr}, {4, true, "环境配置"},
               {2, false, nullptr}, {3, true, "环境配置"}};  // 3 keeps it
  // A child of a hidden window is never visible, so without this the title bar checks could not
  // pass.
  window_.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    window_.setStackedPages(c.page);
    EXPECT_EQ(c.page, ui()->loginStackedWidget->currentIndex());
    EXPECT_EQ(c.bar, ui()->login_title_bar->isVisible());
    if (c.title) {
      EXPECT_EQ(QString::fromUtf8(c.title), ui()->login_title_bar_title->text());
    }
  }
  // The back and cancel buttons go to the front page.
  for (QPushButton* back : {ui()->pushButton_back, ui()->pushButton_cancel,
                            ui()->pushButton_cancelNet}) {
    // Starting from page 4 makes the return to page 0 a real change for each of the three buttons.
    window_.setStackedPages(4);
    back->click();
    EXPECT_EQ(0, ui()->loginStackedWidget->currentIndex());
  }
  EXPECT_TRUE(window_.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window_.testAttribute(Qt::WA_TranslucentBackground));
  // Equal minimum and maximum sizes make the window's size fixed; the tip test computes its
  // position from these numbers.
  EXPECT_EQ(QSize(360, 430), window_.minimumSize());
  EXPECT_EQ(QSize(360, 430), window_.maximumSize());
}

TEST_F(LoginFrameTest, ItsNamedPipeListensWithoutAWord) {
  // The listener opens its socket on its own thread, after the window is
  // built: once it listens nothing of its start-up is left to log, and a
  // test's capture of the window's lines cannot catch one.
  EXPECT_TRUE(waitFor([this] { return window_.pipeListener()->isListening(); }));
}

TEST_F(LoginFrameTest, TheFormsFieldsAndButtons) {
  // 32767 is the length a QLineEdit has when none is set, so the address and port fields are
  // expected without a limit of their own.
  struct Field {
    QLineEdit* edit;
    int maxLength;
    const char* placeholder;
    QLineEdit::EchoMode echo;
  } fields[] = {
      {ui()->lineEdit_user, 50, "请输入登录邮箱", QLineEdit::Normal},
      {ui()->lineEdit_pwd, 16, "请输入密码", QLineEdit::Password},
      {ui()->lineEdit_ip, 32767, "请输入IP地址", QLineEdit::Normal},
      {ui()->lineEdit_port, 32767, "请输入端口", QLineEdit::Normal},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.edit->objectName().toStdString());
    EXPECT_EQ(f.maxLength, f.edit->maxLength());
    EXPECT_EQ(QString::fromUtf8(f.placeholder), f.edit->placeholderText());
    EXPECT_EQ(f.echo, f.edit->echoMode());
  }
  EXPECT_EQ(QSize(268, 40), ui()->lineEdit_user->maximumSize());
  struct Button {
    QPushButton* button;
    QSize size;
    const char* text;
  } buttons[] = {
      {ui()->pushButton_loginPage, {300, 42}, "登录"},
      {ui()->pushButton_WirelessSharing, {302, 44}, "无线投屏"},
      {ui()->pushButton_joinPage, {302, 44}, "快速入会"},
      {ui()->pushButton_cancel, {132, 44}, "取消"},
      {ui()->pushButton_login, {130, 42}, "登录"},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.text);
    EXPECT_EQ(b.size, b.button->maximumSize());
    EXPECT_EQ(QString::fromUtf8(b.text), b.button->text());
  }
  // The window is shown first, because otherwise the join button would count as invisible whatever
  // the form says about it. The sign-in button is disabled since no password has been entered yet.
  window_.show();
  EXPECT_FALSE(ui()->pushButton_joinPage->isVisible());
  EXPECT_FALSE(ui()->pushButton_login->isEnabled());
  EXPECT_TRUE(ui()->pushButton_echoMode->isChecked());
  EXPECT_EQ(Qt::PointingHandCursor, ui()->pushButton_echoMode->cursor().shape());
}

TEST_F(LoginFrameTest, TheSixthPasswordCharacterEnablesSignIn) {
  QLineEdit* pwd = ui()->lineEdit_pwd;
  // The first three texts cross the limit both ways: 5 characters, 6, then 5 again. The
  // 16-character one fills the field to its maximum length and the last is a mixed text that is
  // easy to find in a log.
  const char* const typed[] = {"12345", "123456", "12345", "",
                               "1234567890123456", "s3cr3t-Pa55"};
  {
    // Typing logs nothing: no line at all while the field changes (no
    // event is handled meanwhile, so no timer of the window's logs either),
    // and so neither what was typed nor its length.
    QtLogCapture log;
    for (const char* text : typed) {
      SCOPED_TRACE(text);
      pwd->setText(text);
      // The texts are plain ASCII, so strlen() counts characters as well as bytes.
      EXPECT_EQ(strlen(text) >= 6, ui()->pushButton_login->isEnabled());
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.all().toStdString();
  }
  {
    // Nor later, once the events the typing posted are handled: whatever
    // the window logs then holds none of the typed texts.
    QtLogCapture log;
    QCoreApplication::processEvents();
    for (const char* text : typed) {
      // The empty text is left out, since it is contained in whatever line is logged.
      if (*text) {
        EXPECT_EQ(0, log.count(QString::fromUtf8(text))) << log.all().toStdString();
      }
    }
  }
  // The eye button switches the echo.
  ui()->pushButton_echoMode->click();
  EXPECT_EQ(QLineEdit::Normal, pwd->echoMode());
  ui()->pushButton_echoMode->click();
  EXPECT_EQ(QLineEdit::Password, pwd->echoMode());
}

TEST_F(LoginFrameTest, ATipIsCentredOnTheWindow) {
  window_.show();
  window_.move(100, 50);
  window_.showTipMsg(QString::fromUtf8("提示"));
  CTipsMsg* tip = window_.tipWidget();
  ASSERT_NE(nullptr, tip);
  EXPECT_EQ(&window_, tip->parentWidget());
  EXPECT_EQ(QSize(218, 43), tip->size());
  // The position is relative to the window, so moving it to (100, 50) must not matter. The result
  // is (71, 193): 387 / 2 is rounded down.
  EXPECT_EQ(QPoint((360 - 218) / 2, (430 - 43) / 2), tip->pos());
  EXPECT_EQ(2000, tip->hideTime());
}

TEST_F(LoginFrameTest, DraggingReanchorsAfterARelease) {
  window_.show();
  window_.move(100, 100);
  QWidget* w = &window_;
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  // The press at (10, 10) in a window at (100, 100) is (110, 110) on the screen. This move goes to
  // (130, 140), a step of 20 and 30, so the window lands at (120, 130). The events are built by
  // hand to fix the screen position as well as the local one.
  QMouseEvent move1(QEvent::MouseMove, QPointF(30, 40), QPointF(100 + 30, 100 + 40),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move1);
  EXPECT_EQ(QPoint(120, 130), window_.pos());
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
  // The first move after the release anchors where the cursor is: no jump.
  QMouseEvent move2(QEvent::MouseMove, QPointF(5, 5), QPointF(400, 400),
                    Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move2);
  EXPECT_EQ(QPoint(120, 130), window_.pos());
}

TEST_F(LoginFrameTest, TheForgottenPasswordPageOpensInTheBrowser) {
  UrlCatcher catcher;
  // Both schemes are caught, so that no real browser opens whichever one the address has.
  for (const char* scheme : {"http", "https"})
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  CSettingManager::instance()->setConfApp("platform.example:4010");
  ui()->btn_reset_pwd->click();
  // The handlers hold for the whole process, so they are removed before the ASSERT below, which
  // can end the test early.
  for (const char* scheme : {"http", "https"})
    QDesktopServices::unsetUrlHandler(scheme);
  ASSERT_EQ(1, catcher.urls.size());
  // The port set above, 4010, does not appear in the page's address; only the end is compared,
  // which leaves the scheme open.
  EXPECT_TRUE(catcher.urls[0].toString().endsWith("platform.example/find"))
      << catcher.urls[0].toString().toStdString();
}

TEST_F(LoginFrameTest, InitResultsReachTheGuiThreadAndItsBoxes) {
  RecordingEngineFace face;
  ScopedEngineFace installed(&face);
  face.errorTexts[1001] = "engine error text";
  // An init can fail in two ways: by the value the call returns, or by the result reported
  // afterwards. The code that counts is the returned one if it is not 0, else the result. 1016
  // appears in both places and must lead to the same box; 1001 gets an info box with the engine's
  // own text.
  struct Case {
    int returned;
    int result;
    const char* box;  // object name of the box, or none
  } cases[] = {{1014, 0, "error"}, {1016, 0, "error"}, {1001, 0, "info"},
               {0, 1016, "error"}, {0, 0, nullptr}};
  for (const Case& c : cases) {
    // Puts both numbers into one that identifies the row: 1014 and 0 give 10140000, 0 and 1016
    // give 1016.
    SCOPED_TRACE(c.returned * 10000 + c.result);
    boxes_.boxes.clear();
    engine_.script(c.returned, c.result);
    // A failure has to lead to the sign-in page, page 1, so each row starts on another page.
    window_.setStackedPages(0);
    const int inits = engine_.count("init");
    window_.requestSdkInit("token", false);
    const int code = c.returned ? c.returned : c.result;
    // The answer comes by way of the event loop. Success is awaited by the ready flag, failure by
    // the first box, since a failed init never sets that flag.
    ASSERT_TRUE(waitFor([&] {
      return code == 0 ? window_.isEngineReady() : !boxes_.boxes.empty();
    }));
    EXPECT_EQ(inits + 1, engine_.count("init"));
    if (c.box) {
      ASSERT_EQ(1u, boxes_.boxes.size());
      EXPECT_EQ(c.box, boxes_.boxes[0].objectName.toStdString());
      EXPECT_EQ(1, ui()->loginStackedWidget->currentIndex());
      EXPECT_FALSE(window_.isEngineReady());
      if (code == 1001) {
        EXPECT_TRUE(boxes_.boxes[0].text.endsWith(
            QString::fromUtf8(" 错误码：1001 错误信息：engine error text")));
      }
    } else {
      EXPECT_TRUE(boxes_.boxes.empty());
    }
    // Releases the engine after each row, so that the ready flag awaited by a later success cannot
    // be left over from an earlier one.
    window_.uninitEngine();
    EXPECT_FALSE(window_.isEngineReady());
  }
  // The address travels with the request, read on this thread.
  CSettingManager::instance()->setInitSite("svc.example:8443");
  window_.requestSdkInit("t", false);
  ASSERT_TRUE(waitFor([&] { return window_.isEngineReady(); }));
  // Compared with what the setting manager returns, not with the text set above, so the test does
  // not depend on the form in which the manager gives the address.
  EXPECT_EQ(CSettingManager::instance()->getInitSite().toStdString(),
            engine_.calls().back().serverUrl);
}

TEST_F(LoginFrameTest, AJoinTagOrAPendingReloginIsClearedBySuccess) {
  engine_.script(0, 0);
  // The second argument marks the request as the join page's. The tag is visible as soon as the
  // call returns and stays until the engine is ready, as the checks on either side of the wait
  // show.
  window_.requestSdkInit("t", true);
  EXPECT_TRUE(window_.joinTag());
  ASSERT_TRUE(waitFor([&] { return window_.isEngineReady(); }));
  EXPECT_FALSE(window_.joinTag());
  window_.uninitEngine();
  window_.setReloginPending(true);
  window_.requestSdkInit("t", false);
  ASSERT_TRUE(waitFor([&] { return window_.isEngineReady(); }));
  EXPECT_FALSE(window_.reloginPending());
}

TEST_F(LoginFrameTest, AnInitResultsLinesAsTheLogReadersKnowThem) {
  // The worker's line for any result, then on success the window's two;
  // the first start counts its time from nothing.
  const struct {
    int result;
    QStringList lines;
  } cases[] = {
      {0, {"onInitResult= 0", "init engine success!", "init sdk satrt rtime =  0"}},
      {1005, {"onInitResult= 1005", "init failed = 1005"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    boxes_.boxes.clear();
    engine_.script(0, c.result);
    QtLogCapture log;
    window_.requestSdkInit("t", false);
    ASSERT_TRUE(waitFor([&] {
      return c.result == 0 ? window_.isEngineReady() : !boxes_.boxes.empty();
    }));
    QStringList seen;
    for (const QString& line : log.lines()) {
      // Other lines logged meanwhile are skipped. The rest are joined and compared as one text, so
      // their order and exact spelling count, "satrt" included.
      if (line.startsWith("onInitResult") || line.startsWith("init "))
        seen << line;
    }
    EXPECT_EQ(c.lines.join('|').toStdString(), seen.join('|').toStdString());
    window_.uninitEngine();
  }
}

TEST_F(LoginFrameTest, UserStatusKeepsTheTrayMenuToQuitOnly) {
  // The tray menu must keep its single entry in each of these states, and the tray icon must still
  // hold the same menu object afterwards.
  for (int status : {513, 514, 516, 517, 519, 520, 600}) {
    SCOPED_TRACE(status);
    const int before = window_.userStatus();
    // setUserStatus() takes the connection status first and the user status second, the reverse of
    // slot_update_action_status() below.
    window_.setUserStatus(257, status);
    EXPECT_EQ(before, window_.previousUserStatus());
    EXPECT_EQ(status, window_.userStatus());
    EXPECT_EQ(257, window_.connectionStatus());
    ASSERT_EQ(1, window_.trayMenu()->actions().size());
    EXPECT_EQ(window_.trayMenu(), window_.trayIcon()->contextMenu());
  }
  // The windows' reports take the status first.
  window_.slot_update_action_status(516, 258);
  EXPECT_EQ(516, window_.userStatus());
  EXPECT_EQ(258, window_.connectionStatus());
}

TEST_F(LoginFrameTest, ADoubleClickInStatus514BringsTheHiddenWindowBack) {
  window_.hide();
  // A single click or a request for the context menu must not raise the window; that is left to
  // the double click.
  for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context}) {
    window_.iconIsActived(reason);
    EXPECT_FALSE(window_.isVisible());
  }
  window_.setUserStatus(256, 519);  // the join page's frame is gone
  window_.iconIsActived(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(window_.isVisible());
  window_.setUserStatus(256, 514);
  window_.iconIsActived(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(window_.isVisible());
}

TEST_F(LoginFrameTest, LogOffKeepsTheImSessionAndForgetsThePassword) {
  QSignalSpy logout(SDK_Agent::instance(), &SDK_Agent::sig_logout);
  QSignalSpy uninit(SDK_Agent::instance(), &SDK_Agent::sig_uninitSDK);
  QSignalSpy engineOff(&window_, &loginframe::sig_uinitEngin);
  // The password is put in three places that a log-off has to deal with: the last sign-in, the
  // kept data and the form. The account name, in contrast, must come back into the form.
  window_.setLastSignIn("me@example.com", "secret1");
  window_.keepData()->password = "secret1";
  ui()->lineEdit_pwd->setText("secret1");
  ui()->checkBox->setChecked(true);
  window_.slot_action_log_off();
  EXPECT_EQ(1, engineOff.count());
  EXPECT_EQ(1, ui()->loginStackedWidget->currentIndex());
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ("me@example.com", ui()->lineEdit_user->text());
  EXPECT_TRUE(ui()->lineEdit_pwd->text().isEmpty());
  EXPECT_FALSE(ui()->pushButton_login->isEnabled());
  EXPECT_TRUE(window_.keepData()->password.isEmpty());
  EXPECT_EQ(514, window_.userStatus());
  EXPECT_EQ(256, window_.connectionStatus());
  EXPECT_EQ(-1, window_.loginRespond().ret);
  EXPECT_FALSE(CSettingManager::instance()->isAutoLogin());
  EXPECT_FALSE(ui()->checkBox->isChecked());
  // The log-off does not start the timer that slot_changeuser() starts, so the IM service gets no
  // logout, neither now nor a second later.
  EXPECT_FALSE(window_.imLogoutTimer().isActive());
  EXPECT_EQ(0, logout.count());
  EXPECT_EQ(0, uninit.count());
}

TEST_F(LoginFrameTest, AChangeOfUserFillsThePasswordAndLogsImOutASecondLater) {
  QSignalSpy logout(SDK_Agent::instance(), &SDK_Agent::sig_logout);
  struct Case {
    const char* password;
    bool enabled;
  } cases[] = {{"secret", true}, {"short", false}};
  CSettingManager::instance()->setIsAutoLogin(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    logout.clear();
    window_.setLastSignIn("u", c.password);
    // The echo is set to plain text beforehand, so the check below sees the change of user hide
    // the password again.
    ui()->lineEdit_pwd->setEchoMode(QLineEdit::Normal);
    window_.slot_changeuser();
    EXPECT_EQ(QLineEdit::Password, ui()->lineEdit_pwd->echoMode());
    EXPECT_EQ(QString(c.password), ui()->lineEdit_pwd->text());
    EXPECT_EQ(c.enabled, ui()->pushButton_login->isEnabled());
    EXPECT_EQ(514, window_.userStatus());
    EXPECT_EQ(256, window_.connectionStatus());
    ASSERT_TRUE(window_.imLogoutTimer().isActive());
    EXPECT_EQ(1000, window_.imLogoutTimer().interval());
    EXPECT_TRUE(window_.imLogoutTimer().isSingleShot());
    EXPECT_EQ(0, logout.count());
    // The timer's expiry logs the IM service out.
    QMetaObject::invokeMethod(const_cast<QTimer*>(&window_.imLogoutTimer()),
                              "timeout", Qt::DirectConnection);
    EXPECT_EQ(1, logout.count());
  }
  CSettingManager::instance()->setIsAutoLogin(false);
  // The main settings page's change of user comes here too.
  window_.hide();
  Q_EMIT CSetPageSimple::instance()->sig_changeUser();
  EXPECT_TRUE(window_.isVisible());
  EXPECT_TRUE(ui()->lineEdit_pwd->text().isEmpty());

  // A sign-in within the second keeps the new session signed in.
  logout.clear();
  window_.slot_changeuser();
  ASSERT_TRUE(window_.imLogoutTimer().isActive());
  ui()->lineEdit_user->setFocus();
  // Return in the user field counts as an attempt to sign in even while the button is disabled for
  // want of a password, and that attempt stops the pending logout.
  QTest::keyClick(ui()->lineEdit_user, Qt::Key_Return);  // button disabled
  EXPECT_FALSE(window_.imLogoutTimer().isActive());
  EXPECT_EQ(0, logout.count());
}

TEST_F(LoginFrameTest, QuitThenTeardownAgain) {
  QSignalSpy engineOff(&window_, &loginframe::sig_uinitEngin);
  QSignalSpy logout(SDK_Agent::instance(), &SDK_Agent::sig_logout);
  engine_.script(0, 0);
  window_.requestSdkInit("t", false);
  ASSERT_TRUE(waitFor([&] { return engine_.count("init") == 1; }));
  // The second request is sent without waiting for its answer, so that quitting also meets an init
  // that may not be finished.
  window_.requestSdkInit("t2", false);  // may still be in flight
  window_.keepData()->account = "kept@example.com";
  // The path is copied now because the kept data is gone once the window has quit.
  const QString file = window_.keepData()->path();
  window_.slot_action_quit();
  EXPECT_GE(engineOff.count(), 1);
  EXPECT_EQ(1, logout.count());
  EXPECT_EQ(nullptr, window_.trayIcon());
  EXPECT_TRUE(window_.pipeListener()->isFinished());
  EXPECT_EQ(nullptr, window_.joinPage());
  EXPECT_EQ(nullptr, window_.mainWindow());
  EXPECT_EQ(nullptr, window_.keepData());
  ASSERT_FALSE(engine_.calls().empty());
  // The release is the engine's last call: the request still under way must not start it again
  // afterwards.
  EXPECT_EQ("release", engine_.calls().back().name);
  // A fresh object reads the file back, which shows that quitting saved the account and did not
  // just hold it in memory.
  CKeepData saved(file, nullptr);
  ASSERT_TRUE(saved.load());
  EXPECT_EQ("kept@example.com", saved.account);
  // From here on the tray, the pages and the kept data are null. A repeated teardown, a change of
  // status and a log-off must all get by without them.
  window_.teardown();  // and the destructor runs it once more
  window_.setUserStatus(256, 514);
  window_.slot_action_log_off();
}

TEST_F(LoginFrameTest, ClosingEndsTheEventLoopWithZero) {
  window_.show();
  // Starts at -1 so that the 0 below can come only from the event loop. The click waits in a timer
  // of 0 ms until that loop runs, since an exit asked for earlier would have no loop to end.
  int code = -1;
  QTimer::singleShot(0, [&] { ui()->login_close->click(); });
  code = qApp->exec();
  EXPECT_EQ(0, code);
}

TEST_F(LoginFrameTest, TheMainWindowAndJoinPageSignalsReachTheirSlots) {
  hubclient* main = window_.mainWindow();
  loginjoin* join = window_.joinPage();
  ASSERT_NE(nullptr, main);
  ASSERT_NE(nullptr, join);
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(join->isVisible());
  Q_EMIT main->sig_update_status(513, 258);
  EXPECT_EQ(513, window_.userStatus());
  Q_EMIT join->sig_update_status(516, 257);
  EXPECT_EQ(516, window_.userStatus());
  EXPECT_EQ(257, window_.connectionStatus());
  for (int i = 0; i < 2; ++i) {
    // Hidden in each round, so a visible window means that this round's signal brought it back.
    // Both signals are treated as a change of user, which also starts the IM logout timer.
    window_.hide();
    if (i == 0)
      Q_EMIT main->sig_change_usr();
    else
      Q_EMIT main->sig_session_expired();
    EXPECT_TRUE(window_.imLogoutTimer().isActive());
    EXPECT_TRUE(window_.isVisible());
  }
  // The cleared check box is what tells a log-off from a change of user here.
  ui()->checkBox->setChecked(true);
  Q_EMIT main->sig_log_off();
  EXPECT_FALSE(ui()->checkBox->isChecked());
  // The main window's requests reach the join page (each connection is
  // there once: disconnecting it succeeds).
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_emit_join_bymainpage,
                                  join, &loginjoin::slot_join_room_bymainpage));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_emit_create_bymainpage,
                                  join, &loginjoin::slot_create_room_bymainpage));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_confDetailJoinBtn_bymainpage,
                                  join, &loginjoin::slot_confDetailJoinBtn_bymainpage));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_confDetailCelBtn_bymainpage,
                                  join, &loginjoin::slot_confDetailCelBtn_bymainpage));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_WirelessSharingBtn_bymainpage,
                                  join, &loginjoin::slot_WirelessSharingBtn_bymainpage));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_WirelessSharingBtn_close,
                                  join, &loginjoin::slot_WirelessSharingBtn_close));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_Invite_onConference,
                                  join, &loginjoin::slot_Invite_onConference));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_reserveConfBtn_bymainpage,
                                  join, &loginjoin::slot_reserveConfBtn_bymainpage));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_confDetailBack_bymainpage,
                                  join, &loginjoin::slot_confDetailBack_bymainpage));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_conferenceMemberInfoList,
                                  join, &loginjoin::slot_conferenceMemberInfoList));
  EXPECT_TRUE(QObject::disconnect(main, &hubclient::sig_quit, &window_,
                                  &loginframe::slot_action_quit));
}

TEST_F(LoginFrameTest, QuickJoinWaitsForTheMeetingWirelessSharingDoesNot) {
  loginjoin* join = window_.joinPage();
  window_.show();
  // A lobby that is not free stands for a running meeting: the join page reports one and the
  // sign-in button is disabled. Quick join then does nothing, while wireless sharing still opens
  // the join page, on page 3 instead of page 0.
  window_.setLobbyFree(false);
  EXPECT_TRUE(join->inMeeting());
  EXPECT_FALSE(ui()->pushButton_loginPage->isEnabled());
  window_.slot_enter_joinpage();
  EXPECT_FALSE(join->isVisible());
  EXPECT_TRUE(window_.isVisible());
  ui()->pushButton_WirelessSharing->click();
  EXPECT_TRUE(join->isVisible());
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(3, join->page());
  EXPECT_EQ(QSize(440, 300), join->size());
  // The page is hidden again so that its being visible below is the work of quick join.
  join->hide();
  window_.setLobbyFree(true);
  window_.slot_enter_joinpage();
  EXPECT_TRUE(join->isVisible());
  EXPECT_EQ(0, join->page());
}

TEST_F(LoginFrameTest, ClosingTheJoinPageGoesBackWhereTheUserCameFrom) {
  loginjoin* join = window_.joinPage();
  window_.slot_enter_joinpage();
  ASSERT_TRUE(join->isVisible());
  // The signal's argument decides where the user goes. False brings the login window back; true
  // leaves it hidden and sets the user status to 513 and the connection status to 258.
  Q_EMIT join->sig_close_wnd(false);  // main window hidden: the login window
  EXPECT_FALSE(join->isVisible());
  EXPECT_TRUE(window_.isVisible());
  window_.slot_enter_joinpage();
  Q_EMIT join->sig_close_wnd(true);
  EXPECT_FALSE(join->isVisible());
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(513, window_.userStatus());
  EXPECT_EQ(258, window_.connectionStatus());
  // A visible main window counts as true.
  window_.setUserStatus(256, 514);
  window_.mainWindow()->show();
  window_.slot_enter_joinpage();
  Q_EMIT join->sig_close_wnd(false);
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(513, window_.userStatus());
}

TEST_F(LoginFrameTest, ADoubleClickBringsUpTheUsersWindow) {
  // The status picks the window: 513 raises the main window, 516 the join page. The login window
  // stays hidden in both cases.
  window_.setUserStatus(258, 513);
  window_.iconIsActived(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(window_.mainWindow()->isVisible());
  window_.setUserStatus(258, 516);
  window_.iconIsActived(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(window_.joinPage()->isVisible());
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(LoginFrameTest, TheJoinPageHearsTheEngineForItsJoinOnly) {
  loginjoin* join = window_.joinPage();
  engine_.script(0, 0);
  window_.requestSdkInit("t", true);
  // The count of answers shows whether the join page was told. The tagged request takes it to 1;
  // the untagged success after it leaves it there.
  ASSERT_TRUE(waitFor([&] { return join->engineAnswers() == 1; }));
  EXPECT_TRUE(join->lastEngineReady());
  EXPECT_FALSE(window_.mainWindow()->isVisible());
  window_.uninitEngine();
  window_.requestSdkInit("t", false);  // a sign-in's: not the join page's
  ASSERT_TRUE(waitFor([&] { return window_.isEngineReady(); }));
  EXPECT_EQ(1, join->engineAnswers());
  // A failure is passed on even without the tag: the count goes from 1 to 2 and the last answer is
  // "not ready".
  engine_.script(1001, 0);
  window_.requestSdkInit("t", false);
  ASSERT_TRUE(waitFor([&] { return join->engineAnswers() == 2; }));
  EXPECT_FALSE(join->lastEngineReady());
}

// The main window's own meeting in a room frame on a fake room, reached
// through the login window's tray and quit.
class LoginFrameRoomFrameTest : public testing::Test {
 protected:
  // The fake room's parts are installed before the window is built, so that a frame it opens works
  // on the fake. The answer given to the main window names room 900100, the same number as the
  // fake room's.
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
  }
  // The window goes first, while the parts its frames were built from are still installed; only
  // then are they reset.
  void TearDown() override {
    window_.reset();
    setRoomWindowParts(RoomWindowParts());
    // Quitting, and the frame as the last window closing, asked the
    // application to end: one pass of its loop takes that back, or the
    // next tests' event loops return at once.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
  // Opens the own meeting and reports its join: the login window hears 517.
  CWndManger* enterMeeting() {
    // Takes the steps of the main window's own meeting in order and then emits the join result
    // itself, 0 for success. Returns null if no frame was opened, so callers check the frame
    // before using it.
    main_->slot_open_videometting();
    main_->setWaiting(true);
    main_->openMeetingByMode();
    auto* frame = qobject_cast<CWndManger*>(main_->getRoomFrame());
    if (frame)
      Q_EMIT frame->getRoomWindow()->sig_joinresult_notifypage(0);
    return frame;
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
};

TEST_F(LoginFrameRoomFrameTest, ADoubleClickIn517BringsUpTheMainWindowsFrame) {
  // A QPointer becomes null when the frame is deleted, so the test can ask later whether it still
  // exists.
  QPointer<CWndManger> frame = enterMeeting();
  ASSERT_TRUE(frame);
  ASSERT_EQ(517, window_->userStatus());
  EXPECT_EQ(frame.data(), window_->mainWindowRoomFrame());
  // Hiding it first makes the double click responsible for the frame being visible again.
  frame->hide();
  window_->iconIsActived(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_FALSE(frame->isMinimized());
  EXPECT_FALSE(window_->isVisible());

  // The meeting ends: the frame goes, the status is 513 again and the
  // tray keeps its one entry.
  Q_EMIT frame->sig_close_hide(0);
  // No event loop runs here, so events posted to the main window are delivered by hand before the
  // frame is expected to be gone.
  QCoreApplication::sendPostedEvents(main_);
  EXPECT_FALSE(frame);
  EXPECT_EQ(513, window_->userStatus());
  EXPECT_EQ(517, window_->previousUserStatus());
  ASSERT_EQ(1, window_->trayMenu()->actions().size());

  // 517 without a frame, and 519 or 520 without the join page's frame,
  // bring nothing up.
  for (int status : {517, 519, 520}) {
    SCOPED_TRACE(status);
    // The main window is hidden for each status, so that one raised by mistake would be noticed.
    main_->hide();
    window_->setUserStatus(258, status);
    window_->iconIsActived(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(main_->isVisible());
  }
}

TEST_F(LoginFrameRoomFrameTest, QuittingStopsTheMeetingsRecordingBeforeTheTeardown) {
  settings_->setRecordType(0);  // the local screen recording
  // The fake recorder needs a screen to offer, or there would be nothing to record.
  room_.screenRecorder.screens = {FakeScreenRecorder::screen("1", "screen")};
  QPointer<CWndManger> frame = enterMeeting();
  ASSERT_TRUE(frame);
  frame->getRoomWindow()->slot_startRecord();
  ASSERT_TRUE(room_.screenRecorder.recording);
  // The recording stops while the frame is still there: the engine goes
  // only after it.
  bool stoppedBeforeEngine = false;
  QObject::connect(window_.get(), &loginframe::sig_uinitEngin, [&] {
    // Quitting may emit this signal more than once, so the flag is kept once it has been set. It
    // needs both halves: the recording has ended and the frame still exists.
    if (!stoppedBeforeEngine)
      stoppedBeforeEngine = !room_.screenRecorder.recording && frame;
  });
  window_->slot_action_quit();
  EXPECT_TRUE(stoppedBeforeEngine);
  EXPECT_FALSE(room_.screenRecorder.recording);
  EXPECT_FALSE(frame);
  int stops = 0;
  for (const std::string& call : room_.screenRecorder.takeCalls())
    stops += call == "stopScreenRecord()";
  EXPECT_EQ(1, stops);
}

TEST_F(LoginFrameRoomFrameTest, TheJoinPagesFrameComesUpIn519And520AndIsStoppedFirst) {
  settings_->setRecordType(0);
  room_.screenRecorder.screens = {FakeScreenRecorder::screen("1", "screen")};
  QPointer<CWndManger> mainFrame = enterMeeting();
  ASSERT_TRUE(mainFrame);
  // A second meeting through the join page, as a guest.
  loginjoin* join = window_->joinPage();
  join->_joinRoomId = "900100";
  join->m_isLogin = false;
  // The join page opens a frame of its own beside the main window's, so two exist at once and the
  // statuses have to choose between them.
  join->enterRoom();
  QPointer<CWndManger> joinFrame = loginjoin::roomFrame();
  ASSERT_TRUE(joinFrame);
  ASSERT_NE(mainFrame.data(), joinFrame.data());
  EXPECT_EQ(joinFrame.data(), window_->joinPageRoomFrame());
  for (int status : {519, 520}) {
    SCOPED_TRACE(status);
    // Both frames are hidden, so exactly the one that the double click raises is visible
    // afterwards: in 519 and 520 that is the join page's.
    joinFrame->hide();
    mainFrame->hide();
    window_->setUserStatus(258, status);
    window_->iconIsActived(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(joinFrame->isVisible());
    EXPECT_FALSE(mainFrame->isVisible());
  }
  // Only the join page's meeting records: quitting stops it, not the
  // main window's.
  joinFrame->getRoomWindow()->slot_startRecord();
  ASSERT_TRUE(room_.screenRecorder.recording);
  window_->slot_action_quit();
  EXPECT_FALSE(room_.screenRecorder.recording);
  // Removes the join page's frame before the fixture resets the room's parts. If it is already
  // gone, the pointer is null and the delete does nothing.
  delete joinFrame.data();
}

}  // namespace

#include "loginframe_unittest.moc"
