#pragma once

// The join page: joins meetings by number, as a signed-in user or as a
// guest, and hosts the wireless-sharing entry. Made hidden by the login
// window, which wires the main window's requests to it. Only what the
// login window uses is here so far: the signals it connects, the slots the
// main window's signals reach, the sign-in state and the engine's answer.

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "agents/conference_records.h"
#include "agents/conference_results.h"
#include "agents/sdk_records.h"
#include "mainwindow/addressbook/address_book_person.h"
#include "mainwindow/lists/conference_brief_info.h"
#include "mainwindow/lists/conference_member_info.h"
#include "mainwindow/widgets/bottom_tip_widget.h"
#include "ui_joinpage.h"

class CTipsMsg;
class CWndManger;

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

  // ---- conference requests, invitations and reactions ----
 public:
  // Invitation refused by the user (or by the pop-up's time-out).
  static constexpr int kRejectCode = 107603;
  // Media flags of a join by the conference's owner: camera, microphone
  // and the always-set bit.
  static constexpr int kOwnerMediaFlags = 196;

  // Requests to the conference agent, queued to it.
  void requestConfInfo(const QString& confId);
  // |openDirectly|: the meeting was just made by this page, so the room
  // opens once the join succeeded.
  void joinConference(const QString& confId, const QString& userName, int mediaFlags,
                      bool openDirectly);
  void memberQuit(const QString& confId);
  // The invitation id is |inviter|'s account up to its first "@".
  void rejectInvitation(const QString& confId, const QString& inviter, int code);

  // A conference notice of type 6: an invitation when it is one.
  void handleInviteNotice(const Agent_ConfNtyMsg& msg, const QString& jsonString);
  // Puts the invitation of |info| on the pop-up and waits for the answer.
  void showInvitation(const Agent_ConfInfo& info);
  // The meeting as the pop-up shows it.
  static ConferenceBriefInfo invitationRecord(const Agent_ConfInfo& info);
  // What the coming room opens: bit 0x04 the camera, 0x40 the microphone;
  // both for the conference's owner.
  void setMediaFlags(int mediaFlags);
  // Both participant limits and the selection count to 0.
  void resetMemberCounts();

  // Where the signed-in user's own address-book person comes from; the
  // web-service client's by default.
  using PersonList = QList<QSharedPointer<AddressBookPerson>>;
  using SelfPersonSource = std::function<PersonList()>;
  void setSelfPersonSource(SelfPersonSource source) { selfPerson_ = std::move(source); }

 public Q_SLOTS:
  void slot_Accept(BottomTipWidget::BottomTipType type);
  void slot_Reject(BottomTipWidget::BottomTipType type);
  void slot_showTips(bool value, int count);
  void slot_onMemberJoinConference(Agent_RequestMemberJoinConf request, int reason,
                                   Agent_ConfInfo confInfo, QString jsonString);
  void slot_onMemberQuitConference(Agent_RequestMemberQuitConf request, int reason,
                                   QString jsonString);
  void slot_onConnectState(Agent_ConnectState state);
  void slot_onCreateConference(Agent_RequestCreateConf request, int reason, QString confId,
                               QString jsonString);
  void slot_onGetConferenceInfo(Agent_RequestGetConfInfo request, int reason,
                                Agent_ConfInfo confInfo, QString jsonString);
  void slot_onReceivedConferenceNotification(Agent_ConfNtyMsg msg, QString jsonString);
  void slot_onConferenceMemberRejectInvitation(Agent_RequestConfMemberRejectInvitation request,
                                               QString confId, int reason, QString jsonString);
  void slot_onDeleteConference(Agent_RequestDeleteConf request, int reason, QString jsonString);

 private:
  friend struct LoginJoinTestAccess;
  // The agents' results to the slots above (once, however often called).
  void connectAgentResults();
  PersonList selfPerson() const;
  // The tip for a failed join or look-up.
  static QString joinFailureText(int reason);
  void requestParamsAfterJoin(bool withSession);

  SelfPersonSource selfPerson_;
  // A parameter request without a session went out for the current join.
  bool m_paramsRequested = false;
  // Media flags per reserved (or invited-to) conference id.
  QMap<QString, int> m_reservedMedia;
  // Participant limits of the create and invite pickers, and of the
  // reserve picker.
  int m_createLimit = 0;
  int m_reserveLimit = 0;
  // ---- end of conference requests, invitations and reactions ----

  // ---- page state of the entry points (stand-in until they land) ----
 public:
  void showTip(const QString& text, int msecs);
  void slot_close();
  static CWndManger* roomFrame();

 private:
  Ui_joinpage ui;
  bool m_isLogin = false;
  int m_pendingOp = -1;
  QString m_pendingConfId;
  Agent_ConfInfo m_inviteConfInfo;
  bool m_joinCreatedMeeting = false;
  bool m_isBusy = false;
  QString m_guestId;
  QString m_wirelessGuestId;
  QString _joinRoomId;
  QString m_userName;
  Agent_ConfInfo m_confInfo;
  QString m_confExtraText;
  bool m_openVideo = false;
  bool m_openAudio = false;
  QMap<QString, QString> m_hardwareReply;
  bool m_isConfHost = false;
  int m_pickMode = -1;
  int m_pickedCount = 0;
  QMap<QString, QWidget*> m_pickedCreate;
  QMap<QString, QWidget*> m_pickedReserve;
  CTipsMsg* m_tips = nullptr;
  // ---- end of page state stand-in ----

 private:
  bool signedIn_ = false;
  bool inMeeting_ = false;
  int page_ = 0;
  int engineAnswers_ = 0;
  bool lastReady_ = false;
};
