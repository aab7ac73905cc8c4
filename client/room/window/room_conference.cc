#include "room/window/room_conference.h"

#include <algorithm>

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include "agents/conference_agent.h"
#include "agents/conference_results.h"
#include "core/records/address_book_person.h"
#include "mainwindow/widgets/extend_duration_widget.h"
#include "panels/conf_topics.h"
#include "panels/crecord_manager.h"
#include "panels/ppc_info.h"
#include "room/faces/room_frame_face.h"
#include "room/pages/c_audio_page.h"
#include "room/participants/c_user_page_ui.h"
#include "room/video/c_video_page.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window_calls.h"
#include "room/window/room_window_state.h"
#include "shell/message_boxes.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// The address book is still loading: nothing that needs the signed-in
// person can run yet.
const char kBookLoading[] = "正在获取通讯录，请稍后重试";

// The desktop client's device code.
constexpr int kOwnDeviceCode = 20;

// The fields of a notice that have no name of their own in the agent's
// records: a notice carries the new topics in its application data and
// the device code of its member after the member's id, id type and two
// texts.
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

}  // namespace

// ---- Names and records. ----

vexo::nyx::User RoomConference::participant(const QString& memberId,
                                            int deviceCode) const {
  vexo::nyx::User user;
  user.userId = memberKey(memberId, deviceCode).toStdString();
  user.extraInfo = _platformName(deviceCode).toStdString();
  return user;
}

QString RoomConference::accountOf(const QString& uid) {
  const int at = uid.indexOf(QLatin1Char('@'));
  return at < 0 ? uid : uid.left(at);
}

int RoomConference::topicsMediaField(int mode) {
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

QString RoomConference::hardwareNotice(const QString& meetingNo) {
  const QJsonObject data{{"mMeetingNo", meetingNo}, {"isShareScreen", 1}};
  const QJsonObject notice{
      {"cmd", 50331650}, {"data", data}, {"msgId", "52583205"}};
  return QString::fromUtf8(
      QJsonDocument(notice).toJson(QJsonDocument::Compact));
}

QString RoomConference::hardwareNoticeReceiver() const {
  const QJsonDocument doc = QJsonDocument::fromJson(_hardwareReply.toUtf8());
  const QJsonValue id =
      doc.isObject() ? doc.object().value("userId") : QJsonValue();
  return id.isString() ? id.toString() : QString();
}

// ---- Notices. ----

void RoomConference::onMembersRemoved(const Agent_ConfNtyMsg& msg) {
  // The entries present are read, whatever count the notice claims.
  const int at = _s._userId.indexOf(QLatin1Char('@'));
  const QStringRef own =
      at < 0 ? QStringRef(&_s._userId) : _s._userId.leftRef(at);
  bool removed = false;
  for (const Agent_ConfNtyMember& entry : msg.members) {
    const bool isOwn = !entry.memberId.isEmpty() && entry.memberId == own &&
                       noticeDeviceCode(msg) == kOwnDeviceCode;
    if (isOwn && !removed) {
      Agent_RequestMemberQuitConf request;
      request.confId = _s._confInfo.confId;
      Q_EMIT Conference_Agent::instance()->sig_memberQuitConference(request);
      if (!_book.selfPerson()) {
        _w.showTipMsg(u8(kBookLoading), RoomWindowCalls::kTipMs);
        return;
      }
      // The own leave comes after the other entries: it ends with a box
      // during which the window may go.
      removed = true;
      continue;
    }
    if (isOwn)
      continue;
    if (!_s._usersPage)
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
      if (!_s._usersPage->dockedList()->getUserItem(key))
        continue;
    }
    _s._usersPage->slot_onUserLeaveNotify(
        participant(entry.memberId, entry.deviceType));
  }
  if (removed)
    forcedLeave(u8("您被主持人踢出会议！"));
}

void RoomConference::onMediaDisconnected(const Agent_ConfNtyMsg& msg) {
  if (msg.action != 121)
    return;
  if (!_book.selfPerson()) {
    _w.showTipMsg(u8(kBookLoading), RoomWindowCalls::kTipMs);
    return;
  }
  const QString own = accountOf(_s._userId);
  for (const Agent_ConfNtyMemberDetail& entry : msg.memberDetails) {
    if (!entry.memberId.isEmpty() && entry.memberId == own) {
      forcedLeave(u8("您的媒体状态被主持人断开！"));
      return;
    }
  }
}

void RoomConference::onConferenceUpdated(const Agent_ConfNtyMsg& msg) {
  setConfTopicsText(&_s._confInfo, noticeTopics(msg));
  if (PPC_Info* panel = _w.confInfoPanel())
    panel->setConfInfo(_s._confInfo);
  if (msg.action == 53) {
    _s._lockFlags = msg.state;
  } else if (msg.action == 58 && _s._isHost) {
    _w.showTipMsg(u8("延长会议成功！"), RoomWindowCalls::kTipMs);
    return;
  }
  _w.emitConfInfoChanged();
}

void RoomConference::onCameraRefused(const Agent_ConfNtyMsg& msg) {
  const QString name = RoomAddressBook::bookName(msg.memberId);
  _w.showTipMsg((name.isEmpty() ? msg.memberId : name) + u8("拒绝开启摄像头"),
                RoomWindowCalls::kTipMs);
}

void RoomConference::onMediaControl(const Agent_ConfNtyMsg& msg) {
  switch (msg.action) {
    case 13: {
      // Further notices arrive while the question is open; one of them
      // may end the meeting and take the window.
      QPointer<QWidget> self(&_widget);
      const int answer = showQuestionBox(u8("主持人请求开启您的摄像头"));
      if (!self || _s._leaving)
        return;
      if (answer == 1) {
        if (_s._videoPage)
          _s._videoPage->controlCamera(true);
      } else if (answer == 0) {
        _w.sendCameraRefusal(noticeDeviceCode(msg), 12);
      }
      break;
    }
    case 12:
      if (_s._videoPage)
        _s._videoPage->controlCamera(false);
      break;
    case 22: {
      _w.shareScreenMode(false);
      const QString name = RoomAddressBook::bookName(msg.memberId);
      _w.showTipMsg(u8("主持人关闭了") +
                        (name.isEmpty() ? msg.memberId : name) +
                        u8("的桌面共享"),
                    RoomWindowCalls::kTipMs);
      break;
    }
    case 2:
      if (_s._audioPage)
        _s._audioPage->controlMicrophone(true);
      break;
    case 3:
      if (_s._audioPage)
        _s._audioPage->controlMicrophone(false);
      break;
    default:
      break;
  }
}

void RoomConference::onMeetingEnding() {
  if (!_s._isHost)
    return;
  if (_extendDuration) {
    _extendDuration->show();
    return;
  }
  auto* prompt = new ExtendDurationWidget(&_widget);
  _extendDuration = prompt;
  if (QWidget* frame = _w.roomFrame()) {
    int x = prompt->x(), y = prompt->y();
    centerWidgetPos(frame, prompt, x, y);
    prompt->move(x, y);
  }
  prompt->show();
  RoomWindowCalls* w = &_w;
  QObject::connect(prompt, &ExtendDurationWidget::sig_btn_extend_Yes, &_widget,
                   [w](int minute) { w->slot_selectMinute(minute); });
  QObject::connect(prompt, &ExtendDurationWidget::sig_btn_extend_No, &_widget,
                   [w] { w->slot_selectMinute_close(); });
}

void RoomConference::forcedLeave(const QString& message) {
  // Once: a second notice naming the own client finds no conference.
  _s._confInfo.confId.clear();
  if (_s._videoPage)
    _s._videoPage->clearRoomMarksOf(accountOf(_s._userId).toStdString());
  if (_s._usersPage) {
    _s._usersPage->clearUsers();
    if (_s._usersPage->getParticipantsCount() == 1)
      _w.hideLayoutButton();
  }
  _w.hidePopups();
  if (_s._recordManager)
    _s._recordManager->slot_stopRecord();
  _w.LeavRoom();
  _w.emitLeaveRoom();
  if (_s._frame) {
    _s._frame->frameWidget()->deleteLater();
    _s._frame->emitCloseHide(808);
  }
  showInfoBox(message, nullptr);
}
