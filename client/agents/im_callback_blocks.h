#pragma once

// The IM library's message records, group records and group notice bodies
// turned into the client's records. Texts are read no further than their
// fields; a missing record gives the default one (with one log line), a
// missing or oversized array an empty list (with one log line).

#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "agents/chat_msg_data.h"
#include "agents/im_group_records.h"
#include "mxsdk/mxsdk.h"

// Every field the library fills, texts up to their first NUL. |where|
// names the caller in the line a null record leaves.
ChatMsgData toChatMsgData(const MXMessageInfo* message,
                          const QString& where = QStringLiteral("toChatMsgData"));
// Received records packed one after another into a buffer, to be
// converted on another thread: the numbers and the texts toChatMsgData
// reads, as bytes. The producing thread copies bytes into a buffer it
// reuses and allocates nothing a message; the thread that converts
// allocates the record's texts and, as it uses them, frees them (text made
// on one thread and freed on another takes the allocator's locks of
// both). A null record packs the default record.
void appendPackedMessage(std::vector<char>* out, const MXMessageInfo* message);
// The record packed at |*at|, the same toChatMsgData gives of the
// original; |*at| moves past it.
ChatMsgData readPackedMessage(const char** at);

// The link preview of a file message as compact JSON with sorted keys:
// {"desc":...,"imgPath":...,"title":...,"url":...}.
QString toLinkPreviewJson(const MXMessageInfo* message);

// |decode| Base64-decodes the domain text (as the detail query reads it).
Agent_GroupDetailInfo toGroupDetailInfo(const MXGroupDetailInfo* detail, bool decode,
                                        const QString& where);
Agent_ModifyGroupInfo toModifyGroupInfo(const MXModifyGroupInfo* modification,
                                        const QString& where);
Agent_GroupSimpleInfo toGroupSimpleInfo(const MXGroupSimpleInfo& group);
Agent_GroupSearchInfo toGroupSearchInfo(const MXGroupSearchInfo& group);
Agent_GroupMember toGroupMember(const MXGroupMemberInfo& member);
Agent_GroupMemberCard toGroupMemberCard(const MXGroupMemberCard* card, const QString& where);

// The domain text of a group as stored: Base64 of the locale's 8-bit
// bytes, decoded leniently (characters outside the alphabet skipped).
QString decodeGroupDomain(const QString& stored);

// Arrays of |count| elements, in array order.
QStringList toTextList(const char* const* texts, int count, const QString& where);
QList<Agent_GroupSimpleInfo> toGroupSimpleList(const MXGroupSimpleInfo* groups, int count,
                                               const QString& where);
QList<Agent_GroupSearchInfo> toGroupSearchList(const MXGroupSearchInfo* groups, int count,
                                               const QString& where);
QList<Agent_GroupMember> toGroupMemberList(const MXGroupMemberInfo* members, int count,
                                           const QString& where);

// The notice bodies, one per type (the body as the notice points to it).
Agent_RequestJoinGroupNtyMsg toRequestJoinGroupNtyMsg(const MXRequestJoinGroupNotice& body);
Agent_InviteJoinGroupNtyMsg toInviteJoinGroupNtyMsg(const MXInviteJoinGroupNotice& body);
Agent_MemberJoinedGroupNtyMsg toMemberJoinedGroupNtyMsg(const MXMemberJoinedGroupNotice& body);
Agent_DismissGroupNtyMsg toDismissGroupNtyMsg(const MXDismissGroupNotice& body);
Agent_QuitGroupNtyMsg toQuitGroupNtyMsg(const MXGroupMemberNotice& body);
Agent_RemoveGroupMemberNtyMsg toRemoveGroupMemberNtyMsg(const MXGroupMemberNotice& body);
Agent_ReplyRequestJoinGroupNtyMsg toReplyRequestJoinGroupNtyMsg(const MXReplyJoinGroupNotice& body);
Agent_ReplyInviteJoinGroupNtyMsg toReplyInviteJoinGroupNtyMsg(const MXReplyJoinGroupNotice& body);
Agent_ModifyGroupNtyMsg toModifyGroupNtyMsg(const MXGroupMemberNotice& body);
Agent_ChangeMemberRoleMsg toChangeMemberRoleMsg(const MXChangeMemberRoleNotice& body);
Agent_ModifyGroupMemberInfo toModifyGroupMemberInfo(const MXModifyMemberInfoNotice& body);
Agent_JoinGroupNoticeInfo toJoinGroupNoticeInfo(const MXJoinGroupNoticeInfo& body,
                                                const QString& where);
