#!/usr/bin/python3
"""The byte layout of the library's records on this build, one row per field:
record, field, offset. Offsets after a pointer lie 4 bytes further on than in
the 32-bit build. Writes mxsdk_layout.h (static_asserts) and is the table the
pahole check compares against (mxsdk_layout_integration_test)."""
import sys

P = 8  # pointer size here
LAYOUT = {
 "CreateMemberData": (784, [("memberId",0),("memberIdType",260),("deviceType",264),("text4",268),("text5",525)]),
 "InviteMemberData": (788, [("memberId",0),("memberIdType",260),("deviceType",264),("text4",268),("text5",525)]),
 "MemberRefData": (268, [("memberId",0),("memberIdType",260),("deviceType",264)]),
 "RecordMemberData": (264, [("memberId",0),("memberIdType",260)]),
 "ConferenceMemberData": (2376, [("memberId",0),("text2",257),("memberIdType",516),("value4",520),("flags",524),("value6",528),("text7",532),("text8",597),("text9",662),("text10",727),("text11",984),("text12",1018),("text13",1275),("text14",2299),("text15",2333),("deviceType",2368),("value17",2372)]),
 "ConferenceInfoData": (4736, [("confId",0),("text2",257),("value3",516),("text4",520),("value5",652),("text6",656),("text7",785),("value8",916),("value9",920),("value10",924),("text11",928),("value12",996),("text13",1000),("text14",2024),("text15",2089),("text16",2154),("value17",2220),("value18",2224),("value19",2228),("value20",2232),("value21",2236),("value22",2240),("text23",2244),("memberCount",2376),("members",2380),("value26",2384+4),("text27",2388+4),("value28",2456+4),("text29",2460+4),("value30",3488+4),("text31",3492+4),("value32",4520+4),("text33",4524+4),("value34",4656+4),("text35",4660+4)]),
 "FailedMemberData": (300, [("memberId",0),("memberIdType",260),("text3",264)]),
 "RecordingFileData": (460, [("text1",0),("text2",65),("value3",324),("text4",328),("text5",393)]),
 "NotificationMemberData": (268, [("memberId",0),("memberIdType",260),("deviceType",264)]),
 "NotificationMemberDetailData": (1668, [("memberId",0),("memberIdType",260),("deviceType",264),("text4",268),("text5",525),("value6",1552),("text7",1556),("value8",1664)]),
 "ConferenceNotificationData": (5432, [("type",68),("confId",72),("text3",201),("text4",458),("text5",715),("text6",780),("text7",845),("state",880),("value9",884),("value10",888),("value11",892),("action",896),("memberId",900),("memberIdType",1160),("text15",1164),("text16",1229),("value17",1296),("inviter",1300),("inviterIdType",1560),("text20",1564),("invitationId",1629),("invitee",2142),("inviteeIdType",2272),("memberCount",2276),("members",2280),("memberDetailCount",2284+4),("memberDetails",2288+4),("value28",2292+8),("cause",2296+8),("cmdData",2330+8),("appData",3354+8),("value32",4380+8),("value33",4384+8),("value34",4388+8),("value35",5420+8)]),
 "InviteNotificationData": (2096, [("text1",0),("value2",516),("text3",520),("text4",554),("text6",619),("text7",788),("value8",856),("text9",1072)]),
 "AppointmentNotificationData": (1268, [("value1",0),("text2",4),("text3",38),("text4",103),("text5",137),("text6",171),("value7",236),("value8",240),("text9",244)]),
 "ReminderNotificationData": (108, [("value1",0),("text2",4),("text3",38),("value4",104)]),
 "EndNotificationData": (1064, [("value1",0),("text2",4),("text3",38)]),
 "ParticipantData": (268, [("memberId",0),("memberIdType",260),("deviceType",264)]),
 "MXLoginInfo": (28+6*4, [("loginType",0),("userId",4),("text2",4+P),("appId",4+2*P),("appToken",4+3*P),("text5",4+4*P),("text6",4+5*P)]),
 "MXPersonInfo": (1468, [("value1",0),("value2",4),("value3",8),("text1",12),("text2",141),("text3",162)]),
 "MXPersonState": (4392, [("text1",0),("text2",129),("text3",258),("text4",279),("value1",4376),("value2",4380),("value3",4384),("value4",4388)]),
 "MXCameraCapability": (12, [("width",0),("height",4),("maxFps",8)]),
 "MXCameraInfo": (532, [("index",0),("name",4),("id",261),("capabilityCount",520),("capabilities",524)]),
 "MXMicroPhoneInfo": (264, [("index",0),("name",4),("id",133)]),
 "MXSpeakerInfo": (264, [("index",0),("name",4),("id",133)]),
 "MXShareWindowInfo": (524, [("id",0),("name",8)]),
 "MXCallStatistics": (36, [("values",0)]),
 "MXVoIPCallMsg": (204, [("eCode",0),("callType",4),("callId",8),("caller",73),("callee",138)]),
 "MXCallBackInfo": (216, [("caller",0),("called",65),("callerDisplay",130),("calledDisplay",151)]),
 "MXVoIPComingInfo": (392, [("value1",0),("text1",4),("text2",69),("text3",134),("text4",263)]),
 "MXMessageInfo": (47140, [("msgType",0),("msgId",4),("dateCreated",69),("sender",90),("receiver",155),("msgContent",220),("userData",8413),("senderNickName",32995),("fileName",33124),("sessionId",33637),("fileUrl",33702),("userDataMsgId",34215),("sessionType",34280),("fileSize",34284),("offset",34292),("isAt",34300),("type",34304),("isSave",34308),("isOfflinePush",34312),("isHint",34316),("isSyncMsg",34320),("isReceiveOfflineMsg",34324),("webTitle",34328),("webImagePath",34841),("webDesc",38938),("webUrl",43035),("originFileSize",47132)]),
 "MXGroupDetailInfo": (1496, [("groupId",0),("groupName",34),("text3",163),("type",292),("province",296),("city",361),("scope",428),("declared",432),("text9",945),("value10",968),("value11",972),("value12",976),("groupDomain",980),("isDiscuss",1493)]),
 "MXModifyGroupInfo": (1852, [("groupId",0),("groupName",34),("type",164),("province",168),("city",233),("scope",300),("declared",304),("permission",820),("groupDomain",824),("isDiscuss",1337),("reserved",1338)]),
 "MXGroupSimpleInfo": (832, [("groupId",0),("groupName",34),("text4",163),("value5",808),("value6",812),("value7",816),("value8",820),("flag9",824),("kind",828)]),
 "MXGroupSearchInfo": (824, [("groupId",0),("groupName",34),("text3",163),("declared",292),("value5",808),("value6",812),("value7",816),("flag8",820)]),
 "MXGroupMemberInfo": (340, [("member",0),("text2",65),("value3",196),("value4",200),("value5",204)]),
 "MXGroupMemberCard": (1048, [("member",0),("groupId",65),("text3",99),("text4",228),("text5",262),("text6",391),("value7",904),("value8",908),("value9",912),("reserved",916)]),
 "MXGroupNoticeHead": (314, [("sender",0),("groupId",65),("groupName",99),("dateCreated",228),("member",249)]),
 "MXGroupNotice": (80, [("type",0),("body",72)]),
 "MXRequestJoinGroupNotice": (960, [("head",0),("text6",762),("text7",891),("value8",956)]),
 "MXInviteJoinGroupNotice": (960, [("value1",0),("head",4),("text7",766),("text8",831)]),
 "MXMemberJoinedGroupNotice": (1340, [("head",0),("text6",314),("text7",827)]),
 "MXDismissGroupNotice": (316, [("head",0)]),
 "MXGroupMemberNotice": (828, [("head",0),("text6",314)]),
 "MXReplyJoinGroupNotice": (512, [("head",0),("text6",314),("text7",379),("value8",508)]),
 "MXChangeMemberRoleNotice": (448, [("head",0),("text6",314),("value7",444)]),
 "MXModifyMemberInfoNotice": (956, [("head",0),("text7",314),("modifyDic",443)]),
 "MXJoinGroupNoticeEntry": (194, [("member",0),("text2",65)]),
 "MXJoinGroupNoticeInfo": (840, [("head",0),("text6",762),("count",828),("entries",832)]),
 "ConferenceCallbackTable": (58*P, [("onReceivedConferenceNotification",0),("onCreateConference",2*P),("onGetConferenceInfo",6*P),("onConferenceAudioPlay",25*P),("onConferenceRequestMemberVideo",34*P),("onReceivedConferenceInviteNotification",38*P),("onReceivedConferenceEndNotification",42*P),("onConferenceParticipantNotification",44*P)]),
 "MXMessageCallBackTable": (48*P, [("onSendTextMessage",0),("onOfflineMessageComplete",9*P),("onWithDrawMessage",18*P),("onReceiveServerUndefineMessage",22*P),("onCreateGroup",26*P),("onSetGroupMessageRule",43*P),("onReceiveGroupNoticeMessage",44*P),("onSetGroupMemberRole",45*P),("onSearchPublicGroupPaging",47*P)]),
 "MXGeneralCallBackTable": (16*P, [("onLogOut",P),("onReceiveFriendsPublishPresence",7*P)]),
 "MXVoIPCallBackTable": (30*P, [("onCallEvents",0),("onRemoteVideoRatio",6*P),("onFloorEventNotify",9*P),("slot21",21*P),("onShareDesktopCaptureErrCode",22*P)]),
}

def header():
    out = ["#pragma once", "",
           "// Generated by layout_table.py: the byte offsets of the records, checked",
           "// at compile time (and against the library's debug information by the",
           "// layout check).", ""]
    for rec, (size, fields) in LAYOUT.items():
        out.append("MXSDK_STATIC_ASSERT(sizeof(%s) == %d, \"size of %s\");" % (rec, size, rec))
        for f, off in fields:
            out.append("MXSDK_STATIC_ASSERT(offsetof(%s, %s) == %d, \"%s.%s\");" % (rec, f, off, rec, f))
    return "\n".join(out) + "\n"

if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            current = f.read() == header()
        print("mxsdk_layout.h is %s" % ("current" if current else "stale: regenerate it"))
        sys.exit(0 if current else 1)
    elif len(sys.argv) > 1 and sys.argv[1] == "--rows":
        for rec, (size, fields) in LAYOUT.items():
            print("%s size %d" % (rec, size))
            for f, off in fields:
                print("%s %s %d" % (rec, f, off))
    else:
        sys.stdout.write(header())
