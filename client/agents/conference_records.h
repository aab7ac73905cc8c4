/*
 * Each conference operation has a plain record here, and every field starts empty or zero, so a
 * caller sets just what it needs. The member lists inside some requests are turned into fixed-size
 * library structures by buildMembers, which has its own limits on text length. Where a record has
 * toString(), it yields the text used for comparing and logging; masked() comes first for the
 * records with passwords. The metatype declarations at the end let a record travel inside a
 * QVariant and come out again by its type.
 */
#pragma once

// The records of the client's conference requests: a window fills one, the
// conference agent turns it into a library call and keeps a copy under the
// call's match key, and the answer carries that copy back. Plain values of
// implicitly shared members, so copies are cheap. Fields without a name of
// their own are called by their position (field14 is the fourteenth).

#include <QList>
#include <QMetaType>
#include <QString>

// Entries of the member lists.

struct Agent_ConfMemberParam {
  // Goes into a 260-byte slot with its terminator, so 259 bytes of UTF-8 fit. A longer id makes
  // buildMembers refuse the whole list, because a cut id would no longer be the same id.
  QString memberId;
  int memberIdType = 0;
  int deviceType = 0;
  // Unlike the id, this text is cut when it is too long: the slot takes 256 bytes, and a character
  // that would straddle the end is dropped whole.
  QString field4;
  QString field5;
};

// The first five fields are those of Agent_ConfMemberParam in the same order. Entries are
// brace-initialized by position, so moving a field changes the meaning of such lists.
struct Agent_ConfInviteMember {
  QString memberId;
  int memberIdType = 0;
  int deviceType = 0;
  QString field4;
  QString field5;
  // Not copied into InviteMemberData; the last bytes of that structure stay zero whatever is set
  // here.
  int field6 = 0;
};

struct Agent_ConfMemberRef {
  QString memberId;
  int memberIdType = 0;
  int deviceType = 0;
};

// Becomes a 264-byte RecordMemberData: the id from byte 0 and the id type at byte 260, with zeros
// between.
struct Agent_ConfRecordMemberInfo {
  QString memberId;
  int memberIdType = 0;
};

// Also the member entry of a conference's information.
struct Agent_ConfMemberEntry {
  QString memberId;
  QString field2;
  int memberIdType = 0;
  int field4 = 0;
  int field5 = 0;
  int field6 = 0;
  QString field7, field8, field9, field10, field11, field12, field13, field14, field15;
  // Sixteenth field, and with memberId and memberIdType one of the three values that reach a
  // MemberRefData. Setting field2 or the rest has no effect on what is built from the entry.
  int deviceType = 0;
  int field17 = 0;
};

// Requests.

struct Agent_RequestCreateConf {
  QString ownerPassword;
  QString password;
  QString confName;
  int confType = 0;
  int maxMemberCount = 0;
  int voiceMode = 0;
  QString appData;
  int autoClose = 0;
  QString moderator;
  QString startTime;
  QList<Agent_ConfMemberParam> members;
  int duration = 0;
  int sendInvitation = 0;
  // Left out of the text form, which goes from sendInvitation straight to remindBeforeStart, so a
  // log line does not show this value.
  int field14 = 0;
  int remindBeforeStart = 0;
  int remindBeforeEnd = 0;
  int mediaType = 0;
  int field18 = 0;
  QString confTopic;
  int joinState = 0;
  QString field21;
  QString jsonString;
  // Joins "label=value" parts with commas and keeps the label of an empty value. The passwords
  // have parts of their own, so a log line should be made from a masked() copy.
  QString toString() const;
};

struct Agent_RequestUpdateConf {
  QString confId;
  QString ownerPassword;
  QString password;
  QString confName;
  int confType = 0;
  // Its label in the text is maxMember, while the create request writes maxMemberCount; a search
  // through logs has to allow for both.
  int maxMember = 0;
  int voiceMode = 0;
  QString appData;
  int autoClose = 0;
  QString moderator;
  QString startTime;
  QList<Agent_ConfMemberParam> members;
  int duration = 0;
  int sendInvitation = 0;
  int remindBeforeStart = 0;
  int remindBeforeEnd = 0;
  // This field and field18 have no part in the text, where confTopic follows remindBeforeEnd
  // directly.
  int field17 = 0;
  int field18 = 0;
  QString confTopic;
  int joinState = 0;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestDeleteConf {
  QString confId;
  QString appData;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestGetConfInfo {
  QString confId;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestGetConfInfoList {
  QString field1, field2, field3;
  int field4 = 0, field5 = 0, field6 = 0, field7 = 0, field8 = 0, field9 = 0, field10 = 0;
  QString field11, field12;
};

struct Agent_RequestGetHistoryConfInfoList {
  QString field1, field2;
  int field3 = 0, field4 = 0, field5 = 0, field6 = 0;
  QString field7;
  int field8 = 0, field9 = 0;
  QString field10, field11;
};

struct Agent_RequestLockConf {
  QString confId;
  // An int rather than a bool, and written as it stands: -1 gives "bLock=-1".
  int bLock = 0;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestMemberJoinConf {
  QString confId;
  QString password;
  QString userName;
  QString inviter;
  int inviterIdType = 0;
  QString appData;
  int mediaType = 0;
  int roleId = 0;
  QString phoneNumber;
  int joinState = 0;
  QString terminalUA;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestMemberQuitConf {
  QString confId;
  QString appData;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestUpdateConfMember {
  QString confId;
  QString memberId;
  QString userName;
  int idType = 0;
  QString appData;
  QString jsonString;
  int field7 = 0;
  QString toString() const;
};

struct Agent_RequestGetConfMemberInfo {
  QString confId;
  QString memberId;
  int idType = 0;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestGetConfMemberInfoList {
  QString confId;
  int pageNo = 0;
  int pageSize = 0;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestGetHistoryConferenceMemberInfoList {
  QString confId;
  QString memberId;
  int memberIdType = 0;
  int pageNo = 0;
  int pageSize = 0;
  // Has no label in the text form; jsonString follows pageSize there.
  int field6 = 0;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestConfInviteMember {
  QString confId;
  QList<Agent_ConfInviteMember> inviteMembers;
  int callImmediately = 0;
  QString appData;
  QString jsonString;
  // Writes the list as a count after all the other parts, although it is declared second: three
  // entries end the text with "inviteMembers:total=3,", trailing comma included.
  QString toString() const;
};

struct Agent_RequestConfMemberRejectInvitation {
  QString confId;
  QString invitationId;
  // Does not appear in the text form, even when it is set.
  QString field3;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestConfKickoutMember {
  QString confId;
  QList<Agent_ConfMemberRef> members;
  QString appData;
  QString jsonString;
  int field5 = 0;
  QString toString() const;
};

struct Agent_RequestSetConfMemberRole {
  QString confId;
  QString memberId;
  int memberIdType = 0;
  int roleId = 0;
  QString appData;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestConfSendCmd {
  QString confId;
  int bAllMember = 0;
  QList<Agent_ConfMemberEntry> members;
  QString cmdData;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestConfMediaControl {
  QString confId;
  // The text form uses this same spelling as its label, so renaming the field alone would make the
  // two differ.
  int unchangable = 0;
  int bAllMember = 0;
  QList<Agent_ConfMemberEntry> members;
  int action = 0;
  QString appData;
  QString jsonString;
  QString toString() const;
};

struct Agent_RequestConfRecord {
  QString confId;
  // An empty list is valid: buildMembers succeeds with no structures, and membersOrNull then gives
  // a null pointer for the array.
  QList<Agent_ConfRecordMemberInfo> members;
  int field3 = 0;
  QString jsonString;
};

struct Agent_RequestConfRecordList {
  QString confId;
  int field2 = 0, field3 = 0, field4 = 0;
};

struct Agent_RequestConfStartPublishVideo {
  QString confId;
  QString jsonString;
};

struct Agent_RequestConfStopPublishVideo {
  QString confId;
  QString jsonString;
};

struct Agent_RequestConfStartScreenSharing {
  QString confId;
  QString jsonString;
};

struct Agent_RequestConfStopScreenSharing {
  QString confId;
  QString jsonString;
};

struct Agent_RequestConfStartPublishVoice {
  QString confId;
  int field2 = 0;
  QString jsonString;
};

struct Agent_RequestConfStopPublishVoice {
  QString confId;
  int field2 = 0;
  QString jsonString;
};

struct Agent_RequestConfRequestMemberVideo {
  QString confId;
  QString field2;
  QString member;
  int mediaSourceType = 0;
  int field5 = 0, field6 = 0, field7 = 0;
  QString jsonString;
  int field9 = 0;
};

struct Agent_RequestConfCancelMemberVideo {
  QString confId;
  QString field2;
  QString member;
  int mediaSourceType = 0;
  QString jsonString;
  int field6 = 0;
};

struct Agent_RequestConfResetMemberView {
  QString confId;
  QString field2;
  int field3 = 0, field4 = 0, field5 = 0, field6 = 0;
  QString jsonString;
  int field8 = 0;
};

// The text written to the log in place of a password that is set.
extern const char kMaskedPassword[];
// Copies with the passwords masked, for log lines.
Agent_RequestCreateConf masked(Agent_RequestCreateConf request);
// The request is taken by value, so only the copy is changed and the caller's record keeps the
// real passwords for the library call.
Agent_RequestUpdateConf masked(Agent_RequestUpdateConf request);
Agent_RequestMemberJoinConf masked(Agent_RequestMemberJoinConf request);

// Must stand after the full definition and outside any namespace. A new record needs its own line
// before QVariant::fromValue can take it. Casting a variant to a record type it does not hold
// gives a default record, not an error, so a wrong type shows up as empty fields.
Q_DECLARE_METATYPE(Agent_ConfRecordMemberInfo)
Q_DECLARE_METATYPE(Agent_RequestCreateConf)
Q_DECLARE_METATYPE(Agent_RequestUpdateConf)
Q_DECLARE_METATYPE(Agent_RequestDeleteConf)
Q_DECLARE_METATYPE(Agent_RequestGetConfInfo)
Q_DECLARE_METATYPE(Agent_RequestGetConfInfoList)
Q_DECLARE_METATYPE(Agent_RequestGetHistoryConfInfoList)
Q_DECLARE_METATYPE(Agent_RequestLockConf)
Q_DECLARE_METATYPE(Agent_RequestMemberJoinConf)
Q_DECLARE_METATYPE(Agent_RequestMemberQuitConf)
Q_DECLARE_METATYPE(Agent_RequestUpdateConfMember)
Q_DECLARE_METATYPE(Agent_RequestGetConfMemberInfo)
Q_DECLARE_METATYPE(Agent_RequestGetConfMemberInfoList)
Q_DECLARE_METATYPE(Agent_RequestGetHistoryConferenceMemberInfoList)
Q_DECLARE_METATYPE(Agent_RequestConfInviteMember)
Q_DECLARE_METATYPE(Agent_RequestConfMemberRejectInvitation)
Q_DECLARE_METATYPE(Agent_RequestConfKickoutMember)
Q_DECLARE_METATYPE(Agent_RequestSetConfMemberRole)
Q_DECLARE_METATYPE(Agent_RequestConfSendCmd)
Q_DECLARE_METATYPE(Agent_RequestConfMediaControl)
Q_DECLARE_METATYPE(Agent_RequestConfRecord)
Q_DECLARE_METATYPE(Agent_RequestConfRecordList)
Q_DECLARE_METATYPE(Agent_RequestConfStartPublishVideo)
Q_DECLARE_METATYPE(Agent_RequestConfStopPublishVideo)
Q_DECLARE_METATYPE(Agent_RequestConfStartScreenSharing)
Q_DECLARE_METATYPE(Agent_RequestConfStopScreenSharing)
Q_DECLARE_METATYPE(Agent_RequestConfStartPublishVoice)
Q_DECLARE_METATYPE(Agent_RequestConfStopPublishVoice)
Q_DECLARE_METATYPE(Agent_RequestConfRequestMemberVideo)
Q_DECLARE_METATYPE(Agent_RequestConfCancelMemberVideo)
Q_DECLARE_METATYPE(Agent_RequestConfResetMemberView)
