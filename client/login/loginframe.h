#pragma once

// The login window: the first window of the client and the owner of its
// front end. A frameless 360 x 430 window with five pages (front page,
// login page, connecting page, an unused page and the environment page);
// it starts the SDK start-up worker on its thread, keeps the user status
// that the tray icon's double-click follows, and runs log-off, change of
// user, quitting and the teardown of the front end. Shown at start, or
// handed the launch parameters of a meeting link to join directly.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <memory>
#include <functional>
#include <utility>

#include "agents/conference_results.h"
#include "core/session.h"
#include "http/download_manager.h"
#include "http/http_records.h"
#include "login/c_recv_param_thread.h"
#include "login/initworker.h"
#include "shell/param_info.h"
#include "widgets/window_drag.h"

class CKeepData;
class hubclient;
class loginjoin;
class CTipsMsg;
class QAction;
class QMenu;
class QMovie;

namespace Ui {
class loginframeClass;
}

class loginframe : public QMainWindow, public SessionCommands {
  Q_OBJECT
 public:
  using Result = vexo::nyx::Result;
  using uint32 = vexo::nyx::uint32;
  // User status values.
  // User status values (the session's).
  enum {
    kSignedIn = Session::kSignedIn,
    kSignedOut = Session::kSignedOut,
    kJoinPage = Session::kJoinPage,
    kMeetingFromMain = Session::kMeetingFromMain,
    kMeetingOtherId = Session::kMeetingOtherId,
    kMeetingGuest = Session::kMeetingGuest,
  };
  // Connection status values.
  enum { kConOff = Session::kConOff, kConRunning = Session::kConRunning, kConOn = Session::kConOn };
  // The delay before a change of user logs the IM service out.
  static constexpr int kImLogoutDelayMs = 1000;
  // The account platform's road gives up when no reply advanced it for
  // this long (the platform's own clients wait 60 s).
  static constexpr int kSignInGuardMs = 65000;
  // A session-id login reply is handled this long after it came.
  static constexpr int kSessionReplyDelayMs = 500;
  static constexpr int kRefreshIntervalMs = 3600000;
  // Milliseconds of a monotonic clock; tests hand in their own.
  using Clock = std::function<qint64()>;

  // |engine| for tests; by default the SDK's engine.
  explicit loginframe(QWidget* parent = nullptr,
                      initworker::EngineSource engine = {});
  ~loginframe() override;

  // The one login window, null before it is made and after it is gone.
  static loginframe* instance();

  void show();

  // The parameters of the last direct join.
  QMap<QString, QString> pendingLaunchParams() const { return launchParams_; }
  // A room opened from the lobby ends the pending direct join.
  void clearDirectJoin() override { launchParams_.clear(); }
  // --- launch parameters (loginframe_launch.cc) ---
  // Handles the pending launch parameters by the user status: join by
  // number, sign in with the session, or ask before leaving the meeting
  // or changing the user. Parameters that wait for a meeting's end or a
  // change of user stay pending; the others are cleared.
  void processLaunchParams() override;
  // What the pending parameters lead to.
  enum class LaunchStep {
    kWait,            // a status that handles nothing: kept
    kJoinFromMain,    // the main window's join page, then join by number
    kJoinFromFront,   // the quick-join page, then join by number
    kOpenStartPage,   // the session's own room: the start-meeting page
    kChangeUser,      // left a meeting for a session: change of user
    kAskChangeUser,   // ask, then change of user
    kSignInBySession, // signed out with a session
    kAlreadyInRoom,   // the tip in the room window
    kAskLeaveToJoin,  // ask, then leave 457 (another room)
    kAskLeaveToSwitch,
    kAskLeaveToSignIn,
  };
  // |sameLoginRoom|: "id" is the stored login reply's room; |sameRoom|:
  // "id" is the current room window's room.
  static LaunchStep launchStep(int status, int prevStatus, bool session,
                               bool sameLoginRoom, bool sameRoom);
  // Whether the parameters stay pending after |step| (for the asking
  // steps: after a yes).
  static bool launchStepKeeps(LaunchStep step);
  // The room window the launch parameters speak to in a meeting, or null.
  class RoomWindow* launchRoomWindow() const;
  // The text of a question, a tip, and the leave reason.
  static constexpr int kLaunchLeaveReason = 457;
  static constexpr int kAlreadyInRoomTipMs = 3000;
  // --- end of launch parameters ---

  Ui::loginframeClass* form() const { return ui_; }
  CKeepData* keepData() const { return keepData_; }
  QSystemTrayIcon* trayIcon() const { return tray_; }
  QMenu* trayMenu() const { return trayMenu_; }
  CTipsMsg* tipWidget() const;
  int userStatus() const { return session_->userStatus(); }
  int previousUserStatus() const { return session_->previousUserStatus(); }
  int connectionStatus() const { return session_->connectionStatus(); }
  bool isEngineReady() const { return session_->engineReady(); }
  bool joinTag() const { return joinTag_; }
  bool inMeeting() const { return session_->inMeeting(); }
  bool& paramsArrived() override { return paramsArrived_; }
  void setReloginPending(bool pending) { reloginPending_ = pending; }
  bool reloginPending() const { return reloginPending_; }
  const LoginRespond& loginRespond() const { return loginRespond_; }
  // The change of user's delayed IM logout.
  const QTimer& imLogoutTimer() const { return imLogout_; }
  // The user name and password of the last sign-in attempt.
  void setLastSignIn(const QString& user, const QString& password);
  initworker* worker() const { return worker_; }
  loginjoin* joinPage() const { return joinPage_; }
  hubclient* mainWindow() const { return mainWindow_; }
  CRecvParamThread* pipeListener() { return &pipeListener_; }

  // The join page's in-meeting switch: while not |free| the quick join
  // does nothing.
  void setLobbyFree(bool free) override;
  // The join page's busy flag, from the room frame's close reason.
  void setJoinPageLeaveFlag(bool leaving) override { joinPageLeave_ = leaving; }
  bool joinPageLeaveFlag() const { return joinPageLeave_; }

  // Asks the worker for an initialisation with |token|; the service
  // address is read here, on the GUI thread.
  void requestSdkInit(const QString& token, bool join_tag) override;
  void uninitEngine() override;
  void setUserStatus(int constatus, int userstatus);

  // The sign-in roads' services for the main window and the join page.
  void enterMainWindow();
  void relogin() override;
  void requestRoomParams(QString roomId) override;
  bool isSessionOlderThan(qint64 minutes) const override;
  void initImSdk() override;
  void loginImSdk(const PBS_UserInfo& info) override;
  void applyJoinPageLogin(const PBS_UserInfo& info, const QString& value) override;
  void setConferenceInfo(const Agent_ConfInfo& info) override;
  void joinRoomByMainWindow(const QString& roomId);
  void setMainWindowJoinState(int state, bool value);
  const Agent_ConfInfo& conferenceInfo() const { return confInfo_; }
  // Open the start-meeting page once the main window opens.
  static void setStartPageFlag(bool on);
  static bool startPageFlag();

  void setClock(Clock clock) { clock_ = std::move(clock); }
  const QTimer& signInGuard() const { return signInGuard_; }
  const QTimer& sessionReplyTimer() const { return sessionReplyTimer_; }
  int refreshTimerId() const { return refreshTimerId_; }
  QString accountTypeWord() const { return accountType_; }
  const PBS_UserInfo& authRecord() const { return session_->account(); }
  const ParamInfo& roomParams() const { return session_->roomParams(); }
  // The session the other windows read and command.
  Session* session() const { return session_; }

  void showTipMsg(const QString& text, uint32_t secs = 2000);

  // ---- The meetings' room frames as the tray and quitting reach them. ----
  // The main window's room frame, or null.
  QWidget* mainWindowRoomFrame() const;
  // The join page's room frame, or null without the page or a frame.
  QWidget* joinPageRoomFrame() const;
  // The main window's ask after its room closed: acts on the status pair
  // the windows reported last.
  void applyActionStatus() override;
  // --- launch parameters after a meeting ---
  // A meeting that ended for the pending parameters hands them on.
  void resumeLaunchAfterMeeting();
  // --- end of launch parameters after a meeting ---
  // ---- End of the room frames' block. ----
  // Stops the worker and the front end's threads and saves the remembered
  // data; every step can run again.
  void teardown();

 Q_SIGNALS:
  void sig_initSdkWithToken(QString token, QString serverUrl, bool join_tag);
  void sig_uinitEngin();

 public Q_SLOTS:
  // "uninstall"="true" quits the application; otherwise the parameters
  // are kept for the join the window's page makes of them.
  void directJoinMeeting(QMap<QString, QString> params);

  void setStackedPages(int idx);
  void slot_enter_frontpage();
  void slot_enter_loginpage();
  void slot_enter_joinpage();
  void slot_enter_WirelessSharing();
  void slot_close_loginpage(bool ismain);
  void slot_password_changed(QString text);
  void slot_echoMode_pwd(bool value);
  void slot_return_lgoin();
  // The sign-in: cancels a change of user's IM logout still waiting.
  void slot_login_hub();
  void slot_reset_pwd();
  void login_timeou();
  void slot_action_setting() {}
  void slot_action_change_language() {}

  // Road A, the account platform.
  void slot_get_environmentInfo_respond(PBS_UserInfo envInfo);
  void slot_get_auth_respond(PBS_UserInfo envInfo);
  void slot_get_auth_respond_error(QString statusCode, QString statusMsg);
  void slot_get_roomtoken_respond(QString roomtoken);
  void slot_signInGuardExpired();
  // Road B, a session id.
  void slot_login_by_session(QString sessionid);
  void slot_login_respond(bool ret, LoginRespond rep);
  void slot_sessionReplyDue();
  // Road C, re-login and room parameters.
  void slot_reloin_token(bool ret, LoginRespond rep);
  void slot_get_master_param_respond(bool result, ParamInfo respond);
  void slot_refresh_respond(bool result, RefreshSession respond);

  void slot_onInitResult(Result result);
  void slot_onUninitResult(Result) {}
  void slot_onGetRoomResult(uint32, Result, vexo::nyx::RoomInfo) {}
  void slot_onFindRoomsResult(uint32, Result, vexo::nyx::RoomInfosType) {}
  void slot_onScheduleRoomResult(uint32, Result, vexo::RoomId) {}
  void slot_onCancelRoomResult(uint32, Result, vexo::RoomId) {}
  void slot_onGetUsersCountResult(uint32, Result, uint32, vexo::RoomId) {}

  void slot_update_action_status(int userstatus, int constatus);
  void slot_update_action_status_joinpage(int userstatus, int constatus);
  void iconIsActived(QSystemTrayIcon::ActivationReason reason);
  void slot_action_open_page();
  void slot_action_join_meeting();
  void slot_action_login();
  void slot_action_log_off();
  void slot_changeuser() override;
  void slot_unInit_IM_SDK();
  void slot_action_quit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setUpTray();
  // The tray menu and tool tip of |userstatus|.
  void applyStatusToTray(int userstatus);
  void logoutImSdk();
  void clearLoginRespond();
  void stopRefreshTimer();
  // Ends road A where it stands: later replies of it are dropped.
  void endSignInRoad();
  void warnOfPlainSites();
  void handleSessionReply(bool ret, const LoginRespond& rep);
  qint64 now() const;
  void quitApplication();
  // Shows the join page as the quick-join window on |page|.
  void showJoinPage(int page);

  Ui::loginframeClass* ui_;
  // Made first and deleted last: the windows read it as they go.
  Session* session_;
  // Dragging.
  WindowDrag drag_;
  bool dragEnabled_ = true;

  QThread workerThread_;
  CRecvParamThread pipeListener_;
  initworker* worker_ = nullptr;
  bool paramsArrived_ = false;
  loginjoin* joinPage_ = nullptr;
  hubclient* mainWindow_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QMovie* movie_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QAction* actionJoin_ = nullptr;
  QAction* actionOpen_ = nullptr;
  QAction* actionLogOff_ = nullptr;
  QAction* actionQuit_ = nullptr;
  QAction* actionLogin_ = nullptr;
  QString serviceAddress_;
  QString userName_;
  QString password_;
  bool joinTag_ = false;
  bool reloginPending_ = false;
  LoginRespond loginRespond_;
  int refreshTimerId_ = 0;
  QMap<QString, QString> launchParams_;
  CKeepData* keepData_ = nullptr;
  QPointer<CTipsMsg> tips_;
  QTimer imLogout_;
  bool tornDown_ = false;
  bool joinPageLeave_ = false;
  // A sign-in road handed its token to the engine: its success opens the
  // main window (a change of user or log-off meanwhile cancels it).
  bool enterOnInit_ = false;
  // Set on the worker's thread as the worker goes; read after the thread
  // is joined, so that everything the worker did is ordered before what
  // this thread does next (the engine may be released then).
  std::shared_ptr<std::atomic<bool>> workerGone_ = std::make_shared<std::atomic<bool>>(false);

  // Road A: which reply it waits for.
  enum class RoadA { kIdle, kEnvironment, kAuth, kToken };
  RoadA roadA_ = RoadA::kIdle;
  QTimer signInGuard_;
  QString accountType_;
  PBS_UserInfo envInfo_;
  Agent_ConfInfo confInfo_;
  // Road B's replies waiting for their turn, oldest first.
  std::deque<std::pair<bool, LoginRespond>> sessionReplies_;
  QTimer sessionReplyTimer_;
  Clock clock_;
  // ---- Environment configuration and site customisation. ----
 public:
  // The checking address must name a host: a host name or an IPv4
  // address, without scheme, port or path.
  static bool isHostText(const QString& text);
  // A site id names folders only when it is 1 to 32 of [A-Za-z0-9_-].
  static bool isSiteIdText(const QString& site);
  // The data root's folders of |site| (with a trailing "/"), empty for a
  // site id that may not name a folder.
  static QString siteImagesPath(const QString& site);
  static QString siteFilesPath(const QString& site);
  // Fills the environment page's fields from setting/confApp.
  void fillNetSettingPage();
  // Stores a checked address: the server file and the two settings.
  void applyServerAddress(const QString& ip, const QString& port);
  // Rewrites the first server entries of the SDK's server file.
  static bool updateSdkServerConfig(const QString& file, const QString& connector,
                                    const QString& lvs, const QString& fileServer);
  // The tips the environment checks have shown so far.
  int environmentTipCount() const { return envTips_; }
  // The site's downloaders of the last definition, null when none runs.
  DownloadManager* siteImageDownloader() const { return siteImages_; }
  DownloadManager* siteFileDownloader() const { return siteFiles_; }
  QString serviceAddress() const { return serviceAddress_; }

 public Q_SLOTS:
  void slot_env_config();
  void slot_netSetting();
  void slot_check_evninfo_respond(bool res);
  void slot_download_user_define(bool ret, UserDefInfo respond);
  void slot_apply_user_define();

 private:
  void setUpEnvironmentAndSite();
  void showEnvironmentTip(const QString& text);
  void siteDownloadEnded();
  int envTips_ = 0;
  // The address of the check waiting for its answer; empty host when none.
  QString checkIp_, checkPort_;
  bool checkPending_ = false;
  QPointer<DownloadManager> siteImages_, siteFiles_;
  int siteDownloadsRunning_ = 0;
  // ---- End of environment configuration and site customisation. ----
};

