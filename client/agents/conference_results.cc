#include "agents/conference_results.h"

#include <algorithm>

void Agent_ConferenceMemberInfo::setFlags(int value) {
  field5 = value;
  bool* flags[] = {&field14, &field15, &field16, &field17, &field18, &field19,
                   &field20, &field21, &field22, &field23, &field24, &field25};
  for (int bit = 0; bit < 12; ++bit)
    *flags[bit] = (value >> bit) & 1;
}

namespace {

// Writes the digits of |value| in decimal, with its sign, so that they
// end just before |end| (12 characters hold any int); returns their start.
char* decimal(int value, char* end) {
  // Negated in unsigned arithmetic, so the smallest int has a value too.
  unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
  char* at = end;
  do {
    *--at = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0)
    *--at = '-';
  return at;
}

}  // namespace

QString Agent_ConfNtyMsg::toString() const {
  return toString(QLatin1String());
}

QString Agent_ConfNtyMsg::toString(QLatin1String prefix) const {
  // The exact length first, then one pass over the parts into the one
  // buffer: a chain of arg() calls rescans the whole text for each of the
  // fourteen fields (and takes a value holding "%2" for a place marker).
  // The labels are UTF-16 already, made when the program was built.
  struct Part {
    QString label;
    const QString* text;  // else the number
    int number;
    char digits[12];
    const char* begin;
  };
  Part parts[] = {{QStringLiteral("type="), nullptr, type, {}, nullptr},
                  {QStringLiteral(",confId="), &confId, 0, {}, nullptr},
                  {QStringLiteral(",memberId="), &memberId, 0, {}, nullptr},
                  {QStringLiteral(",memberIdType="), nullptr, memberIdType, {}, nullptr},
                  {QStringLiteral(",inviter="), &inviter, 0, {}, nullptr},
                  {QStringLiteral(",action="), nullptr, action, {}, nullptr},
                  {QStringLiteral(",invitationId="), &invitationId, 0, {}, nullptr},
                  {QStringLiteral(",invitee="), &invitee, 0, {}, nullptr},
                  {QStringLiteral(",inviteeIdType="), nullptr, inviteeIdType, {}, nullptr},
                  {QStringLiteral(",inviterIdType="), nullptr, inviterIdType, {}, nullptr},
                  {QStringLiteral(",cause="), &cause, 0, {}, nullptr},
                  {QStringLiteral(",appData="), &appData, 0, {}, nullptr},
                  {QStringLiteral(",state="), nullptr, state, {}, nullptr},
                  {QStringLiteral(",cmdData="), &cmdData, 0, {}, nullptr}};
  int length = prefix.size();
  for (Part& p : parts) {
    length += p.label.size();
    if (p.text) {
      length += p.text->size();
    } else {
      p.begin = decimal(p.number, p.digits + sizeof p.digits);
      length += int(p.digits + sizeof p.digits - p.begin);
    }
  }

  QString text(length, Qt::Uninitialized);
  QChar* out = text.data();
  const auto copy = [&out](const QString& part) {
    out = std::copy(part.constData(), part.constData() + part.size(), out);
  };
  const auto latin1 = [&out](const char* begin, const char* end) {
    while (begin != end)
      *out++ = QLatin1Char(*begin++);
  };
  latin1(prefix.data(), prefix.data() + prefix.size());
  for (const Part& p : parts) {
    copy(p.label);
    if (p.text)
      copy(*p.text);
    else
      latin1(p.begin, p.digits + sizeof p.digits);
  }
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
