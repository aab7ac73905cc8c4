#include "agents/conference_results.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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

[[gnu::flatten]] Agent_ConfNtyMsg::Agent_ConfNtyMsg(
    const Agent_ConfNtyMsg& other) = default;
[[gnu::flatten]] Agent_ConfNtyMsg::Agent_ConfNtyMsg(
    Agent_ConfNtyMsg&& other) noexcept = default;
[[gnu::flatten]] Agent_ConfNtyMsg& Agent_ConfNtyMsg::operator=(
    const Agent_ConfNtyMsg& other) = default;
[[gnu::flatten]] Agent_ConfNtyMsg& Agent_ConfNtyMsg::operator=(
    Agent_ConfNtyMsg&& other) noexcept = default;
[[gnu::flatten]] Agent_ConfNtyMsg::~Agent_ConfNtyMsg() = default;

QString Agent_ConfNtyMsg::toString() const {
  return toString(QLatin1String());
}

QString Agent_ConfNtyMsg::toString(QLatin1String prefix) const {
  QString out;
  writeText(prefix, &out);
  return out;
}

namespace {

// Calls |each| with every field's label (with the comma before it) and its
// value, a number or a text, in the order of the text form. The labels are
// UTF-16 arrays of a size known when the program is built, so that each
// one is copied in a few moves rather than through a call.
template <class Each>
void forEachNoticeField(const Agent_ConfNtyMsg& m, Each&& each) {
  each(u"type=", m.type);
  each(u",confId=", m.confId);
  each(u",memberId=", m.memberId);
  each(u",memberIdType=", m.memberIdType);
  each(u",inviter=", m.inviter);
  each(u",action=", m.action);
  each(u",invitationId=", m.invitationId);
  each(u",invitee=", m.invitee);
  each(u",inviteeIdType=", m.inviteeIdType);
  each(u",inviterIdType=", m.inviterIdType);
  each(u",cause=", m.cause);
  each(u",appData=", m.appData);
  each(u",state=", m.state);
  each(u",cmdData=", m.cmdData);
}

constexpr int kNoticeNumbers = 6;

}  // namespace

void Agent_ConfNtyMsg::writeText(QLatin1String prefix, QString* out) const {
  // The exact length first, then one pass over the parts into the one
  // buffer: a chain of arg() calls rescans the whole text for each of the
  // fourteen fields (and takes a value holding "%2" for a place marker).
  char digits[kNoticeNumbers][12];
  const char* begins[kNoticeNumbers];
  int numbers = 0;
  int length = prefix.size();
  forEachNoticeField(*this, [&](const auto& label, const auto& value) {
    length += int(sizeof label / sizeof label[0]) - 1;
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int>) {
      char* end = digits[numbers] + sizeof digits[numbers];
      begins[numbers] = decimal(value, end);
      length += int(end - begins[numbers]);
      ++numbers;
    } else {
      length += value.size();
    }
  });

  // Not shared and large enough: the buffer is written in place.
  out->resize(length);
  char16_t* at = reinterpret_cast<char16_t*>(out->data());
  const auto latin1 = [&at](const char* begin, const char* end) {
    while (begin != end)
      *at++ = char16_t(static_cast<unsigned char>(*begin++));
  };
  latin1(prefix.data(), prefix.data() + prefix.size());
  numbers = 0;
  forEachNoticeField(*this, [&](const auto& label, const auto& value) {
    constexpr int kSize = int(sizeof label / sizeof label[0]) - 1;
    std::memcpy(at, label, kSize * sizeof(char16_t));
    at += kSize;
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int>) {
      latin1(begins[numbers], digits[numbers] + sizeof digits[numbers]);
      ++numbers;
    } else if (const int size = value.size()) {
      std::memcpy(at, value.constData(), size * sizeof(char16_t));
      at += size;
    }
  });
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
