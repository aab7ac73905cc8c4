// The C functions: each builds its call (arguments deep-copied) and hands it
// to the library's state and backend.

#include <cstring>
#include <string>

#include "mxsdk/mx_call.h"
#include "mxsdk/mx_library.h"
#include "mxsdk/mxsdk.h"

using mxsdk::CallBuilder;
using mxsdk::Library;

namespace {

// Starts a call for the functions that take a match key. The last argument stays true even when mk
// is null, so a keyed call with a null key, (name, nullptr, true), still differs from a keyless
// one, (name, nullptr, false). The name is a literal typed again in each function, and the
// compiler doesn't compare it with the function's own name, so a renamed or copied function needs
// its literal changed by hand.
CallBuilder Keyed(const char* name, MXMatchKey* mk) {
  return CallBuilder(name, mk, true);
}

// For functions with no mk parameter. The null key together with false tells the builder that no
// key is expected, which is not the same as a caller passing a null one.
CallBuilder Plain(const char* name) {
  return CallBuilder(name, nullptr, false);
}

// Byte size of a caller's struct array, for the Bytes step. With a 40-byte T and count 3 it gives
// 120. A null array, a zero count or a negative count gives 0. T is deduced from the pointer, so
// each array is measured by its own entry type.
template <typename T>
size_t ArraySize(const T* array, int count) {
  // The test for count > 0 has to come before the cast: -1 turned into size_t would be the largest
  // value the type holds, and the product would be a huge size instead of 0.
  return (array && count > 0) ? sizeof(T) * static_cast<size_t>(count) : 0;
}

}  // namespace

extern "C" {

// The functions for tracing, initialization, the server environment and sign-in skip the builder
// and call the library object directly. They pass no call name, and the library method's result
// goes back to the caller unchanged.
int SetTraceFlag(int level, const char* logFile) {
  return Library::Get().SetTrace(level, logFile);
}
int MXSDK_Initialize(void) { return Library::Get().Initialize(); }
int MXSDK_UnInitialize(void) { return Library::Get().Uninitialize(); }
int SetServerEnvType(int envType, const char* serverFile) {
  return Library::Get().SetServerEnv(envType, serverFile);
}
// The pattern followed by the plain and keyed functions below: each step adds the next C
// parameter, and Done ends the chain and yields the return value. Here enable, dns, port and
// reserved go in as one to four. Swapping two Int steps would still compile and put the values in
// the wrong places, so the chain and the parameter list have to change together.
int SetInternalDNS(int enable, const char* dns, int port, int reserved) {
  return Plain("SetInternalDNS").Int(enable).Text(dns).Int(port).Int(reserved).Done();
}
// A null table is refused before the library is touched, so passing null can't be used to take
// back a table set earlier. The other three callback setters follow the same steps with their own
// member of Tables.
int SetGeneralCallBackFuction(const MXGeneralCallBackTable* table) {
  if (!table)
    return MXSDK_ERR_BAD_ARGUMENT;
  // Only one member of this local is assigned. What goes into it is the caller's pointer; the
  // table behind it is not copied in this function.
  mxsdk::Tables t;
  t.general = table;
  Library::Get().SetTables(t);
  // 0 says that the table was handed over. Nothing that SetTables does changes this value.
  return 0;
}
int SetVoIPCallBackFuction(const MXVoIPCallBackTable* table) {
  if (!table)
    return MXSDK_ERR_BAD_ARGUMENT;
  mxsdk::Tables t;
  t.voip = table;
  Library::Get().SetTables(t);
  return 0;
}
int SetConfCallBackFuction(const ConferenceCallbackTable* table) {
  if (!table)
    return MXSDK_ERR_BAD_ARGUMENT;
  mxsdk::Tables t;
  t.conference = table;
  Library::Get().SetTables(t);
  return 0;
}
int SetMessageCallBackFunction(const MXMessageCallBackTable* table) {
  if (!table)
    return MXSDK_ERR_BAD_ARGUMENT;
  mxsdk::Tables t;
  t.message = table;
  Library::Get().SetTables(t);
  return 0;
}
// Unlike the callback setters, this has no null check of its own: login goes on as it came, and
// Library::Login decides the result.
int Login(const MXLoginInfo* login) { return Library::Get().Login(login); }
int Logout(void) { return Library::Get().Logout(); }
int PublishPresence_QZ(MXMatchKey* mk, int type, int subtype, const char* userData) {
  return Keyed("PublishPresence_QZ", mk).Int(type).Int(subtype).Text(userData).Done();
}
// The struct travels as raw bytes. A null info becomes a null pointer with size 0, so Bytes is not
// told to read from it. The sizeof is worked out from the type and never reads through info.
int SetPersonInfo(MXMatchKey* mk, const MXPersonInfo* info) {
  return Keyed("SetPersonInfo", mk).Bytes(info, info ? sizeof(*info) : 0).Done();
}
int GetPersonInfo(MXMatchKey* mk, const char* userName) {
  return Keyed("GetPersonInfo", mk).Text(userName).Done();
}
// The count goes in ahead of the strings, the reverse of the struct arrays in the conference
// functions, where it follows them. It is added as given, so a negative count is still visible in
// the call. Texts gets the same count, because the array carries no length of its own.
int GetUserState(MXMatchKey* mk, const char* const* members, int count) {
  return Keyed("GetUserState", mk).Int(count).Texts(members, count).Done();
}

// The longest chain here, and the order is all that tells its arguments apart. ownerPassword comes
// before password, and both are plain strings, so exchanging them compiles without a warning.
// startTime comes before the member array here but after it in UpdateConference, so lines can't be
// copied from one chain to the other without checking.
int CreateConference(MXMatchKey* mk, const char* ownerPassword, const char* password,
                     const char* confName, int confType, int maxMemberCount, int voiceMode,
                     const char* appData, int autoClose, const char* moderator,
                     const char* startTime, const CreateMemberData* members, int memberCount,
                     int duration, int sendInvitation, int value14, int remindBeforeStart,
                     int remindBeforeEnd, int mediaType, int value18, const char* confTopic,
                     int joinState, const char* text21, int value23, int value24,
                     const char* jsonString) {
  // memberCount is added as well as the byte size, so the entry count doesn't have to be worked
  // out from the bytes. Two members give a block of 2 * sizeof(CreateMemberData) bytes followed by
  // the integer 2.
  return Keyed("CreateConference", mk)
      .Text(ownerPassword).Text(password).Text(confName).Int(confType).Int(maxMemberCount)
      .Int(voiceMode).Text(appData).Int(autoClose).Text(moderator).Text(startTime)
      .Bytes(members, ArraySize(members, memberCount)).Int(memberCount).Int(duration)
      .Int(sendInvitation).Int(value14).Int(remindBeforeStart).Int(remindBeforeEnd)
      .Int(mediaType).Int(value18).Text(confTopic).Int(joinState).Text(text21).Int(value23)
      .Int(value24).Text(jsonString).Done();
}
int DeleteConference(MXMatchKey* mk, const char* confId, const char* appData,
                     const char* jsonString) {
  return Keyed("DeleteConference", mk).Text(confId).Text(appData).Text(jsonString).Done();
}
// Close to CreateConference but not the same list: confId leads, startTime follows memberCount,
// and there is no text21 or value24. Each argument is passed on whether or not the caller means to
// change it; nothing here marks a field as left alone.
int UpdateConference(MXMatchKey* mk, const char* confId, const char* ownerPassword,
                     const char* password, const char* confName, int confType, int maxMember,
                     int voiceMode, const char* appData, int autoClose, const char* moderator,
                     const CreateMemberData* members, int memberCount, const char* startTime,
                     int duration, int sendInvitation, int remindBeforeStart,
                     int remindBeforeEnd, int value17, int value18, const char* confTopic,
                     int joinState, int value22, const char* jsonString) {
  return Keyed("UpdateConference", mk)
      .Text(confId).Text(ownerPassword).Text(password).Text(confName).Int(confType)
      .Int(maxMember).Int(voiceMode).Text(appData).Int(autoClose).Text(moderator)
      .Bytes(members, ArraySize(members, memberCount)).Int(memberCount).Text(startTime)
      .Int(duration).Int(sendInvitation).Int(remindBeforeStart).Int(remindBeforeEnd)
      .Int(value17).Int(value18).Text(confTopic).Int(joinState).Int(value22).Text(jsonString)
      .Done();
}
int GetConferenceInfo(MXMatchKey* mk, const char* confId, const char* jsonString) {
  return Keyed("GetConferenceInfo", mk).Text(confId).Text(jsonString).Done();
}
// The numbers in these names follow the position after mk, counted from one: value4 is the fourth.
// CreateConference doesn't count this way, since its value14 is the fifteenth after mk. Go by the
// order of the chain, not by the number in a name.
int GetConferenceInfoList(MXMatchKey* mk, const char* text1, const char* text2,
                          const char* text3, int value4, int value5, int value6, int value7,
                          int value8, int value9, int value10, int value11, const char* text12,
                          const char* text13) {
  return Keyed("GetConferenceInfoList", mk)
      .Text(text1).Text(text2).Text(text3).Int(value4).Int(value5).Int(value6).Int(value7)
      .Int(value8).Int(value9).Int(value10).Int(value11).Text(text12).Text(text13).Done();
}
int GetHistoryConferenceInfoList(MXMatchKey* mk, const char* text1, const char* text2,
                                 int value3, int value4, int value5, int value6,
                                 const char* text7, int value8, int value9, int value10,
                                 const char* text11, const char* text12) {
  return Keyed("GetHistoryConferenceInfoList", mk)
      .Text(text1).Text(text2).Int(value3).Int(value4).Int(value5).Int(value6).Text(text7)
      .Int(value8).Int(value9).Int(value10).Text(text11).Text(text12).Done();
}
int LockConference(MXMatchKey* mk, const char* confId, int bLock, const char* jsonString) {
  return Keyed("LockConference", mk).Text(confId).Int(bLock).Text(jsonString).Done();
}
// The first four arguments after mk are all strings: confId, password, userName, inviter. The
// compiler can't notice two of them changing places, here or at the caller.
int MemberJoinConference(MXMatchKey* mk, const char* confId, const char* password,
                         const char* userName, const char* inviter, int inviterIdType,
                         const char* appData, int mediaType, int roleId,
                         const char* phoneNumber, int joinState, const char* terminalUA,
                         const char* jsonString) {
  return Keyed("MemberJoinConference", mk)
      .Text(confId).Text(password).Text(userName).Text(inviter).Int(inviterIdType)
      .Text(appData).Int(mediaType).Int(roleId).Text(phoneNumber).Int(joinState)
      .Text(terminalUA).Text(jsonString).Done();
}
int MemberQuitConference(MXMatchKey* mk, const char* confId, const char* appData,
                         const char* jsonString) {
  return Keyed("MemberQuitConference", mk).Text(confId).Text(appData).Text(jsonString).Done();
}
// jsonString is not the last argument here, as it is in the other keyed conference functions that
// take one; value7 comes after it. The keyless member video and view functions also end in an
// integer.
int UpdateConferenceMember(MXMatchKey* mk, const char* confId, const char* memberId,
                           const char* userName, int idType, const char* appData,
                           const char* jsonString, int value7) {
  return Keyed("UpdateConferenceMember", mk)
      .Text(confId).Text(memberId).Text(userName).Int(idType).Text(appData).Text(jsonString)
      .Int(value7).Done();
}
int GetConferenceMemberInfo(MXMatchKey* mk, const char* confId, const char* memberId,
                            int idType, const char* jsonString) {
  return Keyed("GetConferenceMemberInfo", mk)
      .Text(confId).Text(memberId).Int(idType).Text(jsonString).Done();
}
int GetConferenceMemberInfoList(MXMatchKey* mk, const char* confId, int pageNo, int pageSize,
                                const char* jsonString) {
  return Keyed("GetConferenceMemberInfoList", mk)
      .Text(confId).Int(pageNo).Int(pageSize).Text(jsonString).Done();
}
int GetHistoryConferenceMemberInfoList(MXMatchKey* mk, const char* confId,
                                       const char* memberId, int memberIdType, int pageNo,
                                       int pageSize, int value6, const char* jsonString) {
  return Keyed("GetHistoryConferenceMemberInfoList", mk)
      .Text(confId).Text(memberId).Int(memberIdType).Int(pageNo).Int(pageSize).Int(value6)
      .Text(jsonString).Done();
}
// The byte size and the count can disagree. With null members and count 3, ArraySize gives 0 while
// Int still records 3, so code that reads this call should bound its walk over the entries by the
// size of the block as well as by the count.
int ConferenceInviteMember(MXMatchKey* mk, const char* confId, const InviteMemberData* members,
                           int count, int callImmediately, const char* appData,
                           const char* jsonString) {
  return Keyed("ConferenceInviteMember", mk)
      .Text(confId).Bytes(members, ArraySize(members, count)).Int(count).Int(callImmediately)
      .Text(appData).Text(jsonString).Done();
}
int ConferenceMemberRejectInvitation(MXMatchKey* mk, const char* confId, const char* text2,
                                     const char* text3, const char* jsonString) {
  return Keyed("ConferenceMemberRejectInvitation", mk)
      .Text(confId).Text(text2).Text(text3).Text(jsonString).Done();
}
// The entries are MemberRefData, not the InviteMemberData used for inviting. ArraySize takes the
// entry size from the pointer type, so changing the parameter's type changes the number of bytes
// without any edit to the chain.
int ConferenceKickoutMember(MXMatchKey* mk, const char* confId, const MemberRefData* members,
                            int count, const char* appData, const char* jsonString) {
  return Keyed("ConferenceKickoutMember", mk)
      .Text(confId).Bytes(members, ArraySize(members, count)).Int(count).Text(appData)
      .Text(jsonString).Done();
}
int SetConferenceMemberRole(MXMatchKey* mk, const char* confId, const char* memberId,
                            int memberIdType, int roleId, const char* jsonString) {
  return Keyed("SetConferenceMemberRole", mk)
      .Text(confId).Text(memberId).Int(memberIdType).Int(roleId).Text(jsonString).Done();
}
// bAllMember doesn't change what is packed. The member array and its count are added even when the
// flag is set, and choosing between the two is left to whoever handles the call.
int ConferenceSendCmd(MXMatchKey* mk, const char* confId, int bAllMember,
                      const MemberRefData* members, int count, const char* cmdData,
                      const char* jsonString) {
  return Keyed("ConferenceSendCmd", mk)
      .Text(confId).Int(bAllMember).Bytes(members, ArraySize(members, count)).Int(count)
      .Text(cmdData).Text(jsonString).Done();
}
// Here unchangable stands between confId and bAllMember, while ConferenceSendCmd has bAllMember
// straight after confId. All the flags are ints, so a chain copied from one to the other would
// compile with its flags shifted by one place.
int ConferenceMediaControl(MXMatchKey* mk, const char* confId, int unchangable, int bAllMember,
                           const MemberRefData* members, int count, int action,
                           const char* appData, const char* jsonString) {
  return Keyed("ConferenceMediaControl", mk)
      .Text(confId).Int(unchangable).Int(bAllMember).Bytes(members, ArraySize(members, count))
      .Int(count).Int(action).Text(appData).Text(jsonString).Done();
}
// Uses a third entry type, RecordMemberData. The array, its count and value3 are added in the
// order of the parameters, with jsonString last.
int ConferenceRecord(MXMatchKey* mk, const char* confId, const RecordMemberData* members,
                     int count, int value3, const char* jsonString) {
  return Keyed("ConferenceRecord", mk)
      .Text(confId).Bytes(members, ArraySize(members, count)).Int(count).Int(value3)
      .Text(jsonString).Done();
}
int GetConferenceRecordList(MXMatchKey* mk, const char* confId, int value2, int value3,
                            int value4) {
  return Keyed("GetConferenceRecordList", mk)
      .Text(confId).Int(value2).Int(value3).Int(value4).Done();
}
int ConferenceStartPublishVideo(MXMatchKey* mk, const char* confId, const char* jsonString) {
  return Keyed("ConferenceStartPublishVideo", mk).Text(confId).Text(jsonString).Done();
}
int ConferenceStopPublishVideo(MXMatchKey* mk, const char* confId, const char* jsonString) {
  return Keyed("ConferenceStopPublishVideo", mk).Text(confId).Text(jsonString).Done();
}
int ConferenceStartScreenSharing(MXMatchKey* mk, const char* confId, const char* jsonString) {
  return Keyed("ConferenceStartScreenSharing", mk).Text(confId).Text(jsonString).Done();
}
int ConferenceStopScreenSharing(MXMatchKey* mk, const char* confId, const char* jsonString) {
  return Keyed("ConferenceStopScreenSharing", mk).Text(confId).Text(jsonString).Done();
}
// Starting and stopping voice take an extra value2 before jsonString, which the matching video and
// screen sharing functions don't have. The start and stop forms have the same parameters and
// differ only in the call name.
int ConferenceStartPublishVoice(MXMatchKey* mk, const char* confId, int value2,
                                const char* jsonString) {
  return Keyed("ConferenceStartPublishVoice", mk).Text(confId).Int(value2).Text(jsonString)
      .Done();
}
int ConferenceStopPublishVoice(MXMatchKey* mk, const char* confId, int value2,
                               const char* jsonString) {
  return Keyed("ConferenceStopPublishVoice", mk).Text(confId).Int(value2).Text(jsonString)
      .Done();
}
// Has no mk, so the call is built by Plain although it concerns a conference. The caller gets
// nothing back from this function but the returned int.
int ConferenceRequestMemberVideo(const char* confId, const char* text2, const char* member,
                                 int mediaSourceType, int value5, int value6, int value7,
                                 const char* jsonString, int value9) {
  return Plain("ConferenceRequestMemberVideo")
      .Text(confId).Text(text2).Text(member).Int(mediaSourceType).Int(value5).Int(value6)
      .Int(value7).Text(jsonString).Int(value9).Done();
}
int ConferenceCancelMemberVideo(const char* confId, const char* text2, const char* member,
                                int mediaSourceType, const char* jsonString, int value6) {
  return Plain("ConferenceCancelMemberVideo")
      .Text(confId).Text(text2).Text(member).Int(mediaSourceType).Text(jsonString).Int(value6)
      .Done();
}
int ConferenceResetMemberView(const char* confId, const char* text2, int value3, int value4,
                              int value5, int value6, const char* jsonString, int value8) {
  return Plain("ConferenceResetMemberView")
      .Text(confId).Text(text2).Int(value3).Int(value4).Int(value5).Int(value6)
      .Text(jsonString).Int(value8).Done();
}
// Both limits go on as given. Nothing here checks that tryMinDuration is no larger than
// tryMaxDuration, or that either is positive.
int ConferenceExtendDuration(MXMatchKey* mk, const char* confId, int tryMinDuration,
                             int tryMaxDuration) {
  return Keyed("ConferenceExtendDuration", mk)
      .Text(confId).Int(tryMinDuration).Int(tryMaxDuration).Done();
}

// msgIdOut is an output, so it has its own builder step instead of Text, which takes a string to
// be read. It keeps its place between userData and jsonString. No size is passed with it, so the
// buffer length is a fixed agreement with the caller.
int SendTextMessageEX(MXMatchKey* mk, const char* receiver, const char* message, int type,
                      const char* userData, char* msgIdOut, const char* jsonString) {
  return Keyed("SendTextMessageEX", mk)
      .Text(receiver).Text(message).Int(type).Text(userData).MsgIdOut(msgIdOut)
      .Text(jsonString).Done();
}
int SendMediaMessage(MXMatchKey* mk, const char* receiver, const char* fileName, int type,
                     const char* userData, char* msgIdOut) {
  return Keyed("SendMediaMessage", mk)
      .Text(receiver).Text(fileName).Int(type).Text(userData).MsgIdOut(msgIdOut).Done();
}
// The arguments up to msgIdOut are those of SendMediaMessage in the same order, and the additional
// ones follow. The call has its own name, so a backend can tell the two forms apart without
// counting arguments.
int SendMediaMessageEX(MXMatchKey* mk, const char* receiver, const char* fileName, int type,
                       const char* userData, char* msgIdOut, const char* offsetJson,
                       const char* jsonString, int number, const char* uuid,
                       const char* text11) {
  return Keyed("SendMediaMessageEX", mk)
      .Text(receiver).Text(fileName).Int(type).Text(userData).MsgIdOut(msgIdOut)
      .Text(offsetJson).Text(jsonString).Int(number).Text(uuid).Text(text11).Done();
}
// Five strings in a row, from sender to msgId, with only type at the end to break the pattern. A
// mix-up of url and fileName would not be caught by the compiler.
int DownloadFileMessage(MXMatchKey* mk, const char* sender, const char* receiver,
                        const char* url, const char* fileName, const char* msgId, int type) {
  return Keyed("DownloadFileMessage", mk)
      .Text(sender).Text(receiver).Text(url).Text(fileName).Text(msgId).Int(type).Done();
}
// The key comes by value here, not as an address, so it is an ordinary integer argument and the
// call is built by Plain. Building it with Keyed would need the address of a key, which this
// function doesn't receive.
int CancelUploadOrDownloadNOW(int matchKey) {
  return Plain("CancelUploadOrDownloadNOW").Int(matchKey).Done();
}
// type comes before msgId here and after it in WithDrawMessage. The two functions look alike, but
// their chains are not interchangeable.
int DeleteMessage(MXMatchKey* mk, int type, const char* msgId) {
  return Keyed("DeleteMessage", mk).Int(type).Text(msgId).Done();
}
int WithDrawMessage(MXMatchKey* mk, const char* msgId, int type) {
  return Keyed("WithDrawMessage", mk).Text(msgId).Int(type).Done();
}
int SetTopContact(MXMatchKey* mk, const char* contact, int isTop) {
  return Keyed("SetTopContact", mk).Text(contact).Int(isTop).Done();
}
int GetTopContact(MXMatchKey* mk) { return Keyed("GetTopContact", mk).Done(); }
int ReadMessage(MXMatchKey* mk, const char* msgId) {
  return Keyed("ReadMessage", mk).Text(msgId).Done();
}
int SetConfirmMsgVersionFrequency(int number) {
  return Plain("SetConfirmMsgVersionFrequency").Int(number).Done();
}
int SetFetchMessageFromLast(int flag) {
  return Plain("SetFetchMessageFromLast").Int(flag).Done();
}

// Three of the ints are separated by strings, but permission and isDismiss stand side by side, so
// those two are the ones to watch when the list changes.
int CreateGroup(MXMatchKey* mk, const char* groupName, int type, const char* province,
                const char* city, int scope, const char* declared, int permission,
                int isDismiss, const char* groupDomain, int isDiscuss) {
  return Keyed("CreateGroup", mk)
      .Text(groupName).Int(type).Text(province).Text(city).Int(scope).Text(declared)
      .Int(permission).Int(isDismiss).Text(groupDomain).Int(isDiscuss).Done();
}
int DismissGroup(MXMatchKey* mk, const char* groupId) {
  return Keyed("DismissGroup", mk).Text(groupId).Done();
}
int QuitGroup(MXMatchKey* mk, const char* groupId) {
  return Keyed("QuitGroup", mk).Text(groupId).Done();
}
int JoinGroup(MXMatchKey* mk, const char* groupId, const char* declared) {
  return Keyed("JoinGroup", mk).Text(groupId).Text(declared).Done();
}
int ReplyRequestJoinGroup(MXMatchKey* mk, const char* groupId, const char* member,
                          int confirm) {
  return Keyed("ReplyRequestJoinGroup", mk).Text(groupId).Text(member).Int(confirm).Done();
}
// As in GetUserState, the count is added before the strings. confirm follows the list, so it is
// the last argument and not a second count.
int InviteJoinGroup(MXMatchKey* mk, const char* groupId, const char* declared,
                    const char* const* members, int count, int confirm) {
  return Keyed("InviteJoinGroup", mk)
      .Text(groupId).Text(declared).Int(count).Texts(members, count).Int(confirm).Done();
}
int ReplyInviteJoinGroup(MXMatchKey* mk, const char* groupId, const char* invitor,
                         int confirm) {
  return Keyed("ReplyInviteJoinGroup", mk).Text(groupId).Text(invitor).Int(confirm).Done();
}
int QueryOwnGroup(MXMatchKey* mk, const char* borderGroupId, int pageSize, int target) {
  return Keyed("QueryOwnGroup", mk).Text(borderGroupId).Int(pageSize).Int(target).Done();
}
int QueryGroupDetail(MXMatchKey* mk, const char* groupId) {
  return Keyed("QueryGroupDetail", mk).Text(groupId).Done();
}
// The fields to change arrive together in one struct, so this chain has a single step. A new field
// in GroupModifyData is carried along without an edit here, because the size comes from the type.
// Null gives size 0.
int ModifyGroup(MXMatchKey* mk, const GroupModifyData* modification) {
  return Keyed("ModifyGroup", mk)
      .Bytes(modification, modification ? sizeof(*modification) : 0).Done();
}
int SearchPublicGroups(MXMatchKey* mk, int searchType, const char* keyword) {
  return Keyed("SearchPublicGroups", mk).Int(searchType).Text(keyword).Done();
}
int SearchPublicGroupsPaging(MXMatchKey* mk, int searchType, const char* keyword, int pageNo,
                             int pageSize) {
  return Keyed("SearchPublicGroupsPaging", mk)
      .Int(searchType).Text(keyword).Int(pageNo).Int(pageSize).Done();
}
int QueryGroupMember(MXMatchKey* mk, const char* groupId, const char* borderMember,
                     int pageSize) {
  return Keyed("QueryGroupMember", mk).Text(groupId).Text(borderMember).Int(pageSize).Done();
}
int DeleteGroupMember(MXMatchKey* mk, const char* groupId, const char* member) {
  return Keyed("DeleteGroupMember", mk).Text(groupId).Text(member).Done();
}
int QueryGroupMemberCard(MXMatchKey* mk, const char* groupId, const char* member) {
  return Keyed("QueryGroupMemberCard", mk).Text(groupId).Text(member).Done();
}
int ModifyMemberCard(MXMatchKey* mk, const GroupMemberCardData* card) {
  return Keyed("ModifyMemberCard", mk).Bytes(card, card ? sizeof(*card) : 0).Done();
}
int ForbidMemberSpeak(MXMatchKey* mk, const char* groupId, const char* member, int isBan) {
  return Keyed("ForbidMemberSpeak", mk).Text(groupId).Text(member).Int(isBan).Done();
}
int SetGroupMessageRule(MXMatchKey* mk, const char* groupId, int notice) {
  return Keyed("SetGroupMessageRule", mk).Text(groupId).Int(notice).Done();
}
int SetGroupMemberRole(MXMatchKey* mk, const char* groupId, const char* member, int role) {
  return Keyed("SetGroupMemberRole", mk).Text(groupId).Text(member).Int(role).Done();
}

int StartVoiceRecording(const char* fileName, const char* sessionId) {
  return Plain("StartVoiceRecording").Text(fileName).Text(sessionId).Done();
}
int StopVoiceRecording(void) { return Plain("StopVoiceRecording").Done(); }
int PlayVoiceMsg(const char* fileName, const char* sessionId) {
  return Plain("PlayVoiceMsg").Text(fileName).Text(sessionId).Done();
}
int StopVoiceMsg(void) { return Plain("StopVoiceMsg").Done(); }
// The result is set to zero first, so the caller reads a definite number even if nothing is
// written later. Unlike the other functions that zero a result, this one also puts the address
// into the call, which lets whoever handles it reach the caller's int.
int GetVoiceDuration(const char* fileName, int* duration) {
  if (duration)
    *duration = 0;
  return Plain("GetVoiceDuration").Text(fileName).Pointer(duration).Done();
}
int PrintScreen(int x, int y, int width, int height) {
  return Plain("PrintScreen").Int(x).Int(y).Int(width).Int(height).Done();
}
int SaveAsPic(const char* fileName, const char* filePath, int fileType) {
  return Plain("SaveAsPic").Text(fileName).Text(filePath).Int(fileType).Done();
}

int MakeCallBack(MXMatchKey* mk, const char* caller, const char* called,
                 const char* callerDisplay, const char* calledDisplay) {
  return Keyed("MakeCallBack", mk)
      .Text(caller).Text(called).Text(callerDisplay).Text(calledDisplay).Done();
}
int MakeCall(MXMatchKey* mk, int callType, const char* called) {
  return Keyed("MakeCall", mk).Int(callType).Text(called).Done();
}
int MakeCallEx(MXMatchKey* mk, int callType, const char* called, const char* code) {
  return Keyed("MakeCallEx", mk).Int(callType).Text(called).Text(code).Done();
}
int AcceptCall(const char* callId) { return Plain("AcceptCall").Text(callId).Done(); }
int ReleaseCall(const char* callId, int reason) {
  return Plain("ReleaseCall").Text(callId).Int(reason).Done();
}
// The char is added as an integer holding its character code: with ASCII, '5' goes in as 53, not
// as 5. Whoever reads the call has to turn it back into a character.
int SendDTMF(const char* callId, char dtmf) {
  return Plain("SendDTMF").Text(callId).Int(dtmf).Done();
}
const char* GetCurrentCall(void) {
  // Done's result is dropped because this function returns text and has no way to report a code.
  // The call is still built and finished, so it goes the same way as the others.
  Plain("GetCurrentCall").Done();
  // No call runs through this library's backends yet.
  return "";
}
int SetMute(int mute) { return Plain("SetMute").Int(mute).Done(); }
// There is no output parameter, so the number from Done is the whole answer, and a status and an
// error code share the same int. GetCodecEnabled works the same way.
int GetMuteStatus(void) { return Plain("GetMuteStatus").Done(); }
int SetLocalCamera(const char* callId, int on) {
  return Plain("SetLocalCamera").Text(callId).Int(on).Done();
}
int SetLocalShareDevice(const char* number, int on) {
  return Plain("SetLocalShareDevice").Text(number).Int(on).Done();
}
int SetAudioConfigEnabled(int type, int enabled, int mode) {
  return Plain("SetAudioConfigEnabled").Int(type).Int(enabled).Int(mode).Done();
}
// Either pointer may be null when the caller wants only the other value. The pointers are not put
// into the call, which carries just type, so the zeros written here are what the caller reads
// afterwards.
int GetAudioConfigEnabled(int type, int* enabled, int* mode) {
  if (enabled)
    *enabled = 0;
  if (mode)
    *mode = 0;
  return Plain("GetAudioConfigEnabled").Int(type).Done();
}
int SetCodecEnabled(int type, int enabled) {
  return Plain("SetCodecEnabled").Int(type).Int(enabled).Done();
}
int SetCodecRed(int flag) { return Plain("SetCodecRed").Int(flag).Done(); }
int GetCodecEnabled(int type) { return Plain("GetCodecEnabled").Int(type).Done(); }
int SetCodecNack(int audioNack, int videoNack) {
  return Plain("SetCodecNack").Int(audioNack).Int(videoNack).Done();
}
// Both results are cleared on their own, so a null for one doesn't keep the other from being set.
// The call itself has no arguments.
int GetCodecNack(int* audioNack, int* videoNack) {
  if (audioNack)
    *audioNack = 0;
  if (videoNack)
    *videoNack = 0;
  return Plain("GetCodecNack").Done();
}
int GetCallStatistics(const char* callId, int video, MXCallStatistics* statistics) {
  // Clears the whole struct before the call, so its fields read as zero whatever Done returns. The
  // size comes from the struct type, so fields added to it later are covered too. A null pointer
  // skips the clearing, but the call is made all the same.
  if (statistics)
    std::memset(statistics, 0, sizeof(*statistics));
  return Plain("GetCallStatistics").Text(callId).Int(video).Done();
}
// The views come as void pointers with no size, so only their addresses can go into the call;
// there is no length by which to copy what they point to. The caller goes on owning the views.
int SetVideoView(void* view, void* localView) {
  return Plain("SetVideoView").Pointer(view).Pointer(localView).Done();
}
int SetVideoViewEX(void* view, void* localView, void* remoteShareView, void* localShareView) {
  return Plain("SetVideoViewEX")
      .Pointer(view).Pointer(localView).Pointer(remoteShareView).Pointer(localShareView)
      .Done();
}
// fps uses the Double step, so a rate such as 29.97 keeps its fraction. An Int step in its place
// would cut it to 29. SelectCamera takes its fps as an int.
int SetLevelIdc(int width, int height, double fps, int level) {
  return Plain("SetLevelIdc").Int(width).Int(height).Double(fps).Int(level).Done();
}
int ResetVideoView(const char* callId, void* view, void* localView) {
  return Plain("ResetVideoView").Text(callId).Pointer(view).Pointer(localView).Done();
}
int SetVideoBitRates(int bitrates) { return Plain("SetVideoBitRates").Int(bitrates).Done(); }
int SetRing(const char* fileName) { return Plain("SetRing").Text(fileName).Done(); }
int SetRingback(const char* fileName) { return Plain("SetRingback").Text(fileName).Done(); }
int RequestSwitchCallMediaType(const char* callId, int video) {
  return Plain("RequestSwitchCallMediaType").Text(callId).Int(video).Done();
}
int ResponseSwitchCallMediaType(const char* callId, int video) {
  return Plain("ResponseSwitchCallMediaType").Text(callId).Int(video).Done();
}
int GetCameraInfo(const MXCameraInfo** entries) {
  // The caller's pointer is cleared before the call, so it can't be left holding an address from
  // an earlier query.
  if (entries)
    *entries = nullptr;
  Plain("GetCameraInfo").Done();
  // The return value is an entry count, so Done's result is not returned: an error code would be
  // taken for a number of entries. 0 matches the null array, and a loop bounded by it never
  // touches the pointer. The microphone, speaker, screen and window queries do the same.
  return 0;
}
int SelectCamera(int cameraIndex, int capabilityIndex, int fps, int rotate, int force) {
  return Plain("SelectCamera")
      .Int(cameraIndex).Int(capabilityIndex).Int(fps).Int(rotate).Int(force).Done();
}
int GetMicroPhoneInfo(const MXMicroPhoneInfo** entries) {
  if (entries)
    *entries = nullptr;
  Plain("GetMicroPhoneInfo").Done();
  return 0;
}
int SelectMicroPhone(int index) { return Plain("SelectMicroPhone").Int(index).Done(); }
int GetSpeakerInfo(const MXSpeakerInfo** entries) {
  if (entries)
    *entries = nullptr;
  Plain("GetSpeakerInfo").Done();
  return 0;
}
int SelectSpeaker(int index) { return Plain("SelectSpeaker").Int(index).Done(); }
// The three results are independent, and a caller may pass null for the ones it doesn't need. The
// call carries only callId.
int GetNetworkStatistic(const char* callId, int64_t* value1, int64_t* value2,
                        int64_t* value3) {
  // The braces make a temporary list of the three pointers, so one null test serves them all. v is
  // a copy of a pointer, and *v writes to the caller's variable.
  for (int64_t* v : {value1, value2, value3}) {
    if (v)
      *v = 0;
  }
  return Plain("GetNetworkStatistic").Text(callId).Done();
}
int GetSpeakerVolume(unsigned int* volume) {
  if (volume)
    *volume = 0;
  return Plain("GetSpeakerVolume").Done();
}
int SetSpeakerVolume(unsigned int volume) {
  return Plain("SetSpeakerVolume").Int(volume).Done();
}
int SetDtxEnabled(int enabled) { return Plain("SetDtxEnabled").Int(enabled).Done(); }
int SetSelfPhoneNumber(const char* phoneNumber) {
  return Plain("SetSelfPhoneNumber").Text(phoneNumber).Done();
}
int SetSelfName(const char* nickName) { return Plain("SetSelfName").Text(nickName).Done(); }
int StartRecordScreen(const char* callId, const char* fileName, int bitrate, int fps,
                      int type) {
  return Plain("StartRecordScreen")
      .Text(callId).Text(fileName).Int(bitrate).Int(fps).Int(type).Done();
}
// The arguments up to type match StartRecordScreen, and a rectangle follows as left, top, width,
// height. The last two are a size and not the right and bottom edges: an area from (100, 50) to
// (740, 530) is passed as 100, 50, 640, 480.
int StartRecordScreenEx(const char* callId, const char* fileName, int bitrate, int fps,
                        int type, int left, int top, int width, int height) {
  return Plain("StartRecordScreenEx")
      .Text(callId).Text(fileName).Int(bitrate).Int(fps).Int(type).Int(left).Int(top)
      .Int(width).Int(height).Done();
}
int StopRecordScreen(const char* callId) {
  return Plain("StopRecordScreen").Text(callId).Done();
}
// window goes in as a bare address, like the views above. Nothing here checks the index, the size
// or the rotation.
int StartCameraPreview(int cameraIndex, int width, int height, int rotate, void* window) {
  return Plain("StartCameraPreview")
      .Int(cameraIndex).Int(width).Int(height).Int(rotate).Pointer(window).Done();
}
int StopCameraPreview(void) { return Plain("StopCameraPreview").Done(); }
int TestMicroPhone(void) { return Plain("TestMicroPhone").Done(); }
int TestMicroPhoneStop(void) { return Plain("TestMicroPhoneStop").Done(); }
int TestSpeakerStart(const char* fileName, int interval, int ringMode) {
  return Plain("TestSpeakerStart").Text(fileName).Int(interval).Int(ringMode).Done();
}
int TestSpeakerStop(int ringMode) { return Plain("TestSpeakerStop").Int(ringMode).Done(); }
int SetMicVolume(unsigned int volume) { return Plain("SetMicVolume").Int(volume).Done(); }
// The result is an array of plain 64-bit ids, not of structs as in the other list queries, so the
// parameter is a pointer to a const int64_t pointer.
int GetShareScreenInfo(const int64_t** ids) {
  if (ids)
    *ids = nullptr;
  Plain("GetShareScreenInfo").Done();
  return 0;
}
int GetShareWindowInfo(const MXShareWindowInfo** entries) {
  if (entries)
    *entries = nullptr;
  Plain("GetShareWindowInfo").Done();
  return 0;
}
// id needs the Int64 step because it is 64 bits wide; through a 32-bit int, 4294967297 would
// arrive as 1. scale is widened from float to double, which is exact, so the value read back is
// the same as the one passed.
int SelectShareDevice(int type, int64_t id, int maxFps, float scale) {
  return Plain("SelectShareDevice").Int(type).Int64(id).Int(maxFps).Double(scale).Done();
}
int SetShareScaleMode(int mode, int width, int height) {
  return Plain("SetShareScaleMode").Int(mode).Int(width).Int(height).Done();
}

}  // extern "C"
