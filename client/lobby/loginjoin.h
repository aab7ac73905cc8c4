#pragma once

// The join page: joins meetings by number, as a signed-in user or as a
// guest, and hosts the wireless-sharing entry. Made hidden by the login
// window, which wires the main window's requests to it. Only what the
// login window uses is here so far: the signals it connects, the slots the
// main window's signals reach, the sign-in state and the engine's answer.

#include <QList>
#include <QString>
#include <QWidget>

#include "mainwindow/lists/conference_member_info.h"

class loginjoin : public QWidget {
  Q_OBJECT
 public:
  explicit loginjoin(QWidget* parent = nullptr);

  void setLoginState(bool signedIn) { signedIn_ = signedIn; }
  bool loginState() const { return signedIn_; }
  // The engine's initialisation for the join this page prepared.
  void onEngineReady(bool ready);
  // How many answers came, and the last (for the login window's tests).
  int engineAnswers() const { return engineAnswers_; }
  bool lastEngineReady() const { return lastReady_; }
  void setPage(int page) { page_ = page; }
  int page() const { return page_; }
  void setInMeeting(bool inMeeting) { inMeeting_ = inMeeting; }
  bool inMeeting() const { return inMeeting_; }

 Q_SIGNALS:
  void sig_update_status(int userstatus, int constatus);
  void sig_close_wnd(bool ismain);

 public Q_SLOTS:
  void slot_join_room_bymainpage(QString, QString, QString) {}
  void slot_create_room_bymainpage(QString, QString, QString) {}
  void slot_confDetailJoinBtn_bymainpage(QString, QString, QString) {}
  void slot_confDetailCelBtn_bymainpage(QString) {}
  void slot_WirelessSharingBtn_bymainpage(QString, QString) {}
  void slot_WirelessSharingBtn_close(bool) {}
  void slot_Invite_onConference() {}
  void slot_reserveConfBtn_bymainpage(QString, QString) {}
  void slot_confDetailBack_bymainpage() {}
  void slot_conferenceMemberInfoList(QList<ConferenceMemberInfo>) {}

 private:
  bool signedIn_ = false;
  bool inMeeting_ = false;
  int page_ = 0;
  int engineAnswers_ = 0;
  bool lastReady_ = false;
};
