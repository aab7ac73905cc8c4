#include "src/room/roomimp.h"

#include <utility>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/roomlogline.h"
#include "src/room/roommanager.h"
#include "src/room/streamsessionreleaser.h"
#include "statistic.pb.h"
#include "statistic_log.pb.h"

namespace rtcimp {

RoomImp::RoomImp(vexo::nyx::IRoom::IListener* listener,
                 const std::string& roomId,
                 const std::string& userId)
    : RoomModuleHost(this, &RoomImp::RecordOperation),
      m_listener(listener),
      m_roomId(roomId),
      m_realRoomId(roomId),
      m_userId(userId),
      m_roomLock(new std::mutex()) {
  m_publishedRoomInfo.emplace_back();
  RTLOG_F(LS_INFO) << "room construction: roomId=" << roomId
                   << ",userId=" << userId;
}

void RoomImp::RecordOperation(RoomModuleHost* host,
                              std::string text,
                              int32_t level,
                              int64_t time) {
  static_cast<RoomImp*>(host)->RoomImp::createLogPduMsg(std::move(text), level,
                                                        time);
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

  DeleteModules();
  delete m_roomLock;
  m_roomLock = nullptr;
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
    std::string codec = m_engine->getOption(vexo::nyx::eo_audio_codec);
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
  ModulesLeaving();
  ROOM_LOG_F(LS_INFO) << "begin, reason=" << reason;
  const ClientState old = m_clientState;
  m_clientState = cs_leave;
  if (m_pendingLookup) {
    if (NYXEngineImp* engine = NYXEngineImp::existing())
      engine->removeRequest(m_pendingLookup);
    m_pendingLookup = nullptr;
  }
  const int32_t self = ownNodeId();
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
  StopExporters();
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
  const int32_t self = ownNodeId();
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
