#pragma once

// The main window of a signed-in user: its own meetings, the join,
// reserve and wireless-sharing entries, the lists of its account, a clock
// and the account menu. Made hidden by the login window, which wires its
// signals to the join page and to itself. Frameless and translucent; it
// draws its own title row and is dragged by its body.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <functional>

#include "agents/conference_results.h"
#include "core/records/conference_brief_info.h"
#include "core/records/conference_member_info.h"
#include "core/records/invite_meeting_info.h"
#include "http/http_records.h"
#include "ui_hubclient.h"
#include "widgets/window_drag.h"

class CEditMeeting;
class QAbstractButton;
class CSelfEdit;
class CWaitTipWidget;
class QMenu;
class QTimer;

// What the personal settings slot is handed: nothing in it is read.
struct selfinfo {};

class hubclient : public QMainWindow {
  Q_OBJECT
 public:
  // Which meeting the next room opening is for.
  enum { kModeNone = 0, kModeOwn = 2, kModeAudio = 3, kModeStartArranged = 4,
         kModeJoinArranged = 5 };
  // Opens a room frame for |roomId|, host or not, for |mode|. It gives the
  // frame (owned by the window from then on), or null. Without one set the
  // window opens a room frame dialog and joins its room.
  using RoomOpener = std::function<QWidget*(const QString& roomId, bool asHost, int mode)>;
  // The record text of a frame's room window (a room frame dialog's by
  // default), and the converter it goes to.
  using RecordReader = std::function<QString(QWidget* frame)>;
  using RecordConverter = std::function<void(const QString& records)>;
  // The wall clock the clock labels read.
  using Clock = std::function<QDateTime()>;

  explicit hubclient(QWidget* parent = nullptr);
  ~hubclient() override;

  // The one main window, or null.
  static hubclient* instance();

  Ui_hubclientClass* form() { return &ui_; }
  void setRoomOpener(RoomOpener opener) { roomOpener_ = std::move(opener); }
  void setClock(Clock clock) { clock_ = std::move(clock); }
  void setRecordSeam(RecordReader reader, RecordConverter converter) {
    recordReader_ = std::move(reader);
    recordConverter_ = std::move(converter);
  }
  QWidget* getRoomFrame() const { return roomFrame_; }

  // Back to the first page; deletes the open sub-windows and clears the
  // lists.
  void resetState();
  void switchPage(int page);
  int currentPage() const { return ui_.stackedWidget->currentIndex(); }
  // Continues the action that waited for a re-login or room parameters.
  void continuePendingAction();
  int pendingContinued() const { return pendingContinued_; }
  // Keeps the login reply and writes its room id to the settings.
  void setLoginRespond(const LoginRespond& rep);
  const LoginRespond& loginRespond() const { return loginRespond_; }
  // Disables (true) or enables (false) the meeting controls.
  void setControlsBusy(bool busy);
  bool controlsBusy() const { return controlsBusy_; }
  // Joins from here: a re-login first when the engine's session is old,
  // else the room's parameters.
  void joinRoomById(const QString& roomId);
  void setConferenceInfo(const Agent_ConfInfo& info) { currentConference_ = info; }
  const Agent_ConfInfo& conferenceInfo() const { return currentConference_; }
  void setJoinState(int state, bool value) {
    joinState_ = state;
    joinValue_ = value;
  }
  int joinState() const { return joinState_; }
  bool joinValue() const { return joinValue_; }

  // Opens the room for the pending meeting mode, once the room
  // parameters are in.
  void openMeetingByMode();
  void openConferenceRoom(const QString& roomId);
  void setWaiting(bool waiting);
  void setShadowVisable(bool visible, const QString& reason);
  void showConnectTip(const QString& text);
  void setWirelessSharing(bool on) { wirelessSharing_ = on; }
  void setHardwareReply(const QMap<QString, QString>& params) { roomAppParams_ = params; }
  QString userName() const { return userName_; }
  void setUserName(const QString& name);
  int meetingMode() const { return meetingMode_; }
  bool inMeeting() const { return inMeeting_; }
  QMenu* accountMenu() const { return accountMenu_; }
  CWaitTipWidget* waitTip() const { return waitTip_; }
  QWidget* shadow() const { return shadow_; }
  CSelfEdit* selfEditDialog() const { return selfEdit_; }
  CEditMeeting* editMeetingDialog() const { return editMeeting_; }
  QTimer* clockTimer() const { return clockTimer_; }
  QTimer* listRefreshTimer() const { return listRefreshTimer_; }

  // The part of the lists the window loads on each show.
  void loadRecordingList();
  void clearConferenceLists();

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
  void slot_switch_mainpage(bool);
  void slot_switch_mettingpage(bool checked);
  void slot_open_videometting();
  void slot_open_audiometting();
  void slot_join_metting();
  void slot_arrange();
  void slot_set_meeting();
  void slot_share_screen() {}
  void slot_my_metting_info();
  void slot_my_record_info();
  void slot_setting_page(bool);
  void slot_WirelessSharingBtn_clicked();
  void slot_reserveConfBtn_clicked();
  void slot_WirelessSharingBtn_close();
  void slot_Invite_onConference();
  void slot_hideMainWidget();
  void slot_hideShadowwgt();
  void slot_start_arranged_meeting(InviteMeetingInfo info);
  void slot_join_arranged_meeting(InviteMeetingInfo info);
  void slot_refresh_listitems(bool showTip);
  void slot_refresh_listitems() { slot_refresh_listitems(true); }
  void slot_updateTimeShow();
  // The room window's join result: 0 is in the meeting.
  void slot_join_meeting_result(int result);
  // The room frame's close reason.
  void slot_close_meetingroom(int reason);
  void slot_destroyed_meeting();
  // Shows and activates the personal settings window. Nothing in the
  // client calls it: the window stays unreachable for the user.
  void slot_edit_self(selfinfo);

 private Q_SLOTS:
  void slot_show_max();
  void slot_close();
  void slot_show_min();

 protected:
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void initUi();
  void initLists();
  void openMeetingRoom(bool asHost, int mode);
  // The default opening: a room frame dialog joined as the signed-in user.
  void openRoomFrame(const QString& roomId, bool asHost);
  void setIdleButtons(bool idle);

  Ui_hubclientClass ui_;
  WindowDrag drag_;
  bool dragEnabled_ = true;
  bool inMeeting_ = false;
  QString userName_;
  CSelfEdit* selfEdit_ = nullptr;
  CEditMeeting* editMeeting_ = nullptr;
  LoginRespond loginRespond_;
  InviteMeetingInfo arrangedMeeting_;
  int meetingMode_ = kModeNone;
  QMenu* accountMenu_ = nullptr;
  CWaitTipWidget* waitTip_ = nullptr;
  Agent_ConfInfo currentConference_;
  QTimer* clockTimer_ = nullptr;
  bool wirelessSharing_ = false;
  QMap<QString, QString> roomAppParams_;
  bool memberListForInvite_ = false;
  int conferenceTab_ = 0;
  QTimer* listRefreshTimer_ = nullptr;
  QWidget* shadow_ = nullptr;
  RoomOpener roomOpener_;
  RecordReader recordReader_;
  RecordConverter recordConverter_;
  QWidget* roomFrame_ = nullptr;
  Clock clock_;
  int pendingContinued_ = 0;
  bool controlsBusy_ = false;
  int joinState_ = 0;
  bool joinValue_ = false;

  // --- meeting lists: the conference tabs, the detail page, the invited
  // meetings and the local recordings (hubclient_lists.cc) ---------------
 public:
  using RecboxConverter = std::function<void(const QString& folder)>;
  // The converter of a recording folder (convertKvfToMp4 without one).
  void setRecboxConverter(RecboxConverter converter) { recboxConverter_ = std::move(converter); }
  void requestConferenceList(int pageNo, int pageSize, int selector);
  void requestHistoryConferenceList(int pageNo, int pageSize, int selector, const QString& text);
  void showUnstartedConferences(const QList<ConferenceBriefInfo>& list);
  void showStartedConferences(const QList<ConferenceBriefInfo>& list);
  void showEndedConferences(const QList<ConferenceBriefInfo>& list);
  void showCanceledConferences(const QList<ConferenceBriefInfo>& list);
  void requestConferenceDetail(const ConferenceBriefInfo& info);
  void requestConferenceMembers(const QString& confId);
  void requestHistoryConferenceMembers(const QString& confId);
  void showConferenceDetail(const ConferenceBriefInfo& info,
                            const QList<ConferenceMemberInfo>& members);
  void updateInfoPage();
  static bool inviteStartTimeLess(const InviteMeetingInfo& a, const InviteMeetingInfo& b);
  int conferenceTab() const { return conferenceTab_; }
  const QMap<QString, ConferenceBriefInfo>& pendingDetails() const { return pendingDetails_; }
  QTimer* inviteTimer() const { return inviteTimer_; }
  QTimer* delayedListTimer() const { return delayedListTimer_; }
  bool inviteRequestPending() const { return inviteRequestPending_; }

 public Q_SLOTS:
  void slot_confBtnGrp_clicked(QAbstractButton* button);
  void slot_getConferenceInfoListUnstart(bool = false);
  void slot_getConferenceInfoListStarted(bool = false);
  void slot_getHistoryConferenceInfoListEnd(bool = false);
  void slot_getHistoryConferenceInfoListCancle(bool = false);
  void slot_timed_up_conf_list();
  void slot_onGetConferenceInfoList(Agent_RequestGetConfInfoList request, int reason,
                                    QList<Agent_ConfInfo> listConfInfo, QString jsonString);
  void slot_onGetHistoryConferenceInfoList(Agent_RequestGetHistoryConfInfoList request, int reason,
                                           QList<Agent_ConfInfo> listHistoryConfInfo,
                                           QString jsonString);
  void slot_getConferenceDetail(ConferenceBriefInfo confBriefInfo);
  void slot_onGetConferenceMemberInfoList(Agent_RequestGetConfMemberInfoList request, int reason,
                                          QString confId,
                                          QList<Agent_ConferenceMemberInfo> listConfMemberInfo,
                                          QString jsonString);
  void slot_onGetHistoryConferenceMemberInfoList(
      Agent_RequestGetHistoryConferenceMemberInfoList request, int reason, QString confId,
      QList<Agent_ConferenceMemberInfo> listConfMemberInfo, QString jsonString);
  void slot_confDetailBack_clicked();
  void slot_confDetailJoinBtn_clicked();
  void slot_confDetailCelBtn_clicked();
  void slot_handle_getInviteListRespond(bool ok, GetInviteListRespond respond);
  void slot_invite_timed_out();
  void slot_convert_recboxs(QString path);

 private:
  // Connects the lists to the form, the conference agent and the web
  // service; from the constructor.
  void initMeetingLists();
  void showConferences(const QList<ConferenceBriefInfo>& list, int state, int page);
  QMap<QString, ConferenceBriefInfo> pendingDetails_;
  QTimer* inviteTimer_ = nullptr;
  QTimer* delayedListTimer_ = nullptr;
  bool inviteRequestPending_ = false;
  bool inviteRequestQuiet_ = false;
  RecboxConverter recboxConverter_;
  // --- end of meeting lists ---------------------------------------------
};
