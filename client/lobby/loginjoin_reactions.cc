// The join page's reactions to what the agents report: join, leave,
// create, delete and look-up results, conference notices, the IM
// service's connection state, and the picker's participant count.

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "agents/conference_agent.h"
#include "agents/sdk_agent.h"
#include "core/records/conf_info_fields.h"
#include "core/session.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "lobby/loginjoin.h"
#include "mainwindow/hubclient.h"
#include "room/window/c_wnd_manger.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "ui_joinpage.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

constexpr int kTipMs = 2000;

}  // namespace

// The result types are registered before the connections, because a result emitted from another
// thread reaches the page through a queued connection, which has to copy its arguments by meta
// type. UniqueConnection makes a repeated call add nothing, so one report is still handled once.
void loginjoin::connectAgents() {
  registerConferenceResultTypes();
  registerHttpMetaTypes();
  qRegisterMetaType<Agent_ConnectState>("Agent_ConnectState");
  Conference_Agent* agent = Conference_Agent::instance();
  const auto unique = Qt::UniqueConnection;
  connect(agent, &Conference_Agent::sig_onMemberJoinConference, this,
          &loginjoin::slot_onMemberJoinConference, unique);
  connect(agent, &Conference_Agent::sig_onMemberQuitConference, this,
          &loginjoin::slot_onMemberQuitConference, unique);
  connect(agent, &Conference_Agent::sig_onCreateConference, this,
          &loginjoin::slot_onCreateConference, unique);
  connect(agent, &Conference_Agent::sig_onGetConferenceInfo, this,
          &loginjoin::slot_onGetConferenceInfo, unique);
  connect(agent, &Conference_Agent::sig_onReceivedConferenceNotification, this,
          &loginjoin::slot_onReceivedConferenceNotification, unique);
  connect(agent, &Conference_Agent::sig_onConferenceMemberRejectInvitation, this,
          &loginjoin::slot_onConferenceMemberRejectInvitation, unique);
  connect(agent, &Conference_Agent::sig_onDeleteConference, this,
          &loginjoin::slot_onDeleteConference, unique);
  connect(SDK_Agent::instance(), &SDK_Agent::sig_onConnectState, this,
          &loginjoin::slot_onConnectState, unique);
  // A guest's road goes on with the account platform's environment reply.
  connect(CHttpHandle::instance(), &CHttpHandle::sig_get_environmentInfo_unLogin_respond, this,
          &loginjoin::slot_get_environmentInfo_unLogin_respond, unique);
}

void loginjoin::resetMemberCounts() {
  m_createLimit = 0;
  m_reserveLimit = 0;
  m_pickedCount = 0;
}

// A true value means the count went over the limit: the page tips and the labels keep their text.
// Otherwise the count goes to the label of the current pick mode; with mode 1, a count of 3 and a
// reserve limit of 10 it reads "（3/10）".
void loginjoin::slot_showTips(bool value, int count) {
  if (value) {
    showTip(u8("会议方数超限！"), kTipMs);
    return;
  }
  QLabel* label = nullptr;
  int limit = 0;
  switch (m_pickMode) {
    case 0:
      label = ui_->lab_conf_mem_count_1;
      limit = m_createLimit;
      break;
    case 1:
      label = ui_->lab_conf_mem_count_2;
      limit = m_reserveLimit;
      break;
    case 2:
      label = ui_->lab_conf_mem_count_3;
      limit = m_createLimit;
      break;
    default:
      // Other modes have no label; leaving here keeps the null label from being used below.
      return;
  }
  label->setText(u8("（") + QString::number(count) + "/" + QString::number(limit) + u8("）"));
}

// Serves failed joins and failed look-ups alike. A reason without a text of its own is shown as
// its number, so 201 gives "入会失败，错误码:201".
QString loginjoin::joinFailureText(int reason) {
  switch (reason) {
    case 814006: return u8("入会失败，会议号错误");
    case 814012: return u8("入会失败，会议已锁定");
    case 814011: return u8("入会失败，超出最大并发数");
    case 814007: return u8("入会失败，会议密码错误");
    default: return u8("入会失败，错误码:") + QString::number(reason);
  }
}

// Reads _joinRoomId instead of taking an id, so the caller has to store the joined conference
// there first. Without a session the session argument is a null string.
void loginjoin::requestParamsAfterJoin(bool withSession) {
  CSettingManager* settings = CSettingManager::instance();
  Q_EMIT HttpSender::instance()->sig_requestParams(
      settings->getInitSite(), _joinRoomId, true,
      withSession ? settings->getSessionId() : QString(), false);
}

void loginjoin::slot_onMemberJoinConference(Agent_RequestMemberJoinConf, int reason,
                                            Agent_ConfInfo confInfo, QString) {
  // Both 200 and 0 count as a successful join here, while look-up and creation accept 200 alone.
  // Reason 814052 is worded here because joinFailureText would show it as a bare number.
  if (reason != 200 && reason != 0) {
    showTip(reason == 814052 ? u8("创建失败，超出最大并发数") : joinFailureText(reason), kTipMs);
    slot_close();
    return;
  }
  m_confInfo = confInfo;
  _joinRoomId = confInfo.confId;
  showTip(u8("加入会议成功"), kTipMs);
  Session* session = Session::current();
  hubclient* main = session ? session->mainWindow() : nullptr;
  if (session) {
    session->commands()->setConferenceInfo(confInfo);
    // Pending mode 5 is the wireless sharing road, and the main window gets the hardware reply
    // with it. A join in another mode turns the sharing mark off again.
    if (main && m_pendingOp == 5) {
      main->setWirelessSharing(true);
      main->setHardwareReply(m_hardwareReply);
    } else if (main) {
      main->setWirelessSharing(false);
    }
  }
  if (!conf_info::lastText(confInfo).isEmpty())
    m_confExtraText = conf_info::lastText(confInfo);
  if (m_joinCreatedMeeting) {
    if (!session)
      return;
    // A sharing visitor, with a wireless id and no guest id, does not go through
    // openConferenceRoom: the page asks for the room parameters itself and stays open.
    if (!m_wirelessGuestId.isEmpty() && m_guestId.isEmpty()) {
      requestParamsAfterJoin(true);
      return;
    }
    if (main)
      main->openConferenceRoom(confInfo.confId);
    // Invitee pickers: the persons picked on the quick-meeting page.
    if (m_pendingOp == kOpQuickMeeting)
      inviteMembers();
    // Closing the page empties the picked persons, so it has to come after inviteMembers.
    slot_close();
    return;
  }
  if (m_isLogin) {
    requestParamsAfterJoin(true);
  } else {
    requestParamsAfterJoin(false);
    m_paramsRequested = true;
  }
}

// Continues what m_pendingOp started: the mode set before the look-up decides whether the reply
// leads to a join, a refusal or an invitation. Unlike in a join result, a reason of 0 is a failure
// here.
void loginjoin::slot_onGetConferenceInfo(Agent_RequestGetConfInfo, int reason,
                                         Agent_ConfInfo confInfo, QString) {
  if (reason != 200) {
    showTip(joinFailureText(reason), kTipMs);
    slot_close();
    return;
  }
  // A guest has no address book and never owns the conference.
  PersonList self;
  if (m_isLogin) {
    self = selfPerson();
    // The page stays open and m_pendingOp keeps its value, so the user can try again once the
    // address book is there.
    if (self.isEmpty()) {
      showTip(u8("正在获取通讯录，请稍后重试"), kTipMs);
      return;
    }
  }
  const int flags = conf_info::mediaFlags(confInfo);
  // The empty check comes first because first() may not be called on an empty list; it also makes
  // a guest a non-host whatever the creator id says.
  m_isConfHost = !self.isEmpty() && conf_info::creatorId(confInfo) == self.first()->getAccount();
  setMediaFlags(flags);
  // The owner joins with the owner's flags, others with the conference's. Modes 1 and 5 pass flags
  // directly, so there even an owner gets the conference's own.
  const int m = m_isConfHost ? kOwnerMediaFlags : flags;
  const int state = conf_info::stateWord(confInfo);
  switch (m_pendingOp) {
    case 1:
      joinConference(confInfo.confId, m_userName, flags, false);
      break;
    case 2:
      if (state == 0) {
        showTip(u8("入会失败，会议未开始"), kTipMs);
        slot_close();
        return;
      }
      joinConference(confInfo.confId, m_userName, m, false);
      break;
    case 3:
      joinConference(confInfo.confId, m_userName, m, true);
      break;
    case 4:
      _joinRoomId = confInfo.confId;
      joinConference(confInfo.confId, m_userName, m, false);
      break;
    case 5:
      // Either bit refuses: 0x11 & 0x30 is 0x10 and 0x21 & 0x30 is 0x20, while a state of 1 gives
      // 0 and goes on.
      if (state & (0x20 | 0x10)) {
        showTip(u8("入会失败，会议中已开启共享"), kTipMs);
        slot_close();
        return;
      }
      if (m_userName.isEmpty() && !m_wirelessGuestId.isEmpty())
        m_userName = m_wirelessGuestId;
      // A meeting made for the hardware (its reply named none, or an
      // empty one) opens once joined.
      joinConference(confInfo.confId, m_userName, flags,
                     m_hardwareReply.value("confId").isEmpty());
      break;
    case 6:
      // No join is requested here. With both ids now set, later notices can no longer replace
      // m_pendingConfId, and the media flags are kept under the conference id.
      m_inviteConfInfo = confInfo;
      m_pendingConfId = confInfo.confId;
      m_reservedMedia[m_pendingConfId] = flags;
      showInvitation(confInfo);
      break;
    default: {
      QString name = m_userName;
      if (name.isEmpty() && !self.isEmpty())
        name = self.first()->getName();
      joinConference(confInfo.confId, name, m, false);
      break;
    }
  }
}

void loginjoin::slot_onCreateConference(Agent_RequestCreateConf request, int reason,
                                        QString confId, QString) {
  if (reason != 200) {
    if (reason == 814052)
      showTip(u8("创建失败，超出最大并发数"), kTipMs);
    else if (reason == 171139)
      showTip(u8("创建失败，请检查您的网络"), kTipMs);
    else
      showTip(u8("创建失败：") + QString::number(reason), kTipMs);
    slot_close();
    return;
  }
  // The number after the media type: 1 reserved, 2 a meeting now.
  if (request.field18 == 1) {
    m_pendingConfId = confId;
    showTip(u8("预约会议成功"), kTipMs);
    inviteAfterReserve();  // invitee pickers: the persons picked for it
    return;
  }
  _joinRoomId = confId;
  showTip(u8("创建成功"), kTipMs);
  // Mode 3 makes the look-up reply join directly. Mode 5 is kept so that the reply goes through
  // the sharing checks instead. This has to be settled before the request, as the reply is sorted
  // by it.
  if (m_pendingOp != 5)
    m_pendingOp = 3;
  requestConfInfo(confId);
}

// Forgets the conference whatever the reason given. The two records lose their ids alone; an empty
// m_inviteConfInfo.confId lets the next notice set m_pendingConfId again.
void loginjoin::slot_onMemberQuitConference(Agent_RequestMemberQuitConf, int, QString) {
  m_pendingOp = -1;
  m_guestId.clear();
  m_wirelessGuestId.clear();
  m_reservedMedia.clear();
  m_pendingConfId.clear();
  m_confInfo.confId.clear();
  m_inviteConfInfo.confId.clear();
  resetMemberCounts();
}

void loginjoin::slot_onConnectState(Agent_ConnectState state) {
  qDebug() << "ConnectStateCode=" << state.code << "reason=" << state.reason;
  Session* session = Session::current();
  hubclient* main = session ? session->mainWindow() : nullptr;
  switch (state.code) {
    case 0:
      if (!m_isLogin) {
        // Exactly one of the two ids has to be set: with both or neither, a connected guest starts
        // nothing.
        if (m_wirelessGuestId.isEmpty() && !m_guestId.isEmpty()) {
          // --- the guest's one conference lookup: once per guest
          // sign-in, and never from inside its meeting (each of the IM
          // service's reconnections joined the conference and the room
          // once more, without end when two guests shared an id).
          if (!m_isInMeeting && m_guestAskedFor != m_guestId) {
            m_guestAskedFor = m_guestId;
            m_pendingOp = 1;
            requestConfInfo(_joinRoomId);
          }
          // --- end of the guest's one conference lookup
        } else if (!m_wirelessGuestId.isEmpty() && m_guestId.isEmpty()) {
          const QString code = ui_->connectCodeLet->text();
          ui_->tipLbl->clear();
          // "AB12" is sent, while "AB1" and "AB123" bring the box. In both cases the field is
          // emptied and the mode becomes 5, which a later look-up reply is sorted by.
          if (code.size() == 4) {
            Q_EMIT HttpSender::instance()->sig_http_getHardwareCode_request(
                m_wirelessGuestId, m_wirelessGuestId, code,
                CSettingManager::instance()->getConfApp());
          } else {
            showErrorBox(u8("游客只有无线投屏权限"), this);
          }
          ui_->connectCodeLet->clear();
          m_pendingOp = 5;
        }
      }
      if (main)
        main->showConnectTip(QString());
      break;
    case 1:
      if (main)
        main->showConnectTip(u8("登录中..."));
      break;
    case 2:
      if (main)
        main->showConnectTip(u8("登录失败！"));
      break;
    case 3: {
      if (!session)
        break;
      // The account signed in elsewhere: the open room goes first.
      CWndManger* frame = roomFrame();
      if (!frame && main)
        frame = qobject_cast<CWndManger*>(main->getRoomFrame());
      if (frame)
        frame->slot_close_room(809);
      showErrorBox(getStringVar("nyx3.meeting.tip.relogin_notify"), main);
      session->commands()->slot_changeuser();
      break;
    }
    default:
      break;
  }
}

void loginjoin::slot_onReceivedConferenceNotification(Agent_ConfNtyMsg msg, QString jsonString) {
  qInfo().noquote() << "msg: " + msg.toString();
  // The id is kept only when it and the shown invitation's id are both set; otherwise a notice of
  // whichever type replaces it.
  if (m_pendingConfId.isEmpty() || m_inviteConfInfo.confId.isEmpty())
    m_pendingConfId = msg.confId;
  qInfo().noquote() << "type: " + QString::number(msg.type);
  if (msg.type == 6)
    handleInviteNotice(msg, jsonString);
}

void loginjoin::slot_onConferenceMemberRejectInvitation(Agent_RequestConfMemberRejectInvitation,
                                                        QString confId, int reason,
                                                        QString jsonString) {
  qInfo().noquote() << "info: " + QString("%1,reason=%2,confId=%3,jsonString=%4")
                                      .arg("loginjoin::slot_onConferenceMemberRejectInvitation",
                                           0, ' ')
                                      .arg(reason, 0, 10, QChar(' '))
                                      .arg(confId, 0, ' ')
                                      .arg(jsonString, 0, ' ');
}

void loginjoin::slot_onDeleteConference(Agent_RequestDeleteConf request, int reason, QString) {
  // The match is a case-sensitive substring: "by-cancel-button" counts, "Cancel" does not. Other
  // deletions pass without a tip.
  if (!request.appData.contains("cancel"))
    return;
  showTip(reason == 200 ? u8("取消会议成功！") : u8("取消会议失败！"), kTipMs);
}

void loginjoin::mousePressEvent(QMouseEvent* event) {
  m_drag.press(*this, event->globalPos());
  QWidget::mousePressEvent(event);
}

void loginjoin::mouseMoveEvent(QMouseEvent* event) {
  // moveTo is called even when dragging is off; m_dragEnabled decides only whether the page moves.
  // Pressed at (110, 120) with the page at (100, 100), a move to (150, 130) gives (140, 110).
  const QPoint to = m_drag.moveTo(*this, event->globalPos());
  if (m_dragEnabled)
    move(to);
  QWidget::mouseMoveEvent(event);
}

void loginjoin::mouseReleaseEvent(QMouseEvent* event) {
  m_drag.release();
  QWidget::mouseReleaseEvent(event);
}
