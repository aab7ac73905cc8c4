#include "agents/conference_results.h"

void Agent_ConferenceMemberInfo::setFlags(int value) {
  field5 = value;
  bool* flags[] = {&field14, &field15, &field16, &field17, &field18, &field19,
                   &field20, &field21, &field22, &field23, &field24, &field25};
  for (int bit = 0; bit < 12; ++bit)
    *flags[bit] = (value >> bit) & 1;
}

QString Agent_ConfNtyMsg::toString() const {
  // One pass over the parts: a notice is logged as it arrives, and a chain
  // of arg() calls rescans the whole text for each of its fourteen fields.
  const auto n = [](int v) { return QString::number(v); };
  QString text;
  text.reserve(160 + confId.size() + memberId.size() + inviter.size() +
               invitationId.size() + invitee.size() + cause.size() +
               appData.size() + cmdData.size());
  text += QLatin1String("type=") + n(type) + QLatin1String(",confId=") + confId +
          QLatin1String(",memberId=") + memberId +
          QLatin1String(",memberIdType=") + n(memberIdType) +
          QLatin1String(",inviter=") + inviter + QLatin1String(",action=") +
          n(action) + QLatin1String(",invitationId=") + invitationId +
          QLatin1String(",invitee=") + invitee +
          QLatin1String(",inviteeIdType=") + n(inviteeIdType) +
          QLatin1String(",inviterIdType=") + n(inviterIdType) +
          QLatin1String(",cause=") + cause + QLatin1String(",appData=") +
          appData + QLatin1String(",state=") + n(state) +
          QLatin1String(",cmdData=") + cmdData;
  return text;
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
