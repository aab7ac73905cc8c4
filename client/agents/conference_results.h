#pragma once

// The records the conference callbacks build from the library's blocks:
// results of requests and notifications the library sends on its own.
// Plain values of implicitly shared members; fields without a name of
// their own are called by their position (field14 is the fourteenth).

#include <QList>
#include <QMetaType>
#include <QString>

#include "agents/conference_records.h"

struct Agent_ConfInfo {
  QString confId;
  QString field2;
  int field3 = 0;
  QString ownerId;
  int statusFlags = 0;
  QString field6, field7;
  int field8 = 0, field9 = 0, field10 = 0;
  QString field11;
  int field12 = 0;
  QString field13, field14, field15, field16;
  int field17 = 0, field18 = 0, field19 = 0, field20 = 0, field21 = 0, field22 = 0;
  QString field23;
  int memberCount = 0;
  QList<Agent_ConfMemberEntry> members;
  int field26 = 0;
  QString field27;
  int field28 = 0;
  QString field29;
  int field30 = 0;
  // Fields 31 to 35 come with a member-join result only.
  QString field31;
  int field32 = 0;
  QString field33;
  int field34 = 0;
  QString field35;
};

struct Agent_ConferenceMemberInfo {
  QString memberId;
  QString field2;
  int memberIdType = 0;
  int field4 = 0;
  int field5 = 0;  // the flags below are its bits 0 to 11
  int field6 = 0;
  QString field7, field8, field9, field10, field11, field12, field13;
  bool field14 = false, field15 = false, field16 = false, field17 = false, field18 = false,
       field19 = false, field20 = false, field21 = false, field22 = false, field23 = false,
       field24 = false, field25 = false;
  int deviceType = 0;
  int field27 = 0;

  // Sets field5 and the twelve flags from it.
  void setFlags(int value);
};

struct Agent_FaildConferenceMemberInfo {
  QString memberId;
  int memberIdType = 0;
  QString field3;
};

struct Agent_ConfRecbox {
  QString field1, field2;
  int field3 = 0;
  QString field4, field5;
};

struct Agent_ConfNtyMember {
  QString memberId;
  int memberIdType = 0;
  int deviceType = 0;
};

struct Agent_ConfNtyMemberDetail {
  QString memberId;
  int memberIdType = 0;
  int deviceType = 0;
  QString field4, field5;
  int field6 = 0;
  QString field7;
  int field8 = 0;
};

struct Agent_ConferenceParticipantMemberInfo {
  QString memberId;
  int memberIdType = 0;
  int deviceType = 0;
};

struct Agent_ConfNtyMsg {
  int type = 0;
  QString confId;
  QString field3, field4, field5, field6, field7;
  int state = 0;
  int field9 = 0, field10 = 0, field11 = 0;
  int action = 0;
  QString memberId;
  int memberIdType = 0;
  QString field15, field16;
  int field17 = 0;
  QString inviter;
  int inviterIdType = 0;
  QString field20;
  QString invitationId;
  QString invitee;
  int inviteeIdType = 0;
  int memberCount = 0;
  QList<Agent_ConfNtyMember> members;
  int memberDetailCount = 0;
  QList<Agent_ConfNtyMemberDetail> memberDetails;
  int field28 = 0;
  QString cause;
  QString cmdData;
  QString appData;
  int field32 = 0, field33 = 0, field34 = 0, field35 = 0;

  // Every notice is copied on its way to the window and dropped after:
  // two dozen members, each taken and let go in place rather than through
  // a call per member.
  Agent_ConfNtyMsg() = default;
  Agent_ConfNtyMsg(const Agent_ConfNtyMsg& other);
  Agent_ConfNtyMsg(Agent_ConfNtyMsg&& other) noexcept;
  Agent_ConfNtyMsg& operator=(const Agent_ConfNtyMsg& other);
  Agent_ConfNtyMsg& operator=(Agent_ConfNtyMsg&& other) noexcept;
  ~Agent_ConfNtyMsg();

  QString toString() const;
  // |prefix| (Latin-1) followed by the text form, built in one allocation:
  // the room logs every notice it hears.
  QString toString(QLatin1String prefix) const;
  // The same text into |out|, whose buffer is written in place when it is
  // not shared and large enough: a caller that logs every notice through
  // one string of its own allocates nothing per line.
  void writeText(QLatin1String prefix, QString* out) const;
};

struct Agent_ConfInviteNtyMsg {
  QString field1;
  int field2 = 0;
  QString field3, field4, field5, field6, field7;
  int field8 = 0;
  QString field9;
  int field10 = 0, field11 = 0, field12 = 0;
};

struct Agent_ConfAppointmentNtyMsg {
  int field1 = 0;
  QString field2, field3, field4, field5, field6;
  int field7 = 0, field8 = 0;
  QString field9;
};

struct Agent_ConfBeforeStartNtyMsg {
  int field1 = 0;
  QString field2, field3;
  int field4 = 0;
};

// The same fields as the reminder before the start, and another type.
struct Agent_ConfBeforeEndNtyMsg {
  int field1 = 0;
  QString field2, field3;
  int field4 = 0;
};

struct Agent_ConfEndNtyMsg {
  int field1 = 0;
  QString field2, field3;
};

Q_DECLARE_METATYPE(Agent_ConfInfo)
Q_DECLARE_METATYPE(Agent_ConferenceMemberInfo)
Q_DECLARE_METATYPE(Agent_FaildConferenceMemberInfo)
Q_DECLARE_METATYPE(Agent_ConfRecbox)
Q_DECLARE_METATYPE(Agent_ConferenceParticipantMemberInfo)
Q_DECLARE_METATYPE(Agent_ConfNtyMsg)
Q_DECLARE_METATYPE(Agent_ConfInviteNtyMsg)
Q_DECLARE_METATYPE(Agent_ConfAppointmentNtyMsg)
Q_DECLARE_METATYPE(Agent_ConfBeforeStartNtyMsg)
Q_DECLARE_METATYPE(Agent_ConfBeforeEndNtyMsg)
Q_DECLARE_METATYPE(Agent_ConfEndNtyMsg)

// Registers every result and notification type and their lists under their
// names, for queued delivery to another thread.
void registerConferenceResultTypes();
