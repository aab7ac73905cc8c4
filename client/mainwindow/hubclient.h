#pragma once

// The main window of a signed-in user. Made hidden by the login window,
// which wires its signals to the join page and to itself. Only what the
// login window uses is here so far: the signals it connects, the page
// switch and the reset.

#include <QList>
#include <QString>
#include <QWidget>

#include "agents/conference_results.h"
#include "http/http_records.h"
#include "mainwindow/lists/conference_member_info.h"

class hubclient : public QWidget {
  Q_OBJECT
 public:
  explicit hubclient(QWidget* parent = nullptr);

  // Back to the first page.
  void resetState();
  void switchPage(int page);
  int currentPage() const { return page_; }
  // Continues the action that waited for a re-login or room parameters.
  void continuePendingAction() { ++pendingContinued_; }
  int pendingContinued() const { return pendingContinued_; }
  // Keeps the login reply and writes its room id to the settings.
  void setLoginRespond(const LoginRespond& rep);
  const LoginRespond& loginRespond() const { return loginRespond_; }
  // Disables (true) or enables (false) the meeting controls.
  void setControlsBusy(bool busy) { controlsBusy_ = busy; }
  bool controlsBusy() const { return controlsBusy_; }
  // Joins from here: a re-login first when the engine's session is old,
  // else the room's parameters.
  void joinRoomById(const QString& roomId);
  void setConferenceInfo(const Agent_ConfInfo& info) { confInfo_ = info; }
  const Agent_ConfInfo& conferenceInfo() const { return confInfo_; }
  void setJoinState(int state, bool value) {
    joinState_ = state;
    joinValue_ = value;
  }
  int joinState() const { return joinState_; }
  bool joinValue() const { return joinValue_; }
  int startPageOpened() const { return startPageOpened_; }

 Q_SIGNALS:
  void sig_update_status(int userstatus, int constatus);
  void sig_change_usr();
  void sig_session_expired();
  void sig_log_off();
  void sig_quit();
  void sig_emit_join_bymainpage(QString, QString, QString);
  void sig_emit_create_bymainpage(QString, QString, QString);
  void sig_confDetailJoinBtn_bymainpage(QString, QString, QString);
  void sig_confDetailCelBtn_bymainpage(QString);
  void sig_WirelessSharingBtn_bymainpage(QString, QString);
  void sig_WirelessSharingBtn_close(bool);
  void sig_Invite_onConference();
  void sig_reserveConfBtn_bymainpage(QString, QString);
  void sig_confDetailBack_bymainpage();
  void sig_conferenceMemberInfoList(QList<ConferenceMemberInfo>);

 public Q_SLOTS:
  // Opens the join-meeting page.
  void slot_join_metting() {}
  // Opens the start-meeting page.
  void slot_open_videometting() { ++startPageOpened_; }

 private:
  int page_ = 0;
  int pendingContinued_ = 0;
  int startPageOpened_ = 0;
  bool controlsBusy_ = false;
  int joinState_ = 0;
  bool joinValue_ = false;
  LoginRespond loginRespond_;
  Agent_ConfInfo confInfo_;
};
