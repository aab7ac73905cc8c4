// The message catalogue against a table written out from the protocol's
// own description of every type, in the schema's order: the body message it
// carries (none for the keep-alive pair and the unknown type; a body no code
// builds or reads for the unused ones), which parts of the SDK send it, which
// receive it, whether it travels only inside the live-service tunnel, where
// its senders address it, and which bodies the engine reads with the
// complete parse.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "src/pdu/room_pdu_catalogue.h"

namespace room_pdu {
namespace {

enum BodyKind { kNoBody, kUnusedBody, kBody };

struct Expected {
  RoomPduType type;
  BodyKind body;
  const char* message;  // for kBody
  uint32_t senders;
  uint32_t receivers;
  bool tunnelled;
};

const Expected kCatalogue[] = {
    {RoomPduType_Unkonw, kNoBody, nullptr, 0, 0, false},
    {PING, kNoBody, nullptr, kPartyTcpSignalSession, 0, false},
    {PONG, kNoBody, nullptr, 0, kPartySignalSessions, false},
    {MULTI_PACKET, kBody, "MultiPacket", 0, 0, false},
    {ADD_WEBCAM_MSG, kBody, "AddWebcamMsg", kPartyVideoModule, kPartyVideoModule, false},
    {REMOVE_WEBCAM_MSG, kBody, "RemoveWebcamMsg", kPartyVideoModule, kPartyVideoModule, false},
    {ADD_SPEAKER_MSG, kBody, "AddSpeakerMsg", kPartyAudioModule, kPartyAudioModule, false},
    {REMOVE_SPEAKER_MSG, kBody, "RemoveSpeakerMsg", kPartyAudioModule, kPartyAudioModule, false},
    {ADD_DOC_MSG, kUnusedBody, nullptr, 0, 0, false},
    {REMOVE_DOC_MSG, kUnusedBody, nullptr, 0, 0, false},
    {VIDEO_INDICTION, kBody, "ResourceIndiction", kPartyVideoModule, kPartyVideoModule, false},
    {AUDIO_INDICTION, kBody, "ResourceIndiction", kPartyAudioModule, kPartyAudioModule, false},
    {ADD_DESKTOP_MSG, kBody, "AddDesktopMsg", kPartyScreenModule, kPartyScreenModule, false},
    {UPDATE_SPEAKER_MSG, kUnusedBody, nullptr, 0, 0, false},
    {UPDATE_WEBCAM_MSG, kBody, "UpdateWebcamMsg", kPartyVideoModule, kPartyVideoModule, false},
    {UPDATE_DESKTOP_MSG, kBody, "UpdateDesktopMsg", kPartyScreenModule, kPartyScreenModule, false},
    {JOIN_REQ, kUnusedBody, nullptr, 0, 0, false},
    {JOIN_REP, kBody, "JoinRep", 0, kPartyStreamSessions, false},
    {LEAVE_MSG, kUnusedBody, nullptr, 0, 0, false},
    {UPDATE_ROOM_STATUS_MSG, kUnusedBody, nullptr, 0, 0, false},
    {PUB_ROOM_RESOURCE_MSG, kBody, "PubRoomResourceMsg", kPartyStreamSessions, kPartyStreamSessions, false},
    {UNPUB_ROOM_RESOURCE_MSG, kBody, "UnpubRoomResourceMsg", kPartyStreamSessions, kPartyP2PPeerConnection | kPartyStreamSessions, false},
    {SUB_ROOM_RESOURCE_MSG, kBody, "SubRoomResourceMsg", kPartyMcuStreamSession | kPartyP2PPeerConnection, kPartyP2PPeerConnection, false},
    {UNSUB_ROOM_RESOURCE_MSG, kBody, "UnsubRoomResourceMsg", kPartyMcuStreamSession, 0, false},
    {PUB_VIDEO_REQ, kUnusedBody, nullptr, 0, kPartyVideoModule, false},
    {PUB_AUDIO_REQ, kUnusedBody, nullptr, 0, kPartyAudioModule, false},
    {PUB_VIDEO_REP, kUnusedBody, nullptr, 0, kPartyVideoModule, false},
    {PUB_AUDIO_REP, kUnusedBody, nullptr, 0, kPartyAudioModule, false},
    {ROOM_DATA_INFO, kBody, "RoomDataInfo", kPartyRoomCore, kPartyRoomCore, false},
    {PUB_ROOM_RESOURCE_MSG_REP, kBody, "PubRoomResourceMsgRep", 0, kPartyStreamSessions, false},
    {SUB_ROOM_RESOURCE_MSG_REP, kBody, "SubRoomResourceMsgRep", 0, kPartyStreamSessions, false},
    {ROOM_RESOURCE_INFOS, kBody, "RoomResourceInfos", 0, kPartyStreamSessions, false},
    {UPDATE_STREAM_SSRC_MSG, kUnusedBody, nullptr, 0, 0, false},
    {CLIENT_TRACE_INFO, kUnusedBody, nullptr, 0, 0, false},
    {CLOSE_ROOM_REQ, kBody, "CloseRoomReq", kPartyRoomCore, 0, false},
    {CLOSE_ROOM_REP, kBody, "CloseRoomRep", 0, kPartyRoomCore, false},
    {START_VIDEO_DATA_MSG, kUnusedBody, nullptr, 0, 0, false},
    {STOP_VIDEO_DATA_MSG, kUnusedBody, nullptr, 0, 0, false},
    {MODIFY_RESOURCE_REQ, kBody, "ModifyResourceReq", kPartyStreamSessions, kPartyVideoModule, false},
    {MODIFY_RESOURCE_REP, kBody, "ModifyResourceRep", kPartyVideoModule, kPartyVideoModule, false},
    {UNSUB_ROOM_RESOURCE_MSG_REP, kUnusedBody, nullptr, 0, 0, false},
    {GET_MINI_PROGRAM_STREAM_URL_REQ, kUnusedBody, nullptr, 0, 0, false},
    {GET_MINI_PROGRAM_STREAM_URL_REP, kUnusedBody, nullptr, 0, 0, false},
    {BIND_AUDIO_TO_VIDEO_REQ, kUnusedBody, nullptr, 0, 0, false},
    {BIND_AUDIO_TO_VIDEO_REP, kUnusedBody, nullptr, 0, 0, false},
    {PUBLIC_TEXT_MSG, kBody, "TextMsg", kPartyChatModule, kPartyChatModule, false},
    {PRIVATE_TEXT_MSG, kBody, "TextMsg", kPartyChatModule, kPartyChatModule, false},
    {PUBLIC_DATA, kBody, "DATA", kPartyRoomCore, kPartyRoomCore, false},
    {PRIVATE_DATA, kBody, "DATA", kPartyRoomCore, kPartyRoomCore, false},
    {USER_INFO_MSG, kBody, "UserInfoMsg", kPartyUserManager, kPartyStreamSessions | kPartyUserManager, false},
    {USER_MSG, kBody, "UserMsg", kPartyRoomCore, kPartyP2PStreamSession | kPartyUserManager, false},
    {UPDATA_USER_ROLE_PRIVILEDGE_MSG, kUnusedBody, nullptr, 0, kPartyUserManager, false},
    {UPDATE_USER_STATUS_MSG, kUnusedBody, nullptr, 0, kPartyUserManager, false},
    {UPDATE_USER_ROLE_MSG, kUnusedBody, nullptr, 0, kPartyUserManager, false},
    {USER_INDICTION, kBody, "UserIndiction", kPartyRoomCore, kPartyUserManager, false},
    {UPDATE_USER_DATA_MSG, kBody, "UpdateUserDataMsg", kPartyUserManager, kPartyUserManager, false},
    {REJOIN_ROOM_MSG, kUnusedBody, nullptr, 0, kPartyRoomCore, false},
    {CLOSE_ROOM_MSG, kBody, "CloseRoomMsg", 0, kPartyRoomCore, false},
    {UPDATE_USER_NAME, kBody, "UpdateUserName", kPartyUserManager, kPartyUserManager, false},
    {CHANGE_HOST, kUnusedBody, nullptr, 0, 0, false},
    {OFFER_REQ, kBody, "OfferReq", kPartyP2PPeerConnection, kPartyP2PPeerConnection | kPartyP2PStreamSession, false},
    {OFFER_REP, kBody, "OfferRep", kPartyP2PPeerConnection, kPartyP2PPeerConnection, false},
    {CANDIDATE_MSG, kBody, "CandidateMsg", kPartyP2PPeerConnection, kPartyP2PPeerConnection, false},
    {SUB_ROOM_RESOURCE_REQ, kBody, "SubRoomResourceReq", kPartyP2PPeerConnection, kPartyP2PPeerConnection, false},
    {SUB_ROOM_RESOURCE_REP, kBody, "SubRoomResourceRep", kPartyP2PPeerConnection, kPartyP2PPeerConnection, false},
    {OPEN_REQ, kBody, "OpenReq", kPartyTcpSignalSession, 0, false},
    {OPEN_REP, kBody, "OpenRep", 0, kPartySignalSessions, false},
    {INVITE_ROOM_REQ, kBody, "InviteRoomReq", kPartySvrLiveModule, 0, false},
    {INVITE_ROOM_REQ1, kBody, "InviteRoomReq1", kPartyRoomCore, 0, false},
    {INVITE_ROOM_REP, kBody, "InviteRoomRep", 0, kPartySvrLiveModule, false},
    {INVITE_ROOM_REP1, kBody, "InviteRoomRep1", 0, kPartyRoomCore, false},
    {CANDIDATE_MSG1, kBody, "CandidateMsg", 0, kPartyP2PPeerConnection | kPartyRoomCore, false},
    {CLOSE_MSG, kUnusedBody, nullptr, 0, 0, false},
    {ICE_RESTART_MSG, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_INVITE_STATUS_NOTIFY, kBody, "OutgoingInviteStatusNotify", 0, kPartyRoomCore, false},
    {ROOM_CONTROL, kUnusedBody, nullptr, 0, 0, false},
    {ROOM_ATTRIBUTE_CHANGE_NOTIFY, kUnusedBody, nullptr, 0, 0, false},
    {ROOM_START_AVC_MIXER_MEDIA, kUnusedBody, nullptr, 0, 0, false},
    {ROOM_START_AVC_MIXER_MEDIA_REP, kUnusedBody, nullptr, 0, 0, false},
    {ROOM_SET_STREAM_NAME_REQ, kUnusedBody, nullptr, 0, 0, false},
    {ROOM_SET_STREAM_NAME_RSP, kUnusedBody, nullptr, 0, 0, false},
    {ROOM_STREAM_NAME_CHANGED_NOTIFY, kUnusedBody, nullptr, 0, 0, false},
    {USER_ACTION_EVENTS_REQ, kBody, "UserActionEventsReq", kPartyVideoModule, 0, false},
    {USER_ACTION_EVENTS_Rsp, kUnusedBody, nullptr, 0, 0, false},
    {USER_SET_KEEP_ALIVE_TIME_REQ, kUnusedBody, nullptr, 0, 0, false},
    {USER_SET_KEEP_ALIVE_TIME_RSP, kUnusedBody, nullptr, 0, 0, false},
    {ANNOTATION_MSG, kBody, "AnnotationMsg", kPartyAnnotationModule, kPartyAnnotationModule, false},
    {UPDATE_ANNOTATION_MSG, kBody, "UpdateAnnotationMsg", kPartyAnnotationModule, kPartyWhiteboardModule, false},
    {UPDATE_BOARD_MSG, kBody, "UpdateBoardMsg", kPartyWhiteboardModule, kPartyWhiteboardModule, false},
    {BOARDS_INFO_PDU, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_CREATE_LIVER, kBody, "OutgoingCreateLiver", kPartySvrLiveModule, 0, true},
    {OUTGOING_CREATE_LIVER_REP, kBody, "OutgoingCreateLiverRep", 0, kPartySvrLiveModule, true},
    {OUTGOING_SELECT_MEDIA_LIVE, kBody, "OutgoingSelectMediaLive", kPartySvrLiveModule, 0, true},
    {OUTGOING_SELECT_MEDIA_LIVE_REP, kBody, "OutgoingSelectMediaLiveRep", 0, kPartySvrLiveModule, true},
    {OUTGOING_MIX_MEDIA_LIVE, kBody, "OutgoingMixMediaLive", kPartySvrLiveModule, 0, true},
    {OUTGOING_MIX_MEDIA_LIVE_REP, kBody, "OutgoingMixMediaLiveRep", 0, kPartySvrLiveModule, true},
    {OUTGOING_DESTROY_LIVER, kBody, "OutgoingDestroyLiver", kPartySvrLiveModule, 0, true},
    {OUTGOING_DESTROY_LIVER_REP, kBody, "OutgoingDestroyLiverRep", 0, kPartySvrLiveModule, true},
    {OUTGOING_PAUSE_RESUME_LIVE, kBody, "OutgoingPauseResumeLive", kPartySvrLiveModule, 0, true},
    {OUTGOING_PAUSE_RESUME_LIVE_REP, kBody, "OutgoingPauseResumeLiveRep", 0, kPartySvrLiveModule, true},
    {OUTGOING_GET_LIVERS, kBody, "OutgoingGetLivers", kPartySvrLiveModule, 0, true},
    {OUTGOING_GET_LIVERS_REP, kBody, "OutgoingGetLiversRep", 0, kPartySvrLiveModule, true},
    {OUTGOING_CREATE_RECORD, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_CREATE_RECORD_REP, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_SELECT_MEDIA_RECORD, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_SELECT_MEDIA_RECORD_REP, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_MIX_MEDIA_RECORD, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_MIX_MEDIA_RECORD_REP, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_DESTROY_RECORD, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_DESTROY_RECORD_REP, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_PAUSE_RESUME_RECORD, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_PAUSE_RESUME_RECORD_REP, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_GET_RECORDS, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_GET_RECORDS_REP, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_CREATE_STREAMS_EXPORTER_REQ, kBody, "OutgoingCreateStreamsExporterReq", kPartyStreamExporter, 0, false},
    {OUTGOING_CREATE_STREAMS_EXPORTER_REP, kBody, "OutgoingCreateStreamsExporterRep", 0, kPartyStreamExporter, false},
    {OUTGOING_SELECT_STREAM_REQ, kBody, "OutgoingSelectStreamReq", kPartyStreamExporter, 0, false},
    {OUTGOING_SELECT_STREAM_REP, kBody, "OutgoingSelectStreamRep", 0, kPartyStreamExporter, false},
    {OUTGOING_MIX_STREAMS_REQ, kBody, "OutgoingMixStreamsReq", kPartyStreamExporter, 0, false},
    {OUTGOING_MIX_STREAMS_REP, kBody, "OutgoingMixStreamsRep", 0, kPartyStreamExporter, false},
    {OUTGOING_DESTROY_EXPORTER_REQ, kBody, "OutgoingDestroyExporterReq", kPartyStreamExporter, 0, false},
    {OUTGOING_DESTROY_EXPORTER_REP, kBody, "OutgoingDestroyExporterRep", 0, kPartyStreamExporter, false},
    {OUTGOING_PAUSE_RESUME_EXPORTER_REQ, kBody, "OutgoingPauseResumeExporterReq", kPartyStreamExporter, 0, false},
    {OUTGOING_PAUSE_RESUME_EXPORTER_REP, kBody, "OutgoingPauseResumeExporterRep", 0, kPartyStreamExporter, false},
    {OUTGOING_EXPORTER_ERROR_NOTIFY, kBody, "OutgoingExporterErrorNotify", 0, kPartyStreamExporter, false},
    {OUTGOING_EXPORTER_SET_FOCUS_VIDEO_REQ, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_EXPORTER_SET_FOCUS_VIDEO_RSP, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_GET_EXPORTER_INFO_REQ, kUnusedBody, nullptr, 0, 0, false},
    {OUTGOING_GET_EXPORTER_INFO_RSP, kUnusedBody, nullptr, 0, 0, false},
    {REQUEST_CTRL, kBody, "RequestCtrl", kPartyRemoteController, kPartyRemoteControlled, false},
    {RESPOND_CTRL, kBody, "RespondCtrl", kPartyRemoteControlled, kPartyRemoteController, false},
    {RESPOND_CTRL_ASK, kUnusedBody, nullptr, 0, 0, false},
    {REQUEST_INVITE, kBody, "RequestInvite", kPartyRemoteControlled, kPartyRemoteController, false},
    {RESPOND_INVITE, kBody, "RespondInvite", kPartyRemoteController, kPartyRemoteControlled | kPartyRemoteController, false},
    {REQUEST_TERMIAL_CTRL, kBody, "RequestTermialCtrl", kPartyRemoteControlled, kPartyRemoteController, false},
    {RESPOND_TERMIAL_CTRL, kUnusedBody, nullptr, 0, 0, false},
    {CMD_CTRL_MSG, kBody, "CmdCtrlMsg", kPartyRemoteController, kPartyRemoteControlled, false},
    {CMD_CTRL_MSG_RESPOND, kUnusedBody, nullptr, 0, 0, false},
};

// The engine reads these bodies with the complete parse; the others with
// the partial one. Only OUTGOING_INVITE_STATUS_NOTIFY drops a body that
// fails it.
const std::set<RoomPduType> kCompleteParse = {
    VIDEO_INDICTION,       AUDIO_INDICTION,      REQUEST_CTRL,
    RESPOND_CTRL,          REQUEST_INVITE,       RESPOND_INVITE,
    REQUEST_TERMIAL_CTRL,  CMD_CTRL_MSG,         UPDATE_ANNOTATION_MSG,
    UPDATE_BOARD_MSG,      ANNOTATION_MSG,       INVITE_ROOM_REP1,
    OUTGOING_INVITE_STATUS_NOTIFY,
};

// Sent to one participant's node: the peer-to-peer negotiation, the remote
// open and close of a device (to its owner), private chat and data, the
// kick-out (to the kicked participant), the annotation of a shared screen
// (to its owner) and the remote input (to the controlled side).
const std::set<RoomPduType> kToOneNode = {
    OFFER_REQ,        OFFER_REP,        CANDIDATE_MSG,
    SUB_ROOM_RESOURCE_REQ, SUB_ROOM_RESOURCE_REP, VIDEO_INDICTION,
    AUDIO_INDICTION,  PRIVATE_TEXT_MSG, PRIVATE_DATA,
    USER_INDICTION,   ANNOTATION_MSG,   CMD_CTRL_MSG,
};
// To the room or to one node depending on the case: the subscription (the
// server in a media-server room, the publishing peer in a peer-to-peer one)
// and the controlled side's answer (the controller, or the room for the
// answer that carries the application's decision). Every other type goes to
// the room (dst 0).
const std::set<RoomPduType> kToRoomOrOneNode = {SUB_ROOM_RESOURCE_MSG,
                                                RESPOND_CTRL};

TEST(RoomPduCatalogueTableTest, EveryTypeAsTheProtocolDescribesIt) {
  ASSERT_EQ(std::size(kCatalogue), PduTypeCount());
  for (size_t i = 0; i < PduTypeCount(); ++i) {
    const Expected& e = kCatalogue[i];
    const PduTypeInfo& info = PduTypeAt(i);
    SCOPED_TRACE(RoomPduType_Name(e.type));
    ASSERT_EQ(e.type, info.type);
    switch (e.body) {
      case kNoBody:
        EXPECT_EQ(nullptr, info.body);
        break;
      case kUnusedBody:
        ASSERT_NE(nullptr, info.body);
        EXPECT_TRUE(info.flags & kPduBodyUnused);
        break;
      case kBody:
        ASSERT_NE(nullptr, info.body);
        EXPECT_EQ(e.message, info.body()->name());
        // Named, yet nobody builds or reads it when nobody sends or takes
        // the type (MULTI_PACKET).
        EXPECT_EQ(e.senders == 0 && e.receivers == 0,
                  (info.flags & kPduBodyUnused) != 0);
        break;
    }
    EXPECT_EQ(e.senders, info.senders) << std::hex << info.senders;
    EXPECT_EQ(e.receivers, info.receivers) << std::hex << info.receivers;
    EXPECT_EQ(e.tunnelled, (info.flags & kPduTunnelled) != 0);
    const PduAddressing addressing = kToOneNode.count(e.type)         ? kToNode
                                     : kToRoomOrOneNode.count(e.type) ? kToRoomOrNode
                                                                      : kToRoom;
    EXPECT_EQ(addressing, info.addressing);
    EXPECT_EQ(kCompleteParse.count(e.type) != 0,
              (info.flags & kPduCompleteBodyParse) != 0);
    EXPECT_EQ(e.type == OUTGOING_INVITE_STATUS_NOTIFY,
              (info.flags & kPduDropIncompleteBody) != 0);
  }
}

}  // namespace
}  // namespace room_pdu
