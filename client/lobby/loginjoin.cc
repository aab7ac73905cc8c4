// The join page as a whole: its construction, the main window's entries
// that switch its pages, the name field's limit, closing, and the small
// operations its Parts share. The join road is in loginjoin_join.cc.

#include "lobby/loginjoin.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeView>
#include <QtDebug>

#include "agents/conference_agent.h"
#include "core/keep_data.h"
#include "core/session.h"
#include "http/address_book.h"
#include "http/http_handle.h"
#include "lobby/c_pass_validate_dlg.h"
#include "mainwindow/hubclient.h"
#include "mainwindow/widgets/select_date_time_wgt.h"
#include "widgets/c_tips_msg.h"
#include "room/window/c_wnd_manger.h"
#include "settings/c_set_page_simple.h"
#include "shell/app_dir.h"
#include "shell/gb_bytes.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "ui_joinpage.h"

namespace {

// Builds the join page and switches it between its uses: joining, starting, reserving and
// inviting. The constructor fills and connects the form first, then sets the starting state, then
// connects the agents and the pickers. An entry of the main window stores the user in the page's
// members and goes through showEntry, or sends a conference request and returns the main window to
// its home page. The picked maps hold pointers to list rows, so whatever clears the lists must
// also empty the maps or reduce them to accounts. The main window and the kept login are null
// without a session, and callers check for that.
hubclient* mainWindow() {
  Session* session = Session::current();
  return session ? session->mainWindow() : nullptr;
}

CKeepData* keptLogin() {
  Session* session = Session::current();
  return session ? session->keptLogin() : nullptr;
}

// |size| centred on |anchor|, or on the primary screen's available area.
QPoint centredOn(const QWidget* anchor, const QSize& size) {
  QRect area;
  if (anchor) {
    // geometry() is in screen coordinates only for a top-level window, so |anchor| must be one.
    area = anchor->geometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    return QPoint();
  }
  // A size of 440x300 in an area of 1920x1040 at (0, 0) lands at (740, 370).
  return QPoint(area.x() + (area.width() - size.width()) / 2,
                area.y() + (area.height() - size.height()) / 2);
}

}  // namespace

loginjoin::loginjoin(QWidget* parent) : QWidget(parent), ui_(new Ui::joinpage) {
  ui_->setupUi(this);
  // setupUi gives a nameless root the form's name, so the page's own name is set after it.
  setObjectName("loginjoin");
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowTitle(getStringVar("nyx3.name"));
  setWindowModality(Qt::WindowModal);
  setUpForm();
  setUpState();
  connectAgents();
  // Invitee pickers, quick and reserved meetings.
  setUpPickers();
  // Wireless sharing.
  setUpWirelessSharing();
}

// The password dialog is made without a parent, so it is freed here. The date picker sits in a
// QPointer, which reads null if the picker is already gone, and deleting null does nothing. |ui_|
// only points at the widgets; they are the page's children and go with it.
loginjoin::~loginjoin() {
  delete m_passValidateDlg;
  delete m_dateTimePicker.data();
  delete ui_;
}

void loginjoin::setUpForm() {
  // lineEdit() is null for a combo box that is not editable, hence the checks on both fields
  // below.
  QLineEdit* number = ui_->comboBox_roomId->lineEdit();
  QLineEdit* name = ui_->comboBox_userName->lineEdit();
  if (number) {
    number->setPlaceholderText(QString::fromUtf8("请输入会议号"));
    number->setAlignment(Qt::AlignCenter);
  }
  if (name) {
    name->setPlaceholderText(QString::fromUtf8("请输入您的参会名(姓名或昵称)"));
    name->setAlignment(Qt::AlignCenter);
  }
  ui_->checkBox_use_curname->setEnabled(true);
  // The history box keeps the joined numbers out of sight; the name box
  // shows for guests only (setLoginState), who have no other name.
  ui_->comboBox_roomId->hide();

  m_loadingMovie = new QMovie(getAppDir() + "custom/images/loading.gif", QByteArray(), this);
  ui_->label_load_1->setMovie(m_loadingMovie);
  m_loadingMovie->start();

  // The records must be registered as meta types before a queued signal can carry them.
  registerHttpMetaTypes();
  registerParamInfoMetaType();
  CHttpHandle* http = CHttpHandle::instance();
  connect(http, &CHttpHandle::sig_room_token_respond, this, &loginjoin::slot_room_token);
  connect(http, &CHttpHandle::sig_get_param_respond, this, &loginjoin::slot_get_param_info);
  connect(http, &CHttpHandle::sig_room_pass_invalidate, this,
          &loginjoin::slot_pass_validate_result);
  connect(ui_->pushButton_join, &QPushButton::clicked, this, &loginjoin::slot_join_room_meeting);
  if (number)
    connect(number, &QLineEdit::returnPressed, this, &loginjoin::slot_return_join);
  if (name)
    connect(name, &QLineEdit::returnPressed, this, &loginjoin::slot_return_join);
  connect(ui_->comboBox_roomId, &QComboBox::currentTextChanged, this,
          &loginjoin::slot_combox_roomid_changed);

  ui_->checkBox_con_audio->setChecked(true);
  ui_->checkBox_con_video->setChecked(true);
  const bool keepName = CSettingManager::instance()->isUserNext();
  ui_->checkBox_use_curname->setChecked(keepName);
  CKeepData* kept = keptLogin();
  if (keepName && kept)
    ui_->comboBox_userName->setEditText(kept->joinName);
  fillRoomHistory(kept ? kept->recentRooms : QStringList());
  // Without a completer, a typed number is not completed from the history.
  ui_->comboBox_roomId->setCompleter(nullptr);

  m_passValidateDlg = new CPassValidateDlg;
  connect(m_passValidateDlg, &CPassValidateDlg::sig_confirm_click, this,
          &loginjoin::slot_pass_validate);
  if (name)
    connect(name, &QLineEdit::textChanged, this, &loginjoin::slot_name_changed);
  connect(http, &CHttpHandle::sig_get_environmentInfo_unLogin_respond, this,
          &loginjoin::slot_get_environmentInfo_unLogin_respond);
}

void loginjoin::setUpState() {
  setPage(kPageJoin);
  ui_->tipLbl->clear();
  connect(ui_->main_close, &QPushButton::clicked, this, &loginjoin::slot_close);
  connect(ui_->btn_invite_cancle, &QPushButton::clicked, this, &loginjoin::slot_close);
  for (QTreeView* tree : {ui_->treeViewUsers, ui_->treeView_reserve, ui_->treeView_invite})
    tree->show();
  for (QTreeView* tree :
       {ui_->treeViewUsersSearch, ui_->treeViewSearch_reserve, ui_->treeView_invite_search})
    tree->hide();
  ui_->widget_confIssus->hide();
  ui_->widget_confIssus_reserve->hide();
  m_tips = new CTipsMsg(this, 3000);
  m_tips->hide();
  // The validator anchors the pattern at both ends itself, so a letter in front of the digits is
  // refused although the pattern has no "^".
  ui_->lineEdit_roomId->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]+$"), ui_->lineEdit_roomId));
  ui_->connectCodeLet->setValidator(new QRegularExpressionValidator(
      QRegularExpression("^[A-Za-z0-9]+$"), ui_->connectCodeLet));
  // The page starts as a guest's; slot_join_room_bymainpage turns it into a signed-in user's.
  setLoginState(false);
}

void loginjoin::setLoginState(bool signedIn) {
  m_isLogin = signedIn;
  ui_->checkBox_use_curname->setVisible(!signedIn);
  ui_->comboBox_userName->setVisible(!signedIn);
}

void loginjoin::setPage(int page) {
  ui_->stackedWidget->setCurrentIndex(page);
}

int loginjoin::page() const {
  return ui_->stackedWidget->currentIndex();
}

void loginjoin::setTitleHidden(bool hidden) {
  ui_->title_widget->setVisible(!hidden);
  m_dragEnabled = !hidden;
}

void loginjoin::showEntry(int page, const QString& title, const QSize& size, bool ownTitleBar,
                          bool centre, QWidget* anchor) {
  setPage(page);
  ui_->joinpage_title_lab->setText(title);
  // Minimum and maximum become equal, so the user cannot resize the page; each entry sets its own
  // size.
  setFixedSize(size);
  setTitleHidden(!ownTitleBar);
  if (centre)
    move(centredOn(anchor, size));
  // showNormal also brings back a minimised page, which show() would leave minimised.
  showNormal();
  activateWindow();
}

// --- the main window's entries ----------------------------------------------

void loginjoin::slot_join_room_bymainpage(QString username, QString room_id, QString userid) {
  // These three resets come before the meeting check, so the form is back in its first state even
  // when only the room frame is raised.
  setPage(kPageJoin);
  ui_->lineEdit_roomId->clear();
  ui_->pushButton_join->setEnabled(true);
  // During a meeting the call ends here: the stored user, own room and media boxes keep their
  // values.
  if (m_isInMeeting) {
    if (CWndManger* frame = roomFrame()) {
      frame->raise();
      frame->activateWindow();
    }
    return;
  }
  CSetPageSimple* options = CSetPageSimple::instance();
  ui_->checkBox_con_audio->setChecked(options->isOpenAudioChecked());
  ui_->checkBox_con_video->setChecked(options->isOpenVideoChecked());
  m_ownRoomId = room_id;
  m_userId = userid;
  setLoginState(true);
  ui_->comboBox_userName->setEditText(username);
  if (QLineEdit* number = ui_->comboBox_roomId->lineEdit()) {
    // The limit is set before the text because QLineEdit cuts a text to the limit in force: a
    // 30-character sip number would shrink to 13 characters under the limit for plain numbers.
    number->setMaxLength(room_id.contains("sip") ? kSipNumberLength : kNumberLength);
    number->setText(room_id);
  }
  showEntry(kPageJoin, QString::fromUtf8("快速入会"), QSize(440, 300), true, true, mainWindow());
  Q_EMIT sig_update_status(Session::kJoinPage, Session::kConOn);
}

void loginjoin::slot_create_room_bymainpage(QString username, QString, QString userid) {
  showMeetingPage(kPickCreate, username, userid);
}

void loginjoin::slot_reserveConfBtn_bymainpage(QString username, QString userid) {
  showMeetingPage(kPickReserve, username, userid);
}

void loginjoin::showMeetingPage(PickMode mode, const QString& username, const QString& userid) {
  m_pickedCount = 0;
  m_userName = username;
  m_userId = userid;
  m_pickMode = mode;
  const bool create = mode == kPickCreate;
  // Both pages come without the own title bar, which also turns dragging off, and they stay where
  // the window last was.
  showEntry(create ? kPageCreate : kPageReserve,
            QString::fromUtf8(create ? "开始会议" : "预约会议"), QSize(910, 578), false, false,
            nullptr);
  // Invitee pickers, quick and reserved meetings.
  if (create)
    prepareQuickMeetingPage();
  else
    prepareReservePage();
  // The address book is asked for last, when the pick mode and the page's fields are already set.
  CHttpHandle::instance()->emitAddressBook();
}

void loginjoin::slot_Invite_onConference() {
  m_pickedCount = 0;
  // Without a room frame the anchor is null and the page is centred on the primary screen.
  showEntry(kPageInvite, QString::fromUtf8("邀请"), QSize(1000, 660), true, true, roomFrame());
  m_pickMode = kPickInvite;
  CHttpHandle::instance()->emitAddressBook();
}

void loginjoin::slot_confDetailJoinBtn_bymainpage(QString username, QString room_id,
                                                   QString userid) {
  m_userName = username;
  m_userId = userid;
  // Set before the request goes out, because the result is matched to its purpose by this value.
  // The name and id above are kept for the join that follows.
  m_pendingOp = kOpDetailJoin;
  requestConfInfo(room_id);
  switchMainHome();
}

void loginjoin::slot_confDetailCelBtn_bymainpage(QString roomId) {
  deleteMeeting(roomId, "cancel");
  switchMainHome();
}

void loginjoin::slot_confDetailBack_bymainpage() {
  clearPickers();
  delete m_dateTimePicker.data();
}

void loginjoin::slot_hideMainWidget() {
  if (hubclient* main = mainWindow())
    main->hide();
}

// Clearing first empties the picked maps, so closeEvent finds no accounts to keep. A plain close()
// skips this step, and the picked accounts survive for a later invitation.
void loginjoin::slot_close() {
  clearPickers();
  close();
}

// --- the form ---------------------------------------------------------------

void loginjoin::slot_combox_roomid_changed(const QString& text) {
  QLineEdit* number = ui_->comboBox_roomId->lineEdit();
  if (!number)
    return;
  // The limit goes in before the text, which is cut to it. Setting an equal text emits no change,
  // so this slot does not call itself without end.
  number->setMaxLength(text.contains("sip") ? kSipNumberLength : kNumberLength);
  number->setText(text);
}

void loginjoin::slot_name_changed(const QString& text) {
  // The services count names in GB18030 bytes; the cut drops whole
  // characters only.
  const QString fitted = gbTruncate(text, kNameBytes);
  if (fitted == text)
    return;
  // This setText runs the slot once more; the shortened text then fits and the check above ends
  // it. With 16 bytes, one ASCII letter and eight two-byte characters (17 bytes) become the letter
  // and seven characters (15 bytes).
  if (QLineEdit* name = ui_->comboBox_userName->lineEdit())
    name->setText(fitted);
}

void loginjoin::fillRoomHistory(const QStringList& rooms) {
  QComboBox* box = ui_->comboBox_roomId;
  box->clear();
  bool sip = false;
  // The list is walked from its end, so {"111", "222"} is added as 222, then 111. The first item
  // added to the empty box becomes the current one, which is the newest number.
  for (int i = rooms.size() - 1; i >= 0; --i) {
    box->addItem(rooms[i]);
    sip = sip || rooms[i].contains("sip");
  }
  // One sip number anywhere in the history raises the limit to 50. It is set after the loop,
  // because adding the first item can run slot_combox_roomid_changed, which sets the limit for
  // that single number.
  if (QLineEdit* number = box->lineEdit())
    number->setMaxLength(sip ? kSipNumberLength : kNumberLength);
}

// --- shared operations ------------------------------------------------------

void loginjoin::showTip(const QString& text, int msecs) {
  // The size is fixed before the tip is placed, since the move below subtracts half of it, 109 and
  // 21 pixels.
  m_tips->setFixedSize(218, 43);
  m_tips->setMsg(text, msecs);
  // The tip is the page's child: the main window's centre is taken into
  // the page's coordinates.
  QPoint centre = rect().center();
  // The invite page shows the tip at its own centre, and so does any page when there is no main
  // window.
  if (m_pickMode != kPickInvite) {
    if (hubclient* main = mainWindow())
      centre = mapFromGlobal(main->geometry().center());
  }
  m_tips->move(centre.x() - m_tips->width() / 2, centre.y() - m_tips->height() / 2);
}

void loginjoin::resetPersonChecks() {
  const QMap<QString, PersonPtr> known = CHttpHandle::instance()->personsByAccount();
  for (const QSharedPointer<AddressBookPerson>& person : m_persons) {
    // Null entries and persons whose account the web-service client no longer knows are passed
    // over; the picked count goes to 0 in any case.
    if (person && known.contains(person->getAccount()))
      person->setCheckState(0);
  }
  m_pickedCount = 0;
}

void loginjoin::clearPickers() {
  ui_->lineEdit_Search->clear();
  ui_->lineEdit_SearchReserve->clear();
  ui_->lineEdit_invite_search->clear();
  ui_->listWidgetUsers->clear();
  ui_->listWidget_reserve->clear();
  ui_->listWidget_invite->clear();
  // The maps point at the rows just freed (invitee pickers).
  m_pickedCreate.clear();
  m_pickedReserve.clear();
  // The checks are reset along with the lists, so the trees do not show persons as picked who have
  // no row.
  resetPersonChecks();
}

void loginjoin::switchMainHome() {
  if (hubclient* main = mainWindow())
    main->switchPage(0);
}

void loginjoin::setMediaFlags(int mediaFlags) {
  // m_isConfHost must be up to date before the call, as it overrides the flags. For others, 0x40
  // alone opens only the microphone, while 196 (0x80 + 0x40 + 0x04) opens both.
  if (m_isConfHost) {
    m_openAudio = true;
    m_openVideo = true;
    return;
  }
  m_openAudio = (mediaFlags & kFlagOpenAudio) != 0;
  m_openVideo = (mediaFlags & kFlagOpenVideo) != 0;
}

void loginjoin::closeEvent(QCloseEvent* event) {
  setPage(kPageJoin);
  ui_->listWidgetUsers->clear();
  ui_->listWidget_reserve->clear();
  // reset() drops the views' selection and expanded branches; the models keep their data.
  ui_->treeViewUsers->reset();
  ui_->treeView_reserve->reset();
  // The maps' rows are gone; the picked accounts stay for the invitation
  // of a meeting just made (invitee pickers).
  keepAccounts(m_pickedCreate, m_pickedCreate.keys());
  // Between the clearing of the lists and this point the maps hold pointers to freed rows, so only
  // their keys may be read. keys() returns a copy, so the map can be rewritten while the accounts
  // are in use.
  keepAccounts(m_pickedReserve, m_pickedReserve.keys());
  m_pickMode = kPickNone;
  resetPersonChecks();
  Q_EMIT sig_close_wnd(m_isLogin);
  event->accept();
  if (hubclient* main = mainWindow())
    main->slot_hideShadowwgt();
}

