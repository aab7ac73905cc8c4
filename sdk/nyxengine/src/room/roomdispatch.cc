// The routing of the room messages that reach a room: each type goes to
// the room's own handler or to the module that owns it, which is made on
// first need.

#include <stddef.h>

#include "room_cmd_2.1.0.pb.h"
#include "src/audio/audioimp.h"
#include "src/chat/chatimp.h"
#include "src/localrecorder/streamexporterimp.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/remotectrl/remotectrlimp.h"
#include "src/room/roomimp.h"
#include "src/screen/screenimp.h"
#include "src/svrlive/svrliveimp.h"
#include "src/usermanager/usermanagerimp.h"
#include "src/video/videoimp.h"
#include "src/whiteboard/whiteboardmoduleimp.h"

namespace rtcimp {

namespace {

enum class Route {
  kOpenResponse,
  kInviteResponse,
  kOutgoingInviteStatus,
  kCandidate,
  kRoomDataInfo,
  kPublicData,
  kPrivateData,
  kCloseRoomResponse,
  kRejoinFromServer,
  kCloseFromServer,
  kUserManager,
  kChat,
  kVideo,
  kAudio,
  kScreen,
  kWhiteboard,
  kSvrLive,
  kStreamExporter,
  kControlled,
  kController,
  kControlledThenController,
};

struct RouteEntry {
  int type;
  Route route;
};

constexpr RouteEntry kRoutes[] = {
    {room_pdu::OPEN_REP, Route::kOpenResponse},
    {room_pdu::INVITE_ROOM_REP1, Route::kInviteResponse},
    {room_pdu::OUTGOING_INVITE_STATUS_NOTIFY, Route::kOutgoingInviteStatus},
    {room_pdu::CANDIDATE_MSG1, Route::kCandidate},
    {room_pdu::ROOM_DATA_INFO, Route::kRoomDataInfo},
    {room_pdu::PUBLIC_DATA, Route::kPublicData},
    {room_pdu::PRIVATE_DATA, Route::kPrivateData},
    {room_pdu::CLOSE_ROOM_REP, Route::kCloseRoomResponse},
    {room_pdu::REJOIN_ROOM_MSG, Route::kRejoinFromServer},
    {room_pdu::CLOSE_ROOM_MSG, Route::kCloseFromServer},
    {room_pdu::USER_INFO_MSG, Route::kUserManager},
    {room_pdu::USER_MSG, Route::kUserManager},
    {room_pdu::UPDATA_USER_ROLE_PRIVILEDGE_MSG, Route::kUserManager},
    {room_pdu::UPDATE_USER_STATUS_MSG, Route::kUserManager},
    {room_pdu::UPDATE_USER_ROLE_MSG, Route::kUserManager},
    {room_pdu::USER_INDICTION, Route::kUserManager},
    {room_pdu::UPDATE_USER_DATA_MSG, Route::kUserManager},
    {room_pdu::UPDATE_USER_NAME, Route::kUserManager},
    {room_pdu::PUBLIC_TEXT_MSG, Route::kChat},
    {room_pdu::PRIVATE_TEXT_MSG, Route::kChat},
    {room_pdu::ADD_WEBCAM_MSG, Route::kVideo},
    {room_pdu::REMOVE_WEBCAM_MSG, Route::kVideo},
    {room_pdu::VIDEO_INDICTION, Route::kVideo},
    {room_pdu::UPDATE_WEBCAM_MSG, Route::kVideo},
    {room_pdu::PUB_VIDEO_REQ, Route::kVideo},
    {room_pdu::PUB_VIDEO_REP, Route::kVideo},
    {room_pdu::MODIFY_RESOURCE_REQ, Route::kVideo},
    {room_pdu::MODIFY_RESOURCE_REP, Route::kVideo},
    {room_pdu::ADD_SPEAKER_MSG, Route::kAudio},
    {room_pdu::REMOVE_SPEAKER_MSG, Route::kAudio},
    {room_pdu::AUDIO_INDICTION, Route::kAudio},
    {room_pdu::PUB_AUDIO_REQ, Route::kAudio},
    {room_pdu::PUB_AUDIO_REP, Route::kAudio},
    {room_pdu::ADD_DESKTOP_MSG, Route::kScreen},
    {room_pdu::UPDATE_DESKTOP_MSG, Route::kScreen},
    {room_pdu::ANNOTATION_MSG, Route::kScreen},
    {room_pdu::UPDATE_ANNOTATION_MSG, Route::kWhiteboard},
    {room_pdu::UPDATE_BOARD_MSG, Route::kWhiteboard},
    {room_pdu::INVITE_ROOM_REP, Route::kSvrLive},
    {room_pdu::OUTGOING_CREATE_STREAMS_EXPORTER_REP, Route::kStreamExporter},
    {room_pdu::OUTGOING_SELECT_STREAM_REP, Route::kStreamExporter},
    {room_pdu::OUTGOING_MIX_STREAMS_REP, Route::kStreamExporter},
    {room_pdu::OUTGOING_DESTROY_EXPORTER_REP, Route::kStreamExporter},
    {room_pdu::OUTGOING_PAUSE_RESUME_EXPORTER_REP, Route::kStreamExporter},
    {room_pdu::OUTGOING_EXPORTER_ERROR_NOTIFY, Route::kStreamExporter},
    {room_pdu::REQUEST_CTRL, Route::kControlled},
    {room_pdu::CMD_CTRL_MSG, Route::kControlled},
    {room_pdu::RESPOND_CTRL, Route::kController},
    {room_pdu::REQUEST_INVITE, Route::kController},
    {room_pdu::REQUEST_TERMIAL_CTRL, Route::kController},
    {room_pdu::RESPOND_INVITE, Route::kControlledThenController},
};

const RouteEntry* FindRoute(int type) {
  for (const RouteEntry& entry : kRoutes) {
    if (entry.type == type)
      return &entry;
  }
  return nullptr;
}

}  // namespace

void RoomImp::DispatchPacket(const char* data, int len) {
  room_pdu::Packet packet;
  // A record cut short or garbled is no packet: the fields read before the
  // fault (a body cut where it stopped) would pass for a shorter one.
  const bool parsed = room_pdu::ParseEnvelope(
      data, len > 0 ? static_cast<size_t>(len) : 0, &packet);
  const int type = packet.type();
  const int priority = packet.priority();
  const int src = packet.src();
  const int dst = packet.dst();
  const std::string& body = packet.body();
  const RouteEntry* entry = parsed ? FindRoute(type) : nullptr;
  if (!entry) {
    RTLOG(LS_WARNING) << "rtcimp::RoomImp::OnReceive: invalid pdu. type="
                      << type;
    return;
  }
  switch (entry->route) {
    case Route::kOpenResponse:
      HandleOpenResponse(body);
      break;
    case Route::kInviteResponse:
      HandleInviteResponse(body);
      break;
    case Route::kOutgoingInviteStatus:
      HandleOutgoingInviteStatusNotify(body);
      break;
    case Route::kCandidate:
      HandleCandidateMsg(body);
      break;
    case Route::kRoomDataInfo:
      HandleRoomDataInfo(body);
      break;
    case Route::kPublicData:
      HandlePublicData(body, src);
      break;
    case Route::kPrivateData:
      HandlePrivateData(body, src);
      break;
    case Route::kCloseRoomResponse:
      HandleCloseRoomResponse(body, src);
      break;
    case Route::kRejoinFromServer:
      HandleRejoinFromServer(body, src);
      break;
    case Route::kCloseFromServer:
      HandleCloseFromServer(body, src);
      break;
    case Route::kUserManager:
      getUserManagerImp()->DispatchData(type, priority, src, dst, body);
      break;
    case Route::kChat:
      getChatImp()->DispatchData(type, priority, src, dst, body);
      break;
    case Route::kVideo:
      getVideoImp()->DispatchData(type, priority, src, dst, body);
      break;
    case Route::kAudio:
      getAudioImp()->DispatchData(type, priority, src, dst, body);
      break;
    case Route::kScreen:
      getScreenImp()->DispatchData(type, priority, src, dst, body);
      break;
    case Route::kWhiteboard:
      getWhiteboardModuleImp()->DispatchData(type, priority, src, dst, body);
      break;
    case Route::kSvrLive:
      getSvrLiveImp()->DispatchData(type, priority, src, dst, body);
      break;
    case Route::kStreamExporter:
      getStreamExporterImp()->DispatchData(type, priority, src, dst, body);
      break;
    case Route::kControlled:
    case Route::kController:
    case Route::kControlledThenController: {
      CRemoteCtrlImp* remote = getRemoteCtlModule();
      if (entry->route != Route::kController) {
        if (CRemoteEndImp* side = remote->controlledSide())
          side->DispatchData(type, priority, src, dst, body);
      }
      if (entry->route != Route::kControlled) {
        if (CRemoteCtrllorImp* side = remote->controllerSide())
          side->DispatchData(type, priority, src, dst, body);
      }
      break;
    }
  }
}

}  // namespace rtcimp
