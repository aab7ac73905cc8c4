// Keeps every record of the header in the library's debug information, so
// that the layout check can compare the compiler's layout with the table.

#include "mxsdk/mxsdk.h"

namespace {

// Each member is only a pointer, so naming a record here creates no instance of it and needs no
// constructor or storage beyond one address. A record added to the header needs a pointer of its
// own here, since this struct is the sole place in the file that names the types.
struct LayoutTypes {
  const CreateMemberData* createMemberData;
  const InviteMemberData* inviteMemberData;
  const MemberRefData* memberRefData;
  const RecordMemberData* recordMemberData;
  const ConferenceMemberData* conferenceMemberData;
  const ConferenceInfoData* conferenceInfoData;
  const FailedMemberData* failedMemberData;
  const RecordingFileData* recordingFileData;
  const NotificationMemberData* notificationMemberData;
  const NotificationMemberDetailData* notificationMemberDetailData;
  const ConferenceNotificationData* conferenceNotificationData;
  const InviteNotificationData* inviteNotificationData;
  const AppointmentNotificationData* appointmentNotificationData;
  const ReminderNotificationData* reminderNotificationData;
  const EndNotificationData* endNotificationData;
  const ParticipantData* participantData;
  // Member names are the type's name with its first letter in lower case, hence mXLoginInfo for
  // MXLoginInfo.
  const MXLoginInfo* mXLoginInfo;
  const MXPersonInfo* mXPersonInfo;
  const MXPersonState* mXPersonState;
  const MXCameraCapability* mXCameraCapability;
  const MXCameraInfo* mXCameraInfo;
  const MXMicroPhoneInfo* mXMicroPhoneInfo;
  const MXSpeakerInfo* mXSpeakerInfo;
  const MXShareWindowInfo* mXShareWindowInfo;
  const MXCallStatistics* mXCallStatistics;
  const MXVoIPCallMsg* mXVoIPCallMsg;
  const MXCallBackInfo* mXCallBackInfo;
  const MXVoIPComingInfo* mXVoIPComingInfo;
  const MXMessageInfo* mXMessageInfo;
  const MXGroupDetailInfo* mXGroupDetailInfo;
  const MXModifyGroupInfo* mXModifyGroupInfo;
  const MXGroupSimpleInfo* mXGroupSimpleInfo;
  const MXGroupSearchInfo* mXGroupSearchInfo;
  const MXGroupMemberInfo* mXGroupMemberInfo;
  const MXGroupMemberCard* mXGroupMemberCard;
  const MXGroupNoticeHead* mXGroupNoticeHead;
  const MXGroupNotice* mXGroupNotice;
  const MXRequestJoinGroupNotice* mXRequestJoinGroupNotice;
  const MXInviteJoinGroupNotice* mXInviteJoinGroupNotice;
  const MXMemberJoinedGroupNotice* mXMemberJoinedGroupNotice;
  const MXDismissGroupNotice* mXDismissGroupNotice;
  const MXGroupMemberNotice* mXGroupMemberNotice;
  const MXReplyJoinGroupNotice* mXReplyJoinGroupNotice;
  const MXChangeMemberRoleNotice* mXChangeMemberRoleNotice;
  const MXModifyMemberInfoNotice* mXModifyMemberInfoNotice;
  const MXJoinGroupNoticeEntry* mXJoinGroupNoticeEntry;
  const MXJoinGroupNoticeInfo* mXJoinGroupNoticeInfo;
  // Tables of function pointers are records too: an entry that moved by one slot would make a call
  // land in a different callback.
  const ConferenceCallbackTable* conferenceCallbackTable;
  const MXMessageCallBackTable* mXMessageCallBackTable;
  const MXGeneralCallBackTable* mXGeneralCallBackTable;
  const MXVoIPCallBackTable* mXVoIPCallBackTable;
};

// Nothing refers to this constant and it has internal linkage, so without the attribute the
// compiler could drop it, and the use of LayoutTypes with it. The empty braces set each pointer to
// null, and a const object of this type needs an initializer to compile.
[[gnu::used]] const LayoutTypes kLayoutTypes = {};

}  // namespace
