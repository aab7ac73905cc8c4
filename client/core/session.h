#pragma once

// The signed-in session that the client's windows share. The login window
// makes it and serves its commands; the main window and the join page read
// it and command it, instead of reaching into the login window: the
// account record, the kept login data, the session's age, the engine's
// readiness, the room parameters, the user and connection status and the
// in-meeting state, each with a change signal.

#include <QObject>
#include <QString>

#include "agents/conference_results.h"
#include "http/http_records.h"
#include "shell/param_info.h"

class CKeepData;
class QWidget;
class hubclient;
class initworker;

// What the other windows ask of the login window, which serves every call
// with its own method of the same name.
class SessionCommands {
 public:
  virtual bool isSessionOlderThan(qint64 minutes) const = 0;
  virtual void relogin() = 0;
  virtual void requestRoomParams(QString roomId) = 0;
  virtual void requestSdkInit(const QString& token, bool join_tag) = 0;
  virtual void uninitEngine() = 0;
  virtual void initImSdk() = 0;
  virtual void loginImSdk(const PBS_UserInfo& info) = 0;
  virtual void applyJoinPageLogin(const PBS_UserInfo& info, const QString& value) = 0;
  virtual void setConferenceInfo(const Agent_ConfInfo& info) = 0;
  virtual void setLobbyFree(bool free) = 0;
  virtual void setJoinPageLeaveFlag(bool leaving) = 0;
  virtual void clearDirectJoin() = 0;
  virtual void applyActionStatus() = 0;
  virtual void processLaunchParams() = 0;
  virtual void slot_changeuser() = 0;
  virtual bool& paramsArrived() = 0;

 protected:
  ~SessionCommands() = default;
};

class Session : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool engineReady READ engineReady NOTIFY engineReadyChanged)
  Q_PROPERTY(bool inMeeting READ inMeeting NOTIFY inMeetingChanged)
  Q_PROPERTY(int userStatus READ userStatus NOTIFY statusChanged)
  Q_PROPERTY(int connectionStatus READ connectionStatus NOTIFY statusChanged)
  Q_PROPERTY(qint64 lastInitMs READ lastInitMs NOTIFY ageChanged)

 public:
  // User status values.
  enum {
    kSignedIn = 513,
    kSignedOut = 514,
    kJoinPage = 516,
    kMeetingFromMain = 517,
    kMeetingOtherId = 519,
    kMeetingGuest = 520,
  };
  // Connection status values.
  enum { kConOff = 256, kConRunning = 257, kConOn = 258 };

  // |commands| serves the session's commands and outlives it.
  explicit Session(SessionCommands* commands, QObject* parent = nullptr);
  ~Session() override;

  // The session of the running login window, null before it is made and
  // after it is gone.
  static Session* current();

  SessionCommands* commands() const { return commands_; }

  // The windows and the start-up worker of the session, null until made.
  hubclient* mainWindow() const { return mainWindow_; }
  QWidget* joinPage() const { return joinPage_; }
  initworker* worker() const { return worker_; }
  void setWindows(hubclient* mainWindow, QWidget* joinPage);
  void setWorker(initworker* worker) { worker_ = worker; }

  // The kept login data (the login window owns it).
  CKeepData* keptLogin() const { return keptLogin_; }
  void setKeptLogin(CKeepData* kept) { keptLogin_ = kept; }

  // The account platform's record of the signed-in user.
  const PBS_UserInfo& account() const { return account_; }
  void setAccount(const PBS_UserInfo& account);

  // The monotonic time of the last successful engine initialisation, -1
  // before the first.
  qint64 lastInitMs() const { return lastInitMs_; }
  void setLastInitMs(qint64 at);

  bool engineReady() const { return engineReady_; }
  void setEngineReady(bool ready);

  // The room parameters of the last successful request.
  const ParamInfo& roomParams() const { return roomParams_; }
  void setRoomParams(const ParamInfo& params);

  int userStatus() const { return status_.user; }
  int previousUserStatus() const { return status_.previousUser; }
  int connectionStatus() const { return status_.connection; }
  void setUserStatus(int status);
  void setPreviousUserStatus(int status);
  void setConnectionStatus(int status);

  bool inMeeting() const { return inMeeting_; }
  void setInMeeting(bool inMeeting);

  // The room whose parameters the main window asks for once the re-login
  // that runs now is in.
  bool roomAwaitsRelogin() const { return pendingRoom_.awaitsRelogin; }
  const QString& pendingRoom() const { return pendingRoom_.id; }
  void setPendingRoom(const QString& roomId);
  void clearPendingRoom();

  // The process's room frame of the meeting joined from the join page,
  // null when none is open; a frame that goes by itself leaves it null.
  // It outlives any one login window, so it is the process's, told to the
  // current session.
  static QWidget* roomFrame();
  static void setRoomFrame(QWidget* frame);

 Q_SIGNALS:
  void accountChanged();
  void ageChanged(qint64 lastInitMs);
  void engineReadyChanged(bool ready);
  void roomParamsChanged();
  void statusChanged(int userStatus, int connectionStatus);
  void inMeetingChanged(bool inMeeting);
  void pendingRoomChanged();
  void roomFrameChanged(QWidget* frame);

 private:
  SessionCommands* commands_;
  hubclient* mainWindow_ = nullptr;
  QWidget* joinPage_ = nullptr;
  initworker* worker_ = nullptr;
  CKeepData* keptLogin_ = nullptr;
  PBS_UserInfo account_;
  qint64 lastInitMs_ = -1;
  bool engineReady_ = false;
  ParamInfo roomParams_;
  // The pair statusChanged tells, and the user status before the last.
  struct Status {
    int user = kSignedOut;
    int previousUser = kSignedOut;
    int connection = kConOff;
  } status_;
  bool inMeeting_ = false;
  struct PendingRoom {
    bool awaitsRelogin = false;
    QString id;
  } pendingRoom_;
};
