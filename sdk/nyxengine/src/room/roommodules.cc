// The room's modules: each made on first use and bound to the room, bound
// again for a new join, unbound and deleted; what the room asks of them as
// it joins, announces itself and leaves; the user manager's calls that go
// to the device modules; and the routing of the room messages that reach
// a room: each type goes to the room's own handler or to the module that
// owns it, which is made on first need. The one file of the room that
// knows the modules' classes.

#include <stddef.h>

#include <utility>

#include "room_cmd_2.1.0.pb.h"
#include "src/annotation/annotationinternalimp.h"
#include "src/audio/audiodeviceimp.h"
#include "src/audio/audioimp.h"
#include "src/chat/chatimp.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/localrecorder/localrecordimp.h"
#include "src/localrecorder/streamexporterimp.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/remotectrl/remotectrlimp.h"
#include "src/room/roomimp.h"
#include "src/room/roomlogline.h"
#include "src/room/streamsessionreleaser.h"
#include "src/screen/screendeviceimp.h"
#include "src/screen/screenimp.h"
#include "src/svrlive/svrliveimp.h"
#include "src/usermanager/usermanagerimp.h"
#include "src/video/cameradeviceimp.h"
#include "src/video/videoimp.h"
#include "src/whiteboard/whiteboardmoduleimp.h"

namespace rtcimp {

namespace {

// The own status bits of a camera and a microphone.
constexpr uint32_t kCameraBit = 0x20000000u;
constexpr uint32_t kMicrophoneBit = 0x80000000u;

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

UserManagerImp* RoomImp::getUserManagerImp() {
  return LazyModule(m_userManager);
}

ChatImp* RoomImp::getChatImp() {
  return LazyModule(m_chat);
}

SvrLiveImp* RoomImp::getSvrLiveImp() {
  return LazyModule(m_svrLive);
}

AudioImp* RoomImp::getAudioImp() {
  return ObtainModule(m_audio, [this] {
    m_audio = new AudioImp();
    m_audioDevices = new AudioDeviceImp();
    m_audio->setAutoSubscribe(
        RoomOptions::flag(options().ro_audio_auto_subscribe));
    m_audio->Init(this, m_streamSession, m_audioDevices, workThread(),
                  signalThread());
    m_audioDevices->Init(this, m_audio, workThread(), signalThread());
    m_modulesCreated = true;
  });
}

WhiteboardModuleImp* RoomImp::getWhiteboardModuleImp() {
  return LazyModule(m_whiteboard);
}

AnnotationInternalImp* RoomImp::getAnnotationInternalImp() {
  return LazyModule(m_annotation);
}

CRemoteCtrlImp* RoomImp::getRemoteCtlModule() {
  return ObtainModule(m_remoteCtrl, [this] {
    RTLOG_F(LS_INFO) << "room=" << static_cast<const void*>(this);
    m_remoteCtrl = new CRemoteCtrlImp();
    m_remoteCtrl->Init(this, workThread(), signalThread());
    m_modulesCreated = true;
  });
}

VideoImp* RoomImp::getVideoImp() {
  return ObtainModule(m_video, [this] {
    m_video = new VideoImp();
    m_cameraDevices = new CameraDeviceImp();
    m_video->Init(this, m_streamSession, m_cameraDevices, workThread(),
                  signalThread());
    m_cameraDevices->Init(this, m_video, workThread(), signalThread());
    m_modulesCreated = true;
  });
}

ScreenImp* RoomImp::getScreenImp() {
  return ObtainModule(m_screen, [this] {
    m_screen = new ScreenImp();
    m_screenDevices = new ScreenDeviceImp();
    m_screen->Init(this, m_streamSession, m_screenDevices, workThread(),
                   signalThread());
    m_screenDevices->Init(this, m_screen, workThread(), signalThread());
    m_screen->setRemoteCtrl(getRemoteCtlModule());
    m_modulesCreated = true;
  });
}

LocalRecordImp* RoomImp::getLocalRecordImp() {
  return ObtainModule(m_localRecord, [this] {
    m_localRecord = new LocalRecordImp();
    m_localRecord->Init(this, m_streamSession, workThread(), signalThread());
    m_modulesCreated = true;
  });
}

StreamExporterImp* RoomImp::getStreamExporterImp() {
  return ObtainModule(m_streamExporter, [this] {
    m_streamExporter = new StreamExporterImp();
    m_streamExporter->Init(this, m_streamSession, workThread(), signalThread());
    m_modulesCreated = true;
  });
}

DeviceIdCompatibilityManager* RoomImp::getDeviceIdCompatibilityManager() {
  if (!m_compatibility)
    m_compatibility = new DeviceIdCompatibilityManager();
  return m_compatibility;
}

void RoomImp::StopDeviceEvents() {
  if (m_audioDevices)
    m_audioDevices->StopDeviceEvents();
  if (m_cameraDevices)
    m_cameraDevices->StopDeviceEvents();
}

void RoomImp::UnInitAllModules() {
  RTLOG_F(LS_INFO) << "uninit room begin...";
  // An event under way would reach the modules unbound below.
  StopDeviceEvents();
  // Held until the modules let go of theirs, then dropped on the
  // releasing thread: the last reference must not go on the SDK thread.
  rtcbase::scoped_refptr<StreamSession> session = m_streamSession;
  rtcbase::scoped_refptr<StreamSessionManager> manager = m_streamSessionManager;
  if (m_streamSession) {
    m_streamSession->closeConnect();
    m_streamSession->uninitlize();
    std::lock_guard<std::mutex> lock(m_sessionLock);
    m_streamSession = nullptr;
    m_streamChannel = nullptr;
  }
  m_streamSessionManager = nullptr;
  if (m_localRecord)
    m_localRecord->UnInit();
  if (m_svrLive)
    m_svrLive->UnInit();
  if (m_streamExporter)
    m_streamExporter->UnInit();
  if (m_chat)
    m_chat->UnInit();
  if (m_userManager)
    m_userManager->UnInit();
  if (m_audio)
    m_audio->UnInit();
  if (m_audioDevices)
    m_audioDevices->UnInit();
  if (m_video)
    m_video->UnInit();
  if (m_cameraDevices)
    m_cameraDevices->UnInit();
  if (m_screen)
    m_screen->UnInit();
  if (m_screenDevices)
    m_screenDevices->UnInit();
  m_modulesCreated = false;
  StreamSessionReleaser::Release(workThread(), std::move(session),
                                 std::move(manager));
  RTLOG_F(LS_INFO) << "uninit room end.";
}

void RoomImp::DeleteModules() {
  delete m_userManager;
  m_userManager = nullptr;
  delete m_video;
  m_video = nullptr;
  delete m_cameraDevices;
  m_cameraDevices = nullptr;
  delete m_audio;
  m_audio = nullptr;
  delete m_audioDevices;
  m_audioDevices = nullptr;
  delete m_screen;
  m_screen = nullptr;
  delete m_screenDevices;
  m_screenDevices = nullptr;
  delete m_chat;
  m_chat = nullptr;
  delete m_whiteboard;
  m_whiteboard = nullptr;
  delete m_annotation;
  m_annotation = nullptr;
  delete m_svrLive;
  m_svrLive = nullptr;
  delete m_streamExporter;
  m_streamExporter = nullptr;
  delete m_remoteCtrl;
  m_remoteCtrl = nullptr;
  delete m_localRecord;
  m_localRecord = nullptr;
  delete m_compatibility;
  m_compatibility = nullptr;
}

void RoomImp::ModulesLeaving() {
  if (m_audio && m_audio->getMicrophoneStatus() > vexo::nyx::ds_ready) {
    ROOM_LOG_F(LS_INFO) << "closeMicrophone when leave.";
    m_audio->closeMicrophone();
  }
  EndScreenAnnotation();
  if (m_remoteCtrl)
    m_remoteCtrl->OnRoomLeft();
}

void RoomImp::EndScreenAnnotation() {
  if (m_screen)
    m_screen->endAnnotation();
}

void RoomImp::StopExporters() {
  if (m_streamExporter)
    m_streamExporter->stopExporterAll();
}

void RoomImp::PrepareModulesForJoin(vexo::nyx::User& user) {
  getChatImp();
  // Cameras first, then the audio devices; the own status announces what
  // this machine has. The bits are only ever set here, never cleared.
  VideoImp* video = getVideoImp();
  AudioImp* audio = getAudioImp();
  CameraDeviceImp* cameras = video ? video->cameraDeviceImp() : nullptr;
  AudioDeviceImp* microphones = audio ? audio->audioDeviceImp() : nullptr;
  if (cameras)
    cameras->LoadCameraDevice(user.userId);
  if (microphones)
    microphones->LoadAudioDevice(user.userId);
  getDeviceIdCompatibilityManager();
  if (cameras && cameras->GetLocalCameraCount() > 0)
    user.status.setValue(user.status.value() | kCameraBit);
  if (microphones && microphones->GetLocalMicrophoneCount() > 0)
    user.status.setValue(user.status.value() | kMicrophoneBit);
  getUserManagerImp()->SetSelf(user);
  getScreenImp();
}

void RoomImp::BindExistingModules() {
  if (m_chat)
    m_chat->Init(this, workThread(), signalThread());
  if (m_userManager)
    m_userManager->Init(this, workThread(), signalThread());
  if (m_audio)
    m_audio->Init(this, nullptr, m_audioDevices, workThread(), signalThread());
  if (m_audioDevices)
    m_audioDevices->Init(this, m_audio, workThread(), signalThread());
  if (m_video)
    m_video->Init(this, nullptr, m_cameraDevices, workThread(), signalThread());
  if (m_whiteboard)
    m_whiteboard->Init(this, workThread(), signalThread());
  if (m_annotation)
    m_annotation->Init(this, workThread(), signalThread());
  if (m_cameraDevices)
    m_cameraDevices->Init(this, m_video, workThread(), signalThread());
  if (m_screen)
    m_screen->Init(this, nullptr, m_screenDevices, workThread(),
                   signalThread());
  if (m_screenDevices)
    m_screenDevices->Init(this, m_screen, workThread(), signalThread());
  if (m_localRecord)
    m_localRecord->Init(this, nullptr, workThread(), signalThread());
  if (m_svrLive)
    m_svrLive->Init(this, workThread(), signalThread());
  if (m_streamExporter)
    m_streamExporter->Init(this, nullptr, workThread(), signalThread());
}

void RoomImp::LocalDevices(std::vector<vexo::nyx::Camera>* cameras,
                           std::vector<vexo::nyx::Speaker>* speakers,
                           std::vector<vexo::nyx::Microphone>* microphones) {
  if (m_cameraDevices)
    m_cameraDevices->GetLocalCamerasIntenal(*cameras);
  if (m_audioDevices) {
    m_audioDevices->getSpeakers(*speakers);
    m_audioDevices->getMicrophones(*microphones);
  }
}

void RoomImp::SetOwnNodeId(int32_t nodeId) {
  getUserManagerImp()->SetSelfNodeId(nodeId);
}

void RoomImp::HandStreamSessionToModules() {
  if (m_audio)
    m_audio->SetStreamSession(m_streamSession);
  if (m_video)
    m_video->SetStreamSession(m_streamSession);
  if (m_screen)
    m_screen->SetStreamSession(m_streamSession);
  if (m_localRecord)
    m_localRecord->SetStreamSession(m_streamSession);
  if (m_streamExporter)
    m_streamExporter->SetStreamSession(m_streamSession);
}

void RoomImp::AnnounceModulesAfterJoin(bool main) {
  if (m_whiteboard)
    m_whiteboard->DistributWhiteInfo();
  // The room learns the own cameras anew with every join.
  VideoImp* video = existingVideo();
  CameraDeviceImp* cameras = video ? video->cameraDeviceImp() : nullptr;
  if (main && cameras) {
    RTLOG_F(LS_INFO) << "Update Camera to server.";
    std::vector<vexo::nyx::Camera> local;
    cameras->GetLocalCamerasIntenal(local);
    for (const vexo::nyx::Camera& camera : local) {
      std::string body;
      video->BuildAddWebcamMsg(camera, body);
      SendData(room_pdu::ADD_WEBCAM_MSG, body);
    }
  }
  if (m_audioDevices && main && m_audio) {
    RTLOG_F(LS_INFO) << "Update Microphone to server.";
    // Without a microphone there is nothing to announce: an empty id would
    // give the others a microphone that is not there.
    const vexo::nyx::Microphone microphone =
        m_audioDevices->GetLocalMicrophoneResource();
    if (!microphone.id.empty())
      SendData(room_pdu::ADD_SPEAKER_MSG,
               m_audio->BuildAddSpeakerMsg(microphone));
  }
  // A desktop shared before a re-join is shared still: the others hear of
  // it again (only the own ones; the list holds the others' too).
  if (main && m_screen) {
    RTLOG_F(LS_INFO) << "Update Screen to server";
    m_screen->AnnounceOwnDesktops();
  }
}

void RoomImp::ApplyDefaultCamera() {
  VideoImp* video = existingVideo();
  if (CameraDeviceImp* cameras = video ? video->cameraDeviceImp() : nullptr) {
    cameras->setDefaultCamera(static_cast<vexo::nyx::CameraType>(
        RoomOptions::number(options().ro_default_camera_type)));
  }
}

void RoomImp::ReconcileUsersOnRejoin() {
  if (m_userManager)
    m_userManager->StartRejoinReconciliation(
        UserManagerImp::kRejoinReconciliationMs);
}

int32_t RoomImp::ownNodeId() const {
  return m_userManager ? m_userManager->getSelfNodeId() : 0;
}

std::string RoomImp::ownUserId() const {
  return m_userManager ? m_userManager->getSelfUserId() : m_userId;
}

std::string RoomImp::userIdOfNode(int32_t nodeId) const {
  return m_userManager ? m_userManager->getUserByNodeId(nodeId).userId
                       : std::string();
}

vexo::nyx::User RoomImp::participant(const std::string& userId) {
  return getUserManagerImp()->getUser(userId);
}

void RoomImp::StartVoiceActived() {
  AudioImp* audio = getAudioImp();
  if (audio && !audio->ismonitorAudioLevel())
    audio->monitorAudioLevel();
}

void RoomImp::handOnUserCameras(const std::string& userId,
                                std::vector<vexo::nyx::Camera>& cameras) {
  VideoImp* video = getVideoImp();
  CameraDeviceImp* devices = video ? video->cameraDeviceImp() : nullptr;
  if (!devices)
    return;
  for (vexo::nyx::Camera& camera : cameras)
    devices->AddUserCamera(userId, camera);
}

void RoomImp::handOnUserMicrophones(
    const std::string& userId,
    std::vector<vexo::nyx::Microphone>& microphones) {
  AudioImp* audio = getAudioImp();
  AudioDeviceImp* devices = audio ? audio->getAudioDeviceImp() : nullptr;
  if (!devices)
    return;
  for (vexo::nyx::Microphone& microphone : microphones)
    devices->AddRemoteMicrophone(userId, microphone);
}

void RoomImp::handOnUserDesktops(
    const std::string& userId,
    const std::vector<const room_pdu::Desktop*>& desktops) {
  getScreenImp()->AddUserDesktops(userId, desktops);
}

void RoomImp::onUserLeftModules(const std::string& userId) {
  if (AudioImp* audio = existingAudio())
    audio->CloseAllSubscriptionAudio(userId);
  if (VideoImp* video = existingVideo())
    video->CloseAllSubscriptionVideo(userId);
  if (ScreenImp* screen = existingScreen())
    screen->CloseAllSubscriptionScreen(userId);
  if (CRemoteCtrlImp* remote = existingRemoteCtrl())
    remote->OnUserLeft(userId);
}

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

// The public getters of the modules.

namespace {

// |room|'s module made by |get|; null for no room.
template <class Module>
Module* ModuleOfRoom(vexo::nyx::IRoom* room,
                     Module* (rtcimp::RoomImp::*get)()) {
  return room ? (static_cast<rtcimp::RoomImp*>(room)->*get)() : nullptr;
}

}  // namespace

vexo::nyx::IMUserManager* vexo::nyx::IMUserManager::getUserManager(
    IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getUserManagerImp);
}

vexo::nyx::IMChat* vexo::nyx::IMChat::getChat(IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getChatImp);
}

vexo::nyx::IMAudio* vexo::nyx::IMAudio::getAudio(IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getAudioImp);
}

vexo::nyx::IMVideo* vexo::nyx::IMVideo::getVideo(IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getVideoImp);
}

vexo::nyx::IMScreen* vexo::nyx::IMScreen::getScreen(IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getScreenImp);
}

vexo::nyx::IMWhiteboardModule* vexo::nyx::IMWhiteboardModule::getWhiteboard(
    IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getWhiteboardModuleImp);
}

vexo::nyx::IMAnnotationInternal*
vexo::nyx::IMAnnotationInternal::getAnnotationInternal(IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getAnnotationInternalImp);
}

vexo::nyx::IRemoteCtrl* vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(
    IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getRemoteCtlModule);
}

vexo::nyx::IMLocalRecord* vexo::nyx::IMLocalRecord::getRecord(IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getLocalRecordImp);
}

vexo::nyx::IMStreamExporter* vexo::nyx::IMStreamExporter::getExporter(
    IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getStreamExporterImp);
}

vexo::nyx::IMSvrLive* vexo::nyx::IMSvrLive::getSvrLive(IRoom* room) {
  return ModuleOfRoom(room, &rtcimp::RoomImp::getSvrLiveImp);
}
