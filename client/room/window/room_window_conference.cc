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

// Conference members are named by account and id type 2.
constexpr int kMemberIdType = 2;
// The field of the conference information that has no name of its own
// in the agent's records: the join state is the information's media
// flags (the join page reads the same field).
int joinStateOf(const Agent_ConfInfo& info) {
  return info.field28;
}

}  // namespace

// ---- Names and records. ----

QString RoomWindowBase::platformName(int deviceCode) {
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

bool RoomWindowBase::isPresentMemberState(int state) {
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

QString RoomWindowBase::conferenceCommand(int action,
                                      const QString& confId,
                                      const QString& memberId) {
  const QJsonArray members{
      QJsonObject{{"memberId", memberId}, {"idType", kMemberIdType}}};
  const QJsonObject command{
      {"action", action}, {"confId", confId}, {"members", members}};
  return QString::fromUtf8(
      QJsonDocument(command).toJson(QJsonDocument::Compact));
}

RoomWindowBase::ConfCommand RoomWindowBase::parseConferenceCommand(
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

// ---- Requests of the running meeting. ----

void RoomWindowBase::requestMemberList() {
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

void RoomWindowBase::forwardMemberName(const QString& uid,
                                       const QString& name) {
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
  const QString json = RoomConference::hardwareNotice(meetingNo);
  qDebug().noquote() << "Notice_Hardware = " + json;
  if (_chatsPage)
    _chatsPage->sendControlMessage(_conference.hardwareNoticeReceiver(),
                                   "kzr-control-hardware", json, json);
}

void RoomWindow::sendCameraRefusal(int deviceCode, int action) {
  const QSharedPointer<AddressBookPerson> self =
      _conference.book().selfPerson();
  if (!self) {
    showTipMsg(u8("正在获取通讯录，请稍后重试"), kTipMs);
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
      _conference.onMembersRemoved(msg);
      break;
    case 5:
      _conference.onMediaDisconnected(msg);
      break;
    case 17:
      _conference.onConferenceUpdated(msg);
      break;
    case 19:
      // A member refused the host's camera request.
      if (parseConferenceCommand(msg.cmdData).action == 12)
        _conference.onCameraRefused(msg);
      break;
    case 22:
      _conference.onMediaControl(msg);
      break;
    case 26:
      _conference.onMeetingEnding();
      break;
    default:
      break;
  }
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
    vexo::nyx::User user = _conference.participant(member.memberId, terminal);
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
  if (QWidget* prompt = _conference.extendDuration()) {
    prompt->deleteLater();
    _conference.setExtendDuration(nullptr);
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
  request.field17 = RoomConference::topicsMediaField(confInfo.mode);
  request.field18 = confInfo.mode;
  request.confTopic = confInfo.confTopic;
  request.joinState = joinStateOf(_confInfo);
  Q_EMIT Conference_Agent::instance()->sig_updateConference(request);
}
