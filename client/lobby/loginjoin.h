#pragma once

// The join page: the one window in which the lobby does its meeting work.
// It joins meetings by number (as a signed-in user or as a guest), starts
// and reserves meetings, answers invitations, joins wireless sharing and
// invites people into the running meeting. Made once and hidden by the
// login window, which wires the main window's requests to its entry slots;
// shown and hidden, never made again. GUI thread only: requests leave as
// queued signals of the web-service client and of the conference agent,
// and their answers come back to the page's slots queued.
//
// The road of a join by number: the form's checks, the conference agent
// (conference information, member join), the meeting service (room
// parameters, password check, room token), the engine's initialisation
// through the login window, then the room frame with its room window; the
// join result and the frame's close reasons come back here and set the
// user status.

#include <functional>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "agents/conference_records.h"
#include "agents/conference_results.h"
#include "agents/sdk_records.h"
#include "core/records/conference_brief_info.h"
#include "core/records/conference_member_info.h"
#include "http/http_records.h"
#include "mainwindow/widgets/bottom_tip_widget.h"
#include "nyx/nyx_common.h"
#include "shell/param_info.h"
#include "widgets/window_drag.h"

class AddressBookDepartment;
class AddressBookPerson;
class CPassValidateDlg;
class CTipsMsg;
class CWndManger;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMovie;
class SelectDateTimeWgt;
class TreeDelegate;
class TreeDelegateSearch;
class TreeItem;
class TreeModel;
class TreeModelSearch;
class QTreeView;
namespace Ui {
class joinpage;
}

class loginjoin : public QWidget {
  Q_OBJECT
 public:
  using Result = vexo::nyx::Result;

  // What the next conference-information result belongs to.
  enum PendingOp {
    kOpNone = -1,
    kOpGuestJoin = 1,
    kOpMemberJoin = 2,
    kOpQuickMeeting = 3,
    kOpDetailJoin = 4,
    kOpWirelessSharing = 5,
    kOpInvitation = 6,
  };
  // The stacked widget's pages.
  enum Page {
    kPageJoin = 0,
    kPageLoad = 1,
    kPageCreate = 2,
    kPageWirelessSharing = 3,
    kPageReserve = 4,
    kPageDiscarded = 5,
    kPageInvite = 6,
  };
  // Which picker is on screen.
  enum PickMode { kPickNone = -1, kPickCreate = 0, kPickReserve = 1, kPickInvite = 2 };
  // Media flags of a conference.
  static constexpr int kFlagOpenAudio = 0x40;
  static constexpr int kFlagOpenVideo = 0x04;
  // The name field's limit in GB18030 bytes.
  static constexpr int kNameBytes = 16;
  // The room-number field's limits.
  static constexpr int kSipNumberLength = 50;
  static constexpr int kNumberLength = 13;
  // The request type the meeting service's token reply is read as.
  static constexpr int kTokenRequestType = 1005;

  explicit loginjoin(QWidget* parent = nullptr);
  ~loginjoin() override;

  // The process's room frame of the meeting joined here (null when no
  // meeting window exists); cleared when the frame is destroyed.
  static CWndManger* roomFrame();

  Ui::joinpage* form() const { return ui_; }
  CPassValidateDlg* passValidateDlg() const { return m_passValidateDlg; }
  CTipsMsg* tips() const { return m_tips; }

  // Called by the login window.
  void setLoginState(bool signedIn);
  bool loginState() const { return m_isLogin; }
  void setPage(int page);
  int page() const;
  void setBusy(bool busy) { m_isBusy = busy; }
  bool isBusy() const { return m_isBusy; }
  void setInMeeting(bool inMeeting) { m_isInMeeting = inMeeting; }
  bool inMeeting() const { return m_isInMeeting; }
  // The engine's initialisation for the join this page asked for.
  void onEngineReady(bool ready);
  // How many answers came, and the last.
  int engineAnswers() const { return engineAnswers_; }
  bool lastEngineReady() const { return lastReady_; }
  // A join from launch parameters: fills the form and joins. |pwd| is not
  // used (the service asks for a password through the dialog).
  void joinWithParams(QString id, QString name, QString pwd, bool openVideo, bool openAudio);
  // Fills the form as joinWithParams does, without joining.
  void fillJoinForm(const QString& id, const QString& name, bool openVideo, bool openAudio);

  // Shared by the page's operations.
  void showTip(const QString& text, int msecs);
  void clearPickers();
  void switchMainHome();
  // The open flags from a conference's media flags; the host opens both.
  void setMediaFlags(int mediaFlags);
  // Hides (true) or shows the own title bar; dragging follows it.
  void setTitleHidden(bool hidden);
  bool dragEnabled() const { return m_dragEnabled; }

  // Opens the room frame of _joinRoomId and joins its room.
  void enterRoom();
  // Whether enterRoom joins as the meeting's host: the room is the own
  // room, or the user id (without the device suffix) is the creator's.
  bool joinsAsHost() const;
  // Seconds since 1970 for the visitor ids; the system's by default.
  void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

  // --- The page's state (Parts of the page, the login window and tests
  // read and write it) ---
  bool m_isLogin = false;
  bool m_isInMeeting = false;
  QString m_ownRoomId;
  QString _joinRoomId;
  QString m_userName;
  QString m_userId;
  ParamInfo m_roomParams;
  QString m_guestId;
  // --- the guest's one conference lookup (whole-program meeting): the
  // guest id whose connection asked for the conference information; the
  // IM service's later reconnections must not join the meeting again.
  QString m_guestAskedFor;
  // --- end of the guest's one conference lookup
  QString m_wirelessGuestId;
  bool m_joinCreatedMeeting = false;
  QString m_confExtraText;
  Agent_ConfInfo m_confInfo;
  int m_pendingOp = kOpNone;
  bool m_openVideo = false;
  bool m_openAudio = false;
  QMap<QString, QString> m_hardwareReply;
  QDateTime m_StartTime;
  QPointer<SelectDateTimeWgt> m_dateTimePicker;
  int m_nContinueMin = 30;
  QString m_pendingConfId;
  Agent_ConfInfo m_inviteConfInfo;
  QMap<QString, QListWidgetItem*> m_pickedCreate;
  QMap<QString, QListWidgetItem*> m_pickedReserve;
  int m_pickMode = kPickNone;
  int m_pickedCount = 0;
  bool m_isBusy = false;
  bool m_isConfHost = false;
  QList<QSharedPointer<AddressBookDepartment>> m_departments;
  QList<QSharedPointer<AddressBookPerson>> m_persons;
  QMap<int, TreeItem*> m_itemsByDepartment;
  // Per picker (create, reserve, invite): its tree and search models and
  // delegates; null until built.
  struct Picker {
    TreeModel* model = nullptr;
    TreeDelegate* delegate = nullptr;
    TreeModelSearch* searchModel = nullptr;
    TreeDelegateSearch* searchDelegate = nullptr;
  };
  Picker m_createPicker, m_reservePicker, m_invitePicker;
  bool m_dragEnabled = true;

  // --- Conference requests, invitations and reactions (built with the
  // conference agent's results; the join road calls these two) ---
  void requestConfInfo(QString confId);
  void memberQuit(QString confId);
  // Invitation refused by the user (or by the pop-up's time-out).
  static constexpr int kRejectCode = 107603;
  // Media flags of a join by the conference's owner: camera, microphone
  // and the always-set bit.
  static constexpr int kOwnerMediaFlags = 196;
  // A member join; |openDirectly|: the meeting was just made by this page,
  // so the room opens once the join succeeded.
  void joinConference(QString confId, QString userName, int mediaFlags, bool openDirectly);
  // The invitation id is |inviter|'s account up to its first "@".
  void rejectInvitation(QString confId, QString inviter, int code);
  // A conference notice of type 6: an invitation when it is one.
  void handleInviteNotice(const Agent_ConfNtyMsg& msg, const QString& jsonString);
  // Puts the invitation of |info| on the pop-up and waits for the answer.
  void showInvitation(const Agent_ConfInfo& info);
  // The meeting as the pop-up shows it.
  static ConferenceBriefInfo invitationRecord(const Agent_ConfInfo& info);
  // Both participant limits and the selection count to 0.
  void resetMemberCounts();
  // Where the signed-in user's own address-book person comes from; the
  // web-service client's by default.
  using PersonList = QList<QSharedPointer<AddressBookPerson>>;
  void setSelfPersonSource(std::function<PersonList()> source) {
    selfPerson_ = std::move(source);
  }

  // A parameter request without a session went out for the current join.
  bool m_paramsRequested = false;
  // Media flags per reserved (or invited-to) conference id.
  QMap<QString, int> m_reservedMedia;
  // Participant limits of the create and invite pickers, and of the
  // reserve picker.
  int m_createLimit = 0;
  int m_reserveLimit = 0;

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

 protected:
  // Dragging the frameless page (while the own title bar allows it).
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PersonList selfPerson() const;
  // The tip for a failed join or look-up.
  static QString joinFailureText(int reason);
  void requestParamsAfterJoin(bool withSession);

  std::function<PersonList()> selfPerson_;
  WindowDrag m_drag;
  // --- end of conference requests, invitations and reactions ---

  // --- invitee pickers, quick and reserved meetings ---
 public:
  // What the participant-count boxes offer.
  static const QList<int>& memberCountChoices();
  // Minutes of a duration text of the duration boxes; 120 for any other.
  static int minutesOfDuration(const QString& text);
  // The media flags of a new meeting from its two boxes.
  static int meetingMediaFlags(bool muteOthers, bool othersVideoOff);
  // The agenda's compact JSON text of the three items.
  static QString agendaText(const QString& item1, const QString& item2, const QString& item3);
  // The first start a reservation offers at |now|: the next minute.
  static QDateTime defaultStartTime(const QDateTime& now);
  // The duration table applied to the quick meeting's box (0) or the
  // reserve page's (1).
  int durationMinutes(int selector) const;
  void createQuickMeeting(QString confName, QString confTopic, int joinState, int maxMemberCount,
                          int duration);
  void createReservedMeeting(QString confName, QString confTopic, QString startTime,
                             int duration, int joinState);
  void deleteMeeting(QString confId, QString appData);
  // Invites the persons of m_pickedCreate into m_confInfo's conference.
  void inviteMembers();
  // Invites the persons picked for the reservation m_pendingConfId.
  void inviteAfterReserve();
  // The widgets of one picker.
  struct PickerViews {
    QTreeView* tree;
    QLineEdit* search;
    QTreeView* searchView;
    QListWidget* list;
    QMap<QString, QListWidgetItem*>* picked;
    Picker* models;
  };
  PickerViews pickerViews(int mode);
  // Runs a search rebuild asked for in this event-loop turn now.
  void flushSearch();

 public Q_SLOTS:
  void slot_get_AddressBook_respond(QList<QSharedPointer<AddressBookDepartment>> departmentList,
                                    QList<QSharedPointer<AddressBookPerson>> personList);
  void slot_ItemCheck(QModelIndex index);
  void slot_ItemChecked(QModelIndex index, int checked);
  void slot_ItemCheckedDelete(QString account);
  void slot_textChangedSearch(QString text);
  void slot_textChangedSearchReserve(QString text);
  void slot_textChangedSearchInvite(QString text);
  void slot_invite_meeting();
  void slot_conferenceMemberInfoList(QList<ConferenceMemberInfo> listMemberInfo);
  void slot_create_room_meeting();
  void slot_join_reserveConf(bool checked = false);
  void slot_confStartTimef_btn(bool checked = false);
  void slot_setDateTime(QDateTime dateTime);
  void slot_closeDateTimeWgt();
  void slot_ErrorTime();
  void slot_continueTime_changed(QString text);

 private:
  // Construction: the pickers' and the meeting pages' wiring and defaults.
  void setUpPickers();
  // The main window's start and reserve entries (kPickCreate or
  // kPickReserve): the user, the page and its fields, the address book.
  void showMeetingPage(PickMode mode, const QString& username, const QString& userid);
  // The quick-meeting and reserve pages' fields on their entries.
  void prepareQuickMeetingPage();
  void prepareReservePage();
  void buildTree(int mode);
  void rebuildSearch(int mode);
  void searchChanged(int mode, const QString& text);
  QListWidgetItem* addPickedRow(int mode, const QString& account, const QString& name,
                                bool deletable);
  // Takes the account's row out of the picker's list and frees it.
  void removePickedRow(int mode, const QString& account);
  // The participant limit of the current picker on its tree model.
  void applyPickLimit();
  void sendInvitation(const QString& confId, const QStringList& accounts, int callImmediately);
  // The quick (false) or the reserve page's (true) meeting form: the topic
  // (the user's default when none is typed), the agenda and the media
  // flags.
  struct MeetingForm {
    QString topic;
    QString agenda;
    int flags = 0;
  };
  MeetingForm readMeetingForm(bool reserved) const;
  // After a create request: the picked persons kept for their invitation,
  // the pickers emptied, the main window back home.
  void keepInviteesAndGoHome(QMap<QString, QListWidgetItem*>& picked);
  // The picked accounts stay for the invitation after clearPickers
  // emptied the lists (their rows are gone).
  static void keepAccounts(QMap<QString, QListWidgetItem*>& picked,
                           const QStringList& accounts);

  // Search text per picker waiting for its rebuild in the next turn.
  QString m_searchText[3];
  bool m_searchQueued[3] = {false, false, false};
  // Members of the running meeting counted against the invite limit.
  int m_meetingMembers = 0;
  // --- end of invitee pickers, quick and reserved meetings ---

  // --- wireless sharing ---
 public:
  // The code length the meeting service resolves as a hardware's
  // connect code; other texts are meeting numbers.
  static constexpr int kConnectCodeLength = 4;
  // The meeting made for a hardware that is in none: its size.
  static constexpr int kWirelessMembers = 5;

 public Q_SLOTS:
  // The main window's entry: the code page, cleared, for this user.
  void slot_WirelessSharingBtn_bymainpage(QString username, QString userid);
  void slot_join_WirelessSharing(bool checked = false);
  void slot_get_HardwareCode_respond(QMap<QString, QString> reply);
  // The main window reports that the sharing has ended.
  void slot_WirelessSharingBtn_close(bool value = false);

 private:
  void setUpWirelessSharing();
  // --- end of wireless sharing ---

 Q_SIGNALS:
  void sig_update_status(int userstatus, int constatus);
  void sig_close_wnd(bool ismain);

 public Q_SLOTS:
  // Entries of the main window.
  void slot_join_room_bymainpage(QString username, QString room_id, QString userid);
  void slot_create_room_bymainpage(QString username, QString room_id, QString userid);
  void slot_reserveConfBtn_bymainpage(QString username, QString userid);
  void slot_Invite_onConference();
  void slot_confDetailJoinBtn_bymainpage(QString username, QString room_id, QString userid);
  void slot_confDetailCelBtn_bymainpage(QString roomId);
  void slot_confDetailBack_bymainpage();
  void slot_hideMainWidget();
  void slot_close();

  // The form.
  void slot_join_room_meeting();
  void slot_return_join();
  void slot_combox_roomid_changed(const QString& text);
  void slot_name_changed(const QString& text);

  // The join road's replies.
  void slot_get_environmentInfo_unLogin_respond(PBS_UserInfo envInfoAuth);
  void slot_get_param_info(bool ok, ParamInfo info);
  void slot_pass_validate(QString password);
  void slot_pass_validate_result(bool ok, PassValidate reply);
  void slot_room_token(bool ok, RoomToken reply);

  // The room frame's signals.
  void slot_join_result(Result re);
  void slot_close_meetingroom(int reason);
  void slot_destroy_meeting();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Construction step by step.
  void setUpForm();
  void setUpState();
  // The agents' result signals to the reaction slots (conference reactions).
  void connectAgents();
  // Shows the page with the entry's title, size and placement; |anchor|
  // is the window it is centred on (the screen when null).
  void showEntry(int page, const QString& title, const QSize& size, bool ownTitleBar,
                 bool centre, QWidget* anchor);
  // Step 6 of the room-parameter reply: enter now or fetch a token first.
  void enterOrRequestToken();
  // Resets every known person's check and the picked count.
  void resetPersonChecks();
  // After a successful join: the join name and the room-number history.
  void updateHistory();
  // Fills comboBox_roomId with |rooms| (oldest first), newest on top.
  void fillRoomHistory(const QStringList& rooms);
  // A failed reply: back to the form, whose join button works again.
  void failBackToForm();
  qint64 nowSeconds() const;

  Ui::joinpage* ui_ = nullptr;
  QMovie* m_loadingMovie = nullptr;
  CPassValidateDlg* m_passValidateDlg = nullptr;
  CTipsMsg* m_tips = nullptr;
  std::function<qint64()> m_clock;
  // A token of this page's join went to the engine's initialisation.
  bool m_awaitingEngine = false;
  int engineAnswers_ = 0;
  bool lastReady_ = false;
};
