#include "agents/conference_results.h"

#include <cstdio>

void Agent_ConferenceMemberInfo::setFlags(int value) {
  field5 = value;
  bool* flags[] = {&field14, &field15, &field16, &field17, &field18, &field19,
                   &field20, &field21, &field22, &field23, &field24, &field25};
  for (int bit = 0; bit < 12; ++bit)
    *flags[bit] = (value >> bit) & 1;
}

QString Agent_ConfNtyMsg::toString() const {
  // One pass over the parts into one buffer: a notice is logged as it
  // arrives, and a chain of arg() calls rescans the whole text for each
  // of its fourteen fields.
  QString text;
  text.reserve(192 + confId.size() + memberId.size() + inviter.size() +
               invitationId.size() + invitee.size() + cause.size() +
               appData.size() + cmdData.size());
  const auto field = [&text](const char* name, const QString& value) {
    text += QLatin1String(name);
    text += value;
  };
  const auto number = [&text](const char* name, int value) {
    text += QLatin1String(name);
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    text += QLatin1String(digits, n);
  };
  number("type=", type);
  field(",confId=", confId);
  field(",memberId=", memberId);
  number(",memberIdType=", memberIdType);
  field(",inviter=", inviter);
  number(",action=", action);
  field(",invitationId=", invitationId);
  field(",invitee=", invitee);
  number(",inviteeIdType=", inviteeIdType);
  number(",inviterIdType=", inviterIdType);
  field(",cause=", cause);
  field(",appData=", appData);
  number(",state=", state);
  field(",cmdData=", cmdData);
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
