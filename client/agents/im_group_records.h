#pragma once

// The client's group records: the IM callbacks fill them from the library's
// group records and notice bodies, the IM agent carries them in its group
// result and notice signals, and two of them (the modification and the
// member card) travel the other way as requests. Plain values: texts are
// the library's UTF-8 texts, numbers its 32-bit integers, lists QLists.
// Fields the library fills but nothing in the client reads are named by
// their position (text3, value10...); notice fields by their position too.

#include <QList>
#include <QMetaType>
#include <QString>

// ---------------------------------------------------------------------------
// Group results.

struct Agent_GroupDetailInfo {
  QString groupId;
  QString groupName;
  QString text3;
  int type = 0;
  QString province;
  QString city;
  int scope = 0;
  QString declared;
  QString text9;
  int value10 = 0;
  int value11 = 0;
  int value12 = 0;
  QString groupDomain;
  int isDiscuss = 0;
};

// The group settings that can be changed, in the order of the creation
// request's parameters without its dismiss setting.
struct Agent_ModifyGroupInfo {
  QString groupId;
  QString groupName;
  int type = 0;
  QString province;
  QString city;
  int scope = 0;
  QString declared;
  int permission = 0;
  QString groupDomain;
  int isDiscuss = 0;
};

// One of the user's own groups. kind 0 of a group named "ConfGroup" is
// turned into 101 by the own-group result.
struct Agent_GroupSimpleInfo {
  int kind = 0;
  QString groupId;
  QString groupName;
  QString text4;
  int value5 = 0;
  int value6 = 0;
  int value7 = 0;
  int value8 = 0;
  bool flag9 = false;
};

// One group found by a public search.
struct Agent_GroupSearchInfo {
  QString groupId;
  QString groupName;
  QString text3;
  QString declared;
  int value5 = 0;
  int value6 = 0;
  int value7 = 0;
  bool flag8 = false;
};

struct Agent_GroupMember {
  QString member;
  QString text2;
  int value3 = 0;
  int value4 = 0;
  int value5 = 0;
};

struct Agent_GroupMemberCard {
  QString member;
  QString groupId;
  QString text3;
  QString text4;
  QString text5;
  QString text6;
  int value7 = 0;
  int value8 = 0;
  int value9 = 0;
};

// ---------------------------------------------------------------------------
// Group notices, one record per notice type. The common texts are those
// every notice body begins with.

// Type 0: someone asks to join.
struct Agent_RequestJoinGroupNtyMsg {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text6;
  QString text7;
  int value8 = 0;
};

// Type 1: an invitation (its body has an integer in front).
struct Agent_InviteJoinGroupNtyMsg {
  int value1 = 0;
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text7;
  QString text8;
};

// Type 2: a member joined.
struct Agent_MemberJoinedGroupNtyMsg {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text6;
  QString text7;
};

// Type 3: the group was dismissed.
struct Agent_DismissGroupNtyMsg {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
};

// Type 4: a member left.
struct Agent_QuitGroupNtyMsg {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text6;
};

// Type 5: a member was removed.
struct Agent_RemoveGroupMemberNtyMsg {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text6;
};

// Type 6: a join request was answered.
struct Agent_ReplyRequestJoinGroupNtyMsg {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text6;
  QString text7;
  int value8 = 0;
};

// Type 7: an invitation was answered.
struct Agent_ReplyInviteJoinGroupNtyMsg {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text6;
  QString text7;
  int value8 = 0;
};

// Type 8: the group was changed. value7 is never filled.
struct Agent_ModifyGroupNtyMsg {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text6;
  int value7 = 0;
};

// Type 10: a member's role changed.
struct Agent_ChangeMemberRoleMsg {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text6;
  int value7 = 0;
};

// Type 11: a member's nickname changed; the group comes first, the sender
// fifth.
struct Agent_ModifyGroupMemberInfo {
  QString groupId;
  QString groupName;
  QString member;
  QString dateCreated;
  QString sender;
  QString modifyDic;
  QString text7;
};

// Type 12: the members who joined, with their count.
struct Agent_JoinGroupNoticeInfo {
  QString sender;
  QString groupId;
  QString groupName;
  QString dateCreated;
  QString member;
  QString text6;
  int count = 0;
  QList<Agent_GroupMember> members;
};

// Declared so that the signals carrying them can be queued to receivers on
// other threads and watched by tests; the IM agent registers them.
Q_DECLARE_METATYPE(Agent_GroupDetailInfo)
Q_DECLARE_METATYPE(Agent_ModifyGroupInfo)
Q_DECLARE_METATYPE(Agent_GroupSimpleInfo)
Q_DECLARE_METATYPE(Agent_GroupSearchInfo)
Q_DECLARE_METATYPE(Agent_GroupMember)
Q_DECLARE_METATYPE(Agent_GroupMemberCard)
Q_DECLARE_METATYPE(Agent_RequestJoinGroupNtyMsg)
Q_DECLARE_METATYPE(Agent_InviteJoinGroupNtyMsg)
Q_DECLARE_METATYPE(Agent_MemberJoinedGroupNtyMsg)
Q_DECLARE_METATYPE(Agent_DismissGroupNtyMsg)
Q_DECLARE_METATYPE(Agent_QuitGroupNtyMsg)
Q_DECLARE_METATYPE(Agent_RemoveGroupMemberNtyMsg)
Q_DECLARE_METATYPE(Agent_ReplyRequestJoinGroupNtyMsg)
Q_DECLARE_METATYPE(Agent_ReplyInviteJoinGroupNtyMsg)
Q_DECLARE_METATYPE(Agent_ModifyGroupNtyMsg)
Q_DECLARE_METATYPE(Agent_ChangeMemberRoleMsg)
Q_DECLARE_METATYPE(Agent_ModifyGroupMemberInfo)
Q_DECLARE_METATYPE(Agent_JoinGroupNoticeInfo)

// Registers every record above and the three lists under their names
// (twice is harmless).
void registerGroupRecordTypes();
