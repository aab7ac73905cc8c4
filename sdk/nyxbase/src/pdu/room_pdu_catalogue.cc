#include "src/pdu/room_pdu_catalogue.h"

#include <algorithm>
#include <iterator>

namespace room_pdu {
namespace {

constexpr uint32_t kTcp = kPartyTcpSignalSession;
constexpr uint32_t kSignal = kPartySignalSessions;
constexpr uint32_t kMcu = kPartyMcuStreamSession;
constexpr uint32_t kStream = kPartyStreamSessions;
constexpr uint32_t kP2PSession = kPartyP2PStreamSession;
constexpr uint32_t kPeer = kPartyP2PPeerConnection;
constexpr uint32_t kRoom = kPartyRoomCore;
constexpr uint32_t kAudio = kPartyAudioModule;
constexpr uint32_t kVideo = kPartyVideoModule;
constexpr uint32_t kScreen = kPartyScreenModule;
constexpr uint32_t kAnnotation = kPartyAnnotationModule;
constexpr uint32_t kBoard = kPartyWhiteboardModule;
constexpr uint32_t kUsers = kPartyUserManager;
constexpr uint32_t kChat = kPartyChatModule;
constexpr uint32_t kLive = kPartySvrLiveModule;
constexpr uint32_t kExporter = kPartyStreamExporter;
constexpr uint32_t kController = kPartyRemoteController;
constexpr uint32_t kControlled = kPartyRemoteControlled;

constexpr uint32_t kUnused = kPduBodyUnused;
constexpr uint32_t kTunnel = kPduTunnelled;
constexpr uint32_t kComplete = kPduCompleteBodyParse;

#define BODY(M) &M::descriptor

// Types that no code sends or reads: the room core logs "invalid pdu. type="
// and drops them.
#define UNUSED(T, M) \
  { T, BODY(M), 0, 0, kToRoom, kUnused }

const PduTypeInfo kCatalogue[] = {
    {RoomPduType_Unkonw, nullptr, 0, 0, kToRoom, 0},
    // The keep-alive PING carries the last sequence number in `priority` and
    // neither `src` nor `dst`.
    {PING, nullptr, kTcp, 0, kToRoom, 0},
    {PONG, nullptr, 0, kSignal, kToRoom, 0},
    UNUSED(MULTI_PACKET, MultiPacket),
    {ADD_WEBCAM_MSG, BODY(AddWebcamMsg), kVideo, kVideo, kToRoom, 0},
    {REMOVE_WEBCAM_MSG, BODY(RemoveWebcamMsg), kVideo, kVideo, kToRoom, 0},
    {ADD_SPEAKER_MSG, BODY(AddSpeakerMsg), kAudio, kAudio, kToRoom, 0},
    {REMOVE_SPEAKER_MSG, BODY(RemoveSpeakerMsg), kAudio, kAudio, kToRoom, 0},
    UNUSED(ADD_DOC_MSG, AddDocFileMsg),
    UNUSED(REMOVE_DOC_MSG, RemoveDocFileMsg),
    // Sent to the owner of the device.
    {VIDEO_INDICTION, BODY(ResourceIndiction), kVideo, kVideo, kToNode,
     kComplete},
    {AUDIO_INDICTION, BODY(ResourceIndiction), kAudio, kAudio, kToNode,
     kComplete},
    {ADD_DESKTOP_MSG, BODY(AddDesktopMsg), kScreen, kScreen, kToRoom, 0},
    UNUSED(UPDATE_SPEAKER_MSG, UpdateSpeakerMsg),
    {UPDATE_WEBCAM_MSG, BODY(UpdateWebcamMsg), kVideo, kVideo, kToRoom, 0},
    {UPDATE_DESKTOP_MSG, BODY(UpdateDesktopMsg), kScreen, kScreen, kToRoom, 0},
    UNUSED(JOIN_REQ, JoinReq),
    {JOIN_REP, BODY(JoinRep), 0, kStream, kToRoom, 0},
    UNUSED(LEAVE_MSG, LeaveMsg),
    UNUSED(UPDATE_ROOM_STATUS_MSG, UpdateRoomStatusMsg),
    {PUB_ROOM_RESOURCE_MSG, BODY(PubRoomResourceMsg), kStream, kStream, kToRoom,
     0},
    // A peer-to-peer connection takes it from any sender.
    {UNPUB_ROOM_RESOURCE_MSG, BODY(UnpubRoomResourceMsg), kStream,
     kStream | kPeer, kToRoom, 0},
    // To the server in a media-server room, to the publishing peer in a
    // peer-to-peer room.
    {SUB_ROOM_RESOURCE_MSG, BODY(SubRoomResourceMsg), kMcu | kPeer, kPeer,
     kToRoomOrNode, 0},
    {UNSUB_ROOM_RESOURCE_MSG, BODY(UnsubRoomResourceMsg), kMcu, 0, kToRoom, 0},
    // These reach the modules, which drop them without reading the body.
    {PUB_VIDEO_REQ, BODY(PubResourceReq), 0, kVideo, kToRoom, kUnused},
    {PUB_AUDIO_REQ, BODY(PubResourceReq), 0, kAudio, kToRoom, kUnused},
    {PUB_VIDEO_REP, BODY(PubResourceRep), 0, kVideo, kToRoom, kUnused},
    {PUB_AUDIO_REP, BODY(PubResourceRep), 0, kAudio, kToRoom, kUnused},
    {ROOM_DATA_INFO, BODY(RoomDataInfo), kRoom, kRoom, kToRoom, 0},
    {PUB_ROOM_RESOURCE_MSG_REP, BODY(PubRoomResourceMsgRep), 0, kStream,
     kToRoom, 0},
    {SUB_ROOM_RESOURCE_MSG_REP, BODY(SubRoomResourceMsgRep), 0, kStream,
     kToRoom, 0},
    {ROOM_RESOURCE_INFOS, BODY(RoomResourceInfos), 0, kStream, kToRoom, 0},
    UNUSED(UPDATE_STREAM_SSRC_MSG, UpdateStreamSsrcMsg),
    UNUSED(CLIENT_TRACE_INFO, ClientTranceInfo),
    {CLOSE_ROOM_REQ, BODY(CloseRoomReq), kRoom, 0, kToRoom, 0},
    {CLOSE_ROOM_REP, BODY(CloseRoomRep), 0, kRoom, kToRoom, 0},
    UNUSED(START_VIDEO_DATA_MSG, StartVideoDataMsg),
    UNUSED(STOP_VIDEO_DATA_MSG, StopVideoDataMsg),
    {MODIFY_RESOURCE_REQ, BODY(ModifyResourceReq), kStream, kVideo, kToRoom, 0},
    {MODIFY_RESOURCE_REP, BODY(ModifyResourceRep), kVideo, kVideo, kToRoom, 0},
    UNUSED(UNSUB_ROOM_RESOURCE_MSG_REP, UnsubRoomResourceMsgRep),
    UNUSED(GET_MINI_PROGRAM_STREAM_URL_REQ, GetMiniProgramStreamUrlReq),
    UNUSED(GET_MINI_PROGRAM_STREAM_URL_REP, GetMiniProgramStreamUrlRep),
    UNUSED(BIND_AUDIO_TO_VIDEO_REQ, BindAudioToVideoReq),
    UNUSED(BIND_AUDIO_TO_VIDEO_REP, BindAudioToVideoRep),
    {PUBLIC_TEXT_MSG, BODY(TextMsg), kChat, kChat, kToRoom, 0},
    {PRIVATE_TEXT_MSG, BODY(TextMsg), kChat, kChat, kToNode, 0},
    {PUBLIC_DATA, BODY(DATA), kRoom, kRoom, kToRoom, 0},
    {PRIVATE_DATA, BODY(DATA), kRoom, kRoom, kToNode, 0},
    {USER_INFO_MSG, BODY(UserInfoMsg), kUsers, kUsers | kStream, kToRoom, 0},
    {USER_MSG, BODY(UserMsg), kRoom, kUsers | kP2PSession, kToRoom, 0},
    {UPDATA_USER_ROLE_PRIVILEDGE_MSG, BODY(UpdateUserRolePriviledgeMsg), 0,
     kUsers, kToRoom, kUnused},
    {UPDATE_USER_STATUS_MSG, BODY(UpdateUserStatusMsg), 0, kUsers, kToRoom,
     kUnused},
    {UPDATE_USER_ROLE_MSG, BODY(UpdateUserRoleMsg), 0, kUsers, kToRoom,
     kUnused},
    // Sent to the participant who is kicked out, carrying a USER_MSG.
    {USER_INDICTION, BODY(UserIndiction), kRoom, kUsers, kToNode, 0},
    {UPDATE_USER_DATA_MSG, BODY(UpdateUserDataMsg), kUsers, kUsers, kToRoom, 0},
    // The room core re-joins on the type alone.
    {REJOIN_ROOM_MSG, BODY(RejoinRoomMsg), 0, kRoom, kToRoom, kUnused},
    {CLOSE_ROOM_MSG, BODY(CloseRoomMsg), 0, kRoom, kToRoom, 0},
    {UPDATE_USER_NAME, BODY(UpdateUserName), kUsers, kUsers, kToRoom, 0},
    UNUSED(CHANGE_HOST, ChangeHost),
    // Peer-to-peer negotiation goes from one peer's node to the other's.
    {OFFER_REQ, BODY(OfferReq), kPeer, kPeer | kP2PSession, kToNode, 0},
    {OFFER_REP, BODY(OfferRep), kPeer, kPeer, kToNode, 0},
    {CANDIDATE_MSG, BODY(CandidateMsg), kPeer, kPeer, kToNode, 0},
    {SUB_ROOM_RESOURCE_REQ, BODY(SubRoomResourceReq), kPeer, kPeer, kToNode, 0},
    {SUB_ROOM_RESOURCE_REP, BODY(SubRoomResourceRep), kPeer, kPeer, kToNode, 0},
    // `src` 0: the node id is not known before the room is entered.
    {OPEN_REQ, BODY(OpenReq), kTcp, 0, kToRoom, 0},
    {OPEN_REP, BODY(OpenRep), 0, kSignal, kToRoom, 0},
    {INVITE_ROOM_REQ, BODY(InviteRoomReq), kLive, 0, kToRoom, 0},
    {INVITE_ROOM_REQ1, BODY(InviteRoomReq1), kRoom, 0, kToRoom, 0},
    {INVITE_ROOM_REP, BODY(InviteRoomRep), 0, kLive, kToRoom, 0},
    {INVITE_ROOM_REP1, BODY(InviteRoomRep1), 0, kRoom, kToRoom, kComplete},
    // Read as a CandidateMsg: both messages share fields 1 to 3.
    {CANDIDATE_MSG1, BODY(CandidateMsg), 0, kRoom | kPeer, kToRoom, 0},
    UNUSED(CLOSE_MSG, CloseMsg),
    UNUSED(ICE_RESTART_MSG, IceRestartMsg),
    {OUTGOING_INVITE_STATUS_NOTIFY, BODY(OutgoingInviteStatusNotify), 0, kRoom,
     kToRoom, kComplete | kPduDropIncompleteBody},
    UNUSED(ROOM_CONTROL, RoomControl),
    UNUSED(ROOM_ATTRIBUTE_CHANGE_NOTIFY, RoomAttributeChangeNotify),
    UNUSED(ROOM_START_AVC_MIXER_MEDIA, RoomAvcControl),
    UNUSED(ROOM_START_AVC_MIXER_MEDIA_REP, RoomAvcControlRep),
    UNUSED(ROOM_SET_STREAM_NAME_REQ, RoomSetStreamNameReq),
    UNUSED(ROOM_SET_STREAM_NAME_RSP, RoomSetStreamNameRsp),
    UNUSED(ROOM_STREAM_NAME_CHANGED_NOTIFY, RoomStreamNameChangedNotify),
    {USER_ACTION_EVENTS_REQ, BODY(UserActionEventsReq), kVideo, 0, kToRoom, 0},
    UNUSED(USER_ACTION_EVENTS_Rsp, UserActionEventsRsp),
    UNUSED(USER_SET_KEEP_ALIVE_TIME_REQ, UserSetKeepAliveTimeReq),
    UNUSED(USER_SET_KEEP_ALIVE_TIME_RSP, UserSetKeepAliveTimeRsp),
    // Screen annotation goes to the participant whose screen is annotated;
    // the room core routes it through the screen module.
    {ANNOTATION_MSG, BODY(AnnotationMsg), kAnnotation, kAnnotation, kToNode,
     kComplete},
    {UPDATE_ANNOTATION_MSG, BODY(UpdateAnnotationMsg), kAnnotation, kBoard,
     kToRoom, kComplete},
    {UPDATE_BOARD_MSG, BODY(UpdateBoardMsg), kBoard, kBoard, kToRoom,
     kComplete},
    UNUSED(BOARDS_INFO_PDU, BoardsInfoMsg),
    {OUTGOING_CREATE_LIVER, BODY(OutgoingCreateLiver), kLive, 0, kToRoom,
     kTunnel},
    {OUTGOING_CREATE_LIVER_REP, BODY(OutgoingCreateLiverRep), 0, kLive, kToRoom,
     kTunnel},
    {OUTGOING_SELECT_MEDIA_LIVE, BODY(OutgoingSelectMediaLive), kLive, 0,
     kToRoom, kTunnel},
    {OUTGOING_SELECT_MEDIA_LIVE_REP, BODY(OutgoingSelectMediaLiveRep), 0, kLive,
     kToRoom, kTunnel},
    {OUTGOING_MIX_MEDIA_LIVE, BODY(OutgoingMixMediaLive), kLive, 0, kToRoom,
     kTunnel},
    {OUTGOING_MIX_MEDIA_LIVE_REP, BODY(OutgoingMixMediaLiveRep), 0, kLive,
     kToRoom, kTunnel},
    {OUTGOING_DESTROY_LIVER, BODY(OutgoingDestroyLiver), kLive, 0, kToRoom,
     kTunnel},
    {OUTGOING_DESTROY_LIVER_REP, BODY(OutgoingDestroyLiverRep), 0, kLive,
     kToRoom, kTunnel},
    {OUTGOING_PAUSE_RESUME_LIVE, BODY(OutgoingPauseResumeLive), kLive, 0,
     kToRoom, kTunnel},
    {OUTGOING_PAUSE_RESUME_LIVE_REP, BODY(OutgoingPauseResumeLiveRep), 0, kLive,
     kToRoom, kTunnel},
    {OUTGOING_GET_LIVERS, BODY(OutgoingGetLivers), kLive, 0, kToRoom, kTunnel},
    {OUTGOING_GET_LIVERS_REP, BODY(OutgoingGetLiversRep), 0, kLive, kToRoom,
     kTunnel},
    UNUSED(OUTGOING_CREATE_RECORD, OutgoingCreateRecord),
    UNUSED(OUTGOING_CREATE_RECORD_REP, OutgoingCreateRecordRep),
    UNUSED(OUTGOING_SELECT_MEDIA_RECORD, OutgoingSelectMediaRecord),
    UNUSED(OUTGOING_SELECT_MEDIA_RECORD_REP, OutgoingSelectMediaRecordRep),
    UNUSED(OUTGOING_MIX_MEDIA_RECORD, OutgoingMixMediaRecord),
    UNUSED(OUTGOING_MIX_MEDIA_RECORD_REP, OutgoingMixMediaRecordRep),
    UNUSED(OUTGOING_DESTROY_RECORD, OutgoingDestroyRecord),
    UNUSED(OUTGOING_DESTROY_RECORD_REP, OutgoingDestroyRecordRep),
    UNUSED(OUTGOING_PAUSE_RESUME_RECORD, OutgoingPauseResumeRecord),
    UNUSED(OUTGOING_PAUSE_RESUME_RECORD_REP, OutgoingPauseResumeRecordRep),
    UNUSED(OUTGOING_GET_RECORDS, OutgoingGetRecords),
    UNUSED(OUTGOING_GET_RECORDS_REP, OutgoingGetRecordsRep),
    {OUTGOING_CREATE_STREAMS_EXPORTER_REQ,
     BODY(OutgoingCreateStreamsExporterReq), kExporter, 0, kToRoom, 0},
    {OUTGOING_CREATE_STREAMS_EXPORTER_REP,
     BODY(OutgoingCreateStreamsExporterRep), 0, kExporter, kToRoom, 0},
    {OUTGOING_SELECT_STREAM_REQ, BODY(OutgoingSelectStreamReq), kExporter, 0,
     kToRoom, 0},
    {OUTGOING_SELECT_STREAM_REP, BODY(OutgoingSelectStreamRep), 0, kExporter,
     kToRoom, 0},
    {OUTGOING_MIX_STREAMS_REQ, BODY(OutgoingMixStreamsReq), kExporter, 0,
     kToRoom, 0},
    {OUTGOING_MIX_STREAMS_REP, BODY(OutgoingMixStreamsRep), 0, kExporter,
     kToRoom, 0},
    {OUTGOING_DESTROY_EXPORTER_REQ, BODY(OutgoingDestroyExporterReq), kExporter,
     0, kToRoom, 0},
    {OUTGOING_DESTROY_EXPORTER_REP, BODY(OutgoingDestroyExporterRep), 0,
     kExporter, kToRoom, 0},
    {OUTGOING_PAUSE_RESUME_EXPORTER_REQ, BODY(OutgoingPauseResumeExporterReq),
     kExporter, 0, kToRoom, 0},
    {OUTGOING_PAUSE_RESUME_EXPORTER_REP, BODY(OutgoingPauseResumeExporterRep),
     0, kExporter, kToRoom, 0},
    {OUTGOING_EXPORTER_ERROR_NOTIFY, BODY(OutgoingExporterErrorNotify), 0,
     kExporter, kToRoom, 0},
    UNUSED(OUTGOING_EXPORTER_SET_FOCUS_VIDEO_REQ,
           OutgoingExporterSetFocusVideoReq),
    UNUSED(OUTGOING_EXPORTER_SET_FOCUS_VIDEO_RSP,
           OutgoingExporterSetFocusVideoRsp),
    UNUSED(OUTGOING_GET_EXPORTER_INFO_REQ, OutgoingGetExporterInfoReq),
    UNUSED(OUTGOING_GET_EXPORTER_INFO_RSP, OutgoingGetExporterInfoRsp),
    // Remote control: packets to the room name their addressee by user id;
    // input goes to the controlled participant's node.
    {REQUEST_CTRL, BODY(RequestCtrl), kController, kControlled, kToRoom,
     kComplete},
    {RESPOND_CTRL, BODY(RespondCtrl), kControlled, kController, kToRoomOrNode,
     kComplete},
    UNUSED(RESPOND_CTRL_ASK, RespondCtrlAsk),
    {REQUEST_INVITE, BODY(RequestInvite), kControlled, kController, kToRoom,
     kComplete},
    {RESPOND_INVITE, BODY(RespondInvite), kController,
     kController | kControlled, kToRoom, kComplete},
    {REQUEST_TERMIAL_CTRL, BODY(RequestTermialCtrl), kControlled, kController,
     kToRoom, kComplete},
    UNUSED(RESPOND_TERMIAL_CTRL, RespondTermialCtrl),
    {CMD_CTRL_MSG, BODY(CmdCtrlMsg), kController, kControlled, kToNode,
     kComplete},
    UNUSED(CMD_CTRL_MSG_RESPOND, CmdCtrlMsgRespond),
};

#undef UNUSED
#undef BODY

}  // namespace

size_t PduTypeCount() {
  return std::size(kCatalogue);
}

const PduTypeInfo& PduTypeAt(size_t index) {
  return kCatalogue[index];
}

const PduTypeInfo* FindPduType(int type) {
  // Checked first: the table's order is the schema's, not ascending.
  if (!RoomPduType_IsValid(type))
    return nullptr;
  const PduTypeInfo* last = std::end(kCatalogue);
  const PduTypeInfo* it = std::find_if(
      std::begin(kCatalogue), last,
      [type](const PduTypeInfo& info) { return info.type == type; });
  return it == last ? nullptr : it;
}

}  // namespace room_pdu
