/*
 * Makes the group records known to Qt's meta-type system at run time, each under the spelling used
 * in signal signatures. Qt looks types up by that name when a connection is made from signature
 * text, and needs the registration to copy arguments into a queued event. The call therefore has
 * to come before the first such connection or queued emission.
 */
#include "agents/im_group_records.h"

void registerGroupRecordTypes() {
  qRegisterMetaType<Agent_GroupDetailInfo>("Agent_GroupDetailInfo");
  qRegisterMetaType<Agent_ModifyGroupInfo>("Agent_ModifyGroupInfo");
  qRegisterMetaType<Agent_GroupSimpleInfo>("Agent_GroupSimpleInfo");
  qRegisterMetaType<Agent_GroupSearchInfo>("Agent_GroupSearchInfo");
  qRegisterMetaType<Agent_GroupMember>("Agent_GroupMember");
  qRegisterMetaType<Agent_GroupMemberCard>("Agent_GroupMemberCard");
  // The header declares just the element types; Qt derives the meta-type of a QList from its
  // declared element, so the lists need no declaration of their own.
  qRegisterMetaType<QList<Agent_GroupSimpleInfo>>("QList<Agent_GroupSimpleInfo>");
  qRegisterMetaType<QList<Agent_GroupSearchInfo>>("QList<Agent_GroupSearchInfo>");
  qRegisterMetaType<QList<Agent_GroupMember>>("QList<Agent_GroupMember>");
  qRegisterMetaType<Agent_RequestJoinGroupNtyMsg>("Agent_RequestJoinGroupNtyMsg");
  qRegisterMetaType<Agent_InviteJoinGroupNtyMsg>("Agent_InviteJoinGroupNtyMsg");
  qRegisterMetaType<Agent_MemberJoinedGroupNtyMsg>("Agent_MemberJoinedGroupNtyMsg");
  qRegisterMetaType<Agent_DismissGroupNtyMsg>("Agent_DismissGroupNtyMsg");
  qRegisterMetaType<Agent_QuitGroupNtyMsg>("Agent_QuitGroupNtyMsg");
  qRegisterMetaType<Agent_RemoveGroupMemberNtyMsg>("Agent_RemoveGroupMemberNtyMsg");
  qRegisterMetaType<Agent_ReplyRequestJoinGroupNtyMsg>("Agent_ReplyRequestJoinGroupNtyMsg");
  qRegisterMetaType<Agent_ReplyInviteJoinGroupNtyMsg>("Agent_ReplyInviteJoinGroupNtyMsg");
  qRegisterMetaType<Agent_ModifyGroupNtyMsg>("Agent_ModifyGroupNtyMsg");
  qRegisterMetaType<Agent_ChangeMemberRoleMsg>("Agent_ChangeMemberRoleMsg");
  qRegisterMetaType<Agent_ModifyGroupMemberInfo>("Agent_ModifyGroupMemberInfo");
  qRegisterMetaType<Agent_JoinGroupNoticeInfo>("Agent_JoinGroupNoticeInfo");
}
