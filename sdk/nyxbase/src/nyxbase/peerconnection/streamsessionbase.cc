#include "src/nyxbase/peerconnection/streamsessionbase.h"

#include <ctype.h>

#include <algorithm>
#include <iterator>

#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/asyncresolverinterface.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

namespace {

constexpr int kTimeOut = 1014;
constexpr int kNotImplemented = 1004;
constexpr int32_t kDefaultSubscribeLevel = 4;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(tolower(c));
  });
  return text;
}

std::atomic<uint32_t> g_nextRequestId{1};

}  // namespace

StreamSession::StreamSession() {}
StreamSession::StreamSession(const StreamSession&) {}
StreamSession& StreamSession::operator=(const StreamSession&) {
  return *this;
}
StreamSession::~StreamSession() {}

StreamSession::State StreamSessionBase::ToSessionState(
    int32_t iceConnectionState) {
  switch (iceConnectionState) {
    case webrtc::PeerConnectionInterface::kIceConnectionChecking:
      return kStateChecking;
    case webrtc::PeerConnectionInterface::kIceConnectionConnected:
    case webrtc::PeerConnectionInterface::kIceConnectionCompleted:
      return kStateConnected;
    case webrtc::PeerConnectionInterface::kIceConnectionFailed:
      return kStateFailed;
    case webrtc::PeerConnectionInterface::kIceConnectionDisconnected:
      return kStateDisconnected;
    case webrtc::PeerConnectionInterface::kIceConnectionClosed:
      return kStateClosed;
    default:
      return kStateNew;
  }
}

uint32_t StreamSessionBase::NextRequestId() {
  return g_nextRequestId.fetch_add(1);
}

StreamSessionBase::StreamSessionBase(StreamResourceManager* resources,
                                     RenderManager* renders,
                                     StreamTaskManager* tasks,
                                     vexo::nyx::IRoom* room)
    : m_taskManager(tasks),
      m_resourceManager(resources),
      m_renderManager(renders),
      m_invoker(new rtc::AsyncInvoker()),
      m_room(room) {
  RTLOG_THIS(LS_INFO) << "resources=" << resources << ", renders=" << renders
                      << ", tasks=" << tasks << ", room=" << room;
  if (!m_streamManager)
    m_streamManager = StreamManager::Create();
  if (!m_resourceManager)
    m_resourceManager = StreamResourceManager::Create(m_room);
  if (!m_taskManager)
    m_taskManager = StreamTaskManager::Create(m_resourceManager, m_room);
  if (!m_renderManager)
    m_renderManager = RenderManager::Create(m_resourceManager, m_room);
  if (m_taskManager) {
    m_taskManager->SignalDoTask.connect(this, &StreamSessionBase::DoTask);
    m_taskManager->SignalTaskTimeout.connect(this,
                                             &StreamSessionBase::OnTaskFailed);
    m_taskManager->SignalTaskCleared.connect(this,
                                             &StreamSessionBase::OnTaskCleared);
  }
  m_recorderManager = MediaRecorderManager::Create(this, 3);
  m_recorderNotices = m_recorderManager;
  m_audioDataListeners = AudioDataListenerProxyManager::Create();
  m_userId2NodeId = UserId2NodeId::Create();
  m_stats = StreamSessionStats::Create();
  m_stats->setStreamMananger(m_resourceManager);
}

StreamSessionBase::~StreamSessionBase() {
  RTLOG_THIS(LS_INFO) << "m_peerConnection=" << m_peerConnection.get();
  // The statistics' requests end with the session (a queued one holds the
  // collector), and its connection is let go here, not on the SDK thread.
  if (m_stats)
    m_stats->resetConnection(nullptr, std::string());
  if (m_peerConnection)
    m_peerConnection->Close();
  if (m_taskManager) {
    m_taskManager->SignalDoTask.disconnect(this);
    m_taskManager->SignalTaskTimeout.disconnect(this);
    m_taskManager->SignalTaskCleared.disconnect(this);
    m_taskManager->stop();
  }
  m_constraints.reset();
  // Nothing posted for this session may run once it starts going (a left
  // session has nothing queued already).
  DropQueuedWork();
  m_invoker.reset();
  for (webrtc::IceCandidateInterface* candidate : m_candidateCache)
    delete candidate;
  m_candidateCache.clear();
  m_videoBitrates.clear();
}

void StreamSessionBase::DropQueuedWork() {
  // The lookups first: an answer being handed over posts to the invoker.
  CancelCandidateLookups();
  rtc::MessageQueueManager::Clear(this);
  if (m_invoker)
    rtc::MessageQueueManager::Clear(m_invoker.get());
  m_iceConnectionState = webrtc::PeerConnectionInterface::kIceConnectionClosed;
}

// --- Configuration ----------------------------------------------------------

int StreamSessionBase::initlize(ConnectionSink* sink, bool dropReceiveMedia) {
  (void)sink;
  (void)dropReceiveMedia;
  return kNotImplemented;
}

int StreamSessionBase::uninitlize() {
  return kNotImplemented;
}

int StreamSessionBase::setParams(const std::string& userId,
                                 int32_t nodeId,
                                 const std::string& roomToken,
                                 bool isMcu,
                                 bool useDtls,
                                 const std::string& setup,
                                 const std::string& iceUfrag,
                                 const std::string& icePwd,
                                 const std::string& fingerPrint,
                                 const std::string& icePriorityProtocol,
                                 const std::string& audioCodec) {
  // The room token, the ICE password and the user id stay out of the log.
  RTLOG_THIS(LS_INFO) << " mcu =" << isMcu << ",finger_print = " << fingerPrint
                      << ",useDtls = " << useDtls << ",iceUfrag = " << iceUfrag
                      << ",id = " << nodeId << ",setup = " << setup
                      << ",icePriorityProtocol = " << icePriorityProtocol
                      << ",audiocodec = " << audioCodec;
  m_roomToken = roomToken;
  m_fingerPrint = fingerPrint;
  m_useDtls = useDtls;
  // Taken once: a key configured later is for the sessions started later.
  m_sdesKey = SessionSdesKey();
  m_iceUfrag = iceUfrag;
  m_remoteIceUfrag = iceUfrag;
  m_icePwd = icePwd;
  m_selfUserId = userId;
  m_selfNodeId = nodeId;
  m_setup = setup;
  m_icePriorityProtocol = Lower(icePriorityProtocol);
  m_audioCodec = Lower(audioCodec);
  m_userId2NodeId->Add(userId, nodeId);
  return 0;
}

int StreamSessionBase::setSelfIds(const std::string& userId, int32_t nodeId) {
  RTLOG_THIS(LS_INFO) << "userId=" << userId << ", nodeId=" << nodeId;
  m_selfUserId = userId;
  m_selfNodeId = nodeId;
  return 0;
}

int StreamSessionBase::setAudioCodec(const std::string& codec) {
  RTLOG_THIS(LS_INFO) << "codec=" << codec;
  m_audioCodec = Lower(codec);
  return 0;
}

int StreamSessionBase::setAutoAudioSubscrib(bool autoSubscribe) {
  RTLOG_THIS(LS_INFO) << "isAutoSubscrib = " << autoSubscribe;
  m_autoAudioSubscribe = autoSubscribe;
  return 0;
}

int StreamSessionBase::addIceServer(const IceServerInfo& server) {
  // The password stays out of the log.
  RTLOG_THIS(LS_INFO) << "uri=" << server.uri
                      << ", username=" << server.username;
  webrtc::IceServer entry;
  entry.uri = server.uri;
  entry.username = server.username;
  entry.password = server.password;
  m_iceServers.push_back(entry);
  return 0;
}

int StreamSessionBase::addIceServers(const std::vector<IceServerInfo>& servers) {
  RTLOG_THIS(LS_INFO) << "servers=" << servers.size();
  for (const IceServerInfo& server : servers)
    addIceServer(server);
  return 0;
}

int StreamSessionBase::setAudioSink(ConnectionAudioSink* sink) {
  RTLOG_THIS(LS_INFO) << "sink=" << sink;
  m_audioSink = sink;
  return 0;
}

int StreamSessionBase::setVideoSink(ConnectionVideoSink* sink) {
  RTLOG_THIS(LS_INFO) << "sink=" << sink;
  m_videoSink = sink;
  return 0;
}

int StreamSessionBase::setScreenSink(ConnectionScreenSink* sink) {
  RTLOG_THIS(LS_INFO) << "sink=" << sink;
  m_screenSink = sink;
  return 0;
}

StreamSession::State StreamSessionBase::getState() {
  return ToSessionState(m_iceConnectionState);
}

bool StreamSessionBase::reservedQuery(const MediaId& id,
                                      const std::string& text) {
  (void)id;
  (void)text;
  return false;
}

// --- Requests in flight -----------------------------------------------------

void StreamSessionBase::AddPendingRequest(uint32_t requestId,
                                          const MediaId& id) {
  // The reply handling reads the entry from the channel's thread: the
  // value is written under the map's lock too, not only its slot made.
  rtc::CritScope hold = m_pendingRequests.lock();
  m_pendingRequests[requestId] = id;
}

MediaId StreamSessionBase::TakePendingRequest(uint32_t requestId) {
  rtc::CritScope hold = m_pendingRequests.lock();
  MediaId id = m_pendingRequests.find(requestId);
  m_pendingRequests.erase(requestId);
  return id;
}

void StreamSessionBase::DropPendingRequests(const MediaId& id) {
  rtc::CritScope hold = m_pendingRequests.lock();
  for (auto it = m_pendingRequests.begin(); it != m_pendingRequests.end();) {
    auto next = std::next(it);
    if (it->second == id)
      m_pendingRequests.erase(it);
    it = next;
  }
}

void StreamSessionBase::Report(const char* method,
                               const std::string& text,
                               int32_t level) {
  if (m_room) {
    m_room->createLogPduMsg(
        std::string("rtcimp::StreamSessionBase::") + method + ":" + text,
        level, 0);
  }
}

// --- Media tasks ------------------------------------------------------------

void StreamSessionBase::DoTask(rtcbase::scoped_refptr<MediaTask> task) {
  RunOnSdkThread(task.get(), &StreamSessionBase::RunTask);
}

void StreamSessionBase::OnTaskFailed(rtcbase::scoped_refptr<MediaTask> task) {
  RunOnSdkThread(task.get(), &StreamSessionBase::RunFailedTask);
}

thread_local int StreamSessionBase::OwnRequest::depth_ = 0;

rtcbase::scoped_refptr<MediaTask> StreamSessionBase::Mark(
    rtcbase::scoped_refptr<MediaTask> task) {
  if (task && OwnRequest::active())
    task->engineMade = true;
  return task;
}

void StreamSessionBase::OnTaskCleared(rtcbase::scoped_refptr<MediaTask> task) {
  RunOnSdkThread(task.get(), &StreamSessionBase::RunClearedTask);
}

void StreamSessionBase::RunOnSdkThread(MediaTask* task,
                                       void (StreamSessionBase::*step)(MediaTask*)) {
  if (!task)
    return;
  rtc::Thread* sdk = GetSdkThread();
  if (sdk->IsCurrent())
    (this->*step)(task);
  else
    sdk->Invoke<void>([this, task, step] { (this->*step)(task); });
}

void StreamSessionBase::RunTask(MediaTask* task) {
  const MediaId id = task->mediaId;
  RTLOG_THIS(LS_INFO) << "task=" << task->toString();
  switch (task->optType) {
    case MediaOptType_Pub: {
      if (!id.isAudio() && !id.isVideo() && !id.isScreen())
        return;
      PublishVideoTask* publish = AsPublishVideoTask(task);
      PublishMedia_S(id, publish ? publish->camera.publishOptions
                                 : vexo::nyx::PublishVideoOptions());
      return;
    }
    case MediaOptType_UnPub:
      UnpublishMedia_S(id, true);
      return;
    case MediaOptType_Sub: {
      // A step that has to queue the subscription again (a peer-to-peer
      // connection still busy) queues it as the session's own when it was.
      std::unique_ptr<OwnRequest> own;
      if (task->engineMade)
        own.reset(new OwnRequest);
      if (id.isAudio() || id.isScreen()) {
        SubscribeMedia_S(id, 0, kDefaultSubscribeLevel);
      } else if (id.isVideo()) {
        SubscribeCameraTask* sub = AsSubscribeCameraTask(task);
        SubscribeMedia_S(id, sub ? sub->stream : 0,
                         sub ? sub->level.load() : kDefaultSubscribeLevel);
      }
      return;
    }
    case MediaOptType_UnSub:
      UnsubscribeMedia_S(id, true);
      return;
    case MediaOptType_RecoverAllPublishMedias:
      RecoverAllPubStreams();
      return;
    default:
      return;
  }
}

void StreamSessionBase::RunFailedTask(MediaTask* task) {
  RTLOG_THIS(LS_WARNING) << "task=" << task->toString()
                         << (task->engineMade ? ", own" : "");
  const MediaId& id = task->mediaId;
  int kind;
  switch (task->optType) {
    case MediaOptType_Pub:
      DropPendingRequests(id);
      kind = 0;
      break;
    case MediaOptType_UnPub:
      kind = 1;
      break;
    case MediaOptType_Sub:
      DropPendingRequests(id);
      kind = 2;
      break;
    case MediaOptType_UnSub:
      kind = 3;
      break;
    case MediaOptType_RecoverAllPublishMedias:
      // The publications must come back even when the queue gave up.
      RecoverAllPubStreams();
      return;
    default:
      return;
  }
  if (task->engineMade) {
    // No module asked for it, so none is answered: the failure is logged
    // and recorded (and the snapshot left as an answered one would).
    if (kind == 2)
      ForgetRestoredSubscription(id);
    NoteResult(kind, kTimeOut, id);
    return;
  }
  if (kind == 2)
    SubscribeCallback(kTimeOut, id);
  else
    ReportResult(kind, kTimeOut, id);
}

void StreamSessionBase::RunClearedTask(MediaTask* task) {
  RTLOG_THIS(LS_WARNING) << "cleared task=" << task->toString();
  // Only the asker hears of it, through the sink of the task's own media
  // type. A cleared task never reached the server, so nothing in flight and
  // no snapshot entry is its to drop: a medium of the same name is another
  // medium's or the task's successor's.
  switch (task->optType) {
    case MediaOptType_Pub:
      ReportResult(0, kTimeOut, task->mediaId);
      return;
    case MediaOptType_UnPub:
      ReportResult(1, kTimeOut, task->mediaId);
      return;
    case MediaOptType_Sub:
      ReportResult(2, kTimeOut, task->mediaId);
      return;
    case MediaOptType_UnSub:
      ReportResult(3, kTimeOut, task->mediaId);
      return;
    default:
      return;
  }
}

// --- Messages ---------------------------------------------------------------

void StreamSessionBase::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case MSG_RESTART_ICE:
      RestartICEConnection();
      break;
    case MSG_REFRESH_NETWORK:
      RefreshNetworkInternal();
      break;
    case MSG_RECOVER_STREAMS:
      RecoverAllStreams();
      break;
    case MSG_MAYBE_RESTART_ICE:
      MaybeRestartICE();
      break;
    case MSG_CONNECTION_TIMEOUT:
      McuConnectionTimeOut();
      break;
    case MSG_RECOVER_RESOURCE:
      MaybeRecoverResource();
      break;
    default:
      break;
  }
}

// --- Observer callbacks left empty -------------------------------------------

void StreamSessionBase::OnRemoteDataChannel(webrtc::DataChannelInterface*) {}

void StreamSessionBase::OnStateChange(rtcbase::SignalChannel*,
                                      rtcbase::SignalChannel::SignalState,
                                      int) {}

}  // namespace rtcimp
