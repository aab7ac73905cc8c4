// The header's tables and the library's exported functions.

#include <dlfcn.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "mxsdk/mxsdk.h"

namespace {

// Pins down the binary contract between mxsdk.h and the programs that load the library: sizes of
// callback tables, offsets inside a packed record, and the names under which functions are
// exported. The first two tests look only at what the compiler makes of the header, so they fail
// on a changed declaration without any call into the library. The last one asks the dynamic loader
// about each name in kFunctions. No test initializes the library or signs in, and they share no
// state, so their order is free.
TEST(MxsdkLayout, CallbackTablesHaveTheLibrarysSlotCounts) {
  struct Case {
    const char* table;
    size_t size;
    // Slots are counted in pointers, so the expected size follows the platform: 58 slots make 464
    // bytes with 8-byte pointers and 232 with 4-byte ones. A slot added, dropped or widened
    // changes the size; two slots swapped do not, so this check says nothing about their order.
    size_t slots;
  };
  const Case cases[] = {
      {"ConferenceCallbackTable", sizeof(ConferenceCallbackTable), 58},
      {"MXMessageCallBackTable", sizeof(MXMessageCallBackTable), 48},
      {"MXVoIPCallBackTable", sizeof(MXVoIPCallBackTable), 30},
      {"MXGeneralCallBackTable", sizeof(MXGeneralCallBackTable), 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.size, c.slots * sizeof(void*)) << c.table;
}

// These offsets hold only while the record is packed to 4 bytes. Neither 34284 nor 47132 is a
// multiple of 8, so a compiler that aligns 64-bit integers to 8 would insert 4 bytes before each
// field and shift all that follows.
TEST(MxsdkLayout, SixtyFourBitFieldsLieOnFourByteOffsets) {
  // The library's 32-bit layout: no padding before the 64-bit sizes.
  EXPECT_EQ(offsetof(MXMessageInfo, fileSize), 34284u);
  EXPECT_EQ(offsetof(MXMessageInfo, originFileSize), 47132u);
  // The last 64-bit field ends the record: 47132 + 8 = 47140. With 8-byte alignment the size would
  // be rounded up to a multiple of 8, and the elements of an array would lie at other distances.
  EXPECT_EQ(sizeof(MXMessageInfo), 47140u);
  EXPECT_EQ(alignof(MXMessageInfo), 4u);
}

// Every function the agents call, by family.
const char* const kFunctions[] = {
    "SetTraceFlag", "MXSDK_Initialize", "MXSDK_UnInitialize", "SetServerEnvType",
    "SetInternalDNS", "SetGeneralCallBackFuction", "SetVoIPCallBackFuction",
    "SetConfCallBackFuction", "SetMessageCallBackFunction", "Login", "Logout",
    "PublishPresence_QZ", "SetPersonInfo", "GetPersonInfo", "GetUserState",
    // conferences
    "CreateConference", "DeleteConference", "UpdateConference", "GetConferenceInfo",
    "GetConferenceInfoList", "GetHistoryConferenceInfoList", "LockConference",
    "MemberJoinConference", "MemberQuitConference", "UpdateConferenceMember",
    "GetConferenceMemberInfo", "GetConferenceMemberInfoList",
    "GetHistoryConferenceMemberInfoList", "ConferenceInviteMember",
    "ConferenceMemberRejectInvitation", "ConferenceKickoutMember", "SetConferenceMemberRole",
    "ConferenceSendCmd", "ConferenceMediaControl", "ConferenceRecord",
    "GetConferenceRecordList", "ConferenceStartPublishVideo", "ConferenceStopPublishVideo",
    "ConferenceStartScreenSharing", "ConferenceStopScreenSharing",
    "ConferenceStartPublishVoice", "ConferenceStopPublishVoice",
    "ConferenceRequestMemberVideo", "ConferenceCancelMemberVideo",
    "ConferenceResetMemberView", "ConferenceExtendDuration",
    // messages
    "SendTextMessageEX", "SendMediaMessage", "SendMediaMessageEX", "DownloadFileMessage",
    "CancelUploadOrDownloadNOW", "DeleteMessage", "WithDrawMessage", "SetTopContact",
    "GetTopContact", "ReadMessage", "SetConfirmMsgVersionFrequency", "SetFetchMessageFromLast",
    // groups, voice messages, screen capture
    "CreateGroup", "DismissGroup", "QuitGroup", "JoinGroup", "ReplyRequestJoinGroup",
    "InviteJoinGroup", "ReplyInviteJoinGroup", "QueryOwnGroup", "QueryGroupDetail",
    "ModifyGroup", "SearchPublicGroups", "SearchPublicGroupsPaging", "QueryGroupMember",
    "DeleteGroupMember", "QueryGroupMemberCard", "ModifyMemberCard", "ForbidMemberSpeak",
    "SetGroupMessageRule", "SetGroupMemberRole", "StartVoiceRecording", "StopVoiceRecording",
    "PlayVoiceMsg", "StopVoiceMsg", "GetVoiceDuration", "PrintScreen", "SaveAsPic",
    // calls and devices
    "MakeCallBack", "MakeCall", "MakeCallEx", "AcceptCall", "ReleaseCall", "SendDTMF",
    "GetCurrentCall", "SetMute", "GetMuteStatus", "SetLocalCamera", "SetLocalShareDevice",
    "SetAudioConfigEnabled", "GetAudioConfigEnabled", "SetCodecEnabled", "SetCodecRed",
    "GetCodecEnabled", "SetCodecNack", "GetCodecNack", "GetCallStatistics", "SetVideoView",
    "SetVideoViewEX", "SetLevelIdc", "ResetVideoView", "SetVideoBitRates", "SetRing",
    "SetRingback", "RequestSwitchCallMediaType", "ResponseSwitchCallMediaType",
    "GetCameraInfo", "SelectCamera", "GetMicroPhoneInfo", "SelectMicroPhone",
    "GetSpeakerInfo", "SelectSpeaker", "GetNetworkStatistic", "GetSpeakerVolume",
    "SetSpeakerVolume", "SetDtxEnabled", "SetSelfPhoneNumber", "SetSelfName",
    "StartRecordScreen", "StartRecordScreenEx", "StopRecordScreen", "StartCameraPreview",
    "StopCameraPreview", "TestMicroPhone", "TestMicroPhoneStop", "TestSpeakerStart",
    "TestSpeakerStop", "SetMicVolume", "GetShareScreenInfo", "GetShareWindowInfo",
    "SelectShareDevice", "SetShareScaleMode",
};

// A null file name gives a handle on the running program itself, and a lookup through it also
// covers the libraries loaded with it at startup. A function that lost its C linkage would be
// exported under a mangled name and count as missing here.
TEST(MxsdkLayout, LibraryExportsEveryFunctionUnderItsCName) {
  // Imported by name, as the client's loader does: C linkage, no mangling.
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  // Names are gathered instead of failing at the first, so that one run tells how many are absent.
  std::vector<std::string> missing;
  for (const char* name : kFunctions) {
    if (!dlsym(self, name))
      missing.push_back(name);
  }
  // The message is built only on failure, but the conditional keeps front() from being called on
  // an empty vector in any case.
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << (missing.empty() ? "" : missing.front());
  dlclose(self);
}

}  // namespace
