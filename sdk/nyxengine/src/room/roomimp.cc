#include "src/room/roomimp.h"

#include <utility>

#include "room_cmd_2.1.0.pb.h"
#include "statistic.pb.h"
#include "statistic_log.pb.h"
#include "src/annotation/annotationinternalimp.h"
#include "src/audio/audiodeviceimp.h"
#include "src/audio/audioimp.h"
#include "src/chat/chatimp.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/localrecorder/localrecordimp.h"
#include "src/localrecorder/streamexporterimp.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/remotectrl/remotectrlimp.h"
#include "src/room/roomlogline.h"
#include "src/room/roommanager.h"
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

// The engine's text option of a new room's audio codec.
constexpr vexo::nyx::EngineOption kEngineAudioCodecOption =
    static_cast<vexo::nyx::EngineOption>(7);

}  // namespace

RoomImp::RoomImp(vexo::nyx::IRoom::IListener* listener,
                 const std::string& roomId,
                 const std::string& userId)
    : m_listener(listener),
      m_roomId(roomId),
      m_realRoomId(roomId),
      m_userId(userId),
      m_roomLock(new std::mutex()) {
  m_publishedRoomInfo.emplace_back();
  RTLOG_F(LS_INFO) << "room construction: roomId=" << roomId
                   << ",userId=" << userId;
}

RoomImp::~RoomImp() {
  RTLOG_F(LS_INFO) << "room destructor: begin roomId=" << m_roomId
                   << ",real roomi=" << m_realRoomId;
  // Device events stopped when the registry let the room go (or its
  // modules unbound), before its last reference went: one still running
  // here would run on a room in destruction. A room let go on another
  // road stops them here at the latest (a second stop does nothing).
  StopDeviceEvents();
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
    DiscardQueuedWork();
  }
  leave(0);
  m_engine = nullptr;
  m_listener = nullptr;
  m_roomId.clear();
  m_realRoomId.clear();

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
  delete m_roomLock;
  m_roomLock = nullptr;
  delete m_compatibility;
  m_compatibility = nullptr;
  uninitModule();
  RTLOG_F(LS_INFO) << "room destructor: end";
}

void RoomImp::initRoom(vexo::nyx::INYXEngine* engine,
                       StreamSessionManager* manager,
                       rtcbase::RtThread* workThread,
                       rtcbase::RtThread* signalThread) {
  m_engine = engine ? engine : vexo::nyx::INYXEngine::Instance();
  m_streamSessionManager = manager;
  if (!m_streamSessionManager)
    m_streamSessionManager = createManager();
  if (m_engine && !options().ro_audio_codec) {
    std::string codec = m_engine->getOption(kEngineAudioCodecOption);
    if (codec.empty())
      codec = "ISAC";
    std::lock_guard<std::mutex> lock(m_optionsLock);
    if (!m_options.ro_audio_codec)
      m_options.ro_audio_codec = codec;
  }
  initModule(workThread, signalThread);
  UploadEngineLogRecords();
}

bool RoomImp::OffWorker() {
  rtcbase::RtThread* worker = workThread();
  return worker && !worker->isCurrent();
}

int RoomImp::release() {
  if (OffWorker()) {
    OnWorker([this] { return release(); }, 0);
    // The room's stream session is gone too when the application hears
    // the call returned.
    StreamSessionReleaser::Flush();
    return 0;
  }
  RTLOG_F(LS_INFO) << "roomId=" << m_roomId << "realy roomid = " << m_realRoomId
                   << " begin ";
  leave(0);
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
    DiscardQueuedWork();
  }
  // May delete this room: nothing of it is touched afterwards.
  RoomManager::Instance()->closeRoom(this);
  RTLOG(LS_INFO) << "rtcimp::RoomImp::release: end";
  return 0;
}

int RoomImp::setListener(vexo::nyx::IRoom::IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_listener = listener;
  return 0;
}

rtcbase::scoped_refptr<StreamSession> RoomImp::CurrentStreamSession() {
  std::lock_guard<std::mutex> lock(m_sessionLock);
  return m_streamSession;
}

RoomImp::IdTexts RoomImp::idTexts() const {
  std::lock_guard<std::mutex> lock(m_idsLock);
  return IdTexts{m_roomId, m_realRoomId, m_userId, m_userName};
}

vexo::nyx::IRoom::IListener* RoomImp::CurrentListener() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_listener;
}

int RoomImp::leave(int reason) {
  if (OffWorker()) {
    createLogPduMsg("rtcimp::RoomImp::leave:ready, reason=" +
                        std::to_string(reason) + ",m_clientState=" +
                        std::to_string(static_cast<int>(m_clientState.load())),
                    2, 0);
    const int result = OnWorker([this, reason] { return leave(reason); }, 0);
    StreamSessionReleaser::Flush();
    return result;
  }
  if (m_clientState == cs_init || m_clientState == cs_leave) {
    RTLOG_F(LS_INFO) << "room has leaved. m_clientState="
                     << static_cast<int>(m_clientState.load());
    if (m_modulesCreated)
      UnInitAllModules();
    return 0;
  }
  ROOM_LOG_F(LS_INFO) << "roomId=" << m_roomId << ",realRoomId=" << m_realRoomId
                      << ",userId=" << m_userId;
  if (m_audio && m_audio->getMicrophoneStatus() > vexo::nyx::ds_ready) {
    ROOM_LOG_F(LS_INFO) << "closeMicrophone when leave.";
    m_audio->closeMicrophone();
  }
  if (m_screen)
    m_screen->endAnnotation();
  if (m_remoteCtrl)
    m_remoteCtrl->OnRoomLeft();
  ROOM_LOG_F(LS_INFO) << "begin, reason=" << reason;
  const ClientState old = m_clientState;
  m_clientState = cs_leave;
  if (m_pendingLookup) {
    if (NYXEngineImp* engine = NYXEngineImp::existing())
      engine->removeRequest(m_pendingLookup);
    m_pendingLookup = nullptr;
  }
  const int32_t self = m_userManager ? m_userManager->getSelfNodeId() : 0;
  room_pdu::UserMsg message;
  message.set_node_id(self);
  message.set_opt(room_pdu::leave);
  message.set_reason(0);
  message.set_opt_node_id(self);
  if (old == cs_joining || old == cs_rejoining)
    RTLOG_F(LS_WARNING) << "Leave while joining or rejoining.";
  if (old == cs_joinComplete && m_streamSession) {
    m_streamSession->sendPdu(room_pdu::USER_MSG, 0, self, 0,
                             room_pdu::SerializeBody(message));
    // Lets the message leave before the channels close.
    rtcbase::RtThread::sleepMs(30);
  }
  // The server ends its exporters only when it hears of them, which needs
  // the channel: they end before it closes.
  if (m_streamExporter)
    m_streamExporter->stopExporterAll();
  iSyncCloseSignalSession();
  UnInitAllModules();
  DiscardQueuedWork();
  clearwhenRoomleave();
  {
    std::lock_guard<std::mutex> lock(*m_roomLock);
    m_appData.clear();
  }
  ROOM_LOG_F(LS_INFO) << "end";
  return 0;
}

std::string RoomImp::getRoomId() {
  return m_roomId;
}

bool RoomImp::isWorking() {
  return m_clientState == cs_joinComplete &&
         m_connectionState == vexo::nyx::cs_connection_connected;
}

int RoomImp::isRoomWorking() {
  if (isWorking())
    return 0;
  RTLOG_F(LS_INFO) << "Room is not join completed.";
  return 1015;
}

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

StreamSession* RoomImp::getStreamSession() {
  if (!m_streamSessionManager)
    m_streamSessionManager = createManager();
  if (!m_streamSession) {
    RTLOG_F(LS_WARNING)
        << "Create a default stream session.Please set MCU/P2P before.";
    rtcbase::scoped_refptr<StreamSession> session =
        m_streamSessionManager->GetCurrentStreamSession();
    if (session)
      session->setAutoAudioSubscrib(
          RoomOptions::flag(options().ro_audio_auto_subscribe));
    std::lock_guard<std::mutex> lock(m_sessionLock);
    m_streamSession = session;
  }
  m_modulesCreated = true;
  return m_streamSession.get();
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
  rtcbase::scoped_refptr<StreamSessionManager> manager =
      m_streamSessionManager;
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

rtcbase::scoped_refptr<SignalSession> RoomImp::mainSession() {
  std::lock_guard<std::mutex> lock(m_sessionLock);
  return m_signalSession;
}

int RoomImp::SendData(int type,
                      int priority,
                      int srcNodeId,
                      int dstNodeId,
                      const std::string& body) {
  rtcbase::scoped_refptr<SignalSession> session = mainSession();
  if (!session)
    return 1016;
  if (srcNodeId < 0 || dstNodeId < 0 || body.empty())
    return 1008;
  const std::string packet =
      room_pdu::SerializeEnvelope(static_cast<room_pdu::RoomPduType>(type),
                                  priority, srcNodeId, dstNodeId, body);
  const int rv = session->Send(packet.data(), static_cast<int>(packet.size()));
  if (rv != 0)
    RTLOG_F(LS_ERROR) << "send faild,signalSession state="
                      << session->GetState();
  return rv;
}

int RoomImp::SendData(int type, const std::string& body) {
  const int32_t self = m_userManager ? m_userManager->getSelfNodeId() : 0;
  return SendData(type, 0, self, 0, body);
}

void RoomImp::setSignalSessions(
    rtcbase::scoped_refptr<SignalSession> main,
    rtcbase::scoped_refptr<SignalSession> statistics,
    rtcbase::scoped_refptr<SignalSession> log) {
  for (SignalSession* session : {main.get(), statistics.get(), log.get()}) {
    if (session)
      session->AddListener(this);
  }
  std::lock_guard<std::mutex> lock(m_sessionLock);
  m_signalSession = main;
  m_signalSessionUdp = statistics;
  m_signalSessionLogUdp = log;
}

void RoomImp::iSyncCloseSignalSession() {
  if (OffWorker()) {
    OnWorker(
        [this] {
          iSyncCloseSignalSession();
          return 0;
        },
        0);
    return;
  }
  rtcbase::scoped_refptr<SignalSession> main, statistics, log;
  {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    main.swap(m_signalSession);
    statistics.swap(m_signalSessionUdp);
    log.swap(m_signalSessionLogUdp);
  }
  // The upload channels hear nothing more of their closed sessions: the
  // next media connection connects them afresh.
  m_connetcionStateUdp = vexo::nyx::cs_connection_init;
  m_connetcionStateLogUdp = vexo::nyx::cs_connection_init;
  if (log.get() == statistics.get())
    log = nullptr;
  for (SignalSession* session : {main.get(), log.get(), statistics.get()}) {
    if (!session)
      continue;
    session->RemoveListener(this);
    session->DisConnect();
  }
}

void RoomImp::DiscardQueuedWork() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* worker = workThread();
  rtcbase::RtThread* events = signalThread();
  if (worker)
    worker->Clear(this);
  if (events && events != worker)
    events->Clear(this);
  if (worker)
    m_invoker->Clear(worker);
  if (events)
    m_invoker->Clear(events);
  m_invoker->Clear();
}

void RoomImp::OnReceive(rtcbase::SignalChannel* channel,
                        const char* data,
                        int len) {
  if (m_clientState == cs_leave) {
    room_pdu::Packet packet;
    room_pdu::ParseEnvelope(data, len > 0 ? static_cast<size_t>(len) : 0,
                            &packet);
    RTLOG_F(LS_WARNING) << "Drop receive data.type=" << packet.type();
    return;
  }
  if (OffWorker()) {
    OnWorker(
        [=] {
          HandleRecord(channel, data, len);
          return 0;
        },
        0);
    return;
  }
  // A session that reads on the worker calls from inside its socket's
  // callback, under its own locks, and handlers send on it: the record is
  // handled right after, in arrival order with the others.
  std::string record(data, len > 0 ? static_cast<size_t>(len) : 0);
  const bool streamHeard = StreamSessionListensOn(channel);
  m_invoker->InvokeAsync(workThread(), [this, channel, record, streamHeard] {
    const bool streamListens = StreamSessionListensOn(channel);
    HandleRecord(channel, record.data(), static_cast<int>(record.size()));
    // Read before the stream session listened, handled after a join reply
    // ahead of it made it listen: the server's user list, the peers' offers
    // and candidates that follow the reply reach the session all the same,
    // in their order.
    if (!streamHeard && streamListens && m_clientState != cs_leave &&
        StreamSessionListensOn(channel))
      m_streamSession->receiveEarlyRecord(channel, record);
  });
}

void RoomImp::AttachStreamSession(rtcbase::SignalChannel* channel) {
  if (!m_streamSession)
    return;
  m_streamSession->setSignalChannel(channel);
  m_streamChannel = channel;
  m_streamListener = m_streamSession.get();
}

bool RoomImp::StreamSessionListensOn(rtcbase::SignalChannel* channel) const {
  return channel && m_streamSession && m_streamChannel == channel &&
         m_streamListener == m_streamSession.get();
}

void RoomImp::HandleRecord(rtcbase::SignalChannel* channel,
                           const char* data,
                           int len) {
  if (m_clientState == cs_leave) {
    room_pdu::Packet packet;
    room_pdu::ParseEnvelope(data, len > 0 ? static_cast<size_t>(len) : 0,
                            &packet);
    RTLOG_F(LS_WARNING) << "Drop receive data.type=" << packet.type();
    return;
  }
  SignalSession* statistics;
  SignalSession* log;
  {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    statistics = m_signalSessionUdp.get();
    log = m_signalSessionLogUdp.get();
  }
  if (statistics &&
      channel == static_cast<rtcbase::SignalChannel*>(statistics)) {
    OnReceiveUdp(channel, data, len);
    if (m_sharedUploadChannel)
      OnReceiveLogUdp(channel, data, len);
    return;
  }
  if (!m_sharedUploadChannel && log &&
      channel == static_cast<rtcbase::SignalChannel*>(log)) {
    OnReceiveLogUdp(channel, data, len);
    return;
  }
  DispatchPacket(data, len);
}

}  // namespace rtcimp
