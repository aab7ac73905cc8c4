/*
 * Runs the sign-in window and, behind it, the program's whole life from start to quit: it owns the
 * main window, the join page, the tray icon, the engine's worker thread and the pipe listener. A
 * sign-in from the form goes through environment, authentication and room token requests, with
 * roadA_ naming the reply now awaited and signInGuard_ limiting each wait. The room token then
 * goes to the worker, whose result comes back to slot_onInitResult, and that opens the main window
 * when enterOnInit_ is set. Log-off and change of user take the same state back to the form. The
 * Session object holds the status, account and window pointers in common, so it must be told
 * whenever one of those windows or the worker goes. Everything here runs on the GUI thread except
 * the worker's slots.
 */
#include "login/loginframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QDesktopServices>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QMovie>
#include <QUrl>
#include <QtDebug>

#include <QDateTime>
#include <QTimerEvent>

#include "agents/im_agent.h"
#include "agents/sdk_agent.h"
#include "core/keep_data.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "lobby/loginjoin.h"
#include "login/styled_card_picture.h"
#include "login/worker_event_dispatcher.h"
#include "mainwindow/hubclient.h"
#include "widgets/c_tips_msg.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "settings/c_set_page_simple.h"
#include "shell/app_dir.h"
#include "shell/crash_handler.h"
#include "shell/message_boxes.h"
#include "shell/sdk_error.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "ui_loginframe.h"

namespace {

// Set by the constructor, so with two windows alive the later one is the one instance() returns.
// It is null before the first window and after that window's destructor.
loginframe* g_loginframe = nullptr;
// A request to open the video meeting page once the main window comes up. It lives outside the
// window because it can be set before there is one, and enterMainWindow clears it on use.
bool g_openStartPage = false;
// The version this program is: the one its update check and settings page
// name.
const char kProgramVersion[] = "v2.5.2";

// One way to sign in: loginType is compared with the platform's LoginWith, word goes into the
// authentication request, and placeholder is the hint in the user name field. With LoginWith 2 the
// request carries "Mobile" and the field asks for a phone number.
struct AccountType {
  int loginType;
  const char* word;
  const char* placeholder;
};
const AccountType kAccountTypes[] = {
    {1, "AutoDetectId", "请输入用户名/邮箱/手机号"},
    {2, "Mobile", "请输入手机号"},
    {3, "NickId", "请输入用户名"},
    {4, "Email", "请输入邮箱"},
};

// Tells the listed statuses from a stray integer, since statuses travel through signals as plain
// int. applyStatusToTray leaves the menu alone for a value not named here.
bool isKnownStatus(int status) {
  switch (status) {
    case loginframe::kSignedIn:
    case loginframe::kSignedOut:
    case loginframe::kJoinPage:
    case loginframe::kMeetingFromMain:
    case loginframe::kMeetingOtherId:
    case loginframe::kMeetingGuest:
      return true;
    default:
      return false;
  }
}

// showNormal also brings back a minimised window, which activateWindow alone would not do.
void showNormalAndActivate(QWidget* window) {
  window->showNormal();
  window->activateWindow();
}

}  // namespace

loginframe* loginframe::instance() {
  return g_loginframe;
}

// Builds everything in dependency order: metatypes before signals that cross threads, the form
// before the widgets are used, both lobby windows before their signals are joined, and the
// worker's connections before its thread starts.
loginframe::loginframe(QWidget* parent, initworker::EngineSource engine)
    : QMainWindow(parent), ui_(new Ui::loginframeClass), session_(new Session(this)) {
  registerInitWorkerMetaTypes();
  g_loginframe = this;
  keepData_ = new CKeepData;
  session_->setKeptLogin(keepData_);
  keepData_->load();

  ui_->setupUi(this);
  // The card's bordered, rounded box: the window's largest paint.
  StyledCardPicture::install(ui_->login_centralwidget);
  setObjectName("loginframe");
  tray_ = new QSystemTrayIcon(this);
  tray_->setObjectName("systemtray");
  movie_ = new QMovie(getAppDir() + "custom/images/loading.gif", QByteArray(), this);
  ui_->label_load->setMovie(movie_);
  movie_->start();
  setWindowTitle(getStringVar("nyx3.name"));
  // A person (and a screen reader) knows the window by the product's name.
  setAccessibleName(windowTitle());
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  serviceAddress_ = CSettingManager::instance()->getInitSite();
  // A site may name its own version; otherwise the program says its own.
  const QString siteVersion = CSettingManager::instance()->getInitVersion();
  ui_->label_version1->setText(siteVersion.isEmpty() ? QString(kProgramVersion)
                                                     : siteVersion);

  // The worker gets no parent, because Qt refuses to move an object with a parent to another
  // thread. Its deletion is tied to the end of the thread further down instead.
  worker_ = new initworker(std::move(engine));
  session_->setWorker(worker_);
  joinPage_ = new loginjoin;
  // The session learns of the join page before the main window is constructed, and of both
  // afterwards. Neither window has a parent here, so teardown deletes them by hand.
  session_->setWindows(nullptr, joinPage_);
  joinPage_->hide();
  mainWindow_ = new hubclient;
  session_->setWindows(mainWindow_, joinPage_);
  mainWindow_->hide();
  setStackedPages(0);

  connect(mainWindow_, &hubclient::sig_update_status, this,
          &loginframe::slot_update_action_status);
  connect(mainWindow_, &hubclient::sig_change_usr, this,
          &loginframe::slot_changeuser);
  connect(mainWindow_, &hubclient::sig_session_expired, this,
          &loginframe::slot_changeuser);
  connect(mainWindow_, &hubclient::sig_log_off, this,
          &loginframe::slot_action_log_off);
  connect(mainWindow_, &hubclient::sig_quit, this, &loginframe::slot_action_quit);
  connect(joinPage_, &loginjoin::sig_update_status, this,
          &loginframe::slot_update_action_status);
  connect(joinPage_, &loginjoin::sig_close_wnd, this,
          &loginframe::slot_close_loginpage);
  // From here the main window's meeting buttons are wired straight to the join page, which does
  // the joining and creating; this window takes no part in those calls.
  connect(mainWindow_, &hubclient::sig_emit_join_bymainpage, joinPage_,
          &loginjoin::slot_join_room_bymainpage);
  connect(mainWindow_, &hubclient::sig_emit_create_bymainpage, joinPage_,
          &loginjoin::slot_create_room_bymainpage);
  connect(mainWindow_, &hubclient::sig_confDetailJoinBtn_bymainpage, joinPage_,
          &loginjoin::slot_confDetailJoinBtn_bymainpage);
  connect(mainWindow_, &hubclient::sig_confDetailCelBtn_bymainpage, joinPage_,
          &loginjoin::slot_confDetailCelBtn_bymainpage);
  connect(mainWindow_, &hubclient::sig_WirelessSharingBtn_bymainpage, joinPage_,
          &loginjoin::slot_WirelessSharingBtn_bymainpage);
  connect(mainWindow_, &hubclient::sig_WirelessSharingBtn_close, joinPage_,
          &loginjoin::slot_WirelessSharingBtn_close);
  connect(mainWindow_, &hubclient::sig_Invite_onConference, joinPage_,
          &loginjoin::slot_Invite_onConference);
  connect(mainWindow_, &hubclient::sig_reserveConfBtn_bymainpage, joinPage_,
          &loginjoin::slot_reserveConfBtn_bymainpage);
  connect(mainWindow_, &hubclient::sig_confDetailBack_bymainpage, joinPage_,
          &loginjoin::slot_confDetailBack_bymainpage);
  // A queued delivery can only copy argument types that Qt knows by name, so the list type is
  // registered before the signal that carries it is connected.
  qRegisterMetaType<QList<ConferenceMemberInfo>>("QList<ConferenceMemberInfo>");
  connect(mainWindow_, &hubclient::sig_conferenceMemberInfoList, joinPage_,
          &loginjoin::slot_conferenceMemberInfoList);

  // The pages' buttons, each to the slot it opens.
  const std::pair<QPushButton*, void (loginframe::*)()> clicks[] = {
      {ui_->pushButton_loginPage, &loginframe::slot_enter_loginpage},
      {ui_->pushButton_back, &loginframe::slot_enter_frontpage},
      {ui_->pushButton_cancel, &loginframe::slot_enter_frontpage},
      {ui_->pushButton_cancelNet, &loginframe::slot_enter_frontpage},
      {ui_->pushButton_joinPage, &loginframe::slot_enter_joinpage},
      {ui_->pushButton_netSetting, &loginframe::slot_netSetting},
      {ui_->btn_env_config, &loginframe::slot_env_config},
      {ui_->btn_reset_pwd, &loginframe::slot_reset_pwd},
      {ui_->pushButton_WirelessSharing, &loginframe::slot_enter_WirelessSharing},
      {ui_->pushButton_login, &loginframe::slot_login_hub},
  };
  // clicked carries a bool, but the slots in this table take no argument, and Qt drops the
  // surplus. A slot that needs the checked state, such as slot_echoMode_pwd, has to be connected
  // on its own.
  for (const auto& [button, slot] : clicks)
    connect(button, &QPushButton::clicked, this, slot);
  connect(ui_->lineEdit_pwd, &QLineEdit::returnPressed, this,
          &loginframe::slot_return_lgoin);
  connect(ui_->lineEdit_user, &QLineEdit::returnPressed, this,
          &loginframe::slot_return_lgoin);
  connect(ui_->lineEdit_pwd, &QLineEdit::textChanged, this,
          &loginframe::slot_password_changed);
  // The kind of delivery is chosen at each emit, not here. Once the worker lives in its own
  // thread, these requests are queued to it and its results are queued back to the GUI thread.
  connect(this, &loginframe::sig_initSdkWithToken, worker_,
          &initworker::slot_initSdkWithToken);
  connect(this, &loginframe::sig_uinitEngin, worker_,
          &initworker::slot_uinitEngin);
  connect(worker_, &initworker::sig_onInitResult, this,
          &loginframe::slot_onInitResult);
  connect(worker_, &initworker::sig_onUninitResult, this,
          &loginframe::slot_onUninitResult);
  connect(worker_, &initworker::sig_onGetRoomResult, this,
          &loginframe::slot_onGetRoomResult);
  connect(worker_, &initworker::sig_onFindRoomsResult, this,
          &loginframe::slot_onFindRoomsResult);
  connect(worker_, &initworker::sig_onScheduleRoomResult, this,
          &loginframe::slot_onScheduleRoomResult);
  connect(worker_, &initworker::sig_onCancelRoomResult, this,
          &loginframe::slot_onCancelRoomResult);
  connect(worker_, &initworker::sig_onGetUsersCountResult, this,
          &loginframe::slot_onGetUsersCountResult);
  // The button starts disabled and slot_password_changed enables it once the password is long
  // enough.
  ui_->pushButton_login->setEnabled(false);

  worker_->moveToThread(&workerThread_);
  // A deleteLater asked for as the thread finishes is carried out before wait() returns, so the
  // worker is destroyed in its own thread and is gone when teardown goes on.
  connect(&workerThread_, &QThread::finished, worker_, &QObject::deleteLater);
  // This has no receiver object, so it runs directly in the thread that destroys the worker. It
  // holds its own copy of workerGone_ and never touches the window; the release store pairs with
  // the acquire load in teardown.
  connect(worker_, &QObject::destroyed, [gone = workerGone_] {
    gone->store(true, std::memory_order_release);
  });
  // The worker sleeps between engine calls: its own small dispatcher wakes
  // it with one write per request, where glib's costs a loop of its own.
  workerThread_.setEventDispatcher(new WorkerEventDispatcher);
  prepareCrashStackOnStart(&workerThread_);
  workerThread_.start(QThread::InheritPriority);
  // The map type is registered, and the signal connected, before the listener starts, so that
  // launch parameters arriving at once find their receiver.
  qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
  pipeListener_.setReceiver(this);
  connect(&pipeListener_, &CRecvParamThread::sig_joinMeetingParams, this,
          &loginframe::directJoinMeeting);
  pipeListener_.start();
  // Both close buttons lead to closeEvent, which ends the program and not just the window.
  connect(ui_->login_close, &QPushButton::clicked, this, &QWidget::close);
  connect(ui_->login_title_bar_close, &QPushButton::clicked, this,
          &QWidget::close);

  // The tray menu must exist before anything calls setUserStatus, because applyStatusToTray reads
  // trayMenu_ without checking it. The starting status below is therefore written to the session
  // directly.
  setUpTray();

  session_->setInMeeting(false);
  reloginPending_ = false;
  session_->setUserStatus(kSignedOut);
  tips_ = new CTipsMsg(this, 3000);
  tips_->hide();
  // Environment configuration and site customisation.
  setUpEnvironmentAndSite();

  // Started by slot_changeuser and stopped by slot_login_hub. If nobody signs in before it fires,
  // the IM service is logged out.
  imLogout_.setSingleShot(true);
  imLogout_.setInterval(kImLogoutDelayMs);
  connect(&imLogout_, &QTimer::timeout, this, &loginframe::slot_unInit_IM_SDK);

  connect(CSetPageSimple::instance(), &CSetPageSimple::sig_changeUser, this,
          &loginframe::slot_changeuser);
  connect(ui_->pushButton_echoMode, &QPushButton::clicked, this,
          &loginframe::slot_echoMode_pwd);
  ui_->pushButton_echoMode->setCursor(Qt::PointingHandCursor);
  ui_->lineEdit_pwd->setEchoMode(QLineEdit::Password);
  ui_->pushButton_joinPage->hide();
  // The filter lets a click in the user name field clear the last error text.
  ui_->lineEdit_user->installEventFilter(this);

  // One timer serves all three steps of a sign-in. It is started anew with each request, so the
  // limit holds for each reply and not for the whole sign-in.
  signInGuard_.setSingleShot(true);
  signInGuard_.setInterval(kSignInGuardMs);
  connect(&signInGuard_, &QTimer::timeout, this,
          &loginframe::slot_signInGuardExpired);
  sessionReplyTimer_.setSingleShot(true);
  sessionReplyTimer_.setInterval(kSessionReplyDelayMs);
  connect(&sessionReplyTimer_, &QTimer::timeout, this,
          &loginframe::slot_sessionReplyDue);

  registerHttpMetaTypes();
  registerParamInfoMetaType();
  // The HTTP handler is shared by the whole program, so its replies arrive whether or not this
  // window asked. The sign-in slots check roadA_ for that reason.
  CHttpHandle* http = CHttpHandle::instance();
  connect(http, &CHttpHandle::sig_get_environmentInfo_respond, this,
          &loginframe::slot_get_environmentInfo_respond);
  connect(http, &CHttpHandle::sig_get_auth_respond, this,
          &loginframe::slot_get_auth_respond);
  connect(http, &CHttpHandle::sig_get_auth_respond_error, this,
          &loginframe::slot_get_auth_respond_error);
  connect(http, &CHttpHandle::sig_get_roomtoken_respond, this,
          &loginframe::slot_get_roomtoken_respond);
  connect(http, &CHttpHandle::sig_http_login_respond, this,
          &loginframe::slot_login_respond);
  connect(http, &CHttpHandle::sig_relogin_token, this,
          &loginframe::slot_reloin_token);
  connect(http, &CHttpHandle::sig_get_param_respond_login, this,
          &loginframe::slot_get_master_param_respond);
  connect(http, &CHttpHandle::sig_refresh_session, this,
          &loginframe::slot_refresh_respond);
}

// teardown still uses the session and its timers, so it must come before the deletes. The global
// pointer is cleared only if it still names this window, as a later one may have taken it over.
loginframe::~loginframe() {
  teardown();
  delete ui_;
  delete session_;
  if (g_loginframe == this)
    g_loginframe = nullptr;
}

// Creates the icon's actions and puts quit alone in the menu, which is also the state
// applyStatusToTray restores.
void loginframe::setUpTray() {
  tray_->setIcon(QIcon(getAppDir() + "custom/images/tray_icon.png"));
  tray_->setToolTip(getStringVar("nyx3.un_login"));
  tray_->show();
  trayMenu_ = new QMenu(this);
  actionJoin_ = new QAction(getStringVar("nyx3.join"), this);
  actionOpen_ = new QAction(getStringVar("nyx3.open"), this);
  actionLogOff_ = new QAction(getStringVar("nyx3.logoff"), this);
  actionQuit_ = new QAction(getStringVar("nyx3.logout"), this);
  actionLogin_ = new QAction(getStringVar("nyx3.login"), this);
  trayMenu_->addAction(actionQuit_);
  tray_->setContextMenu(trayMenu_);
  connect(actionJoin_, &QAction::triggered, this,
          &loginframe::slot_action_join_meeting);
  connect(actionOpen_, &QAction::triggered, this,
          &loginframe::slot_action_open_page);
  connect(actionLogOff_, &QAction::triggered, this,
          &loginframe::slot_action_log_off);
  connect(actionQuit_, &QAction::triggered, this, &loginframe::slot_action_quit);
  connect(actionLogin_, &QAction::triggered, this, &loginframe::slot_action_login);
  connect(tray_, &QSystemTrayIcon::activated, this, &loginframe::iconIsActived);
}

CTipsMsg* loginframe::tipWidget() const {
  return tips_.data();
}

void loginframe::show() {
  QMainWindow::show();
}

// The pair stays in memory after sign-in: the authentication request and relogin send it, and
// slot_changeuser uses it to fill the form again.
void loginframe::setLastSignIn(const QString& user, const QString& password) {
  userName_ = user;
  password_ = password;
}

// Free means no meeting is running, so the flag is inverted for the session and the join page.
// Both front page buttons follow it, which keeps a second meeting from being started there.
void loginframe::setLobbyFree(bool free) {
  session_->setInMeeting(!free);
  if (joinPage_)
    joinPage_->setInMeeting(!free);
  ui_->pushButton_joinPage->setEnabled(free);
  ui_->pushButton_loginPage->setEnabled(free);
}

// --- pages and the form ----------------------------------------------------

void loginframe::setStackedPages(int idx) {
  // Pages 0 and 2 have no title bar. Page 3 shows the bar with whatever title was set last, so its
  // caller has to set one. An index not listed leaves the bar as it was.
  switch (idx) {
    case 0:
    case 2:
      ui_->login_title_bar->hide();
      break;
    case 1:
      ui_->login_title_bar_title->setText(QString::fromUtf8("登录"));
      ui_->login_title_bar->show();
      break;
    case 3:
      ui_->login_title_bar->show();
      break;
    case 4:
      ui_->login_title_bar_title->setText(QString::fromUtf8("环境配置"));
      ui_->login_title_bar->show();
      break;
    default:
      break;
  }
  ui_->loginStackedWidget->setCurrentIndex(idx);
}

void loginframe::slot_enter_frontpage() {
  setStackedPages(0);
}

void loginframe::slot_enter_loginpage() {
  setStackedPages(1);
  // Works on a copy, and on an empty record once teardown has released the kept login.
  const CKeepData kept = keepData_ ? *keepData_ : CKeepData(QString(), nullptr);
  ui_->lineEdit_user->setText(kept.account);
  // The password is filled in only when the user chose automatic sign-in; otherwise just the
  // account name appears. The button is enabled here without regard to the length of the kept
  // password.
  if (CSettingManager::instance()->isAutoLogin()) {
    ui_->lineEdit_pwd->setText(kept.password);
    ui_->checkBox->setChecked(true);
    ui_->pushButton_login->setEnabled(true);
  }
  setUserStatus(kConOn, kSignedOut);
}

void loginframe::slot_enter_joinpage() {
  // The join page is closed to a user already in a meeting; setLobbyFree(true) opens it again.
  if (session_->inMeeting()) {
    qInfo("bjoin is true ,not join");
    return;
  }
  qInfo("enter join page");
  showJoinPage(0);
}

void loginframe::slot_enter_WirelessSharing() {
  showJoinPage(3);
}

// Hides this window and shows the join page in the middle of the screen area left free by panels.
// With an area of 1920 by 1040 at 0,0 the page lands at (1920-440)/2 = 740 and (1040-300)/2 = 370.
void loginframe::showJoinPage(int page) {
  if (!joinPage_)
    return;
  hide();
  joinPage_->setFixedSize(440, 300);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    joinPage_->move(area.x() + (area.width() - 440) / 2,
                    area.y() + (area.height() - 300) / 2);
  }
  joinPage_->setPage(page);
  // Changing the flags of a window hides it, so show() has to follow this call.
  joinPage_->setWindowFlags(joinPage_->windowFlags() &
                            ~(Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint));
  joinPage_->show();
  joinPage_->activateWindow();
}

// When the user came from the main window, or it is still on screen, only the join page goes and
// the status returns to signed in. Otherwise the login window takes its place.
void loginframe::slot_close_loginpage(bool ismain) {
  if (ismain || (mainWindow_ && mainWindow_->isVisible())) {
    if (joinPage_)
      joinPage_->hide();
    setUserStatus(kConOn, kSignedIn);
    return;
  }
  showNormalAndActivate(this);
  if (joinPage_)
    joinPage_->hide();
}

// Five characters leave the button off and six turn it on.
void loginframe::slot_password_changed(QString text) {
  // Nothing is logged per keystroke: even a password's length tells too
  // much of it.
  ui_->pushButton_login->setEnabled(text.length() >= 6);
}

// The value is the button's checked state: checked hides the characters. slot_changeuser sets the
// button and the field together to keep to this.
void loginframe::slot_echoMode_pwd(bool value) {
  ui_->lineEdit_pwd->setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
}

// The Return key gets here even while the login button is disabled, so slot_login_hub has to check
// for empty fields itself.
void loginframe::slot_return_lgoin() {
  slot_login_hub();
}

// Starts a sign-in from the form. It checks both fields, stores the credentials, shows the waiting
// page and sends the environment request; each later step starts from the reply to the one before.
void loginframe::slot_login_hub() {
  // A sign-in within a change of user's second keeps the new session.
  imLogout_.stop();
  if (joinPage_)
    joinPage_->hide();
  session_->setConnectionStatus(kConRunning);
  const QString user = ui_->lineEdit_user->text();
  const QString pwd = ui_->lineEdit_pwd->text();
  if (user.isEmpty()) {
    ui_->label_err_tips->setText(getStringVar("nyx3.login.fail.mail_account"));
    qInfo("user err null");
    return;
  }
  if (pwd.isEmpty()) {
    ui_->label_err_tips->setText(getStringVar("nyx3.login.fail.pwd_is_empty"));
    qInfo("pwd is null");
    return;
  }
  // Kept now because the authentication request goes out later, from the environment reply, and
  // reads these copies and not the fields.
  setLastSignIn(user, pwd);
  CSettingManager* settings = CSettingManager::instance();
  warnOfPlainSites();
  // The store writes its file on every call, and the write waits for the
  // disk: a choice the store already holds is left as it is.
  if (settings->isAutoLogin() != ui_->checkBox->isChecked())
    settings->setIsAutoLogin(ui_->checkBox->isChecked());
  setStackedPages(2);
  // The environment is asked for under a throwaway name, since no account has been accepted yet:
  // at second 1700000000 it is "vistor1700000000".
  const QString visitor =
      "vistor" + QString::number(QDateTime::currentSecsSinceEpoch());
  // The state and the guard are set before the request is emitted. A reply that found roadA_ still
  // idle would be dropped.
  roadA_ = RoadA::kEnvironment;
  signInGuard_.start();
  Q_EMIT HttpSender::instance()->sig_http_environmentInfo_request(
      visitor, settings->getConfApp(), true);
}

void loginframe::warnOfPlainSites() {
  // The operator's choice is kept; it is said once per address.
  static QStringList warned;
  CSettingManager* settings = CSettingManager::instance();
  // The list lasts for the life of the process, so repeated sign-ins don't repeat the warning, and
  // two settings with the same address give one line.
  for (const QString& site : {settings->getConfApp(), settings->getInitSite()}) {
    if (site.startsWith("http://") && !warned.contains(site)) {
      warned << site;
      qWarning().noquote() << "the service address is not encrypted:" << site;
    }
  }
}

// Second step of the sign-in: keeps the environment, picks the account type and sends the stored
// credentials.
void loginframe::slot_get_environmentInfo_respond(PBS_UserInfo envInfo) {
  if (roadA_ != RoadA::kEnvironment) {
    qInfo("environment reply without a sign-in waiting for it");
    return;
  }
  envInfo_ = envInfo;
  // If no entry matches LoginWith, accountType_ and the hint keep their earlier values and the
  // request still goes out.
  for (const AccountType& type : kAccountTypes) {
    if (type.loginType == envInfo.LoginWith) {
      accountType_ = QString::fromLatin1(type.word);
      ui_->lineEdit_user->setPlaceholderText(QString::fromUtf8(type.placeholder));
    }
  }
  roadA_ = RoadA::kAuth;
  signInGuard_.start();
  Q_EMIT HttpSender::instance()->sig_http_auth_request(
      accountType_, userName_, password_, CSettingManager::instance()->getConfApp());
}

// Ends the sign-in before going back to the form, so that neither the guard nor a late reply can
// change the page again.
void loginframe::slot_get_auth_respond_error(QString statusCode, QString statusMsg) {
  if (roadA_ != RoadA::kAuth) {
    qInfo() << "authentication error without a sign-in waiting for it"
            << statusCode;
    return;
  }
  endSignInRoad();
  setStackedPages(1);
  showTipMsg(statusMsg, 2000);
}

// Third step: the account is accepted, the IM service is started and logged in, and the room token
// is requested with the account's keys.
void loginframe::slot_get_auth_respond(PBS_UserInfo envInfo) {
  if (roadA_ != RoadA::kAuth) {
    qInfo("authentication reply without a sign-in waiting for it");
    return;
  }
  // Must come first, because the IM login, the token request and the settings page below all read
  // the account from the session.
  session_->setAccount(envInfo);
  CHttpHandle::instance()->loadAddressBookCache();
  initImSdk();
  loginImSdk(session_->account());
  roadA_ = RoadA::kToken;
  signInGuard_.start();
  Q_EMIT HttpSender::instance()->sig_http_roomtoken_request(
      session_->account().VexaHubAccessKey, session_->account().VexaHubSecretKey,
      CSettingManager::instance()->getInitSite());
  if (joinPage_)
    joinPage_->setLoginState(true);
  CSetPageSimple::instance()->setUserInfo(session_->account());
}

// Last network step. It puts the token and the account into a LoginRespond, the same form a
// session login yields, so that enterMainWindow needs to know only one kind.
void loginframe::slot_get_roomtoken_respond(QString roomtoken) {
  if (roadA_ != RoadA::kToken) {
    qInfo("room token without a sign-in waiting for it");
    return;
  }
  // The guard ends here, so the engine's start that follows is not timed by it.
  endSignInRoad();
  LoginRespond rep;
  rep.ret = 0;
  rep.room_token = roomtoken;
  rep.site_id = "1";
  // A UserId of 1001 becomes "1001@20"; the address book request below takes the part before the
  // first @ of the account's own id.
  rep.user_id = session_->account().UserId + "@20";
  rep.name = session_->account().NickName;
  loginRespond_ = rep;
  CSettingManager::instance()->setUserId(rep.user_id);
  // Set before the engine is asked for, since slot_onInitResult opens the main window only if it
  // finds this flag.
  enterOnInit_ = true;
  requestSdkInit(roomtoken, false);
  // The address book needs no password: it never leaves the client.
  const QString account = session_->account().UserId.section('@', 0, 0);
  Q_EMIT HttpSender::instance()->sig_http_AddressBook_request(
      account, QString(), CSettingManager::instance()->getConfApp());
}

// Returns the user to the form with a network message. Because roadA_ is idle from then on, a
// reply that comes after this is ignored.
void loginframe::slot_signInGuardExpired() {
  if (roadA_ == RoadA::kIdle)
    return;
  qInfo("sign-in: no reply from the account platform");
  endSignInRoad();
  session_->setConnectionStatus(kConOff);
  setStackedPages(1);
  ui_->label_err_tips->setText(getStringVar("nyx3.login.fail.connect_net"));
}

void loginframe::endSignInRoad() {
  roadA_ = RoadA::kIdle;
  signInGuard_.stop();
}

// Signs in with a session id and no form. This way uses neither roadA_ nor the guard.
void loginframe::slot_login_by_session(QString sessionid) {
  setStackedPages(2);
  Q_EMIT HttpSender::instance()->sig_loginbySessionid(
      CSettingManager::instance()->getInitSite(), sessionid);
}

void loginframe::slot_login_respond(bool ret, LoginRespond rep) {
  // Each reply waits its turn; one that comes during another's wait is
  // handled after it.
  sessionReplies_.emplace_back(ret, rep);
  if (!sessionReplyTimer_.isActive())
    sessionReplyTimer_.start();
}

// Takes one reply per timeout. With three replies waiting, they are handled after one, two and
// three delays, in the order they came.
void loginframe::slot_sessionReplyDue() {
  sessionReplyTimer_.stop();
  if (sessionReplies_.empty())
    return;
  // Copied and removed before it is handled, so a log-off that clears the queue cannot pull it
  // away. The timer is also restarted first, for the replies behind it.
  const std::pair<bool, LoginRespond> reply = sessionReplies_.front();
  sessionReplies_.pop_front();
  if (!sessionReplies_.empty())
    sessionReplyTimer_.start();
  handleSessionReply(reply.first, reply.second);
}

void loginframe::handleSessionReply(bool ret, const LoginRespond& rep) {
  qInfo().noquote() << "login respond=" << rep.ret << ",uid=" << rep.user_id
                    << ",roomid=" << rep.room_id << "respond msg:" << rep.msg;
  CSettingManager* settings = CSettingManager::instance();
  // Both the transport flag and the reply's own code must be good. A false ret with code 0 is a
  // failure, and with an empty message it shows the connection error.
  if (ret && rep.ret == 0) {
    loginRespond_ = rep;
    enterOnInit_ = true;
    requestSdkInit(rep.room_token, false);
    settings->setSiteId(rep.site_id);
    settings->setRoomToken(rep.room_token);
    settings->setSessionId(rep.session_id);
    settings->SetRoomID(rep.room_id);
    return;
  }
  // A code of -1 shows the message that came with the reply, an empty message counts as no
  // connection, and the rest are shown as a wrong account or password.
  if (rep.ret == -1) {
    qInfo().noquote() << "resp.msg=" << rep.msg;
    showErrorBox(rep.msg, this);
  } else if (rep.msg.isEmpty()) {
    showErrorBox(getStringVar("nyx3.login.fail.connect_net"), this);
  } else {
    ui_->label_err_tips->setText(getStringVar("nyx3.login.fail.pwd_account"));
  }
  ui_->lineEdit_pwd->clear();
  // login_timeou reads this status to decide whether to show the form, so it has to be set first.
  session_->setConnectionStatus(kConOff);
  login_timeou();
}

// Asks for a fresh token with the last credentials used, without the form. slot_reloin_token takes
// the answer.
void loginframe::relogin() {
  Q_EMIT HttpSender::instance()->sig_http_relogin_request(
      userName_, password_, CSettingManager::instance()->getInitSite());
}

void loginframe::requestRoomParams(QString roomId) {
  // An empty id stands for the room named in the last login reply.
  if (roomId.isEmpty())
    roomId = loginRespond_.room_id;
  CSettingManager* settings = CSettingManager::instance();
  Q_EMIT HttpSender::instance()->sig_requestParams(
      settings->getInitSite(), roomId, false, settings->getSessionId(), true);
}

// Milliseconds for measuring intervals, from clock_ when one is set. Otherwise they count from the
// first call, so only the difference between two readings means anything.
qint64 loginframe::now() const {
  if (clock_)
    return clock_();
  static QElapsedTimer monotonic = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return monotonic.elapsed();
}

// Compares whole minutes since the last engine start, and an equal count is enough: for 30
// minutes, 1799999 ms gives 29 and false, 1800000 ms gives 30 and true. A limit of zero or less,
// or an engine never started, gives false.
bool loginframe::isSessionOlderThan(qint64 minutes) const {
  if (minutes <= 0 || session_->lastInitMs() < 0)
    return false;
  const qint64 elapsed = (now() - session_->lastInitMs()) / 60000;
  if (minutes > elapsed)
    return false;
  qInfo() << "time elapse = " << elapsed << "(s) > " << minutes;
  return true;
}

// The agent is initialised before it is configured, and slot_get_auth_respond calls this before
// loginImSdk.
void loginframe::initImSdk() {
  SDK_Agent* agent = SDK_Agent::instance();
  Q_EMIT agent->sig_InitAgent();
  Q_EMIT agent->sig_setInternalDNS(false, QString(), -1);
  Q_EMIT agent->sig_setServerEnvType(
      CSettingManager::instance()->getSdkServerConfigPath(), 1);
  Q_EMIT IM_Agent::instance()->sig_setConfirmMsgVersionFrequency(1);
}

void loginframe::loginImSdk(const PBS_UserInfo& info) {
  Agent_LoginRequest request;
  request.loginType = 1;
  request.userId = info.UserId;
  request.appId = info.AppId;
  request.appToken = info.AppToken;
  Q_EMIT SDK_Agent::instance()->sig_login(request);
}

// Records a login made on the join page as slot_get_roomtoken_respond would, but starts no engine
// and opens no window.
void loginframe::applyJoinPageLogin(const PBS_UserInfo& info, const QString& value) {
  LoginRespond rep;
  rep.ret = 0;
  rep.room_token = value;
  rep.site_id = "1";
  rep.user_id = info.UserId + "@20";
  rep.name = info.NickName;
  loginRespond_ = rep;
  CSettingManager::instance()->setUserId(rep.user_id);
}

void loginframe::setConferenceInfo(const Agent_ConfInfo& info) {
  confInfo_ = info;
  if (mainWindow_)
    mainWindow_->setConferenceInfo(info);
}

void loginframe::joinRoomByMainWindow(const QString& roomId) {
  if (mainWindow_)
    mainWindow_->joinRoomById(roomId);
}

void loginframe::setMainWindowJoinState(int state, bool value) {
  if (mainWindow_)
    mainWindow_->setJoinState(state, value);
}

// Renews the engine with a new token while the main window stays open. enterOnInit_ is left alone,
// so success carries on the action that was waiting and doesn't enter the main window anew.
void loginframe::slot_reloin_token(bool ret, LoginRespond rep) {
  qInfo().noquote() << "relgoin ret = " << ret << ",roomid=" << rep.room_id;
  if (ret && rep.ret == 0) {
    loginRespond_ = rep;
    requestSdkInit(rep.room_token, false);
    // This can follow the request because the worker's result is queued from its own thread and
    // cannot be delivered before this slot returns.
    reloginPending_ = true;
    return;
  }
  if (rep.ret == -1) {
    qInfo().noquote() << "relogin resp.msg" << rep.msg;
    showErrorBox(rep.msg, this);
  } else {
    showErrorBox(getStringVar(rep.msg.isEmpty() ? "nyx3.login.fail.connect_net"
                                                : "nyx3.login.fail.get_token"),
                 this);
  }
  session_->setConnectionStatus(kConOff);
  // The main window's controls are released here because no engine result will follow a failed
  // relogin.
  if (mainWindow_)
    mainWindow_->setControlsBusy(false);
}

// Room parameters are stored in the session and the settings before the waiting action continues.
// On failure the main window is brought up and its controls released before the message appears.
void loginframe::slot_get_master_param_respond(bool result, ParamInfo respond) {
  if (result && respond.ret == 0) {
    session_->setRoomParams(respond);
    CSettingManager::instance()->updateRoomParams(respond);
    if (mainWindow_)
      mainWindow_->continuePendingAction();
    return;
  }
  if (mainWindow_) {
    showNormalAndActivate(mainWindow_);
    mainWindow_->setControlsBusy(false);
  }
  switch (respond.ret) {
    case 10501:
      showErrorBox(getStringVar("nyx3.join.fail.meeting_is_closed"), mainWindow_);
      break;
    case 10502:
      showErrorBox(getStringVar("nyx3.join.fail.roomid_wrong"), mainWindow_);
      break;
    case 10004:
      // An expired login is the one failure here that also ends the session: after the message the
      // user is taken back to the form.
      showErrorBox(QString::fromUtf8("登录已失效，请重新登录！"), nullptr);
      slot_changeuser();
      break;
    case -1:
      qInfo().noquote() << "param respond.msg=" << respond.msg;
      showErrorBox(respond.msg, mainWindow_);
      break;
    default:
      // Codes without a message of their own end here, as does a false result whose code is 0.
      qInfo() << "isRoom.ret = " << respond.ret;
      showErrorBox(getStringVar("nyx3.join.fail.net_error"), mainWindow_);
      break;
  }
}

// Only -1 is reported; other outcomes of a refresh pass without a word to the user.
void loginframe::slot_refresh_respond(bool, RefreshSession respond) {
  if (respond.ret != -1)
    return;
  qInfo().noquote() << "refresh respond err=" << respond.msg;
  showErrorBox(respond.msg, mainWindow_ ? static_cast<QWidget*>(mainWindow_) : this);
}

void loginframe::timerEvent(QTimerEvent* event) {
  // Zero means that no refresh timer runs. Other timers of this window go on to the base class.
  if (event->timerId() != refreshTimerId_ || refreshTimerId_ == 0) {
    QMainWindow::timerEvent(event);
    return;
  }
  CSettingManager* settings = CSettingManager::instance();
  Q_EMIT HttpSender::instance()->sig_http_refresh_session(
      settings->getInitSite(), settings->getSessionId(), settings->getRoomToken());
}

void loginframe::setStartPageFlag(bool on) {
  g_openStartPage = on;
}

bool loginframe::startPageFlag() {
  return g_openStartPage;
}

// Ends a successful sign-in: saves the login, swaps the windows and starts the periodic session
// refresh.
void loginframe::enterMainWindow() {
  if (keepData_) {
    keepData_->account = ui_->lineEdit_user->text();
    // The password is kept only when the user asked for it.
    keepData_->password =
        ui_->checkBox->isChecked() ? ui_->lineEdit_pwd->text() : QString();
    keepData_->save();
  }
  hide();
  if (mainWindow_) {
    setUserStatus(kConOn, kSignedIn);
    // The main window gets the login data before it is shown.
    mainWindow_->setLoginRespond(loginRespond_);
    mainWindow_->show();
    ui_->label_err_tips->clear();
    // Puts the form back in place of the waiting page while hidden, so it is ready for the next
    // log-off.
    login_timeou();
    // A second sign-in would otherwise leave the earlier timer running with its id lost.
    stopRefreshTimer();
    refreshTimerId_ = startTimer(kRefreshIntervalMs, Qt::CoarseTimer);
    if (g_openStartPage) {
      // Cleared before the call, so one request opens the page once.
      g_openStartPage = false;
      mainWindow_->slot_open_videometting();
    }
  }
  session_->setConnectionStatus(kConOn);
}

void loginframe::slot_reset_pwd() {
  QString address = CSettingManager::instance()->getConfApp();
  // The password page is on the same host without the port: host:4010 becomes host/find.
  address.remove(":4010");
  QDesktopServices::openUrl(QUrl(address + "/find"));
}

void loginframe::showTipMsg(const QString& text, uint32_t secs) {
  if (!tips_)
    return;
  tips_->setFixedSize(218, 43);
  tips_->setMsg(text, int(secs));
  // Centred in the window with whole-number division: a window 800 by 600 puts the 218 by 43 tip
  // at 291, 278.
  tips_->move((width() - tips_->width()) / 2, (height() - tips_->height()) / 2);
}

void loginframe::login_timeou() {
  if (session_->connectionStatus() <= kConOn)
    setStackedPages(1);
}

bool loginframe::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->lineEdit_user && event->type() == QEvent::MouseButtonPress)
    ui_->label_err_tips->clear();
  // The click is only observed; passing it on lets the field still take the focus and place its
  // cursor.
  return QMainWindow::eventFilter(watched, event);
}

// Closing the login window stops the event loop; the windows and threads are released later, by
// the destructor.
void loginframe::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::exit(0);
}

void loginframe::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
}

void loginframe::mouseMoveEvent(QMouseEvent* event) {
  // The drag is tracked even when dragEnabled_ is off; that flag decides only whether the window
  // follows.
  const QPoint to = drag_.moveTo(*this, event->globalPos());
  if (dragEnabled_)
    move(to);
}

void loginframe::mouseReleaseEvent(QMouseEvent*) {
  drag_.release();
}

// --- the engine ------------------------------------------------------------

void loginframe::requestSdkInit(const QString& token, bool join_tag) {
  // Kept until the result arrives and read there. There is one tag, so a second request before the
  // first result replaces it.
  joinTag_ = join_tag;
  Q_EMIT sig_initSdkWithToken(token, CSettingManager::instance()->getInitSite(),
                              join_tag);
}

void loginframe::uninitEngine() {
  qInfo("uinitEngin b");
  // The engine counts as not ready from this moment, although the worker carries out the request
  // later in its own thread.
  session_->setEngineReady(false);
  Q_EMIT sig_uinitEngin();
  qInfo("uinitEngin e,rt=");
}

// Decides what an engine start leads to. A failure returns to the form; a success goes to the join
// page if joinTag_ is set, else to the action waiting on a relogin, else to the main window if a
// sign-in asked for it.
void loginframe::slot_onInitResult(vexo::nyx::Result result) {
  if (result != 0) {
    qInfo() << "init failed =" << result;
    if (result == 1014 || result == 1016)
      showErrorBox(getStringVar("nyx3.join.fail.connect_net"), this);
    else
      showInfoBox(formatSdkError(getStringVar("nyx3.login.fail.init_engine"),
                                 result),
                  this);
    setStackedPages(1);
    // Cleared so that a later start made for another reason doesn't open the main window.
    enterOnInit_ = false;
    if (joinPage_)
      joinPage_->onEngineReady(false);
    return;
  }
  if (mainWindow_)
    mainWindow_->switchPage(0);
  qInfo("init engine success!");
  const qint64 at = now();
  // The line a QDebug stream would give, without building one.
  qInfo("init sdk satrt rtime =  %lld",
        static_cast<long long>(session_->lastInitMs() < 0 ? 0 : at - session_->lastInitMs()));
  session_->setLastInitMs(at);
  session_->setEngineReady(true);
  if (joinTag_) {
    if (joinPage_)
      joinPage_->onEngineReady(true);
    joinTag_ = false;
    return;
  }
  if (!reloginPending_) {
    if (enterOnInit_) {
      enterOnInit_ = false;
      enterMainWindow();
    }
    return;
  }
  if (mainWindow_)
    mainWindow_->continuePendingAction();
  reloginPending_ = false;
}

// --- user status and the tray ----------------------------------------------

void loginframe::setUserStatus(int constatus, int userstatus) {
  // The old status has to be saved before it is overwritten; resuming the launch parameters after
  // a meeting depends on it.
  session_->setPreviousUserStatus(session_->userStatus());
  session_->setUserStatus(userstatus);
  session_->setConnectionStatus(constatus);
  applyStatusToTray(userstatus);
}

void loginframe::applyStatusToTray(int userstatus) {
  // Each sign-in and change of user comes here: a menu that holds quit
  // alone already is what this would build.
  const QList<QAction*> held = trayMenu_->actions();
  // The size is tested first, so front() is never called on an empty list.
  if (isKnownStatus(userstatus) && !(held.size() == 1 && held.front() == actionQuit_)) {
    trayMenu_->clear();
    trayMenu_->addAction(actionQuit_);
  }
  if (tray_)
    tray_->setToolTip(getStringVar("nyx3.name"));
}

// The signal names the user status first and setUserStatus takes it second. Both are int, so the
// compiler would not notice a swap.
void loginframe::slot_update_action_status(int userstatus, int constatus) {
  setUserStatus(constatus, userstatus);
}

void loginframe::slot_update_action_status_joinpage(int userstatus,
                                                    int constatus) {
  setUserStatus(constatus, userstatus);
}

// A single click and the context menu request do nothing here; the system shows the menu itself.
void loginframe::iconIsActived(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick)
    slot_action_open_page();
}

// Brings up the window that belongs to the current status. In a meeting that is the room frame of
// whichever window started it, and nothing happens if that frame is gone.
void loginframe::slot_action_open_page() {
  switch (session_->userStatus()) {
    case kSignedIn:
      if (mainWindow_)
        showNormalAndActivate(mainWindow_);
      return;
    case kJoinPage:
      if (joinPage_)
        showNormalAndActivate(joinPage_);
      return;
    case kMeetingFromMain:
      if (QWidget* frame = mainWindowRoomFrame())
        showNormalAndActivate(frame);
      return;
    case kMeetingOtherId:
    case kMeetingGuest:
      if (QWidget* frame = joinPageRoomFrame())
        showNormalAndActivate(frame);
      return;
    default:
      showNormalAndActivate(this);
  }
}

void loginframe::slot_action_join_meeting() {
  if (session_->userStatus() == kSignedIn && mainWindow_)
    mainWindow_->slot_join_metting();
  slot_enter_joinpage();
}

void loginframe::slot_action_login() {
  if (joinPage_)
    joinPage_->hide();
  slot_enter_loginpage();
  showNormalAndActivate(this);
}

// Ends the session and forgets the choice to sign in automatically, unlike slot_changeuser, which
// keeps that choice and may fill in the password again.
void loginframe::slot_action_log_off() {
  qInfo("slot_action_log_off");
  // Pending steps are cancelled before the engine is stopped, so a late platform reply or a queued
  // session reply cannot start it again.
  endSignInRoad();
  enterOnInit_ = false;
  sessionReplies_.clear();
  sessionReplyTimer_.stop();
  uninitEngine();
  if (joinPage_)
    joinPage_->setLoginState(false);
  if (mainWindow_) {
    mainWindow_->resetState();
    mainWindow_->hide();
  }
  setStackedPages(1);
  showNormal();
  // The IM service stays signed in.
  if (keepData_)
    keepData_->password.clear();
  activateWindow();
  ui_->lineEdit_user->setText(userName_);
  ui_->lineEdit_pwd->clear();
  // Clearing an already empty field sends no textChanged, so the button is turned off explicitly.
  ui_->pushButton_login->setEnabled(false);
  setUserStatus(kConOff, kSignedOut);
  clearLoginRespond();
  CSettingManager::instance()->setIsAutoLogin(false);
  ui_->checkBox->setChecked(false);
  stopRefreshTimer();
}

// Returns to the form for another account, also when the platform reports an expired login. The IM
// service is logged out after a delay and not at once.
void loginframe::slot_changeuser() {
  qInfo("slot_changeuser");
  endSignInRoad();
  enterOnInit_ = false;
  sessionReplies_.clear();
  sessionReplyTimer_.stop();
  ui_->lineEdit_pwd->setEchoMode(QLineEdit::Password);
  // setChecked doesn't emit clicked, so slot_echoMode_pwd doesn't run and the field's mode is set
  // separately above.
  ui_->pushButton_echoMode->setChecked(true);
  uninitEngine();
  // Signing in again before this runs out keeps the IM service up.
  imLogout_.start();
  if (joinPage_)
    joinPage_->setLoginState(false);
  if (mainWindow_) {
    mainWindow_->hide();
    mainWindow_->resetState();
  }
  setStackedPages(1);
  showNormalAndActivate(this);
  ui_->lineEdit_user->setText(userName_);
  ui_->lineEdit_pwd->setText(
      CSettingManager::instance()->isAutoLogin() ? password_ : QString());
  ui_->pushButton_login->setEnabled(password_.length() > 5);
  setUserStatus(kConOff, kSignedOut);
  clearLoginRespond();
  stopRefreshTimer();
}

// --- the meetings' room frames ------------------------------------------------

QWidget* loginframe::mainWindowRoomFrame() const {
  return mainWindow_ ? mainWindow_->getRoomFrame() : nullptr;
}

QWidget* loginframe::joinPageRoomFrame() const {
  // The frame belongs to the session, but is offered only while the join page exists.
  return joinPage_ ? Session::roomFrame() : nullptr;
}

void loginframe::applyActionStatus() {
  // The pair came through slot_update_action_status; a room that closed
  // may have left the tray and the windows behind it.
  // The status stays as reported, and so does the previous one, which
  // tells the launch parameters that a meeting was left.
  applyStatusToTray(session_->userStatus());
  if (!launchParams_.isEmpty())
    qInfo("launch parameters wait in user status %d", session_->userStatus());
  // --- launch parameters after a meeting ---
  resumeLaunchAfterMeeting();
  // --- end of launch parameters after a meeting ---
}

void loginframe::slot_unInit_IM_SDK() {
  logoutImSdk();
}

void loginframe::logoutImSdk() {
  // Logging out comes before the SDK is shut down, as it needs the SDK still running.
  Q_EMIT SDK_Agent::instance()->sig_logout();
  Q_EMIT SDK_Agent::instance()->sig_uninitSDK();
}

void loginframe::slot_action_quit() {
  // The meeting's own recordings end before the engine goes: the join
  // page's frame when it has one, else the main window's.
  QWidget* frame = joinPageRoomFrame();
  if (!frame)
    frame = mainWindowRoomFrame();
  // The cast gives null for a null frame as well as for one of another type, so no separate check
  // is needed.
  if (auto* manager = qobject_cast<CWndManger*>(frame)) {
    qInfo("stopping the meeting's recordings before quitting");
    manager->getRoomWindow()->slot_stopRecord();
  }
  Q_EMIT sig_uinitEngin();
  if (joinPage_)
    joinPage_->setLoginState(false);
  // Also stops the delayed IM logout, so the logout just below is the only one.
  teardown();
  logoutImSdk();
  QCoreApplication::exit(0);
}

// Releases threads, windows and timers, in that order. It runs on quit and again from the
// destructor, so each step must bear a second call: pointers are nulled after delete and the
// worker part is skipped once the thread has stopped.
void loginframe::teardown() {
  if (workerThread_.isRunning()) {
    Q_EMIT sig_uinitEngin();
    workerThread_.quit();
    // Blocks the GUI thread until the worker's current call has ended. Only then can the pointer
    // to it be dropped and the windows deleted.
    workerThread_.wait();
    if (!workerGone_->load(std::memory_order_acquire))
      qWarning("the start-up worker outlived its thread");
    worker_ = nullptr;
    session_->setWorker(nullptr);
  }
  pipeListener_.stop();
  delete joinPage_;
  joinPage_ = nullptr;
  // The session is told after each delete, so it doesn't hold a pointer to a window that is gone.
  session_->setWindows(mainWindow_, nullptr);
  delete tray_;
  tray_ = nullptr;
  delete mainWindow_;
  mainWindow_ = nullptr;
  session_->setWindows(nullptr, nullptr);
  if (keepData_) {
    // Last chance to write the kept login, including a password cleared by a log-off.
    keepData_->save();
    delete keepData_;
    keepData_ = nullptr;
    session_->setKeptLogin(nullptr);
  }
  stopRefreshTimer();
  imLogout_.stop();
  endSignInRoad();
  enterOnInit_ = false;
  sessionReplies_.clear();
  sessionReplyTimer_.stop();
}

void loginframe::clearLoginRespond() {
  loginRespond_ = LoginRespond();
}

void loginframe::stopRefreshTimer() {
  // Zero stands for no timer, which makes repeated calls harmless and lets timerEvent tell that
  // none is running.
  if (refreshTimerId_ != 0) {
    killTimer(refreshTimerId_);
    refreshTimerId_ = 0;
  }
}

// The launch parameters' handling is in loginframe_launch.cc.

void loginframe::quitApplication() {
  // Queued: the event loop may not run yet, and a quit before it is lost.
  QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
}
