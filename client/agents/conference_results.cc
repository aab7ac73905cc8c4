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

namespace {

// One field of the notice's text form: its label (with the comma before
// it) and the text or the number it shows.
struct NoticeField {
  const char16_t* label;
  int labelSize;
  const QString Agent_ConfNtyMsg::*text;  // else the number
  const int Agent_ConfNtyMsg::*number;
};

template <int N>
constexpr NoticeField textField(const char16_t (&label)[N],
                                const QString Agent_ConfNtyMsg::*text) {
  return {label, N - 1, text, nullptr};
}
template <int N>
constexpr NoticeField numberField(const char16_t (&label)[N],
                                  const int Agent_ConfNtyMsg::*number) {
  return {label, N - 1, nullptr, number};
}

// The labels are UTF-16 already, made when the program was built.
constexpr NoticeField kNoticeFields[] = {
    numberField(u"type=", &Agent_ConfNtyMsg::type),
    textField(u",confId=", &Agent_ConfNtyMsg::confId),
    textField(u",memberId=", &Agent_ConfNtyMsg::memberId),
    numberField(u",memberIdType=", &Agent_ConfNtyMsg::memberIdType),
    textField(u",inviter=", &Agent_ConfNtyMsg::inviter),
    numberField(u",action=", &Agent_ConfNtyMsg::action),
    textField(u",invitationId=", &Agent_ConfNtyMsg::invitationId),
    textField(u",invitee=", &Agent_ConfNtyMsg::invitee),
    numberField(u",inviteeIdType=", &Agent_ConfNtyMsg::inviteeIdType),
    numberField(u",inviterIdType=", &Agent_ConfNtyMsg::inviterIdType),
    textField(u",cause=", &Agent_ConfNtyMsg::cause),
    textField(u",appData=", &Agent_ConfNtyMsg::appData),
    numberField(u",state=", &Agent_ConfNtyMsg::state),
    textField(u",cmdData=", &Agent_ConfNtyMsg::cmdData)};
constexpr int kNoticeFieldCount =
    int(sizeof kNoticeFields / sizeof kNoticeFields[0]);

}  // namespace

QString Agent_ConfNtyMsg::toString(QLatin1String prefix) const {
  // The exact length first, then one pass over the parts into the one
  // buffer: a chain of arg() calls rescans the whole text for each of the
  // fourteen fields (and takes a value holding "%2" for a place marker).
  char digits[kNoticeFieldCount][12];
  const char* begins[kNoticeFieldCount];
  int length = prefix.size();
  for (int i = 0; i < kNoticeFieldCount; ++i) {
    const NoticeField& f = kNoticeFields[i];
    length += f.labelSize;
    if (f.text) {
      length += (this->*f.text).size();
    } else {
      begins[i] = decimal(this->*f.number, digits[i] + sizeof digits[i]);
      length += int(digits[i] + sizeof digits[i] - begins[i]);
    }
  }

  QString out(length, Qt::Uninitialized);
  char16_t* at = reinterpret_cast<char16_t*>(out.data());
  const auto latin1 = [&at](const char* begin, const char* end) {
    while (begin != end)
      *at++ = char16_t(static_cast<unsigned char>(*begin++));
  };
  latin1(prefix.data(), prefix.data() + prefix.size());
  for (int i = 0; i < kNoticeFieldCount; ++i) {
    const NoticeField& f = kNoticeFields[i];
    at = std::copy(f.label, f.label + f.labelSize, at);
    if (f.text) {
      const QString& text = this->*f.text;
      const char16_t* from = reinterpret_cast<const char16_t*>(text.constData());
      at = std::copy(from, from + text.size(), at);
    } else {
      latin1(begins[i], digits[i] + sizeof digits[i]);
    }
  }
  return out;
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
