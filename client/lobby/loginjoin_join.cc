// The join page's road from a typed meeting number to a room window, for
// signed-in members and for guests: the form's checks, the room-parameter
// reply with its lock and password gates, the password check, the room
// token, the engine, the room frame, the join result and the frame's close.
//
// Secrets: the room password of the parameters, the typed password and its
// digest never reach the log; the digest travels in the check's query as
// the service expects it.

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QtDebug>

#include "core/keep_data.h"
#include "core/session.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "lobby/c_pass_validate_dlg.h"
#include "lobby/loginjoin.h"
#include "mainwindow/hubclient.h"
#include "room/window/c_wnd_manger.h"
#include "room/window/room_window.h"
#include "settings/c_set_page_simple.h"
#include "shell/kvf_convert.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "ui_joinpage.h"

namespace {

// The device suffix of the desktop client's user ids.
const char kDeviceSuffix[] = "@20";

QString withoutDeviceSuffix(QString id) {
  if (id.endsWith(kDeviceSuffix))
    id.chop(int(sizeof(kDeviceSuffix)) - 1);
  return id;
}

}  // namespace

CWndManger* loginjoin::roomFrame() {
  // Only the join page sets the frame, and always to a CWndManger.
  return static_cast<CWndManger*>(Session::roomFrame());
}

qint64 loginjoin::nowSeconds() const {
  return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

void loginjoin::fillJoinForm(const QString& id, const QString& name, bool openVideo,
                             bool openAudio) {
  ui_->lineEdit_roomId->setText(id);
  ui_->comboBox_userName->setEditText(name);
  ui_->checkBox_con_audio->setChecked(openAudio);
  ui_->checkBox_con_video->setChecked(openVideo);
}

void loginjoin::joinWithParams(QString id, QString name, QString, bool openVideo,
                               bool openAudio) {
  fillJoinForm(id, name, openVideo, openAudio);
  slot_join_room_meeting();
}

void loginjoin::slot_return_join() {
  slot_join_room_meeting();
}

void loginjoin::slot_join_room_meeting() {
  if (m_isInMeeting) {
    qDebug("meeting now ,not need join");
    return;
  }
  if (!m_isLogin)
    ui_->checkBox_use_curname->show();
  _joinRoomId = ui_->lineEdit_roomId->text();
  m_userName = ui_->comboBox_userName->currentText();
  CSettingManager* settings = CSettingManager::instance();
  const bool keepName = ui_->checkBox_use_curname->isChecked();
  if (settings->isUserNext() != keepName)
    settings->setIsUserNext(keepName);
  _joinRoomId = _joinRoomId.trimmed();
  m_userName = m_userName.trimmed();
  _joinRoomId.remove('-');

  if (_joinRoomId.contains(' ')) {
    showInfoBox(getStringVar("nyx3.join.fail.roomid_contain_space"), this);
    return;
  }
  if (_joinRoomId.isEmpty()) {
    showInfoBox(getStringVar("nyx3.join.fail.roomid_is_empty"), this);
    return;
  }
  if (m_userName.isEmpty()) {
    showInfoBox(getStringVar("nyx3.join.fail.user_name_empty"), this);
    ui_->comboBox_userName->setEditText(QString());
    return;
  }
  ui_->pushButton_join->setEnabled(false);

  if (m_isLogin) {
    // The mode first: the agent's answer is read by it.
    m_pendingOp = kOpMemberJoin;
    requestConfInfo(_joinRoomId);
    return;
  }
  m_guestId = "vistor" + QString::number(nowSeconds());
  Q_EMIT HttpSender::instance()->sig_http_environmentInfo_request(
      m_guestId, settings->getConfApp(), false);
}

void loginjoin::slot_get_environmentInfo_unLogin_respond(PBS_UserInfo envInfoAuth) {
  Session* session = Session::current();
  if (m_isLogin || !session || !session->worker())
    return;
  session->commands()->initImSdk();
  if (m_wirelessGuestId.isEmpty() && !m_guestId.isEmpty())
    envInfoAuth.UserId = m_guestId;
  else if (!m_wirelessGuestId.isEmpty() && m_guestId.isEmpty())
    envInfoAuth.UserId = m_wirelessGuestId;
  session->commands()->loginImSdk(envInfoAuth);
  session->commands()->applyJoinPageLogin(envInfoAuth, _joinRoomId);
}

void loginjoin::failBackToForm() {
  setPage(kPageJoin);
  // The road waits for a new click.
  ui_->pushButton_join->setEnabled(true);
}

void loginjoin::slot_get_param_info(bool ok, ParamInfo info) {
  m_isInMeeting = false;
  if (!ok || info.ret != 0) {
    failBackToForm();
    switch (info.ret) {
      case 10501:
        showErrorBox(getStringVar("nyx3.join.fail.meeting_is_closed"), this);
        break;
      case 10502:
        showErrorBox(getStringVar("nyx3.join.fail.roomid_wrong"), this);
        break;
      case -1:
        qDebug().noquote() << "pinfo.msg = " << info.msg;
        showErrorBox(info.msg, this);
        break;
      default:
        qDebug() << "isRoom.ret = " << info.ret;
        showErrorBox(getStringVar("nyx3.join.fail.connect_net"), this);
        break;
    }
    return;
  }
  m_roomParams = info;
  // A signed-in user entering the own room passes both gates.
  const bool ownRoom = m_isLogin && !m_ownRoomId.isEmpty() && _joinRoomId == m_ownRoomId;
  if (info.is_lock && !ownRoom) {
    showInfoBox(QString::fromUtf8("房间已经锁定，禁止加入会议！"), this);
    failBackToForm();
    return;
  }
  if (info.is_have_password && !ownRoom) {
    m_passValidateDlg->activateWindow();
    m_passValidateDlg->show();
    failBackToForm();
    return;
  }
  enterOrRequestToken();
}

void loginjoin::enterOrRequestToken() {
  Session* session = Session::current();
  if (session && session->engineReady()) {
    enterRoom();
    return;
  }
  CSettingManager* settings = CSettingManager::instance();
  // The handle lives on its own thread: its request type is set there,
  // ahead of the token request queued behind it.
  CHttpHandle* handle = CHttpHandle::instance();
  QMetaObject::invokeMethod(handle, [handle] { handle->setRequestType(kTokenRequestType); });
  Q_EMIT HttpSender::instance()->sig_requestRoomToken(settings->getInitSite(), _joinRoomId,
                                                      m_userName);
}

void loginjoin::slot_pass_validate(QString password) {
  const QByteArray digest =
      QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex();
  Q_EMIT HttpSender::instance()->sig_http_room_pass_validate(
      CSettingManager::instance()->getInitSite(), _joinRoomId, QString::fromLatin1(digest));
}

void loginjoin::slot_pass_validate_result(bool ok, PassValidate reply) {
  if (ok && reply.ret == 0 && reply.msg == "success") {
    m_roomParams.room_password = m_passValidateDlg->password();
    m_passValidateDlg->clearPassword();
    m_passValidateDlg->hide();
    enterOrRequestToken();
    setPage(kPageLoad);
    return;
  }
  if (reply.ret == -1) {
    qDebug().noquote() << "validate.msg=" << reply.msg;
    showErrorBox(reply.msg, this);
  } else {
    showErrorBox(QString::fromUtf8("密码错误"), this);
  }
}

void loginjoin::slot_room_token(bool ok, RoomToken reply) {
  qDebug() << "slot_room_token b,result =" << ok;
  if (ok && reply.ret == 0) {
    Session* session = Session::current();
    if (session && session->worker()) {
      m_awaitingEngine = true;
      session->commands()->requestSdkInit(reply.room_token, true);
    }
    CSettingManager* settings = CSettingManager::instance();
    if (settings->getSiteId() != reply.site_id)
      settings->setSiteId(reply.site_id);
    settings->setRoomToken(reply.room_token);
    return;
  }
  failBackToForm();
  switch (reply.ret) {
    case 10103:
      showErrorBox(getStringVar("nyx3.join.fail.get_room_token"), this);
      break;
    case -1:
      qDebug().noquote() << "rt.msg = " << reply.msg;
      showErrorBox(reply.msg, this);
      break;
    default:
      showErrorBox(getStringVar("nyx3.join.fail.connect_net"), this);
      break;
  }
}

void loginjoin::onEngineReady(bool ready) {
  ++engineAnswers_;
  lastReady_ = ready;
  // Only the initialisation this page's token asked for opens a room: an
  // answer without a join under way would make a frame of no room.
  if (!m_awaitingEngine)
    return;
  m_awaitingEngine = false;
  if (ready)
    enterRoom();
  else
    failBackToForm();
}

bool loginjoin::joinsAsHost() const {
  if (!m_ownRoomId.isEmpty() && _joinRoomId == m_ownRoomId)
    return true;
  const QString creator = m_confInfo.ownerId;
  return !creator.isEmpty() && withoutDeviceSuffix(m_userId) == creator;
}

void loginjoin::enterRoom() {
  CSettingManager* settings = CSettingManager::instance();
  settings->updateRoomParams(m_roomParams);
  qDebug().noquote() << "joinRoom _joinRoomId " << _joinRoomId;
  settings->SetRoomID(_joinRoomId);

  CWndManger* frame = new CWndManger(_joinRoomId);
  Session::setRoomFrame(frame);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  RoomWindow* room = frame->getRoomWindow();
  room->setExtraText(m_confExtraText);
  room->setConfInfo(m_confInfo);
  if (m_pendingOp == kOpWirelessSharing) {
    room->setWirelessSharing(true);
    QJsonObject reply;
    for (auto it = m_hardwareReply.constBegin(); it != m_hardwareReply.constEnd(); ++it)
      reply.insert(it.key(), it.value());
    room->setHardwareReply(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
  } else {
    room->setWirelessSharing(false);
  }

  // Connected before the join, so that no answer of it is missed.
  connect(frame, &CWndManger::sig_close_hide, this, &loginjoin::slot_close_meetingroom);
  connect(frame, &QObject::destroyed, this, &loginjoin::slot_destroy_meeting);
  connect(frame, &CWndManger::sig_mgr_wnd_joinresult, this, &loginjoin::slot_join_result);
  Session* session = Session::current();
  if (hubclient* main = session ? session->mainWindow() : nullptr) {
    connect(room, &RoomWindow::sig_WirelessSharing_close, main,
            &hubclient::slot_WirelessSharingBtn_close);
    connect(room, &RoomWindow::sig_Invite_onConference, main,
            &hubclient::slot_Invite_onConference);
    // A guest has no lobby: minimising its never shown main window
    // would map it, and hand the guest the signed-in lobby.
    if (m_isLogin)
      connect(room, &RoomWindow::sig_hideMainWidget, main, &hubclient::slot_hideMainWidget);
  }

  if (m_isLogin) {
    room->setOpenVideo(m_openVideo);
    room->setOpenAudio(m_openAudio);
    room->setLeaveTipsFlag(CSetPageSimple::instance()->isLeaveConfirmChecked());
    if (joinsAsHost())
      room->joinRoom(m_userName, m_userId, QString(), true);
    else
      room->joinRoom(m_userName, QString(), QString(), false);
  } else {
    room->setOpenAudio(m_openAudio);
    room->setOpenVideo(m_openVideo);
    room->joinRoom(m_userName, QString(), QString(), false);
    m_userId.clear();
    m_ownRoomId.clear();
  }

  if (session) {
    session->commands()->paramsArrived() = false;
    // The room opened: the launch parameters' join is done.
    session->commands()->clearDirectJoin();
  }
  qRegisterMetaType<QList<ConferenceMemberInfo>>("QList<ConferenceMemberInfo>");
}

void loginjoin::slot_join_result(Result re) {
  Session* session = Session::current();
  CWndManger* frame = roomFrame();
  if (re == 0) {
    if (session)
      session->commands()->setLobbyFree(false);
    m_isInMeeting = true;
    // The room shows for members and guests alike: a guest's meeting has
    // no other window.
    if (frame) {
      frame->show();
      frame->activateWindow();
    }
    // Closed first: the close tells the login window the page went, which
    // would otherwise overwrite the meeting's status.
    close();
    int status = Session::kMeetingGuest;
    if (m_isLogin) {
      const bool own = frame && frame->getRoomWindow()->isHostAtJoin();
      status = own ? Session::kMeetingFromMain : Session::kMeetingOtherId;
    }
    Q_EMIT sig_update_status(status, Session::kConOn);
    qDebug("joinresult，set meeting now");
    updateHistory();
  } else {
    m_isInMeeting = false;
    Session::setRoomFrame(nullptr);
    if (frame)
      frame->deleteLater();
    show();
    if (session)
      session->commands()->setLobbyFree(true);
    _joinRoomId.clear();
    ui_->pushButton_join->setEnabled(true);
  }
  setPage(kPageJoin);
}

void loginjoin::updateHistory() {
  Session* session = Session::current();
  CKeepData* kept = session ? session->keptLogin() : nullptr;
  if (!kept)
    return;
  kept->joinName = ui_->comboBox_userName->currentText();
  if (kept->rememberRoom(_joinRoomId))
    fillRoomHistory(kept->recentRooms);
  kept->save();
}

void loginjoin::slot_close_meetingroom(int reason) {
  Session* session = Session::current();
  if (reason == 200) {
    // The frame hid; the meeting goes on.
    setBusy(true);
    if (session)
      session->commands()->setJoinPageLeaveFlag(true);
    return;
  }
  setBusy(false);
  if (session)
    session->commands()->setJoinPageLeaveFlag(false);
  if (reason == 404)
    return;
  memberQuit(_joinRoomId);
  m_ownRoomId.clear();
  m_userName.clear();
  m_userId.clear();
  m_isInMeeting = false;
  if (session)
    session->commands()->setLobbyFree(true);
  if (m_isLogin) {
    Q_EMIT sig_update_status(Session::kSignedIn, Session::kConOn);
    if (hubclient* main = session ? session->mainWindow() : nullptr)
      main->slot_close_meetingroom(reason);
  } else {
    // The guest's page comes back for the next join, as the quick join
    // (one who came by launch parameters still has the form's own title):
    // its button was disabled by the click that led to this meeting.
    setPage(kPageJoin);
    ui_->joinpage_title_lab->setText(QString::fromUtf8("快速入会"));
    ui_->pushButton_join->setEnabled(true);
    show();
    Q_EMIT sig_update_status(Session::kSignedOut, Session::kConOn);
    if (session)
      session->commands()->processLaunchParams();
  }
  if (CWndManger* frame = roomFrame())
    convertKvfToMp4(frame->getRoomWindow()->getRecordInfo());
}

void loginjoin::slot_destroy_meeting() {
  qDebug("loginin destroy.b");
  m_isInMeeting = false;
  if (!m_isLogin) {
    if (Session* session = Session::current())
      session->commands()->uninitEngine();
  }
  // The session's room frame let go of the frame as it went.
  qDebug("loginin destroy.e");
}
