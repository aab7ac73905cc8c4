#include "agents/conference_results.h"

void Agent_ConferenceMemberInfo::setFlags(int value) {
  field5 = value;
  bool* flags[] = {&field14, &field15, &field16, &field17, &field18, &field19,
                   &field20, &field21, &field22, &field23, &field24, &field25};
  for (int bit = 0; bit < 12; ++bit)
    *flags[bit] = (value >> bit) & 1;
}

QString Agent_ConfNtyMsg::toString() const {
  return QString(
             "type=%1,confId=%2,memberId=%3,memberIdType=%4,inviter=%5,action=%6,"
             "invitationId=%7,invitee=%8,inviteeIdType=%9,inviterIdType=%10,cause=%11,"
             "appData=%12,state=%13,cmdData=%14")
      .arg(type).arg(confId).arg(memberId).arg(memberIdType).arg(inviter).arg(action)
      .arg(invitationId).arg(invitee).arg(inviteeIdType).arg(inviterIdType).arg(cause)
      .arg(appData).arg(state).arg(cmdData);
}

void registerConferenceResultTypes() {
  qRegisterMetaType<Agent_ConfInfo>("Agent_ConfInfo");
  qRegisterMetaType<Agent_ConferenceMemberInfo>("Agent_ConferenceMemberInfo");
  qRegisterMetaType<Agent_FaildConferenceMemberInfo>("Agent_FaildConferenceMemberInfo");
  qRegisterMetaType<Agent_ConfNtyMsg>("Agent_ConfNtyMsg");
  qRegisterMetaType<QList<Agent_ConfInfo>>("QList<Agent_ConfInfo>");
  qRegisterMetaType<QList<Agent_ConferenceMemberInfo>>("QList<Agent_ConferenceMemberInfo>");
  qRegisterMetaType<QList<Agent_FaildConferenceMemberInfo>>(
      "QList<Agent_FaildConferenceMemberInfo>");
  qRegisterMetaType<Agent_ConfRecbox>("Agent_ConfRecbox");
  qRegisterMetaType<QList<Agent_ConfRecbox>>("QList<Agent_ConfRecbox>");
  qRegisterMetaType<Agent_ConferenceParticipantMemberInfo>(
      "Agent_ConferenceParticipantMemberInfo");
  qRegisterMetaType<QList<Agent_ConferenceParticipantMemberInfo>>(
      "QList<Agent_ConferenceParticipantMemberInfo>");
  qRegisterMetaType<Agent_ConfInviteNtyMsg>("Agent_ConfInviteNtyMsg");
  qRegisterMetaType<Agent_ConfAppointmentNtyMsg>("Agent_ConfAppointmentNtyMsg");
  qRegisterMetaType<Agent_ConfBeforeStartNtyMsg>("Agent_ConfBeforeStartNtyMsg");
  qRegisterMetaType<Agent_ConfBeforeEndNtyMsg>("Agent_ConfBeforeEndNtyMsg");
  qRegisterMetaType<Agent_ConfEndNtyMsg>("Agent_ConfEndNtyMsg");
}
