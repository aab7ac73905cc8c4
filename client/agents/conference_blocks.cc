/*
 * Copies the library's fixed-size conference blocks into the client's Qt records, field by field.
 * Two guards carry the conversion: text() keeps reads of character fields within their declared
 * size, and readableArray() decides whether a pointer and its count may be walked. The fill
 * functions write into a record that already exists, so single converters and list converters
 * share one mapping. A refused array leaves its list empty while the rest of the record is still
 * filled. No state is kept between calls.
 */
#include "agents/conference_blocks.h"

#include <QtDebug>

#include "mxsdk/mx_call.h"

bool readableArray(const void* array, int count, const QString& where) {
  if (count <= 0)
    return false;
  // Zero has already returned above without a log line, so an ordinary empty list with a null
  // array stays quiet. With a real pointer, 65535 elements pass and 65536 are refused.
  if (!array || count > kMaxConferenceArray) {
    // Chained arg() calls fill the lowest marker left each time, so |where| goes in first and must
    // not itself contain a marker such as "%2".
    qWarning().noquote() << QStringLiteral("%1,count=%2,array=%3: list not read")
                                .arg(where)
                                .arg(count)
                                .arg(array ? "set" : "null");
    return false;
  }
  return true;
}

namespace {

// An empty field gives the record's default, a null text: most fields of a
// block are empty, and a text decoded from nothing is still allocated.
template <size_t N>
QString text(const char (&field)[N]) {
  // N is deduced from the array type, so the limit follows the field's declaration; a plain char
  // pointer would not compile here. The length goes to fromUtf8 as well, which therefore looks for
  // no terminator of its own.
  const size_t length = mxsdk::FieldLength(field, N);
  return length ? QString::fromUtf8(field, static_cast<int>(length)) : QString();
}

// The list conversions fill each element where it lies in its list: a
// record built aside and appended would be copied and then destroyed,
// each of its texts counted up and down once more.
void fillConfMemberEntry(Agent_ConfMemberEntry& e, const ConferenceMemberData& b) {
  e.memberId = text(b.memberId);
  e.field2 = text(b.text2);
  e.memberIdType = b.memberIdType;
  e.field4 = b.value4;
  // The raw flags value is stored here; toConferenceMemberInfo passes the same value through
  // setFlags() instead.
  e.field5 = b.flags;
  e.field6 = b.value6;
  e.field7 = text(b.text7);
  e.field8 = text(b.text8);
  e.field9 = text(b.text9);
  e.field10 = text(b.text10);
  e.field11 = text(b.text11);
  e.field12 = text(b.text12);
  e.field13 = text(b.text13);
  e.field14 = text(b.text14);
  e.field15 = text(b.text15);
  e.deviceType = b.deviceType;
  e.field17 = b.value17;
}

// Expects a freshly constructed |c|: members are appended without clearing the list, and fields
// skipped here keep whatever the record already held.
void fillConfInfo(Agent_ConfInfo& c, const ConferenceInfoData& b, bool withJoinFields) {
  c.confId = text(b.confId);
  c.field2 = text(b.text2);
  c.field3 = b.value3;
  c.ownerId = text(b.text4);
  c.statusFlags = b.value5;
  c.field6 = text(b.text6);
  c.field7 = text(b.text7);
  c.field8 = b.value8;
  c.field9 = b.value9;
  c.field10 = b.value10;
  c.field11 = text(b.text11);
  c.field12 = b.value12;
  c.field13 = text(b.text13);
  c.field14 = text(b.text14);
  c.field15 = text(b.text15);
  c.field16 = text(b.text16);
  c.field17 = b.value17;
  c.field18 = b.value18;
  c.field19 = b.value19;
  // value20 is not the client's: field20 keeps its default.
  c.field21 = b.value21;
  c.field22 = b.value22;
  c.field23 = text(b.text23);
  // The block's count is copied before the array is checked. A count of 70000 leaves memberCount
  // at 70000 with members empty, so loop over the list's own size, not over this field.
  c.memberCount = b.memberCount;
  if (readableArray(b.members, b.memberCount, QStringLiteral("ConferenceInfoData.members"))) {
    c.members.reserve(b.memberCount);
    for (int i = 0; i < b.memberCount; ++i) {
      // The reference from last() is used up before the next append, which could move the elements
      // if the list had to grow.
      c.members.append(Agent_ConfMemberEntry());
      fillConfMemberEntry(c.members.last(), b.members[i]);
    }
  }
  c.field26 = b.value26;
  c.field27 = text(b.text27);
  c.field28 = b.value28;
  c.field29 = text(b.text29);
  c.field30 = b.value30;
  if (withJoinFields) {
    c.field31 = text(b.text31);
    c.field32 = b.value32;
    c.field33 = text(b.text33);
    c.field34 = b.value34;
    c.field35 = text(b.text35);
  }
}

}  // namespace

Agent_ConfMemberEntry toConfMemberEntry(const ConferenceMemberData& b) {
  Agent_ConfMemberEntry e;
  fillConfMemberEntry(e, b);
  return e;
}

Agent_ConferenceMemberInfo toConferenceMemberInfo(const ConferenceMemberData& b,
                                                  bool withDeviceType) {
  Agent_ConferenceMemberInfo m;
  m.memberId = text(b.memberId);
  m.field2 = text(b.text2);
  m.memberIdType = b.memberIdType;
  m.field4 = b.value4;
  m.setFlags(b.flags);
  m.field6 = b.value6;
  m.field7 = text(b.text7);
  m.field8 = text(b.text8);
  m.field9 = text(b.text9);
  m.field10 = text(b.text10);
  m.field11 = text(b.text11);
  m.field13 = text(b.text13);
  // Without the switch the record keeps its default deviceType, so a receiver can't tell that
  // value from one the block really held.
  if (withDeviceType)
    m.deviceType = b.deviceType;
  // The numbers don't line up here: value17 goes to field27, while Agent_ConfMemberEntry takes it
  // in field17.
  m.field27 = b.value17;
  return m;
}

Agent_ConfInfo toConfInfo(const ConferenceInfoData& b, bool withJoinFields) {
  Agent_ConfInfo c;
  fillConfInfo(c, b, withJoinFields);
  return c;
}

Agent_FaildConferenceMemberInfo toFailedMember(const FailedMemberData& b) {
  Agent_FaildConferenceMemberInfo f;
  f.memberId = text(b.memberId);
  f.memberIdType = b.memberIdType;
  f.field3 = text(b.text3);
  return f;
}

Agent_ConfRecbox toRecbox(const RecordingFileData& b) {
  Agent_ConfRecbox r;
  r.field1 = text(b.text1);
  r.field2 = text(b.text2);
  r.field3 = b.value3;
  r.field4 = text(b.text4);
  r.field5 = text(b.text5);
  return r;
}

QList<Agent_ConfInfo> toConfInfoList(const ConferenceInfoData* blocks, int count,
                                     const QString& where) {
  QList<Agent_ConfInfo> list;
  if (!readableArray(blocks, count, where))
    return list;
  list.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Tested before the append, so a skipped block leaves no blank record behind. Three blocks
    // with an empty id in the second give a list of two; an index in the list is therefore not an
    // index in |blocks|.
    if (blocks[i].confId[0] == '\0')
      continue;
    list.append(Agent_ConfInfo());
    fillConfInfo(list.last(), blocks[i], false);
  }
  return list;
}

Agent_ConfNtyMsg toConfNtyMsg(const ConferenceNotificationData& b) {
  Agent_ConfNtyMsg n;
  if (readableArray(b.members, b.memberCount, QStringLiteral("ConferenceNotificationData.members")))
    for (int i = 0; i < b.memberCount; ++i)
      n.members.append({text(b.members[i].memberId), b.members[i].memberIdType,
                        b.members[i].deviceType});
  if (readableArray(b.memberDetails, b.memberDetailCount,
                    QStringLiteral("ConferenceNotificationData.memberDetails")))
    for (int i = 0; i < b.memberDetailCount; ++i) {
      const NotificationMemberDetailData& d = b.memberDetails[i];
      // The values are matched to the record's members by position. Reordering the members of the
      // record would shift them without an error wherever the types still convert.
      n.memberDetails.append({text(d.memberId), d.memberIdType, d.deviceType,
                              text(d.text4), text(d.text5), d.value6,
                              text(d.text7), d.value8});
    }
  n.type = b.type;
  n.confId = text(b.confId);
  n.field3 = text(b.text3);
  n.field4 = text(b.text4);
  n.field5 = text(b.text5);
  n.field6 = text(b.text6);
  n.field7 = text(b.text7);
  n.state = b.state;
  n.field9 = b.value9;
  n.field10 = b.value10;
  n.field11 = b.value11;
  n.action = b.action;
  n.memberId = text(b.memberId);
  n.memberIdType = b.memberIdType;
  n.field15 = text(b.text15);
  n.field16 = text(b.text16);
  n.field17 = b.value17;
  n.inviter = text(b.inviter);
  n.inviterIdType = b.inviterIdType;
  n.field20 = text(b.text20);
  n.invitationId = text(b.invitationId);
  n.invitee = text(b.invitee);
  n.inviteeIdType = b.inviteeIdType;
  // Both counts are the block's own figures, copied even when readableArray() refused the array
  // above; the lists may be shorter.
  n.memberCount = b.memberCount;
  n.memberDetailCount = b.memberDetailCount;
  n.field28 = b.value28;
  n.cause = text(b.cause);
  n.cmdData = text(b.cmdData);
  n.appData = text(b.appData);
  n.field32 = b.value32;
  n.field33 = b.value33;
  n.field34 = b.value34;
  n.field35 = b.value35;
  return n;
}

Agent_ConfInviteNtyMsg toConfInviteNtyMsg(const InviteNotificationData& b) {
  Agent_ConfInviteNtyMsg n;
  n.field1 = text(b.text1);
  n.field2 = b.value2;
  n.field3 = text(b.text3);
  n.field4 = text(b.text4);
  // field5 has no place in the block.
  n.field6 = text(b.text6);
  n.field7 = text(b.text7);
  n.field8 = b.value8;
  n.field9 = text(b.text9);
  return n;
}

Agent_ConfAppointmentNtyMsg toConfAppointmentNtyMsg(const AppointmentNotificationData& b) {
  Agent_ConfAppointmentNtyMsg n;
  n.field1 = b.value1;
  n.field2 = text(b.text2);
  n.field3 = text(b.text3);
  n.field4 = text(b.text4);
  n.field5 = text(b.text5);
  n.field6 = text(b.text6);
  n.field7 = b.value7;
  n.field8 = b.value8;
  n.field9 = text(b.text9);
  return n;
}

template <typename Reminder>
Reminder toReminder(const ReminderNotificationData& b) {
  Reminder n;
  n.field1 = b.value1;
  n.field2 = text(b.text2);
  n.field3 = text(b.text3);
  n.field4 = b.value4;
  return n;
}
// The template's body is visible in this source file alone, so each reminder type used elsewhere
// has to be instantiated here. A new type without such a line compiles at its caller and fails at
// link time.
template Agent_ConfBeforeStartNtyMsg toReminder<Agent_ConfBeforeStartNtyMsg>(
    const ReminderNotificationData&);
template Agent_ConfBeforeEndNtyMsg toReminder<Agent_ConfBeforeEndNtyMsg>(
    const ReminderNotificationData&);

Agent_ConfEndNtyMsg toConfEndNtyMsg(const EndNotificationData& b) {
  Agent_ConfEndNtyMsg n;
  n.field1 = b.value1;
  n.field2 = text(b.text2);
  n.field3 = text(b.text3);
  return n;
}

Agent_ConferenceParticipantMemberInfo toParticipant(const ParticipantData& b) {
  // Filled by position as well: id, id type, device type.
  return {text(b.memberId), b.memberIdType, b.deviceType};
}
