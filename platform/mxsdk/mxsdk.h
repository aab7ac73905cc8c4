#pragma once

// The IM, VoIP and conference library the agents call: C functions with int
// results, the records they exchange and the callback tables the client
// registers. The records keep the byte layout of the library's 32-bit build
// (4-byte packing, 64-bit fields on 4-byte offsets); on this 64-bit build a
// pointer takes 8 bytes, so the offsets after a pointer lie 4 further on.
//
// Asynchronous requests take the address of a match key first (null is
// accepted); the library writes the request's key there and answers later,
// on a thread of its own, through the callback that carries the same key.
// A request never waits for its callback, and no callback runs inside a call.

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define MXSDK_API __attribute__((visibility("default")))
#else
#define MXSDK_API
#endif

#ifdef __cplusplus
#define MXSDK_STATIC_ASSERT static_assert
extern "C" {
#else
#define MXSDK_STATIC_ASSERT _Static_assert
#endif

#pragma pack(push, 4)

// Result of a request made before Login or after Logout.
#define MXSDK_ERR_NOT_LOGGED_IN 171001
// Result of a call whose arguments the library cannot take (a null record,
// a count that does not match its array, a text that is not UTF-8).
#define MXSDK_ERR_BAD_ARGUMENT 171002
// Result of a call while the library is not initialised.
#define MXSDK_ERR_NOT_INITIALIZED 171003
// Result of a request the connection to the server could not carry.
#define MXSDK_ERR_NETWORK 171004
// The reason of a callback that reports success.
#define MXSDK_REASON_OK 200
// Size of the message-id buffer of the send calls (at most 127 bytes and
// the terminator are written).
#define MXSDK_MSGID_BUFFER 128

/* ---------------------------------------------------------------------- */
/* Conference member structures handed to requests.                        */

typedef struct CreateMemberData {
  char memberId[260];
  int32_t memberIdType;
  int32_t deviceType;
  char text4[257];
  char text5[257];
  char reserved[2];
} CreateMemberData;

typedef struct InviteMemberData {
  char memberId[260];
  int32_t memberIdType;
  int32_t deviceType;
  char text4[257];
  char text5[257];
  char reserved[6];
} InviteMemberData;

typedef struct MemberRefData {
  char memberId[260];
  int32_t memberIdType;
  int32_t deviceType;
} MemberRefData;

typedef struct RecordMemberData {
  char memberId[260];
  int32_t memberIdType;
} RecordMemberData;

/* ---------------------------------------------------------------------- */
/* Conference result blocks.                                               */

typedef struct ConferenceMemberData {
  char memberId[257];
  char text2[259];
  int32_t memberIdType;
  int32_t value4;
  int32_t flags;  // also field 5; its bits 0 to 11 are the member's flags
  int32_t value6;
  char text7[65];
  char text8[65];
  char text9[65];
  char text10[257];
  char text11[34];
  char text12[257];
  char text13[1024];
  char text14[34];
  char text15[35];
  int32_t deviceType;
  int32_t value17;
} ConferenceMemberData;

typedef struct ConferenceInfoData {
  char confId[257];
  char text2[259];
  int32_t value3;
  char text4[132];
  int32_t value5;
  char text6[129];
  char text7[131];
  int32_t value8;
  int32_t value9;
  int32_t value10;
  char text11[68];
  int32_t value12;
  char text13[1024];
  char text14[65];
  char text15[65];
  char text16[66];
  int32_t value17;
  int32_t value18;
  int32_t value19;
  int32_t value20;
  int32_t value21;
  int32_t value22;
  char text23[132];
  int32_t memberCount;
  const ConferenceMemberData* members;
  int32_t value26;
  char text27[68];
  int32_t value28;
  char text29[1028];
  int32_t value30;
  char text31[1028];
  int32_t value32;
  char text33[132];
  int32_t value34;
  char text35[72];
} ConferenceInfoData;

typedef struct FailedMemberData {
  char memberId[260];
  int32_t memberIdType;
  char text3[36];
} FailedMemberData;

typedef struct RecordingFileData {
  char text1[65];
  char text2[259];
  int32_t value3;
  char text4[65];
  char text5[67];
} RecordingFileData;

/* ---------------------------------------------------------------------- */
/* Conference notification blocks.                                         */

typedef struct NotificationMemberData {
  char memberId[260];
  int32_t memberIdType;
  int32_t deviceType;
} NotificationMemberData;

typedef struct NotificationMemberDetailData {
  char memberId[260];
  int32_t memberIdType;
  int32_t deviceType;
  char text4[257];
  char text5[1027];
  int32_t value6;
  char text7[108];
  int32_t value8;
} NotificationMemberDetailData;

typedef struct ConferenceNotificationData {
  char head[68];
  int32_t type;
  char confId[129];
  char text3[257];
  char text4[257];
  char text5[65];
  char text6[65];
  char text7[35];
  int32_t state;
  int32_t value9;
  int32_t value10;
  int32_t value11;
  int32_t action;
  char memberId[260];
  int32_t memberIdType;
  char text15[65];
  char text16[67];
  int32_t value17;
  char inviter[260];
  int32_t inviterIdType;
  char text20[65];
  char invitationId[513];
  char invitee[130];
  int32_t inviteeIdType;
  int32_t memberCount;
  const NotificationMemberData* members;
  int32_t memberDetailCount;
  const NotificationMemberDetailData* memberDetails;
  int32_t value28;
  char cause[34];
  char cmdData[1024];
  char appData[1026];
  int32_t value32;
  int32_t value33;
  int32_t value34;
  char tail[1028];
  int32_t value35;
} ConferenceNotificationData;

typedef struct InviteNotificationData {
  char text1[516];
  int32_t value2;
  char text3[34];
  char text4[65];
  char text6[169];
  char text7[68];
  int32_t value8;
  char unread[212];
  char text9[1024];
} InviteNotificationData;

typedef struct AppointmentNotificationData {
  int32_t value1;
  char text2[34];
  char text3[65];
  char text4[34];
  char text5[34];
  char text6[65];
  int32_t value7;
  int32_t value8;
  char text9[1024];
} AppointmentNotificationData;

typedef struct ReminderNotificationData {
  int32_t value1;
  char text2[34];
  char text3[66];
  int32_t value4;
} ReminderNotificationData;

typedef struct EndNotificationData {
  int32_t value1;
  char text2[34];
  char text3[1026];
} EndNotificationData;

typedef struct ParticipantData {
  char memberId[260];
  int32_t memberIdType;
  int32_t deviceType;
} ParticipantData;

/* ---------------------------------------------------------------------- */
/* Sign-in, presence and person records.                                   */

#define MXSDK_LOGIN_TEXT 100

typedef struct MXLoginInfo {
  int32_t loginType;
  const char* userId;  // each text in a buffer of MXSDK_LOGIN_TEXT bytes
  const char* text2;
  const char* appId;
  const char* appToken;
  const char* text5;
  const char* text6;
} MXLoginInfo;

typedef struct MXPersonInfo {
  int32_t value1;
  int32_t value2;
  int32_t value3;
  char text1[129];
  char text2[21];
  char text3[1306];
} MXPersonInfo;

typedef struct MXPersonState {
  char text1[129];
  char text2[129];
  char text3[21];
  char text4[4097];
  int32_t value1;
  int32_t value2;
  int32_t value3;
  int32_t value4;
} MXPersonState;

/* ---------------------------------------------------------------------- */
/* Devices and calls.                                                      */

typedef struct MXCameraCapability {
  int32_t width;
  int32_t height;
  int32_t maxFps;
} MXCameraCapability;

typedef struct MXCameraInfo {
  int32_t index;
  char name[257];
  char id[259];
  int32_t capabilityCount;
  const MXCameraCapability* capabilities;
} MXCameraInfo;

typedef struct MXMicroPhoneInfo {
  int32_t index;
  char name[129];
  char id[131];
} MXMicroPhoneInfo;

typedef struct MXSpeakerInfo {
  int32_t index;
  char name[129];
  char id[131];
} MXSpeakerInfo;

typedef struct MXShareWindowInfo {
  int64_t id;
  char name[516];
} MXShareWindowInfo;

typedef struct MXCallStatistics {
  int32_t values[9];
} MXCallStatistics;

typedef struct MXVoIPCallMsg {
  int32_t eCode;
  int32_t callType;
  char callId[65];
  char caller[65];
  char callee[66];
} MXVoIPCallMsg;

typedef struct MXCallBackInfo {
  char caller[65];
  char called[65];
  char callerDisplay[21];
  char calledDisplay[65];
} MXCallBackInfo;

typedef struct MXVoIPComingInfo {
  int32_t value1;
  char text1[65];
  char text2[65];
  char text3[129];
  char text4[129];
} MXVoIPComingInfo;

/* ---------------------------------------------------------------------- */
/* Messages.                                                               */

typedef struct MXMessageInfo {
  int32_t msgType;
  char msgId[65];
  char dateCreated[21];
  char sender[65];
  char receiver[65];
  char msgContent[8193];
  char userData[24582];
  char senderNickName[129];
  char fileName[513];
  char sessionId[65];
  char fileUrl[513];
  char userDataMsgId[65];
  int32_t sessionType;
  uint64_t fileSize;
  uint64_t offset;
  int32_t isAt;
  int32_t type;
  int32_t isSave;
  int32_t isOfflinePush;
  int32_t isHint;
  int32_t isSyncMsg;
  int32_t isReceiveOfflineMsg;
  char webTitle[513];
  char webImagePath[4097];
  char webDesc[4097];
  char webUrl[4097];
  uint64_t originFileSize;
} MXMessageInfo;

/* ---------------------------------------------------------------------- */
/* Groups.                                                                 */

typedef struct MXGroupDetailInfo {
  char groupId[34];
  char groupName[129];
  char text3[129];
  int32_t type;
  char province[65];
  char city[67];
  int32_t scope;
  char declared[513];
  char text9[23];
  int32_t value10;
  int32_t value11;
  int32_t value12;
  char groupDomain[513];
  uint8_t isDiscuss;
  char pad[2];
} MXGroupDetailInfo;

// The group modification: what ModifyGroup takes and what its callback
// reports back.
typedef struct MXModifyGroupInfo {
  char groupId[34];
  char groupName[130];
  int32_t type;
  char province[65];
  char city[67];
  int32_t scope;
  char declared[516];
  int32_t permission;
  char groupDomain[513];
  uint8_t isDiscuss;
  char reserved[514];
} MXModifyGroupInfo;
typedef MXModifyGroupInfo GroupModifyData;

typedef struct MXGroupSimpleInfo {
  char groupId[34];
  char groupName[129];
  char text4[129];
  char unread[516];
  int32_t value5;
  int32_t value6;
  int32_t value7;
  int32_t value8;
  uint8_t flag9;
  char pad[3];
  int32_t kind;
} MXGroupSimpleInfo;

typedef struct MXGroupSearchInfo {
  char groupId[34];
  char groupName[129];
  char text3[129];
  char declared[516];
  int32_t value5;
  int32_t value6;
  int32_t value7;
  uint8_t flag8;
  char pad[3];
} MXGroupSearchInfo;

typedef struct MXGroupMemberInfo {
  char member[65];
  char text2[131];
  int32_t value3;
  int32_t value4;
  int32_t value5;
  char reserved[132];
} MXGroupMemberInfo;

// A member's card: what ModifyMemberCard takes and what the card callbacks
// report.
typedef struct MXGroupMemberCard {
  char member[65];
  char groupId[34];
  char text3[129];
  char text4[34];
  char text5[129];
  char text6[513];
  int32_t value7;
  int32_t value8;
  int32_t value9;
  char reserved[132];
} MXGroupMemberCard;
typedef MXGroupMemberCard GroupMemberCardData;

// The five texts every group notice body begins with.
typedef struct MXGroupNoticeHead {
  char sender[65];
  char groupId[34];
  char groupName[129];
  char dateCreated[21];
  char member[65];
} MXGroupNoticeHead;

typedef struct MXGroupNotice {
  int32_t type;  // 0 to 12; 9 carries nothing the client reads
  char unread[68];
  const void* body;  // one of the bodies below, by type
} MXGroupNotice;

typedef struct MXRequestJoinGroupNotice {  // type 0
  MXGroupNoticeHead head;
  char unread[448];
  char text6[129];
  char text7[65];
  int32_t value8;
} MXRequestJoinGroupNotice;

typedef struct MXInviteJoinGroupNotice {  // type 1
  int32_t value1;
  MXGroupNoticeHead head;
  char unread[448];
  char text7[65];
  char text8[129];
} MXInviteJoinGroupNotice;

typedef struct MXMemberJoinedGroupNotice {  // type 2
  MXGroupNoticeHead head;
  char text6[513];
  char text7[513];
} MXMemberJoinedGroupNotice;

typedef struct MXDismissGroupNotice {  // type 3: the head's member is unused
  MXGroupNoticeHead head;
  char pad[2];
} MXDismissGroupNotice;

typedef struct MXGroupMemberNotice {  // types 4 (quit), 5 (removed) and 8 (modified)
  MXGroupNoticeHead head;
  char text6[513];
  char pad[1];
} MXGroupMemberNotice;

typedef struct MXReplyJoinGroupNotice {  // types 6 and 7
  MXGroupNoticeHead head;
  char text6[65];
  char text7[129];
  int32_t value8;
} MXReplyJoinGroupNotice;

typedef struct MXChangeMemberRoleNotice {  // type 10
  MXGroupNoticeHead head;
  char text6[130];
  int32_t value7;
} MXChangeMemberRoleNotice;

typedef struct MXModifyMemberInfoNotice {  // type 11
  MXGroupNoticeHead head;
  char text7[129];
  char modifyDic[513];
} MXModifyMemberInfoNotice;

typedef struct MXJoinGroupNoticeEntry {
  char member[65];
  char text2[129];
} MXJoinGroupNoticeEntry;

typedef struct MXJoinGroupNoticeInfo {  // type 12
  MXGroupNoticeHead head;
  char unread[448];
  char text6[66];
  int32_t count;
  const MXJoinGroupNoticeEntry* entries;
} MXJoinGroupNoticeInfo;

/* ---------------------------------------------------------------------- */
/* Callback tables. Slot order is the library's; unused slots stay null.   */

typedef void (*MXKeyReasonJsonFn)(unsigned int matchKey, int reason, const char* json);
typedef void (*MXKeyTextReasonJsonFn)(unsigned int matchKey, const char* confId, int reason,
                                      const char* json);
typedef void (*MXVoidFn)(void);

typedef struct ConferenceCallbackTable {
  void (*onReceivedConferenceNotification)(const ConferenceNotificationData* block, const char* json);
  void* slot1;
  void (*onCreateConference)(unsigned int matchKey, int reason, const char* confId, const char* json);
  MXKeyReasonJsonFn onDeleteConference;
  MXKeyReasonJsonFn onUpdateConference;
  void* slot5;
  void (*onGetConferenceInfo)(unsigned int matchKey, int reason, const ConferenceInfoData* info,
                              const char* json);
  void (*onGetConferenceInfoList)(unsigned int matchKey, int reason, int count,
                                  const ConferenceInfoData* infos, const char* json);
  void (*onGetHistoryConferenceInfoList)(unsigned int matchKey, int reason, int count,
                                         const ConferenceInfoData* infos, const char* json);
  MXKeyTextReasonJsonFn onLockConference;
  void (*onMemberJoinConference)(unsigned int matchKey, int reason, const ConferenceInfoData* info,
                                 const char* json);
  MXKeyReasonJsonFn onMemberQuitConference;
  MXKeyReasonJsonFn onUpdateConferenceMember;
  void (*onGetConferenceMemberInfo)(unsigned int matchKey, int reason, const char* confId,
                                    const ConferenceMemberData* member, const char* json);
  void (*onGetConferenceMemberInfoList)(unsigned int matchKey, int reason, const char* confId,
                                        int count, const ConferenceMemberData* members,
                                        const char* json);
  void (*onConferenceInviteMember)(unsigned int matchKey, int reason, const char* confId, int count,
                                   const FailedMemberData* failed, const char* json);
  void* slot16;
  MXKeyTextReasonJsonFn onConferenceMemberRejectInvitation;
  void (*onConferenceKickoutMember)(unsigned int matchKey, int reason, const char* confId, int count,
                                    const FailedMemberData* failed, const char* json);
  MXKeyTextReasonJsonFn onSetConferenceMemberRole;
  void (*onGetHistoryConferenceMemberInfoList)(unsigned int matchKey, const char* confId, int reason,
                                               int count, const ConferenceMemberData* members,
                                               const char* json);
  MXKeyTextReasonJsonFn onConferenceSendCmd;
  MXKeyReasonJsonFn onConferenceMediaControl;
  MXKeyReasonJsonFn onConferenceRecord;
  void (*onGetConferenceRecordList)(unsigned int matchKey, const char* confId, int reason, int count,
                                    const RecordingFileData* files);
  void (*onConferenceAudioPlay)(unsigned int unused, int reason, const char* json);
  MXKeyReasonJsonFn onConferenceStartPublishVideo;
  MXKeyReasonJsonFn onConferenceStopPublishVideo;
  void* slot28;
  void* slot29;
  MXKeyReasonJsonFn onConferenceStartScreenSharing;
  MXKeyReasonJsonFn onConferenceStopScreenSharing;
  MXKeyReasonJsonFn onConferenceStartPublishVoice;
  MXKeyReasonJsonFn onConferenceStopPublishVoice;
  void (*onConferenceRequestMemberVideo)(int reason, const char* confId, const char* member,
                                         int mediaSourceType, const char* json);
  void (*onConferenceCancelMemberVideo)(int reason, const char* confId, const char* member,
                                        int mediaSourceType, const char* json);
  void* slot36;
  void* slot37;
  void (*onReceivedConferenceInviteNotification)(const InviteNotificationData* block, const char* json);
  void (*onReceivedConferenceAppointmentNotification)(const AppointmentNotificationData* block,
                                                      const char* json);
  void (*onReceivedConferenceBeforeStartNotification)(const ReminderNotificationData* block,
                                                      const char* json);
  void (*onReceivedConferenceBeforeEndNotification)(const ReminderNotificationData* block,
                                                    const char* json);
  void (*onReceivedConferenceEndNotification)(const EndNotificationData* block, const char* json);
  void* slot43;
  void (*onConferenceParticipantNotification)(const char* confId, int count,
                                              const ParticipantData* participants);
  void* slots45to57[13];
} ConferenceCallbackTable;

typedef void (*MXMessageFn)(const MXMessageInfo* message);
typedef void (*MXKeyReasonFn)(unsigned int matchKey, int reason);
typedef void (*MXKeyReasonTextFn)(unsigned int matchKey, int reason, const char* text);

typedef struct MXMessageCallBackTable {
  void (*onSendTextMessage)(unsigned int matchKey, int reason, const MXMessageInfo* message);
  MXMessageFn onReceiveMessage;
  MXMessageFn onReceiveOfflineMessage;
  void (*onSendMediaFile)(unsigned int matchKey, int reason, const MXMessageInfo* message,
                          const char* status);
  void (*onDownloadFileComplete)(unsigned int matchKey, int reason, const MXMessageInfo* message);
  void (*onRateOfProgressAttach)(unsigned int matchKey, uint64_t rateSize, uint64_t fileSize,
                                 const MXMessageInfo* message);
  MXMessageFn onReceiveFile;
  void (*onOfflineMessageCount)(int count);
  void* slot8;
  MXVoidFn onOfflineMessageComplete;
  void (*onRecordingTimeOut)(int ms, const char* sessionId);
  void (*onFinishedPlaying)(const char* sessionId, int reason);
  void (*onRecordingAmplitude)(double amplitude, const char* sessionId);
  void (*onDeleteMessage)(unsigned int matchKey, int reason, int type, const char* msgId);
  MXMessageFn onReceiveNoVersionMessage;
  MXMessageFn onReceiveOpreateNoticeMessage;
  MXKeyReasonFn onSetTopContact;
  void (*onGetTopContact)(unsigned int matchKey, int reason, int count, const char* const* contacts);
  MXKeyReasonFn onWithDrawMessage;
  void* slot19;
  void* slot20;
  void* slot21;
  MXMessageFn onReceiveServerUndefineMessage;
  void* slot23;
  void* slot24;
  void* slot25;
  void (*onCreateGroup)(unsigned int matchKey, int reason, const MXGroupDetailInfo* detail);
  MXKeyReasonTextFn onDismissGroup;
  MXKeyReasonTextFn onQuitGroup;
  MXKeyReasonTextFn onJoinGroup;
  void (*onReplyRequestJoinGroup)(unsigned int matchKey, int reason, const char* groupId,
                                  const char* member, int confirm);
  void (*onInviteJoinGroup)(unsigned int matchKey, int reason, const char* groupId,
                            const char* const* members, int count, int confirm);
  void (*onReplyInviteJoinGroup)(unsigned int matchKey, int reason, const char* groupId,
                                 const char* invitor, int confirm);
  void (*onQueryOwnGroup)(unsigned int matchKey, int reason, int count, const MXGroupSimpleInfo* groups);
  void (*onQueryGroupDetail)(unsigned int matchKey, int reason, const MXGroupDetailInfo* detail);
  void (*onModifyGroup)(unsigned int matchKey, int reason, const MXModifyGroupInfo* modification);
  void (*onSearchPublicGroup)(unsigned int matchKey, int reason, int searchType, const char* keyword,
                              int count, const MXGroupSearchInfo* groups);
  void (*onQueryGroupMember)(unsigned int matchKey, int reason, const char* groupId, int count,
                             const MXGroupMemberInfo* members);
  void (*onDeleteGroupMember)(unsigned int matchKey, int reason, const char* groupId,
                              const char* member);
  void (*onQueryGroupMemberCard)(unsigned int matchKey, int reason, const MXGroupMemberCard* card);
  void (*onModifyGroupMemberCard)(unsigned int matchKey, int reason, const MXGroupMemberCard* card);
  void (*onForbidMemberSpeakGroup)(unsigned int matchKey, int reason, const char* groupId,
                                   const char* member, int isBan);
  void* slot42;
  void (*onSetGroupMessageRule)(unsigned int matchKey, int reason, const char* groupId, int notice);
  void (*onReceiveGroupNoticeMessage)(const MXGroupNotice* notice);
  MXKeyReasonFn onSetGroupMemberRole;
  void* slot46;
  void (*onSearchPublicGroupPaging)(unsigned int matchKey, int reason, int searchType,
                                    const char* keyword, int count, const MXGroupSearchInfo* groups,
                                    int pageNo);
} MXMessageCallBackTable;

typedef struct MXGeneralCallBackTable {
  MXVoidFn slot0;
  void (*onLogOut)(int reason);
  void (*onConnectState)(int code, int reason);
  void (*onSetPersonInfo)(unsigned int matchKey, int reason, uint64_t version);
  void (*onGetPersonInfo)(unsigned int matchKey, int reason, const MXPersonInfo* info);
  void (*onGetUserState)(unsigned int matchKey, int reason, int count, const MXPersonState* states);
  MXKeyReasonFn onPublishPresence;
  void (*onReceiveFriendsPublishPresence)(int count, const MXPersonState* states);
  void* slots8to15[8];
} MXGeneralCallBackTable;

typedef struct MXVoIPCallBackTable {
  void (*onCallEvents)(int reason, const MXVoIPCallMsg* callMsg);
  void (*onMakeCallBack)(unsigned int matchKey, int reason, const MXCallBackInfo* info);
  void (*onCallIncoming)(const MXVoIPComingInfo* info);
  void (*onDtmfReceived)(const char* callId, char dtmf);
  void (*onSwitchCallMediaTypeRequest)(const char* callId, int video);
  void (*onSwitchCallMediaTypeResponse)(const char* callId, int video);
  void (*onRemoteVideoRatio)(const char* id, int width, int height, int type, const char* member);
  void* slot7;
  void* slot8;
  void (*onFloorEventNotify)(const char* callId, int callType, int eventType);
  void* slots10to20[11];
  MXVoidFn slot21;
  void (*onShareDesktopCaptureErrCode)(const char* callId, const char* confId, int code);
  void* slots23to29[7];
} MXVoIPCallBackTable;

#pragma pack(pop)

#include "mxsdk/mxsdk_layout.h"
#include "mxsdk/mxsdk_functions.h"

#ifdef __cplusplus
}
#endif
