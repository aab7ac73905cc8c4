/*
 * Runs the lobby window: its pages, account menu, clock, user name and the way into and out of a
 * meeting. An arranged meeting goes in steps: a slot records the mode and room, the session asks
 * for the room's parameters, and continuePendingAction opens the room frame by that mode. The
 * frame reports its join result and its close through signals, which switch the buttons and clear
 * the state. The mode, the frame pointer and the in-meeting flag are shared by these steps, so
 * their order matters.
 */
#include "mainwindow/hubclient.h"

#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>
#include <QWindowStateChangeEvent>
#include <QtDebug>

#include "core/avatars.h"
#include "core/session.h"
#include "mainwindow/c_wait_tip_widget.h"
#include "mainwindow/lists/cmitem.h"
#include "mainwindow/plain_frame_outline.h"
#include "mainwindow/widgets/edit_meeting.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "settings/c_self_edit.h"
#include "settings/c_set_page_simple.h"
#include "shell/app_dir.h"
#include "shell/display_helpers.h"
#include "shell/gb_bytes.h"
#include "shell/kvf_convert.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

// Set in the constructor and cleared by the destructor only while it still names that window, so
// ending an older window does not wipe the pointer to a newer one.
hubclient* g_hubclient = nullptr;

// Names are cut below this many bytes of the services' encoding.
constexpr int kNameBytes = 15;

// The product's name in the words of the interface; a translation file
// without it leaves the program's own.
QString productName() {
  const QString name = getStringVar("nyx3.name");
  return name.isEmpty() ? QStringLiteral("Corvala") : name;
}

}  // namespace

hubclient* hubclient::instance() {
  return g_hubclient;
}

hubclient::hubclient(QWidget* parent) : QMainWindow(parent) {
  ui_.setupUi(this);
  setObjectName("hubclient");
  // Known on the accessibility bus by its title, as a user reads it.
  inMeeting_ = false;
  initUi();
  waitTip_ = nullptr;
  g_hubclient = this;
  // setShadowVisable uses shadow_ without a null check, so it must exist before that call and
  // before the settings page's close signal is connected. Being created after initUi also stacks
  // it above the widgets built there.
  shadow_ = new QWidget(this);
  shadow_->setObjectName("shadow");
  shadow_->setStyleSheet("QWidget{background-color:rgba(0,0,0,0.4);}");
  shadow_->setGeometry(rect());
  setShadowVisable(false, "Init");
  ui_.main_max->hide();
  connect(CSetPageSimple::instance(), &CSetPageSimple::sig_closed, this,
          &hubclient::slot_hideShadowwgt);
  initLists();
}

hubclient::~hubclient() {
  // The two edit windows are built without a parent, as is the frame that openRoomFrame makes, so
  // Qt would not delete them along with this window.
  delete roomFrame_;
  delete selfEdit_;
  delete editMeeting_;
  // The tool button shows the menu but does not own it.
  delete accountMenu_;
  // The join page may sit on page 4; it is the login window's.
  if (Session* session = Session::current()) {
    if (QWidget* join = session->joinPage()) {
      // Detached here because the QWidget destructor, which runs after this body, deletes whatever
      // children are left.
      if (join->parentWidget())
        join->setParent(nullptr);
    }
  }
  if (g_hubclient == this)
    g_hubclient = nullptr;
}

void hubclient::initUi() {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowTitle(productName());
  // Checked before the toggled signal is connected further down, so no slot runs for it; the page
  // is chosen by the explicit call that follows.
  ui_.toolButton_main->setChecked(true);
  switchPage(0);
  // The right half's panel, the meeting list's box and the dividing
  // lines: drawn without the style at each paint.
  for (QFrame* f : {ui_.frame, static_cast<QFrame*>(ui_.stackedWidget_confList),
                    ui_.title_line_1, ui_.conf_main_line, ui_.line})
    PlainFrameOutline::install(f);
  // The client's style sheet takes every scroll area's border away (the
  // meeting list's box inside it draws its own): nothing of this frame is
  // ever seen, and stroking it would cost a paint of its own.
  ui_.scrollArea->setFrameShape(QFrame::NoFrame);

  accountMenu_ = new QMenu;
  accountMenu_->setObjectName("accountMenu");
  QAction* change = accountMenu_->addAction(getStringVar("nyx3.switch_account"));
  QAction* logOff = accountMenu_->addAction(getStringVar("nyx3.logoff"));
  QAction* quit = accountMenu_->addAction(getStringVar("nyx3.logout"));
  ui_.toolButton_user->setMenu(accountMenu_);
  logOff->setVisible(false);
  connect(change, &QAction::triggered, this, &hubclient::sig_change_usr);
  connect(logOff, &QAction::triggered, this, &hubclient::sig_log_off);
  connect(quit, &QAction::triggered, this, &hubclient::sig_quit);

  ui_.toolButton_mymetting->setChecked(true);
  ui_.stackedWidget_info->setCurrentIndex(0);

  // Both edit windows are made once and kept hidden; their slots later just show and raise the
  // same object.
  selfEdit_ = new CSelfEdit;
  selfEdit_->hide();
  editMeeting_ = new CEditMeeting;
  editMeeting_->hide();
  CSetPageSimple::instance()->hide();

  // These two listen to toggled, which also fires when code calls setChecked and when a button is
  // unchecked. The others listen to clicked, which setChecked does not trigger.
  connect(ui_.toolButton_main, &QToolButton::toggled, this, &hubclient::slot_switch_mainpage);
  connect(ui_.toolButton_metting, &QToolButton::toggled, this,
          &hubclient::slot_switch_mettingpage);
  connect(ui_.toolButton_video, &QToolButton::clicked, this, &hubclient::slot_open_videometting);
  connect(ui_.toolButton_audio, &QToolButton::clicked, this, &hubclient::slot_open_audiometting);
  connect(ui_.toolButton_join_meeting, &QToolButton::clicked, this,
          &hubclient::slot_join_metting);
  connect(ui_.toolButton_set_meeting, &QToolButton::clicked, this, &hubclient::slot_set_meeting);
  connect(ui_.toolButton_share, &QToolButton::clicked, this, &hubclient::slot_share_screen);
  connect(ui_.toolButton_mymetting, &QToolButton::clicked, this,
          &hubclient::slot_my_metting_info);
  connect(ui_.toolButton_recbox, &QToolButton::clicked, this, &hubclient::slot_my_record_info);
  // The slot is overloaded. qOverload<> picks the form without arguments, so the checked flag of
  // clicked is not taken for the bool of the other form.
  connect(ui_.toolButton_refresh, &QToolButton::clicked, this,
          qOverload<>(&hubclient::slot_refresh_listitems));
  connect(ui_.toolButton_setting, &QToolButton::clicked, this, &hubclient::slot_setting_page);
  // The settings button shows only an icon: screen readers (and the
  // whole-program runs) know it by this name.
  ui_.toolButton_setting->setAccessibleName(QString::fromUtf8("设置"));
  // Audio and sharing begin switched off, the same state that setIdleButtons(true) gives them
  // outside a meeting.
  ui_.toolButton_audio->setEnabled(false);
  ui_.toolButton_share->setEnabled(false);
  // A dynamic property for the style sheet to select on; slot_show_max changes it between
  // "maximize" and "restore".
  ui_.main_max->setProperty("maximizeProperty", "maximize");
  connect(ui_.main_min, &QPushButton::clicked, this, &hubclient::slot_show_min);
  connect(ui_.main_max, &QPushButton::clicked, this, &hubclient::slot_show_max);
  connect(ui_.main_close, &QPushButton::clicked, this, &hubclient::slot_close);
}

void hubclient::initLists() {
  switchPage(0);
  for (QWidget* w : {static_cast<QWidget*>(ui_.widget_other), static_cast<QWidget*>(ui_.frame_bottom),
                     static_cast<QWidget*>(ui_.pushButton_conf),
                     static_cast<QWidget*>(ui_.toolButton_confCancle),
                     static_cast<QWidget*>(ui_.confDetailInviteBtn),
                     static_cast<QWidget*>(ui_.widget_topic)})
    w->hide();
  wirelessSharing_ = false;
  memberListForInvite_ = false;
  conferenceTab_ = 0;
  // Both timers are children of the window and end with it, so a tick cannot reach a deleted
  // window.
  clockTimer_ = new QTimer(this);
  clockTimer_->setInterval(1000);
  connect(clockTimer_, &QTimer::timeout, this, &hubclient::slot_updateTimeShow);
  clockTimer_->start();
  // Called once by hand, or the clock labels would stay unfilled until the first tick a second
  // later.
  slot_updateTimeShow();
  for (ConfInfoListView* view : {ui_.unstartListView, ui_.startedListView, ui_.endedListView,
                                 ui_.canceledListView}) {
    view->setFixedHeight(0);
    view->setMaxVisibleRows(99);
  }
  ui_.label_login_status->hide();
  ui_.label_login_status->clear();
  connect(ui_.confDetailBackBtn, &QPushButton::clicked, this,
          &hubclient::slot_confDetailBack_clicked);
  connect(ui_.confDetailJoinBtn, &QPushButton::clicked, this,
          &hubclient::slot_confDetailJoinBtn_clicked);
  connect(ui_.toolButton_WirelessSharing, &QToolButton::clicked, this,
          &hubclient::slot_WirelessSharingBtn_clicked);
  connect(ui_.toolButton_reserveConf, &QToolButton::clicked, this,
          &hubclient::slot_reserveConfBtn_clicked);
  connect(ui_.confDetailCelBtn, &QPushButton::clicked, this,
          &hubclient::slot_confDetailCelBtn_clicked);
  listRefreshTimer_ = new QTimer(this);
  connect(listRefreshTimer_, &QTimer::timeout, this, &hubclient::slot_timed_up_conf_list);
  listRefreshTimer_->start(10000);
  // The meeting lists' own connections and timers.
  initMeetingLists();
}

// The join page is on loan from the session. Each switch first takes it out of this window if it
// sits here, and page 4 puts it back, so a switch from 4 to 4 removes and adds it again. Pages 1,
// 3 and 4 leave the title as it was.
void hubclient::switchPage(int page) {
  QWidget* join = nullptr;
  if (Session* session = Session::current())
    join = session->joinPage();
  // The parent is compared so that a join page now held by another window is left where it is.
  if (join && join->parentWidget() == ui_.reserve_page_page) {
    ui_.loginJoinLayout->removeWidget(join);
    join->setParent(nullptr);
  }
  switch (page) {
    case 0:
      ui_.label_title->setText(QStringLiteral("会议"));
      ui_.confDetailBackBtn->hide();
      break;
    case 2:
      ui_.label_title->setText(QStringLiteral("会议详情"));
      ui_.confDetailBackBtn->show();
      break;
    case 1:
    case 3:
      ui_.confDetailBackBtn->show();
      break;
    case 4:
      if (join)
        ui_.loginJoinLayout->addWidget(join);
      ui_.confDetailBackBtn->show();
      break;
    default:
      break;
  }
  ui_.stackedWidget->setCurrentIndex(page);
}

void hubclient::resetState() {
  inMeeting_ = false;
  setIdleButtons(true);
  ui_.stackedWidget_info->setCurrentIndex(0);
  delete roomFrame_;
  // Cleared at once so that later null checks hold; likewise waitTip_ below, which makes the next
  // setWaiting build a new overlay.
  roomFrame_ = nullptr;
  delete waitTip_;
  waitTip_ = nullptr;
  ui_.listWidget_meeting->clear();
  ui_.listWidget_record->clear();
  switchPage(0);
}

// The two groups are opposites: idle enables starting and joining, a running meeting enables audio
// and sharing. The wireless sharing button is not touched here.
void hubclient::setIdleButtons(bool idle) {
  for (QWidget* w : {static_cast<QWidget*>(ui_.toolButton_video),
                     static_cast<QWidget*>(ui_.toolButton_set_meeting),
                     static_cast<QWidget*>(ui_.toolButton_join_meeting),
                     static_cast<QWidget*>(ui_.confDetailJoinBtn)})
    w->setEnabled(idle);
  ui_.toolButton_audio->setEnabled(!idle);
  ui_.toolButton_share->setEnabled(!idle);
  ui_.toolButton_mymetting->setChecked(true);
}

// Narrower than setWaiting: no overlay appears, and the settings and page buttons stay usable. The
// flag keeps the last value asked for.
void hubclient::setControlsBusy(bool busy) {
  controlsBusy_ = busy;
  for (QWidget* w : {static_cast<QWidget*>(ui_.toolButton_video),
                     static_cast<QWidget*>(ui_.toolButton_join_meeting),
                     static_cast<QWidget*>(ui_.toolButton_WirelessSharing),
                     static_cast<QWidget*>(ui_.confDetailJoinBtn)})
    w->setEnabled(!busy);
}

// Passing false enables the listed buttons whether or not a meeting runs, so a caller that wants
// some of them off must disable them after this call. The overlay is made on first use and again
// after resetState has deleted it.
void hubclient::setWaiting(bool waiting) {
  if (!waitTip_)
    waitTip_ = new CWaitTipWidget(this);
  for (QWidget* w : {static_cast<QWidget*>(ui_.toolButton_video),
                     static_cast<QWidget*>(ui_.toolButton_join_meeting),
                     static_cast<QWidget*>(ui_.toolButton_WirelessSharing),
                     static_cast<QWidget*>(ui_.toolButton_set_meeting),
                     static_cast<QWidget*>(ui_.toolButton_setting),
                     static_cast<QWidget*>(ui_.toolButton_metting),
                     static_cast<QWidget*>(ui_.toolButton_main),
                     static_cast<QWidget*>(ui_.confDetailJoinBtn)})
    w->setEnabled(!waiting);
  waitTip_->showTip(waiting);
  // No second meeting may start meanwhile: its parameter reply would
  // replace the room frame of the one joining.
  for (int i = 0; i < ui_.listWidget_meeting->count(); ++i) {
    // itemWidget gives null for an item without a widget, and qobject_cast turns both that and a
    // widget of another class into null, so such rows are skipped.
    if (auto* row = qobject_cast<Cmitem*>(
            ui_.listWidget_meeting->itemWidget(ui_.listWidget_meeting->item(i))))
      row->showButtons(!waiting);
  }
}

void hubclient::slot_edit_self(selfinfo) {
  selfEdit_->show();
  selfEdit_->activateWindow();
}

void hubclient::setShadowVisable(bool visible, const QString& reason) {
  qInfo().noquote() << "hubclient::setShadowVisable" << "reason: " + reason + " action;  "
                    << visible;
  shadow_->setVisible(visible);
}

// An empty text is the request to take the tip away.
void hubclient::showConnectTip(const QString& text) {
  if (text.isEmpty()) {
    ui_.label_login_status->hide();
    ui_.label_login_status->clear();
    return;
  }
  ui_.label_login_status->setText(text);
  ui_.label_login_status->show();
}

void hubclient::setLoginRespond(const LoginRespond& rep) {
  loginRespond_ = rep;
  // Logged before SetRoomID, since afterwards the settings would no longer hold the old room id.
  qDebug().noquote() << "SetLoginRespon _resp.rommid=" + rep.room_id + ",oldRoomId = " +
                            CSettingManager::instance()->getRoomId();
  CSettingManager::instance()->SetRoomID(rep.room_id);
}

// A session that is too old takes a detour: the room is parked in the session, a new sign-in is
// started, and continuePendingAction asks for the parameters afterwards. The room is parked first
// so that it is already there when the sign-in is answered.
void hubclient::joinRoomById(const QString& roomId) {
  Session* session = Session::current();
  if (!session)
    return;
  SessionCommands* login = session->commands();
  if (login->isSessionOlderThan(480)) {
    session->setPendingRoom(roomId);
    login->relogin();
    return;
  }
  login->requestRoomParams(roomId);
}

// Works in two stages. If a room waits for a new sign-in, this call sends the parameter request
// and returns without opening anything; a call that finds no such room opens the meeting that
// meetingMode_ names. With neither, only the counter moves.
void hubclient::continuePendingAction() {
  ++pendingContinued_;
  Session* session = Session::current();
  if (session && session->roomAwaitsRelogin()) {
    // The fresh sign-in is in: now the room's parameters.
    const QString roomId = session->pendingRoom();
    // The id was copied out first because clearing drops it from the session, and the request
    // still needs it.
    session->clearPendingRoom();
    session->commands()->requestRoomParams(roomId);
    return;
  }
  if (meetingMode_ != kModeNone)
    openMeetingByMode();
}

// --- meetings ----------------------------------------------------------------

void hubclient::slot_open_videometting() {
  meetingMode_ = kModeOwn;
  switchPage(4);
  // switchPage gives page 4 no title of its own, so its users name it: creating here, reserving in
  // slot_reserveConfBtn_clicked.
  ui_.label_title->setText(QString::fromUtf8("创建会议"));
  Q_EMIT sig_emit_create_bymainpage(userName_, loginRespond_.room_id, loginRespond_.user_id);
}

void hubclient::slot_reserveConfBtn_clicked() {
  switchPage(4);
  ui_.label_title->setText(QString::fromUtf8("预约会议"));
  Q_EMIT sig_reserveConfBtn_bymainpage(userName_, loginRespond_.user_id);
}

void hubclient::slot_join_metting() {
  setShadowVisable(true, "slot_join_metting");
  Q_EMIT sig_emit_join_bymainpage(userName_, loginRespond_.room_id, loginRespond_.user_id);
}

void hubclient::slot_WirelessSharingBtn_clicked() {
  setShadowVisable(true, "slot_WirelessSharingBtn_clicked");
  Q_EMIT sig_WirelessSharingBtn_bymainpage(userName_, loginRespond_.user_id);
}

void hubclient::slot_WirelessSharingBtn_close() {
  Q_EMIT sig_WirelessSharingBtn_close(true);
  wirelessSharing_ = false;
}

void hubclient::slot_Invite_onConference() {
  Q_EMIT sig_Invite_onConference();
  requestConferenceMembers(currentConference_.confId);
  memberListForInvite_ = true;
}

void hubclient::slot_hideMainWidget() {
  switchPage(0);
  showMinimized();
  for (QWidget* w : {static_cast<QWidget*>(ui_.toolButton_video),
                     static_cast<QWidget*>(ui_.toolButton_WirelessSharing),
                     static_cast<QWidget*>(ui_.toolButton_join_meeting),
                     static_cast<QWidget*>(ui_.confDetailJoinBtn)})
    w->setEnabled(false);
}

void hubclient::slot_hideShadowwgt() {
  setShadowVisable(false, "slot_hideShadowwgt");
}

void hubclient::slot_open_audiometting() {
  if (!inMeeting_) {
    openMeetingRoom(true, kModeAudio);
    // Checked again because roomOpener_ may return no frame, in which case there is nothing to
    // bring forward.
    if (roomFrame_) {
      roomFrame_->activateWindow();
      roomFrame_->showNormal();
    }
  } else if (roomFrame_) {
    roomFrame_->activateWindow();
  }
}

void hubclient::slot_arrange() {
  editMeeting_->show();
  editMeeting_->activateWindow();
}

void hubclient::slot_set_meeting() {
  const QString site = CSettingManager::instance()->getInitSite();
  const QUrl url(site + "/my_admin?sso=" + CSettingManager::instance()->getSessionId(),
                 QUrl::TolerantMode);
  // The session rides in the address: only over an encrypted link.
  if (url.scheme() != "https") {
    qWarning().noquote() << "web administration not opened: the site is not https:"
                         << site;
    return;
  }
  // The log line is built from the site and a masked query, not from url, which carries the
  // session id.
  qInfo().noquote() << "open web administration" << site + "/my_admin?sso=***";
  QDesktopServices::openUrl(url);
}

void hubclient::slot_setting_page(bool) {
  setShadowVisable(true, "slot_setting_page");
  CSetPageSimple* page = CSetPageSimple::instance();
  // Centres the page on this window: with x at 100, a width of 1000 and a page 600 wide, the page
  // goes to 100 + 500 - 300 = 300.
  page->move(x() + width() / 2 - page->width() / 2, y() + height() / 2 - page->height() / 2);
  page->showSettings();
  page->raise();
}

void hubclient::slot_my_metting_info() {
  ui_.stackedWidget_info->setCurrentIndex(0);
  updateInfoPage();
}

void hubclient::slot_my_record_info() {
  ui_.stackedWidget_info->setCurrentIndex(1);
  updateInfoPage();
}

void hubclient::slot_switch_mainpage(bool) {
  switchPage(0);
}

// Page 1 is shown for both values of the flag, but the lists are fetched again just when the
// button becomes checked.
void hubclient::slot_switch_mettingpage(bool checked) {
  switchPage(1);
  if (checked)
    slot_refresh_listitems(false);
}


// Differs from joining in the mode alone, and the mode later decides the role: openMeetingByMode
// opens this one as host and a joined one not. arrangedMeeting_ must stay unchanged until then, as
// openMeetingRoom takes the room id from it.
void hubclient::slot_start_arranged_meeting(InviteMeetingInfo info) {
  arrangedMeeting_ = info;
  meetingMode_ = kModeStartArranged;
  openConferenceRoom(info.room_id);
}

void hubclient::slot_join_arranged_meeting(InviteMeetingInfo info) {
  arrangedMeeting_ = info;
  meetingMode_ = kModeJoinArranged;
  openConferenceRoom(info.room_id);
}

void hubclient::openConferenceRoom(const QString& roomId) {
  // One meeting at a time: a request during a meeting brings the present frame forward and drops
  // the new room.
  if (inMeeting_) {
    if (roomFrame_)
      roomFrame_->activateWindow();
    return;
  }
  Session* session = Session::current();
  SessionCommands* login = session ? session->commands() : nullptr;
  // The same detour as in joinRoomById. It returns before the waiting starts, so the overlay is
  // not shown on this path.
  if (login && login->isSessionOlderThan(480)) {
    session->setPendingRoom(roomId);
    login->relogin();
    return;
  }
  // The arranged meeting keeps its mode: a joiner is no host.
  loginRespond_.room_id = roomId;
  if (login)
    login->requestRoomParams(roomId);
  // The waiting ends in slot_join_meeting_result, in slot_close_meetingroom, or in
  // openMeetingByMode when the room is locked.
  setWaiting(true);
}

void hubclient::openMeetingByMode() {
  switch (meetingMode_) {
    case kModeOwn:
      openMeetingRoom(true, kModeOwn);
      break;
    case kModeStartArranged:
      openMeetingRoom(true, kModeStartArranged);
      break;
    case kModeJoinArranged:
      // The lock stops a joiner but not the two host modes. No frame is opened then and so no join
      // result will arrive, which is why the waiting must be ended here.
      if (CSettingManager::instance()->isRoomLocked()) {
        showInfoBox(QString::fromUtf8("房间已经锁定，禁止加入会议！"));
        setWaiting(false);
        return;
      }
      openMeetingRoom(false, kModeJoinArranged);
      break;
    default:
      break;
  }
}

void hubclient::openMeetingRoom(bool asHost, int mode) {
  QString roomId;
  if (mode == kModeOwn)
    roomId = loginRespond_.room_id;
  else if (mode == kModeStartArranged || mode == kModeJoinArranged)
    roomId = arrangedMeeting_.room_id;
  // roomOpener_, when set, supplies the frame in place of the built-in CWndManger, so code that
  // uses roomFrame_ elsewhere must not take its class for granted.
  if (!roomOpener_) {
    delete roomFrame_;
    openRoomFrame(roomId, asHost);
    return;
  }
  QWidget* frame = roomOpener_(roomId, asHost, mode);
  // The old frame has not been deleted yet at this point, so a refusal leaves roomFrame_ as it
  // was.
  if (!frame) {
    qInfo().noquote() << "no room frame for room" << roomId << "mode" << mode;
    return;
  }
  // The old frame goes before the new pointer is stored. Its destroyed signal runs
  // slot_destroyed_meeting, which sets roomFrame_ to null; in the other order that would wipe the
  // pointer to the new frame.
  delete roomFrame_;
  roomFrame_ = frame;
  connect(frame, &QObject::destroyed, this, &hubclient::slot_destroyed_meeting);
}

void hubclient::openRoomFrame(const QString& roomId, bool asHost) {
  auto* frame = new CWndManger(roomId, nullptr);
  // Set before the join: its result may name the frame.
  roomFrame_ = frame;
  if (Session* session = Session::current())
    session->commands()->clearDirectJoin();
  RoomWindow* room = frame->getRoomWindow();
  CSetPageSimple* page = CSetPageSimple::instance();
  // The user's choices for camera, microphone and leave prompt are handed over before joinRoom, so
  // the join starts with them.
  room->setOpenVideo(page->isOpenVideoChecked());
  room->setOpenAudio(page->isOpenAudioChecked());
  room->setLeaveTipsFlag(page->isLeaveConfirmChecked());
  connect(frame, &QObject::destroyed, this, &hubclient::slot_destroyed_meeting);
  // Queued: the frame reports its close from inside its own close, and
  // the window deletes it on most reasons.
  connect(frame, &CWndManger::sig_close_hide, this, &hubclient::slot_close_meetingroom,
          Qt::QueuedConnection);
  // Connected before joinRoom, so a result reported from within that call is not lost.
  connect(room, &RoomWindow::sig_joinresult_notifypage, this,
          &hubclient::slot_join_meeting_result);
  room->joinRoom(userName_, loginRespond_.user_id, QString(), asHost);
  room->setConfInfo(currentConference_);
  if (wirelessSharing_) {
    // The map becomes one JSON object with a member for each key, written without line breaks or
    // indentation. It is handed over just for wireless sharing.
    QJsonObject params;
    for (auto it = roomAppParams_.cbegin(); it != roomAppParams_.cend(); ++it)
      params.insert(it.key(), it.value());
    room->setHardwareReply(
        QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
  }
  room->setWirelessSharing(wirelessSharing_);
  connect(room, &RoomWindow::sig_WirelessSharing_close, this,
          &hubclient::slot_WirelessSharingBtn_close);
  connect(room, &RoomWindow::sig_Invite_onConference, this,
          &hubclient::slot_Invite_onConference);
  connect(room, &RoomWindow::sig_hideMainWidget, this, &hubclient::slot_hideMainWidget);
}

// destroyed is sent from the QObject destructor, when the frame's own class is already gone, so
// the slot drops the pointer and does not touch the object.
void hubclient::slot_destroyed_meeting() {
  qDebug("destroyed");
  roomFrame_ = nullptr;
}

void hubclient::slot_join_meeting_result(int result) {
  meetingMode_ = kModeNone;
  // The waiting ends first: it enables the meeting buttons, which stay off
  // while the meeting runs.
  setWaiting(false);
  // Zero is success. A failure clears the stored room id and brings the lobby back to the front.
  if (result != 0) {
    qDebug("slot_join_meeting_result setroomid null");
    CSettingManager::instance()->SetRoomID(QString());
    showNormal();
    activateWindow();
  } else {
    if (roomFrame_) {
      // The cast fails for a frame that roomOpener_ made, which then is shown without a room
      // window of its own.
      if (auto* manager = qobject_cast<CWndManger*>(roomFrame_))
        manager->getRoomWindow()->show();
      roomFrame_->showNormal();
      roomFrame_->activateWindow();
      QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
      if (screen) {
        const QRect area = screen->geometry();
        // Moved after showNormal, so the size used is the restored one. On a 1920 x 1080 screen at
        // the origin the centre is (959, 539), and a 1000 x 660 frame goes to (459, 209).
        roomFrame_->move(area.center() - QPoint(roomFrame_->width() / 2,
                                                roomFrame_->height() / 2));
      }
    }
    showMinimized();
    switchPage(0);
    inMeeting_ = true;
    // Has to follow setWaiting(false) above, which enabled these same buttons.
    for (QWidget* w : {static_cast<QWidget*>(ui_.toolButton_video),
                       static_cast<QWidget*>(ui_.toolButton_join_meeting),
                       static_cast<QWidget*>(ui_.toolButton_WirelessSharing),
                       static_cast<QWidget*>(ui_.confDetailJoinBtn)})
      w->setEnabled(false);
    Q_EMIT sig_update_status(517, 258);
    ui_.toolButton_main->setChecked(true);
  }
}

void hubclient::slot_close_meetingroom(int reason) {
  Session* session = Session::current();
  SessionCommands* login = session ? session->commands() : nullptr;
  // Both codes keep the frame and the in-meeting state, and only 200 sets the leave flag; 404
  // clears it. The codes after this point end the meeting in the lobby.
  if (reason == 200 || reason == 404) {
    // The frame stays: the room window goes on with its own leave.
    if (login)
      login->setJoinPageLeaveFlag(reason == 200);
    return;
  }
  if (login) {
    login->setJoinPageLeaveFlag(false);
    login->setLobbyFree(true);
  }
  setWaiting(false);
  inMeeting_ = false;
  activateWindow();
  showNormal();
  // A close reported when the frame is already gone skips this block, while the state before and
  // after it is still reset.
  if (roomFrame_) {
    QString records;
    // The record list is read while the frame lives, since the room window that holds it goes with
    // the frame. recordReader_ and recordConverter_, when set, replace the two built-in steps.
    if (recordReader_)
      records = recordReader_(roomFrame_);
    else if (auto* manager = qobject_cast<CWndManger*>(roomFrame_))
      records = manager->getRoomWindow()->getRecordInfo();
    if (recordConverter_)
      recordConverter_(records);
    else
      convertKvfToMp4(records);
    QWidget* frame = roomFrame_;
    // Cleared before the delete, so code run during the frame's destruction finds no frame and not
    // a half-destroyed one.
    roomFrame_ = nullptr;
    delete frame;
  }
  // Announced after the clean-up, so a receiver finds the frame gone and inMeeting_ false.
  if (reason == 10004)
    Q_EMIT sig_session_expired();
  Q_EMIT sig_update_status(513, 258);
  if (login)
    login->applyActionStatus();
}

// --- the lists loaded on show -------------------------------------------------

// Built in hubclient_lists.cc.

// --- name and clock ----------------------------------------------------------

namespace {

// Whether the JSON object in |path| already holds |value| as |key|.
bool jsonFileHolds(const QString& path, const QString& key, const QString& value) {
  QFile file(path);
  // A file that cannot be read counts as not holding the value, as do broken JSON and an absent
  // key, so the caller then writes it.
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  const QJsonValue held = doc.isObject() ? doc.object().value(key) : QJsonValue();
  return held.isString() && held.toString() == value;
}

}  // namespace

void hubclient::setUserName(const QString& name) {
  userName_ = name;
  // Every sign-in names the user, mostly the same one: a write waits for
  // the disk, so a cache that holds the name already is left as it is.
  const QString cache = getDataPath() + "data/cache.json";
  if (!jsonFileHolds(cache, "regsitername", name))
    setJsonFileValue(cache, "regsitername", name);
  QString shown = name;
  // With a limit of 15, a name of 14 bytes is shown whole, while one of 15 or more is cut to 14
  // and followed by dots.
  if (gbByteCount(shown) >= kNameBytes)
    shown = gbTruncate(shown, kNameBytes - 1) + "...";
  // This font serves for measuring and is not set on the label, so it has to match the one the
  // label is drawn with, or the fixed width will not fit the text.
  QFont font(QString::fromUtf8("微软雅黑"), 13);
  font.setBold(true);
  ui_.label_useName->setText(shown);
  ui_.label_useName->setFixedWidth(QFontMetrics(font).horizontalAdvance(shown));
}

void hubclient::slot_updateTimeShow() {
  // Read once, so the labels agree with each other even at midnight. clock_, when set, takes the
  // place of the system time.
  const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
  // The hours run from 00 to 23, so five past one in the afternoon reads "13:05" beside "PM".
  ui_.showTimeLbl->setText(now.time().toString("hh:mm"));
  // Noon and after is afternoon.
  ui_.showAmPm->setText(now.time().hour() >= 12 ? "PM" : "AM");
  ui_.showWeekLbl->setText(QLocale::system().toString(now.date(), "dddd"));
  ui_.showDayLbl->setText(now.date().toString("MM-dd"));
}

// --- window ------------------------------------------------------------------

void hubclient::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (Session* session = Session::current()) {
    const PBS_UserInfo& account = session->account();
    QLabel* flag = ui_.label_flag;
    if (account.HeadPath.isEmpty()) {
      // Every show asks again for the same account's picture.
      flag->setPixmap(cachedAvatar(account.UserId, account.NickName, flag->width(),
                                   flag->height(), true));
    } else {
      // The picture is stretched to the label's exact size, so one that is not of the same shape
      // is distorted and not cropped.
      flag->setPixmap(QPixmap(account.HeadPath)
                          .scaled(flag->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
  }
  loadRecordingList();
  // Repeated at each show, so the label follows the name in the latest sign-in reply.
  setUserName(loginRespond_.name);
}

void hubclient::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    showMinimized();
    event->ignore();
  }
  QMainWindow::changeEvent(event);
}

void hubclient::timerEvent(QTimerEvent* event) {
  QMainWindow::timerEvent(event);
}

void hubclient::slot_show_max() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
  // Asked again after the change, so tooltip and property describe the state the window is in now.
  const bool maximised = isMaximized();
  ui_.main_max->setToolTip(QString::fromUtf8(maximised ? "还原" : "最大化"));
  ui_.main_max->setProperty("maximizeProperty", maximised ? "restore" : "maximize");
  // Qt does not re-evaluate style sheet rules when a dynamic property changes; taking the style
  // off and putting it on again makes the button pick up the new value.
  ui_.main_max->style()->unpolish(ui_.main_max);
  ui_.main_max->style()->polish(ui_.main_max);
  ui_.main_max->update();
}

void hubclient::slot_close() {
  close();
}

void hubclient::slot_show_min() {
  showMinimized();
}

void hubclient::mousePressEvent(QMouseEvent* event) {
  // Screen coordinates are used because the window moves under the pointer, which would shift
  // positions measured from its own corner.
  drag_.press(*this, event->globalPos());
}

void hubclient::mouseMoveEvent(QMouseEvent* event) {
  // Asked even while dragging is switched off, so drag_ sees every move; dragEnabled_ merely holds
  // back the result.
  const QPoint to = drag_.moveTo(*this, event->globalPos());
  if (dragEnabled_)
    move(to);
}

void hubclient::mouseReleaseEvent(QMouseEvent*) {
  drag_.release();
}
