// The join page's requests to the conference agent and its handling of a
// meeting invitation: the notice, the pop-up and the user's answer.

#include <QDateTime>
#include <QDebug>

#include "agents/conference_agent.h"
#include "core/records/conf_info_fields.h"
#include "core/session.h"
#include "http/http_handle.h"
#include "lobby/loginjoin.h"
#include "mainwindow/hubclient.h"
#include "ui_joinpage.h"

namespace {

// Seconds since 1970 of a "yyyy-MM-dd hh:mm:ss" text; 0 for an empty or
// unreadable one.
qint64 secondsOf(const QString& text) {
  if (text.isEmpty())
    return 0;
  const QDateTime t = QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss");
  return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

hubclient* mainWindow() {
  Session* session = Session::current();
  return session ? session->mainWindow() : nullptr;
}

}  // namespace

void loginjoin::requestConfInfo(QString confId) {
  Agent_RequestGetConfInfo request;
  request.confId = confId;
  Q_EMIT Conference_Agent::instance()->sig_getConferenceInfo(request);
}

void loginjoin::joinConference(QString confId, QString userName, int mediaFlags,
                               bool openDirectly) {
  m_joinCreatedMeeting = openDirectly;
  Agent_RequestMemberJoinConf request;
  request.confId = confId;
  request.userName = userName;
  request.inviterIdType = 2;
  request.mediaType = 0;
  request.roleId = -1;
  request.joinState = mediaFlags;
  Q_EMIT Conference_Agent::instance()->sig_memberJoinConference(request);
}

void loginjoin::memberQuit(QString confId) {
  Agent_RequestMemberQuitConf request;
  request.confId = confId;
  Q_EMIT Conference_Agent::instance()->sig_memberQuitConference(request);
}

void loginjoin::rejectInvitation(QString confId, QString inviter, int code) {
  Agent_RequestConfMemberRejectInvitation request;
  request.confId = confId;
  const int at = inviter.indexOf('@');
  request.invitationId = at < 0 ? inviter : inviter.left(at);
  request.jsonString = QString::number(code);
  Q_EMIT Conference_Agent::instance()->sig_conferenceMemberRejectInvitation(request);
}

void loginjoin::handleInviteNotice(const Agent_ConfNtyMsg& msg, const QString&) {
  // The number between the state and the action is 0 for an invitation.
  const bool invitation =
      msg.field9 == 0 || (msg.state == 1 && (msg.action == 101 || msg.action == 102));
  if (!invitation)
    return;
  m_pendingOp = 6;
  requestConfInfo(msg.confId);
}

ConferenceBriefInfo loginjoin::invitationRecord(const Agent_ConfInfo& info) {
  ConferenceBriefInfo b;
  b.ConfID = info.confId;
  b.Topic = conf_info::topic(info);
  b.TopicText = conf_info::topicText(info);
  b.Creater = conf_info::creatorId(info);
  const PersonList known = CHttpHandle::instance()->getPersonById(b.Creater);
  b.CreaterName = known.isEmpty() ? b.Creater : known.last()->getName();
  b.StartTime = secondsOf(conf_info::startText(info));
  b.ReserveTime = secondsOf(conf_info::reserveText(info));
  b.EndTime = secondsOf(conf_info::endText(info));
  b.Duration = conf_info::duration(info);
  b.MemNum = info.memberCount;
  if (conf_info::kind(info) != 1)
    b.State = 1;
  else
    b.State = (conf_info::stateWord(info) & 1) ? 1 : 2;
  return b;
}

void loginjoin::showInvitation(const Agent_ConfInfo& info) {
  const ConferenceBriefInfo b = invitationRecord(info);
  BottomTipWidget* popup = BottomTipWidget::instance();
  popup->setTitle(b.CreaterName + QString::fromUtf8("邀请您参加会议"));
  popup->setTipType(BottomTipWidget::TipInvite);
  popup->setMeetingInfo(b);
  popup->setButtonTexts(QString::fromUtf8("确定"), QString::fromUtf8("取消"));
  if (hubclient* main = mainWindow()) {
    popup->move(main->x() + main->width() / 2 - popup->width() / 2,
                main->y() + main->height() / 2 - popup->height() / 2);
    main->setShadowVisable(false, "handleInviteMsg");
  }
  popup->showPopup();
  // One connection each, however many invitations came before.
  disconnect(popup, &BottomTipWidget::signal_Accept, this, &loginjoin::slot_Accept);
  disconnect(popup, &BottomTipWidget::signal_Reject, this, &loginjoin::slot_Reject);
  connect(popup, &BottomTipWidget::signal_Accept, this, &loginjoin::slot_Accept,
          Qt::UniqueConnection);
  connect(popup, &BottomTipWidget::signal_Reject, this, &loginjoin::slot_Reject,
          Qt::UniqueConnection);
}

void loginjoin::slot_Accept(BottomTipWidget::BottomTipType) {
  if (m_isBusy) {
    showTip(QString::fromUtf8("正在开会中，请稍后加入..."), 2000);
    return;
  }
  const PersonList self = selfPerson();
  if (self.isEmpty()) {
    showTip(QString::fromUtf8("正在获取通讯录，请稍后重试"), 2000);
    return;
  }
  joinConference(m_inviteConfInfo.confId, self.first()->getName(),
                 conf_info::mediaFlags(m_inviteConfInfo), false);
  m_pendingConfId.clear();
  if (hubclient* main = mainWindow())
    main->setShadowVisable(false, "slot_Accept");
}

void loginjoin::slot_Reject(BottomTipWidget::BottomTipType) {
  if (hubclient* main = mainWindow())
    main->setShadowVisable(false, "slot_Reject");
  rejectInvitation(m_pendingConfId, conf_info::creatorId(m_inviteConfInfo), kRejectCode);
  m_pendingConfId.clear();
}

loginjoin::PersonList loginjoin::selfPerson() const {
  if (selfPerson_)
    return selfPerson_();
  return CHttpHandle::instance()->getSelfPerson();
}
