/*
 * Declares the plain C interface through which a program signs in, runs conferences, sends
 * messages, manages groups and controls calls and devices. Requests go in as scalars, strings,
 * structs and arrays with a separate count; results come back as the returned int or through
 * pointers the caller supplies. Functions with mk tie a request to a match key, and the rest have
 * only their direct results. The export macro, the struct and callback table types and int64_t
 * must already be declared where this is included, so it can't be compiled alone.
 */
#pragma once

// The library's functions, grouped by family. Included by mxsdk.h inside
// its C linkage block. "mk" is the address of the caller's match key.

typedef unsigned int MXMatchKey;

/* Library, trace file and sign-in. */
MXSDK_API int SetTraceFlag(int level, const char* logFile);
// The void matters to C callers: in older C, empty parentheses leave the arguments unchecked
// instead of saying that there are none.
MXSDK_API int MXSDK_Initialize(void);
MXSDK_API int MXSDK_UnInitialize(void);
MXSDK_API int SetServerEnvType(int envType, const char* serverFile);
MXSDK_API int SetInternalDNS(int enable, const char* dns, int port, int reserved);
// The four callback setters return MXSDK_ERR_BAD_ARGUMENT for a null table and 0 otherwise. Each
// takes a different table type, so the compiler catches a table passed to the wrong setter.
MXSDK_API int SetGeneralCallBackFuction(const MXGeneralCallBackTable* table);
MXSDK_API int SetVoIPCallBackFuction(const MXVoIPCallBackTable* table);
MXSDK_API int SetConfCallBackFuction(const ConferenceCallbackTable* table);
MXSDK_API int SetMessageCallBackFunction(const MXMessageCallBackTable* table);
MXSDK_API int Login(const MXLoginInfo* login);
MXSDK_API int Logout(void);
MXSDK_API int PublishPresence_QZ(MXMatchKey* mk, int type, int subtype, const char* userData);
// info is only read. A null pointer is not refused here; it goes on as an empty block.
MXSDK_API int SetPersonInfo(MXMatchKey* mk, const MXPersonInfo* info);
MXSDK_API int GetPersonInfo(MXMatchKey* mk, const char* userName);
// members points to count separate string pointers, not to one joined text. Neither the array nor
// the strings are changed through it. A C caller holding a char** needs a cast here, while C++
// converts it without one.
MXSDK_API int GetUserState(MXMatchKey* mk, const char* const* members, int count);

/* Conferences. */
MXSDK_API int CreateConference(MXMatchKey* mk, const char* ownerPassword, const char* password,
                               const char* confName, int confType, int maxMemberCount,
                               int voiceMode, const char* appData, int autoClose,
                               const char* moderator, const char* startTime,
                               const CreateMemberData* members, int memberCount, int duration,
                               int sendInvitation, int value14, int remindBeforeStart,
                               int remindBeforeEnd, int mediaType, int value18,
                               const char* confTopic, int joinState, const char* text21,
                               int value23, int value24, const char* jsonString);
// With C linkage the exported name doesn't carry the parameter types. A program built against an
// older list could still link after a change and then pass its arguments in the wrong places, so
// an existing declaration can't be altered without rebuilding its callers.
MXSDK_API int DeleteConference(MXMatchKey* mk, const char* confId, const char* appData,
                               const char* jsonString);
// The member array comes before startTime here and after it in CreateConference. The pointer types
// differ, so a C++ compiler rejects arguments written in the other order.
MXSDK_API int UpdateConference(MXMatchKey* mk, const char* confId, const char* ownerPassword,
                               const char* password, const char* confName, int confType,
                               int maxMember, int voiceMode, const char* appData, int autoClose,
                               const char* moderator, const CreateMemberData* members,
                               int memberCount, const char* startTime, int duration,
                               int sendInvitation, int remindBeforeStart, int remindBeforeEnd,
                               int value17, int value18, const char* confTopic, int joinState,
                               int value22, const char* jsonString);
MXSDK_API int GetConferenceInfo(MXMatchKey* mk, const char* confId, const char* jsonString);
// After mk come three strings, eight ints and two strings. Among the eight ints nothing but
// position separates one from the next, so count them when writing a call.
MXSDK_API int GetConferenceInfoList(MXMatchKey* mk, const char* text1, const char* text2,
                                    const char* text3, int value4, int value5, int value6,
                                    int value7, int value8, int value9, int value10, int value11,
                                    const char* text12, const char* text13);
// Not the same shape as GetConferenceInfoList: two strings lead instead of three, and text7 splits
// the ints into a group of four and a group of three.
MXSDK_API int GetHistoryConferenceInfoList(MXMatchKey* mk, const char* text1, const char* text2,
                                           int value3, int value4, int value5, int value6,
                                           const char* text7, int value8, int value9,
                                           int value10, const char* text11, const char* text12);
MXSDK_API int LockConference(MXMatchKey* mk, const char* confId, int bLock,
                             const char* jsonString);
MXSDK_API int MemberJoinConference(MXMatchKey* mk, const char* confId, const char* password,
                                   const char* userName, const char* inviter, int inviterIdType,
                                   const char* appData, int mediaType, int roleId,
                                   const char* phoneNumber, int joinState,
                                   const char* terminalUA, const char* jsonString);
MXSDK_API int MemberQuitConference(MXMatchKey* mk, const char* confId, const char* appData,
                                   const char* jsonString);
// One of the functions where an int follows jsonString. A call that ends with the JSON text is one
// argument short and won't compile.
MXSDK_API int UpdateConferenceMember(MXMatchKey* mk, const char* confId, const char* memberId,
                                     const char* userName, int idType, const char* appData,
                                     const char* jsonString, int value7);
MXSDK_API int GetConferenceMemberInfo(MXMatchKey* mk, const char* confId, const char* memberId,
                                      int idType, const char* jsonString);
MXSDK_API int GetConferenceMemberInfoList(MXMatchKey* mk, const char* confId, int pageNo,
                                          int pageSize, const char* jsonString);
MXSDK_API int GetHistoryConferenceMemberInfoList(MXMatchKey* mk, const char* confId,
                                                 const char* memberId, int memberIdType,
                                                 int pageNo, int pageSize, int value6,
                                                 const char* jsonString);
// count is the number of entries, not of bytes; the library multiplies by the size of
// InviteMemberData itself. With a null array or a count of zero or less, no entry bytes are passed
// on.
MXSDK_API int ConferenceInviteMember(MXMatchKey* mk, const char* confId,
                                     const InviteMemberData* members, int count,
                                     int callImmediately, const char* appData,
                                     const char* jsonString);
MXSDK_API int ConferenceMemberRejectInvitation(MXMatchKey* mk, const char* confId,
                                               const char* text2, const char* text3,
                                               const char* jsonString);
MXSDK_API int ConferenceKickoutMember(MXMatchKey* mk, const char* confId,
                                      const MemberRefData* members, int count,
                                      const char* appData, const char* jsonString);
MXSDK_API int SetConferenceMemberRole(MXMatchKey* mk, const char* confId, const char* memberId,
                                      int memberIdType, int roleId, const char* jsonString);
// members and count are still required parameters when bAllMember is set; a null pointer and 0 are
// accepted there and give an empty block.
MXSDK_API int ConferenceSendCmd(MXMatchKey* mk, const char* confId, int bAllMember,
                                const MemberRefData* members, int count, const char* cmdData,
                                const char* jsonString);
MXSDK_API int ConferenceMediaControl(MXMatchKey* mk, const char* confId, int unchangable,
                                     int bAllMember, const MemberRefData* members, int count,
                                     int action, const char* appData, const char* jsonString);
// The recording entries have a type of their own, so an array made for kicking out or commanding
// members can't be passed here without a cast.
MXSDK_API int ConferenceRecord(MXMatchKey* mk, const char* confId,
                               const RecordMemberData* members, int count, int value3,
                               const char* jsonString);
MXSDK_API int GetConferenceRecordList(MXMatchKey* mk, const char* confId, int value2, int value3,
                                      int value4);
MXSDK_API int ConferenceStartPublishVideo(MXMatchKey* mk, const char* confId,
                                          const char* jsonString);
MXSDK_API int ConferenceStopPublishVideo(MXMatchKey* mk, const char* confId,
                                         const char* jsonString);
MXSDK_API int ConferenceStartScreenSharing(MXMatchKey* mk, const char* confId,
                                           const char* jsonString);
MXSDK_API int ConferenceStopScreenSharing(MXMatchKey* mk, const char* confId,
                                          const char* jsonString);
MXSDK_API int ConferenceStartPublishVoice(MXMatchKey* mk, const char* confId, int value2,
                                          const char* jsonString);
MXSDK_API int ConferenceStopPublishVoice(MXMatchKey* mk, const char* confId, int value2,
                                         const char* jsonString);
// This and the next two functions have no mk, so a caller has no key by which to follow them and
// sees only the returned int.
MXSDK_API int ConferenceRequestMemberVideo(const char* confId, const char* text2,
                                           const char* member, int mediaSourceType, int value5,
                                           int value6, int value7, const char* jsonString,
                                           int value9);
MXSDK_API int ConferenceCancelMemberVideo(const char* confId, const char* text2,
                                          const char* member, int mediaSourceType,
                                          const char* jsonString, int value6);
MXSDK_API int ConferenceResetMemberView(const char* confId, const char* text2, int value3,
                                        int value4, int value5, int value6,
                                        const char* jsonString, int value8);
MXSDK_API int ConferenceExtendDuration(MXMatchKey* mk, const char* confId, int tryMinDuration,
                                       int tryMaxDuration);

/* Messages. msgIdOut is a buffer of MXSDK_MSGID_BUFFER bytes. */
MXSDK_API int SendTextMessageEX(MXMatchKey* mk, const char* receiver, const char* message,
                                int type, const char* userData, char* msgIdOut,
                                const char* jsonString);
// The buffer for msgIdOut has no length parameter, so nothing in the call reveals one that is too
// short. SendMediaMessageEX has the same parameter in the same place, followed by five more.
MXSDK_API int SendMediaMessage(MXMatchKey* mk, const char* receiver, const char* fileName,
                               int type, const char* userData, char* msgIdOut);
MXSDK_API int SendMediaMessageEX(MXMatchKey* mk, const char* receiver, const char* fileName,
                                 int type, const char* userData, char* msgIdOut,
                                 const char* offsetJson, const char* jsonString, int number,
                                 const char* uuid, const char* text11);
MXSDK_API int DownloadFileMessage(MXMatchKey* mk, const char* sender, const char* receiver,
                                  const char* url, const char* fileName, const char* msgId,
                                  int type);
// Takes the key's value, where most functions take its address. MXMatchKey is unsigned and this
// parameter is a signed int, so a key above 2147483647 arrives as a negative number: 4294967295
// becomes -1 on the usual platforms.
MXSDK_API int CancelUploadOrDownloadNOW(int matchKey);
// The order of the last two parameters is the reverse of WithDrawMessage. They are a string and an
// int, so a mixed-up call normally draws a compiler error.
MXSDK_API int DeleteMessage(MXMatchKey* mk, int type, const char* msgId);
MXSDK_API int WithDrawMessage(MXMatchKey* mk, const char* msgId, int type);
MXSDK_API int SetTopContact(MXMatchKey* mk, const char* contact, int isTop);
MXSDK_API int GetTopContact(MXMatchKey* mk);
MXSDK_API int ReadMessage(MXMatchKey* mk, const char* msgId);
MXSDK_API int SetConfirmMsgVersionFrequency(int number);
MXSDK_API int SetFetchMessageFromLast(int flag);

/* Groups. */
MXSDK_API int CreateGroup(MXMatchKey* mk, const char* groupName, int type, const char* province,
                          const char* city, int scope, const char* declared, int permission,
                          int isDismiss, const char* groupDomain, int isDiscuss);
MXSDK_API int DismissGroup(MXMatchKey* mk, const char* groupId);
MXSDK_API int QuitGroup(MXMatchKey* mk, const char* groupId);
MXSDK_API int JoinGroup(MXMatchKey* mk, const char* groupId, const char* declared);
MXSDK_API int ReplyRequestJoinGroup(MXMatchKey* mk, const char* groupId, const char* member,
                                    int confirm);
// count belongs to members, and confirm is a separate flag after it. Both are ints side by side,
// so exchanging them compiles and changes how many strings are read.
MXSDK_API int InviteJoinGroup(MXMatchKey* mk, const char* groupId, const char* declared,
                              const char* const* members, int count, int confirm);
MXSDK_API int ReplyInviteJoinGroup(MXMatchKey* mk, const char* groupId, const char* invitor,
                                   int confirm);
// Takes a border id and a page size, as QueryGroupMember does, where SearchPublicGroupsPaging
// takes a page number and a page size. A page number can't stand in for the border, which is a
// string.
MXSDK_API int QueryOwnGroup(MXMatchKey* mk, const char* borderGroupId, int pageSize, int target);
MXSDK_API int QueryGroupDetail(MXMatchKey* mk, const char* groupId);
MXSDK_API int ModifyGroup(MXMatchKey* mk, const GroupModifyData* modification);
MXSDK_API int SearchPublicGroups(MXMatchKey* mk, int searchType, const char* keyword);
MXSDK_API int SearchPublicGroupsPaging(MXMatchKey* mk, int searchType, const char* keyword,
                                       int pageNo, int pageSize);
MXSDK_API int QueryGroupMember(MXMatchKey* mk, const char* groupId, const char* borderMember,
                               int pageSize);
MXSDK_API int DeleteGroupMember(MXMatchKey* mk, const char* groupId, const char* member);
MXSDK_API int QueryGroupMemberCard(MXMatchKey* mk, const char* groupId, const char* member);
MXSDK_API int ModifyMemberCard(MXMatchKey* mk, const GroupMemberCardData* card);
MXSDK_API int ForbidMemberSpeak(MXMatchKey* mk, const char* groupId, const char* member,
                                int isBan);
MXSDK_API int SetGroupMessageRule(MXMatchKey* mk, const char* groupId, int notice);
MXSDK_API int SetGroupMemberRole(MXMatchKey* mk, const char* groupId, const char* member,
                                 int role);

/* Voice messages and screen capture. */
MXSDK_API int StartVoiceRecording(const char* fileName, const char* sessionId);
MXSDK_API int StopVoiceRecording(void);
MXSDK_API int PlayVoiceMsg(const char* fileName, const char* sessionId);
MXSDK_API int StopVoiceMsg(void);
// The duration comes back through the pointer, and the returned int is the call's result. The
// variable is set to 0 first, so a value kept from an earlier file doesn't survive.
MXSDK_API int GetVoiceDuration(const char* fileName, int* duration);
MXSDK_API int PrintScreen(int x, int y, int width, int height);
MXSDK_API int SaveAsPic(const char* fileName, const char* filePath, int fileType);

/* Calls and devices. The list queries return the entry count and point
   *entries at the library's array, valid until the next query of that kind. */
MXSDK_API int MakeCallBack(MXMatchKey* mk, const char* caller, const char* called,
                           const char* callerDisplay, const char* calledDisplay);
MXSDK_API int MakeCall(MXMatchKey* mk, int callType, const char* called);
// A separate name is needed because functions with C linkage can't be overloaded; the same holds
// for the other pairs that end in Ex or EX.
MXSDK_API int MakeCallEx(MXMatchKey* mk, int callType, const char* called, const char* code);
MXSDK_API int AcceptCall(const char* callId);
MXSDK_API int ReleaseCall(const char* callId, int reason);
// Takes one character per call, so sending "123" needs three calls in that order.
MXSDK_API int SendDTMF(const char* callId, char dtmf);
// The id of the current call (empty when there is none); the text stays
// valid until the next call of this function on the same thread.
MXSDK_API const char* GetCurrentCall(void);
MXSDK_API int SetMute(int mute);
MXSDK_API int GetMuteStatus(void);
MXSDK_API int SetLocalCamera(const char* callId, int on);
MXSDK_API int SetLocalShareDevice(const char* number, int on);
MXSDK_API int SetAudioConfigEnabled(int type, int enabled, int mode);
// Both outputs are optional and are set to 0 before the call, so a caller's own default placed in
// them beforehand is lost.
MXSDK_API int GetAudioConfigEnabled(int type, int* enabled, int* mode);
MXSDK_API int SetCodecEnabled(int type, int enabled);
MXSDK_API int SetCodecRed(int flag);
MXSDK_API int GetCodecEnabled(int type);
MXSDK_API int SetCodecNack(int audioNack, int videoNack);
MXSDK_API int GetCodecNack(int* audioNack, int* videoNack);
// The caller owns the struct, and it is zeroed before the call. Copy out earlier figures before
// reusing the same one to compare two readings.
MXSDK_API int GetCallStatistics(const char* callId, int video, MXCallStatistics* statistics);
// The views are untyped addresses, so the compiler can't tell view from localView. The EX form
// adds the two share views after them, again remote before local.
MXSDK_API int SetVideoView(void* view, void* localView);
MXSDK_API int SetVideoViewEX(void* view, void* localView, void* remoteShareView,
                             void* localShareView);
MXSDK_API int SetLevelIdc(int width, int height, double fps, int level);
MXSDK_API int ResetVideoView(const char* callId, void* view, void* localView);
MXSDK_API int SetVideoBitRates(int bitrates);
MXSDK_API int SetRing(const char* fileName);
MXSDK_API int SetRingback(const char* fileName);
MXSDK_API int RequestSwitchCallMediaType(const char* callId, int video);
MXSDK_API int ResponseSwitchCallMediaType(const char* callId, int video);
// Pass the address of a pointer, not an array of your own. Use the returned count to bound any
// access, because the pointer is null when the count is 0. The entries are const and not the
// caller's to free.
MXSDK_API int GetCameraInfo(const MXCameraInfo** entries);
MXSDK_API int SelectCamera(int cameraIndex, int capabilityIndex, int fps, int rotate, int force);
MXSDK_API int GetMicroPhoneInfo(const MXMicroPhoneInfo** entries);
MXSDK_API int SelectMicroPhone(int index);
MXSDK_API int GetSpeakerInfo(const MXSpeakerInfo** entries);
MXSDK_API int SelectSpeaker(int index);
// Null may be passed for any of the three outputs. Those given are set to 0 even if the call then
// fails, so check the returned int before reading a zero as a measurement.
MXSDK_API int GetNetworkStatistic(const char* callId, int64_t* value1, int64_t* value2,
                                  int64_t* value3);
// The volume comes back through the pointer as an unsigned value, separate from the returned int,
// so a result code can't be mistaken for a level.
MXSDK_API int GetSpeakerVolume(unsigned int* volume);
MXSDK_API int SetSpeakerVolume(unsigned int volume);
MXSDK_API int SetDtxEnabled(int enabled);
MXSDK_API int SetSelfPhoneNumber(const char* phoneNumber);
MXSDK_API int SetSelfName(const char* nickName);
MXSDK_API int StartRecordScreen(const char* callId, const char* fileName, int bitrate, int fps,
                                int type);
// The rectangle is given as a corner and a size. All four numbers are ints following two more and
// type, so a missing one is reported only by the argument count.
MXSDK_API int StartRecordScreenEx(const char* callId, const char* fileName, int bitrate, int fps,
                                  int type, int left, int top, int width, int height);
MXSDK_API int StopRecordScreen(const char* callId);
MXSDK_API int StartCameraPreview(int cameraIndex, int width, int height, int rotate,
                                 void* window);
MXSDK_API int StopCameraPreview(void);
MXSDK_API int TestMicroPhone(void);
MXSDK_API int TestMicroPhoneStop(void);
MXSDK_API int TestSpeakerStart(const char* fileName, int interval, int ringMode);
MXSDK_API int TestSpeakerStop(int ringMode);
MXSDK_API int SetMicVolume(unsigned int volume);
MXSDK_API int GetShareScreenInfo(const int64_t** ids);
MXSDK_API int GetShareWindowInfo(const MXShareWindowInfo** entries);
// id has the same 64-bit type as the entries from GetShareScreenInfo. Keep it in an int64_t all
// the way, since storing it in an int could drop its upper half.
MXSDK_API int SelectShareDevice(int type, int64_t id, int maxFps, float scale);
MXSDK_API int SetShareScaleMode(int mode, int width, int height);
