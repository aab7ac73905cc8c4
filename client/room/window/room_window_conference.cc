// The meeting's conference: the requests that belong to the running
// meeting, and what its notices and results do to the room (forced
// leaves, the host's camera and microphone orders, absent members, tips).
// Everything here runs on the GUI thread; the agents' results arrive
// queued.

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include "agents/conference_agent.h"
#include "core/records/address_book_person.h"
#include "http/http_handle.h"
#include "mainwindow/widgets/extend_duration_widget.h"
#include "panels/conf_topics.h"
#include "panels/crecord_manager.h"
#include "panels/ppc_info.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_chats_page.h"
#include "room/participants/c_user_page_ui.h"
#include "room/video/c_video_page.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window.h"
#include "shell/client_log.h"
#include "shell/message_boxes.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// The address book is still loading: nothing that needs the signed-in
// person can run yet.
const char kBookLoading[] = "正在获取通讯录，请稍后重试";

// Conference members are named by account and id type 2.
constexpr int kMemberIdType = 2;
// The desktop client's device code.
constexpr int kOwnDeviceCode = 20;

// The fields of the conference information and of a notice that have no
// name of their own in the agent's records: the join state is the
// information's media flags (the join page reads the same field), and a
// notice carries the new topics in its application data and the device
// code of its member after the member's id, id type and two texts.
int joinStateOf(const Agent_ConfInfo& info) {
  return info.field28;
}
QString noticeTopics(const Agent_ConfNtyMsg& msg) {
  return msg.appData;
}
int noticeDeviceCode(const Agent_ConfNtyMsg& msg) {
  return msg.field17;
}

// "member@device": the participant's id of a conference member, written
// into |key| (in place when its buffer is not shared and large enough).
void writeMemberKey(const QString& memberId, int deviceCode, QString* key) {
  char digits[12];
  char* end = digits + sizeof digits;
  char* at = end;
  unsigned magnitude =
      deviceCode < 0 ? 0u - unsigned(deviceCode) : unsigned(deviceCode);
  do {
    *--at = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (deviceCode < 0)
    *--at = '-';
  key->resize(memberId.size() + 1 + int(end - at));
  QChar* out = std::copy(memberId.constData(),
                         memberId.constData() + memberId.size(), key->data());
  *out++ = QLatin1Char('@');
  while (at != end)
    *out++ = QLatin1Char(*at++);
}

QString memberKey(const QString& memberId, int deviceCode) {
  QString key;
  writeMemberKey(memberId, deviceCode, &key);
  return key;
}

vexo::nyx::User participant(const QString& memberId, int deviceCode) {
  vexo::nyx::User user;
  user.userId = memberKey(memberId, deviceCode).toStdString();
  user.extraInfo = RoomWindow::platformName(deviceCode).toStdString();
  return user;
}

}  // namespace

// ---- Names and records. ----

QString RoomWindow::platformName(int deviceCode) {
  switch (deviceCode) {
    case 1:
      return "android";
    case 2:
      return "ios";
    case 20:
      return "win";
    case 21:
      return "web";
    default:
      return QString();
  }
}

QString RoomWindow::accountOf(const QString& uid) {
  const int at = uid.indexOf(QLatin1Char('@'));
  return at < 0 ? uid : uid.left(at);
}

bool RoomWindow::isPresentMemberState(int state) {
  switch (state) {
    case 7:
    case 8:
    case 9:
    case 22:
    case 23:
      return true;
    default:
      return false;
  }
}

int RoomWindow::topicsMediaField(int mode) {
  switch (mode) {
    case 1:
      return 4;
    case 2:
      return 64;
    case 3:
      return 0;
    default:
      return -1;
  }
}

QString RoomWindow::hardwareNotice(const QString& meetingNo) {
  const QJsonObject data{{"mMeetingNo", meetingNo}, {"isShareScreen", 1}};
  const QJsonObject notice{
      {"cmd", 50331650}, {"data", data}, {"msgId", "52583205"}};
  return QString::fromUtf8(
      QJsonDocument(notice).toJson(QJsonDocument::Compact));
}

QString RoomWindow::conferenceCommand(int action,
                                      const QString& confId,
                                      const QString& memberId) {
  const QJsonArray members{
      QJsonObject{{"memberId", memberId}, {"idType", kMemberIdType}}};
  const QJsonObject command{
      {"action", action}, {"confId", confId}, {"members", members}};
  return QString::fromUtf8(
      QJsonDocument(command).toJson(QJsonDocument::Compact));
}

RoomWindow::ConfCommand RoomWindow::parseConferenceCommand(
    const QString& cmdData) {
  ConfCommand command;
  const QJsonDocument doc = QJsonDocument::fromJson(cmdData.toLocal8Bit());
  if (!doc.isObject())
    return command;
  const QJsonObject o = doc.object();
  command.action = o.value("action").toInt();
  command.confId = o.value("confId").toString();
  for (const QJsonValue& v : o.value("members").toArray()) {
    const QJsonObject m = v.toObject();
    command.members.append(
        {m.value("memberId").toString(), m.value("idType").toInt()});
  }
  return command;
}

void RoomWindow::setSelfPersonSource(RoomAddressBook::SelfPersonSource source) {
  _book.setSelfPersonSource(std::move(source));
}

QString RoomWindow::hardwareNoticeReceiver() const {
  const QJsonDocument doc = QJsonDocument::fromJson(_hardwareReply.toUtf8());
  const QJsonValue id =
      doc.isObject() ? doc.object().value("userId") : QJsonValue();
  return id.isString() ? id.toString() : QString();
}

// ---- Requests of the running meeting. ----

void RoomWindow::requestMemberList() {
  Agent_RequestGetConfMemberInfoList request;
  request.confId = _confInfo.confId;
  request.pageNo = -1;
  request.pageSize = 20;
  Q_EMIT Conference_Agent::instance()->sig_getConferenceMemberInfoList(request);
}

void RoomWindow::slot_getConferenceMemberInfoList() {
  requestMemberList();
}

void RoomWindow::deleteConference() {
  Agent_RequestDeleteConf request;
  request.confId = _confInfo.confId;
  Q_EMIT Conference_Agent::instance()->sig_deleteConference(request);
}

void RoomWindow::quitConferenceAndLeave() {
  Agent_RequestMemberQuitConf request;
  request.confId = _confInfo.confId;
  Q_EMIT Conference_Agent::instance()->sig_memberQuitConference(request);
  slot_onLeaveIndication(222, _userId.toStdString());
}

void RoomWindow::deleteConferenceAndLeave() {
  deleteConference();
  slot_onLeaveIndication(222, _userId.toStdString());
}

void RoomWindow::forwardMemberName(const QString& uid, const QString& name) {
  Agent_RequestUpdateConfMember request;
  request.confId = _confInfo.confId;
  const int at = uid.indexOf('@');
  // An id without a device code names no conference member.
  if (at >= 0) {
    request.memberId = uid.left(at);
    request.field7 = uid.mid(at + 1).toInt();
  }
  request.userName = name;
  request.idType = kMemberIdType;
  Q_EMIT Conference_Agent::instance()->sig_updateConferenceMember(request);
}

void RoomWindow::sendHardwareNotice(const QString& meetingNo) {
  const QString json = hardwareNotice(meetingNo);
  qDebug().noquote() << "Notice_Hardware = " + json;
  if (_chatsPage)
    _chatsPage->sendControlMessage(hardwareNoticeReceiver(),
                                   "kzr-control-hardware", json, json);
}

void RoomWindow::sendCameraRefusal(int deviceCode, int action) {
  const QSharedPointer<AddressBookPerson> self = _book.selfPerson();
  if (!self) {
    showTipMsg(u8(kBookLoading), kTipMs);
    return;
  }
  const QString cmdData = conferenceCommand(action, _confInfo.confId,
                                            self->getAccount() + kDeviceSuffix);
  qDebug().noquote() << "cmdType JsonString:" << cmdData;
  Agent_RequestConfSendCmd request;
  request.confId = _confInfo.confId;
  request.bAllMember = 0;
  Agent_ConfMemberEntry owner;
  owner.memberId = _confInfo.ownerId;
  owner.memberIdType = kMemberIdType;
  owner.deviceType = deviceCode;
  request.members.append(owner);
  request.cmdData = cmdData;
  Q_EMIT Conference_Agent::instance()->sig_conferenceSendCmd(request);
}

// ---- Notices. ----

void RoomWindow::slot_onReceivedConferenceNotification(Agent_ConfNtyMsg msg, QString) {
  // The text form is built only when debug lines are written, into one
  // string kept for the notices of this thread: the log takes no hold of
  // the text (it would be copied before the next notice wrote into it).
  if (QLoggingCategory::defaultCategory()->isDebugEnabled()) {
    static thread_local QString line;
    msg.writeText(QLatin1String("msg: "), &line);
    logDebugText(line);
  }
  // A window whose conference is gone (or never came) has none to hear.
  if (_confInfo.confId.isEmpty() || msg.confId != _confInfo.confId)
    return;
  switch (msg.type) {
    case 1: {
      Agent_RequestMemberQuitConf request;
      request.confId = msg.confId;
      Q_EMIT Conference_Agent::instance()->sig_memberQuitConference(request);
      slot_onLeaveIndication(810, _userId.toStdString());
      break;
    }
    case 2: {
      // The host's view and rows are refreshed when an entry comes before
      // the host's; refreshing again for each further entry would only
      // repeat the same work.
      const bool before = !msg.memberDetails.isEmpty() &&
                          msg.memberDetails.constFirst().memberId != _hostId;
      if (before) {
        if (_videoPage)
          _videoPage->updateViewName(_hostId, QString());
        if (_usersPage)
          _usersPage->updateMaster(_hostId);
      }
      break;
    }
    case 4:
      onMembersRemoved(msg);
      break;
    case 5:
      onMediaDisconnected(msg);
      break;
    case 17:
      onConferenceUpdated(msg);
      break;
    case 19:
      onConferenceCommand(msg);
      break;
    case 22:
      onMediaControl(msg);
      break;
    case 26:
      onMeetingEnding();
      break;
    default:
      break;
  }
}

void RoomWindow::onMembersRemoved(const Agent_ConfNtyMsg& msg) {
  // The entries present are read, whatever count the notice claims.
  const int at = _userId.indexOf(QLatin1Char('@'));
  const QStringRef own = at < 0 ? QStringRef(&_userId) : _userId.leftRef(at);
  bool removed = false;
  for (const Agent_ConfNtyMember& entry : msg.members) {
    const bool isOwn = !entry.memberId.isEmpty() && entry.memberId == own &&
                       noticeDeviceCode(msg) == kOwnDeviceCode;
    if (isOwn && !removed) {
      Agent_RequestMemberQuitConf request;
      request.confId = _confInfo.confId;
      Q_EMIT Conference_Agent::instance()->sig_memberQuitConference(request);
      if (!_book.selfPerson()) {
        showTipMsg(u8(kBookLoading), kTipMs);
        return;
      }
      // The own leave comes after the other entries: it ends with a box
      // during which the window may go.
      removed = true;
      continue;
    }
    if (isOwn)
      continue;
    if (!_usersPage)
      continue;
    // A member without a row has nothing to take away: the page would
    // count one more leave (its count went below the rows) and tip it.
    // The room's own leave of the same member arrives after this one.
    // Members listed as absent ("@0") are looked up by the page itself.
    // The key is written into one string kept for the lookups of this
    // thread (the list takes no hold of it).
    if (entry.deviceType != 0) {
      static thread_local QString key;
      writeMemberKey(entry.memberId, entry.deviceType, &key);
      if (!_usersPage->dockedList()->getUserItem(key))
        continue;
    }
    _usersPage->slot_onUserLeaveNotify(
        participant(entry.memberId, entry.deviceType));
  }
  if (removed)
    forcedLeave(u8("您被主持人踢出会议！"));
}

void RoomWindow::onMediaDisconnected(const Agent_ConfNtyMsg& msg) {
  if (msg.action != 121)
    return;
  if (!_book.selfPerson()) {
    showTipMsg(u8(kBookLoading), kTipMs);
    return;
  }
  const QString own = accountOf(_userId);
  for (const Agent_ConfNtyMemberDetail& entry : msg.memberDetails) {
    if (!entry.memberId.isEmpty() && entry.memberId == own) {
      forcedLeave(u8("您的媒体状态被主持人断开！"));
      return;
    }
  }
}

void RoomWindow::onConferenceUpdated(const Agent_ConfNtyMsg& msg) {
  setConfTopicsText(&_confInfo, noticeTopics(msg));
  if (PPC_Info* panel = confInfoPanel())
    panel->setConfInfo(_confInfo);
  if (msg.action == 53) {
    _lockFlags = msg.state;
  } else if (msg.action == 58 && _isHost) {
    showTipMsg(u8("延长会议成功！"), kTipMs);
    return;
  }
  Q_EMIT sig_conf_info_changed();
}

void RoomWindow::onConferenceCommand(const Agent_ConfNtyMsg& msg) {
  const ConfCommand command = parseConferenceCommand(msg.cmdData);
  if (command.action != 12)
    return;
  const QString name = RoomAddressBook::bookName(msg.memberId);
  showTipMsg((name.isEmpty() ? msg.memberId : name) + u8("拒绝开启摄像头"),
             kTipMs);
}

void RoomWindow::onMediaControl(const Agent_ConfNtyMsg& msg) {
  switch (msg.action) {
    case 13: {
      // Further notices arrive while the question is open; one of them
      // may end the meeting and take the window.
      QPointer<RoomWindow> self(this);
      const int answer = showQuestionBox(u8("主持人请求开启您的摄像头"));
      if (!self || _leaving)
        return;
      if (answer == 1) {
        if (_videoPage)
          _videoPage->controlCamera(true);
      } else if (answer == 0) {
        sendCameraRefusal(noticeDeviceCode(msg), 12);
      }
      break;
    }
    case 12:
      if (_videoPage)
        _videoPage->controlCamera(false);
      break;
    case 22: {
      shareScreenMode(false);
      const QString name = RoomAddressBook::bookName(msg.memberId);
      showTipMsg(u8("主持人关闭了") + (name.isEmpty() ? msg.memberId : name) +
                     u8("的桌面共享"),
                 kTipMs);
      break;
    }
    case 2:
      if (_audioPage)
        _audioPage->controlMicrophone(true);
      break;
    case 3:
      if (_audioPage)
        _audioPage->controlMicrophone(false);
      break;
    default:
      break;
  }
}

void RoomWindow::onMeetingEnding() {
  if (!_isHost)
    return;
  if (_extendDuration) {
    _extendDuration->show();
    return;
  }
  auto* prompt = new ExtendDurationWidget(this);
  _extendDuration = prompt;
  if (QWidget* frame = roomFrame()) {
    int x = prompt->x(), y = prompt->y();
    centerWidgetPos(frame, prompt, x, y);
    prompt->move(x, y);
  }
  prompt->show();
  connect(prompt, &ExtendDurationWidget::sig_btn_extend_Yes, this,
          &RoomWindow::slot_selectMinute);
  connect(prompt, &ExtendDurationWidget::sig_btn_extend_No, this,
          &RoomWindow::slot_selectMinute_close);
}

void RoomWindow::forcedLeave(const QString& message) {
  // Once: a second notice naming the own client finds no conference.
  _confInfo.confId.clear();
  if (_videoPage)
    _videoPage->clearRoomMarksOf(accountOf(_userId).toStdString());
  if (_usersPage) {
    _usersPage->clearUsers();
    if (_usersPage->getParticipantsCount() == 1)
      hideLayoutButton();
  }
  hidePopups();
  if (_recordManager)
    _recordManager->slot_stopRecord();
  LeavRoom();
  emitLeaveRoom();
  if (_frame) {
    _frame->frameWidget()->deleteLater();
    _frame->emitCloseHide(808);
  }
  showInfoBox(message, nullptr);
}

// ---- Results. ----

void RoomWindow::slot_onGetConferenceMemberInfoList(
    Agent_RequestGetConfMemberInfoList,
    int reason,
    QString,
    QList<Agent_ConferenceMemberInfo> listConfMemberInfo,
    QString) {
  if (reason != 200)
    return;
  if (_shareOnJoin && isWirelessSharingClosing()) {
    // The wireless share has ended: the last one out ends the conference.
    if (listConfMemberInfo.size() <= 2)
      deleteConferenceAndLeave();
    else
      quitConferenceAndLeave();
    _shareOnJoin = false;
    setWirelessSharingClosing(false);
    return;
  }
  qDebug().noquote()
      << "__FUNCTION__:  " +
             QString("RoomWindow::slot_onGetConferenceMemberInfoList");
  if (!_usersPage)
    return;
  for (const Agent_ConferenceMemberInfo& member : listConfMemberInfo) {
    if (member.deviceType != 0)
      continue;
    const int terminal = member.field27;
    vexo::nyx::User user = participant(member.memberId, terminal);
    QString name = member.field2;
    if (name.isEmpty())
      name = RoomAddressBook::bookName(member.memberId);
    if (name.isEmpty())
      name = QString::fromStdString(user.userId);
    user.userName = name.toStdString();
    if (isPresentMemberState(member.field4))
      continue;
    _usersPage->removeAbsentMember(user);
    _usersPage->addAbsentMember(user);
    // Only a listed participant is taken off the count.
    const QString uid = QString::fromStdString(user.userId);
    if (_usersPage->dockedList() && _usersPage->dockedList()->getUserItem(uid))
      _usersPage->removeUser(user);
  }
}

void RoomWindow::slot_onConferenceInviteMember(
    Agent_RequestConfInviteMember,
    int reason,
    QString,
    QList<Agent_FaildConferenceMemberInfo>,
    QString) {
  if (reason == 200)
    return;
  if (reason == 814014)
    showTipMsg(u8("该成员已在会议中"), kTipMs);
  else
    showTipMsg(u8("邀请错误：") + QString::number(reason), kTipMs);
}

void RoomWindow::slot_dicconnect_respond(bool isSuccess,
                                         QString,
                                         QString statusMsg) {
  if (!isSuccess) {
    showErrorBox(statusMsg, this);
    return;
  }
  showTipMsg(u8("断开连接成功"), kTipMs);
  QTimer::singleShot(1000, this, &RoomWindow::slot_getConferenceMemberInfoList);
}

// ---- The meeting's duration. ----

void RoomWindow::slot_selectMinute(int minute) {
  if (minute < 1)
    return;
  Q_EMIT Conference_Agent::instance()->sig_conferenceExtendDuration(
      _confInfo.confId, minute, minute);
}

void RoomWindow::slot_selectMinute_close() {
  if (_extendDuration) {
    _extendDuration->deleteLater();
    _extendDuration = nullptr;
  }
}

void RoomWindow::slot_ExtendDuration_respond(int re) {
  showTipMsg(re == 0 ? u8("延长会议成功！") : u8("延长会议失败！"), kTipMs);
}

// ---- The topics. ----

void RoomWindow::slot_updateConfInfo(UpdateReserveConfInfo confInfo) {
  setConfTopicsText(&_confInfo, confInfo.confTopic);
  Q_EMIT sig_conf_info_changed();
  Agent_RequestUpdateConf request;
  request.confId = _confInfo.confId;
  request.confName = confName(_confInfo);
  request.confType = -1;
  request.maxMember = -1;
  request.voiceMode = -1;
  request.autoClose = -1;
  request.duration = -1;
  request.sendInvitation = -1;
  request.remindBeforeStart = -1;
  request.remindBeforeEnd = -1;
  // The two further numbers: the media flags the mode maps to, and the
  // mode itself.
  request.field17 = topicsMediaField(confInfo.mode);
  request.field18 = confInfo.mode;
  request.confTopic = confInfo.confTopic;
  request.joinState = joinStateOf(_confInfo);
  Q_EMIT Conference_Agent::instance()->sig_updateConference(request);
}
