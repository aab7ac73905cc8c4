#pragma once

// One meeting room: the ids and the own user, the listener, the signalling
// sessions to the room server, the stream-session manager and the current
// stream session, one object per room module (made on first use), the
// options and the join and connection state.
//
// Threads: the room's state belongs to the SDK worker thread; the public
// operations that change it, and the records of the signalling sessions,
// run there (a call from elsewhere waits for its result). Listener events
// are posted, with copies of their arguments, to the thread that
// initialised the engine.

#include <stdint.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_engine.h"
#include "nyx/nyx_room.h"
#include "src/nyxbase/peerconnection/connectionsinks.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/nyxbase/peerconnection/streamsessionmanager.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rthttprequest.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/signalchannal/signalchannel.h"
#include "src/nyxbase/signalsession/signalsession.h"
#include "src/nyxcommon/mcuconfig.h"
#include "src/nyxcommon/moduleinternal.h"
#include "src/room/roommodulehost.h"
#include "src/room/roomoptions.h"
#include "src/room/uploadcache.h"

namespace google {
namespace protobuf {
class MessageLite;
}
}  // namespace google
namespace statistic_pdu {
class StatisticDataInfo;
}
namespace statistic_log_pdu {
class StatisticLogDataInfo;
}

namespace rtcimp {

class AnnotationInternalImp;
class AudioDeviceImp;
class AudioImp;
class CRemoteCtrlImp;
class CameraDeviceImp;
class ChatImp;
class DeviceIdCompatibilityManager;
class LocalRecordImp;
class ScreenDeviceImp;
class ScreenImp;
class StreamExporterImp;
class SvrLiveImp;
class UserManagerImp;
class VideoImp;
class WhiteboardModuleImp;

class RoomImp : public vexo::nyx::IRoom,
                public rtcbase::RefCountInterface,
                public rtcbase::RtMessageHandler,
                public rtcbase::SignalChannel::Listener,
                public ModuleInternal,
                public ConnectionSink,
                public RoomModuleHost {
 public:
  enum ClientState : int32_t {
    cs_init = 0,
    cs_joining = 1,
    cs_joinComplete = 2,
    cs_leave = 3,
    cs_rejoining = 4,
  };

  RoomImp(vexo::nyx::IRoom::IListener* listener,
          const std::string& roomId,
          const std::string& userId);
  ~RoomImp() override;

  // Binds a new room: the engine (the process's when null), the manager
  // (a new one when null), the audio codec from the engine, the threads.
  void initRoom(vexo::nyx::INYXEngine* engine,
                StreamSessionManager* manager,
                rtcbase::RtThread* workThread,
                rtcbase::RtThread* signalThread);

  // vexo::nyx::IRoom.
  int release() override;
  int setListener(vexo::nyx::IRoom::IListener* listener) override;
  int join(const vexo::nyx::User& user,
           const std::string& password,
           vexo::nyx::JoinResultCallback callback,
           const std::string& token) override;
  int join(const vexo::nyx::User& user,
           const std::string& password,
           vexo::nyx::JoinResultCallback callback) override;
  int leave(int reason) override;
  int close() override;
  int reJoin() override;
  int reConnect() override;
  std::string getRoomId() override;
  bool isWorking() override;
  void createLogPduMsg(std::string text, int32_t level, int64_t time) override;

  // Room data, application data, status, kick-out and options
  // (roomdata.cc).
  int kickoutUser(int reason, const std::string& userId) override;
  int updateRoomStatus(int status) override;
  int getRoomStatus() override;
  const vexo::String& getAppRoomId() override;
  const vexo::String& getRoomName() override;
  const vexo::String& getRoomTopic() override;
  const vexo::nyx::RoomInfo& getRoomInfo() override;
  int sendPublicData(const char* data, unsigned int len) override;
  int sendPrivateData(const char* data,
                      unsigned int len,
                      const vexo::UserId& toId) override;
  std::string getAppData(const std::string& key) override;
  int updateAppData(const std::string& key, const std::string& value) override;
  std::string getFullDeviceId(const std::string& deviceId) override;
  int setOption(int type, const std::string& value) override;
  int setOption(int type, void* value) override;
  std::string getOption(int type) override;
  int getOption(int type, void* value) override;
  // A copy of the options taken under their lock, for the room's own reads.
  RoomOptions options() const override;

  // Statistics and the operation log (roomupload.cc).
  int enableStats(bool enable) override;
  vexo::nyx::RoomStats getRoomStats() override;
  vexo::nyx::MediaStats getMediaStats(const std::string& id) override;
  vexo::nyx::MediaStats getAudioStats() override;
  vexo::nyx::MediaStats getVideoStats() override;
  int SendMeiaDataOnce() override;
  // Reads the interval, switches statistics on and starts the tick chain
  // afresh (a running chain is replaced) with one tick at once.
  void startStatisticWorker();
  // One statistics tick; schedules the next.
  void onStaticWorker();
  void SendStatisticInfo(const statistic_pdu::StatisticDataInfo& record);
  // Merges |record|'s entries into |batch| when they leave one place free
  // below |limit|; |full| tells that they did not fit.
  static int CombineMediaInfo(statistic_pdu::StatisticDataInfo& batch,
                              const statistic_pdu::StatisticDataInfo& record,
                              int limit,
                              bool* full,
                              bool* merged);
  // Merges when they fit |limit|; |full| when the batch is to go out.
  int CombineLogStaticInfo(statistic_log_pdu::StatisticLogDataInfo& batch,
                           const statistic_log_pdu::StatisticLogDataInfo& record,
                           int limit,
                           bool* full,
                           bool* merged);
  void sendLogData(statistic_log_pdu::StatisticLogDataInfo& record);
  void FillLogDataInfo(statistic_log_pdu::StatisticLogDataInfo& record);
  // The same with a configuration already read (the engine's lock is not
  // taken under the module lock).
  void FillLogDataInfo(statistic_log_pdu::StatisticLogDataInfo& record,
                       const McuConfig& config);
  int CombineLogStaticInfo(statistic_log_pdu::StatisticLogDataInfo& batch,
                           const statistic_log_pdu::StatisticLogDataInfo& record,
                           int limit,
                           bool* full,
                           bool* merged,
                           const McuConfig& config);
  // The operating system, as the uploads name it.
  static std::string GetOsName();
  // The 5-byte prefix of |kind| (2 statistics, 3 log) and |message|.
  static std::string UploadRecord(int kind, const std::string& message);
  static std::string UploadRecord(int kind,
                                  const google::protobuf::MessageLite& message);
  // The statistics cache file: open, and its batch written to it.
  int OpenStatisticCache();
  int SetUploadMediaData(const statistic_pdu::StatisticDataInfo& batch);
  // The interval between statistics ticks, milliseconds.
  int32_t statisticsInterval() const { return m_statisticsInterval; }
  // The engine's log records go through the room's log upload.
  void UploadEngineLogRecords();

  // The module objects, each made and bound on the first call.
  UserManagerImp* getUserManagerImp() override;
  ChatImp* getChatImp();
  SvrLiveImp* getSvrLiveImp();
  AudioImp* getAudioImp() override;
  WhiteboardModuleImp* getWhiteboardModuleImp();
  AnnotationInternalImp* getAnnotationInternalImp() override;
  CRemoteCtrlImp* getRemoteCtlModule();
  VideoImp* getVideoImp();
  ScreenImp* getScreenImp();
  LocalRecordImp* getLocalRecordImp();
  StreamExporterImp* getStreamExporterImp();
  // Made on first use, binds nothing.
  DeviceIdCompatibilityManager* getDeviceIdCompatibilityManager() override;
  // The current stream session, taken from the manager when there is none;
  // may be null.
  StreamSession* getStreamSession() override;

  // Unbinds the modules (not the whiteboard, annotation and remote
  // control) and drops the stream session and its manager.
  void UnInitAllModules();
  // Stops the device manager's events to the audio and camera modules:
  // once it returns, none is running or comes later. They arrive on the
  // device manager's thread and read the room, so this comes before the
  // modules unbind and before the room's last reference goes.
  void StopDeviceEvents();
  // 0 while isWorking, else 1015.
  int isRoomWorking();
  // Joined, whatever the connection.
  bool isJoinComplete() const override {
    return m_clientState == cs_joinComplete;
  }
  // One room message on the main signalling session: 1016 without one,
  // 1008 for a negative node id or an empty body, else the session's
  // result.
  int SendData(int type,
               int priority,
               int srcNodeId,
               int dstNodeId,
               const std::string& body) override;
  // Priority 0, the own node id as source, the room server as destination.
  int SendData(int type, const std::string& body);

  // rtcbase::SignalChannel::Listener, on the sessions' network threads.
  void OnStateChange(rtcbase::SignalChannel* channel,
                     rtcbase::SignalChannel::SignalState state,
                     int code) override;
  void OnReceive(rtcbase::SignalChannel* channel,
                 const char* data,
                 int len) override;

  // One record, on the worker: the statistics or log channel's, or a room
  // message routed by its type.
  void HandleRecord(rtcbase::SignalChannel* channel, const char* data, int len);
  // Gives the stream session |channel| to listen on and notes it; on the
  // worker. StreamSessionListensOn answers from that note.
  void AttachStreamSession(rtcbase::SignalChannel* channel);
  bool StreamSessionListensOn(rtcbase::SignalChannel* channel) const;

  // State changes of the statistics and the log channel.
  virtual void OnStateChangeUdp(rtcbase::SignalChannel* channel,
                                rtcbase::SignalChannel::SignalState state,
                                int rt);
  virtual void OnStateChangeLogUdp(rtcbase::SignalChannel* channel,
                                   rtcbase::SignalChannel::SignalState state,
                                   int rt);
  // Records of the statistics and the log channel.
  virtual void OnReceiveUdp(rtcbase::SignalChannel* channel,
                            const char* data,
                            int len);
  virtual void OnReceiveLogUdp(rtcbase::SignalChannel* channel,
                               const char* data,
                               int len);

  // ConnectionSink.
  void onStateChange(const std::string& userId, int32_t state) override;

  // rtcbase::RtMessageHandler: the room's timers.
  void OnMessage(rtcbase::RtMessage* msg) override;

  // Called by the user manager: the server or a host ejected this
  // participant.
  void KickoutByServer(int reason, const std::string& fromId) override;
  void KickoutByOthers(int reason, const std::string& fromId) override;
  // The name the room joins and re-joins with.
  void setOwnUserName(const std::string& name) override { m_userName = name; }
  // The participants' devices and departures, to the modules.
  void handOnUserCameras(const std::string& userId,
                         std::vector<vexo::nyx::Camera>& cameras) override;
  void handOnUserMicrophones(
      const std::string& userId,
      std::vector<vexo::nyx::Microphone>& microphones) override;
  void handOnUserDesktops(
      const std::string& userId,
      const std::vector<const room_pdu::Desktop*>& desktops) override;
  void onUserLeftModules(const std::string& userId) override;
  // The modules when they exist; never made here.
  AudioImp* existingAudio() const { return m_audio; }
  VideoImp* existingVideo() const { return m_video; }
  ScreenImp* existingScreen() const { return m_screen; }
  CRemoteCtrlImp* existingRemoteCtrl() const { return m_remoteCtrl; }

  ClientState clientState() const { return m_clientState; }
  vexo::nyx::ConnectionStatus connectionState() const {
    return m_connectionState;
  }
  bool modulesCreated() const { return m_modulesCreated; }
  const std::string& userId() const { return m_userId; }
  // The thread that owns the room's state.
  rtcbase::RtThread* worker() const { return workThread(); }

  // Re-creates the stream-session manager and the signalling sessions
  // that are missing and binds the existing modules again.
  void init();

  // Where the room gets its signalling sessions (|tcp| for the main one)
  // and its stream-session manager; the SDK's own when unset.
  using SignalSessionFactory =
      std::function<rtcbase::scoped_refptr<SignalSession>(bool tcp)>;
  using ManagerFactory =
      std::function<rtcbase::scoped_refptr<StreamSessionManager>()>;
  void setSignalSessionFactory(SignalSessionFactory factory) {
    m_signalSessionFactory = std::move(factory);
  }
  // Replaces the current manager too.
  void setStreamSessionManagerFactory(ManagerFactory factory) {
    m_managerFactory = std::move(factory);
    m_streamSessionManager = m_managerFactory();
  }

  // The join request as it is sent now.
  void GetInviteReq(std::string& out);
  // The room server address as host and port ("80" when it names none).
  static void SplitServerAddress(const std::string& address,
                                 std::string* host,
                                 int* port);

  // The signalling sessions; tests and the join put them in place.
  void setSignalSessions(rtcbase::scoped_refptr<SignalSession> main,
                         rtcbase::scoped_refptr<SignalSession> statistics,
                         rtcbase::scoped_refptr<SignalSession> log);
  void setSharedUploadChannel(bool shared) { m_sharedUploadChannel = shared; }
  // The room's options are set through setOption once that exists.
  void setAutoRejoinForTest(bool on) { m_options.ro_auto_rejoin = on; }
  void setSignalReconnectOptions(int32_t maxTimes, int32_t intervalMs) {
    m_options.ro_signal_reconnect_max_times = maxTimes;
    m_options.ro_signal_reconnect_interval = intervalMs;
  }

 protected:
  // Room messages the room handles itself.
  virtual void HandleOpenResponse(const std::string& body);
  virtual void HandleInviteResponse(const std::string& body);
  virtual void HandleOutgoingInviteStatusNotify(const std::string& body);
  virtual void HandleCandidateMsg(const std::string& body);
  virtual void HandleRoomDataInfo(const std::string& body);
  virtual void HandlePublicData(const std::string& body, int src);
  virtual void HandlePrivateData(const std::string& body, int src);
  virtual void HandleCloseRoomResponse(const std::string& body, int src);
  virtual void HandleRejoinFromServer(const std::string& body, int src);
  virtual void HandleCloseFromServer(const std::string& body, int src);

 private:
  // The module in |slot|, which |make| sets on first use. Modules are made
  // on the worker only, where the dispatch and the join make them too: a
  // caller elsewhere has the worker make it and waits for that. No lock is
  // held while a module is made (its Init takes locks of its own and the
  // room's); callers elsewhere read a slot under m_modulesLock, and only
  // while no module is being made, so that they never see one whose Init
  // has not finished. The worker reads its slots without a lock.
  template <class Module, class Make>
  Module* ObtainModule(Module*& slot, const Make& make) {
    if (OffWorker()) {
      {
        std::lock_guard<std::mutex> lock(m_modulesLock);
        if (m_modulesMaking == 0 && slot)
          return slot;
      }
      if (Module* made = OnWorker([&] { return ObtainModule(slot, make); },
                                  static_cast<Module*>(nullptr)))
        return made;
      // The worker is gone: nothing else makes or reads modules any more.
      std::lock_guard<std::mutex> lock(m_modulesLock);
      if (!slot)
        make();
      return slot;
    }
    if (!slot) {
      {
        std::lock_guard<std::mutex> lock(m_modulesLock);
        ++m_modulesMaking;
      }
      make();
      std::lock_guard<std::mutex> lock(m_modulesLock);
      --m_modulesMaking;
    }
    return slot;
  }
  // Makes the module in |slot| on first use, bound to this room and its
  // threads.
  template <class Module>
  Module* LazyModule(Module*& slot) {
    return ObtainModule(slot, [this, &slot] {
      slot = new Module();
      slot->Init(this, workThread(), signalThread());
      m_modulesCreated = true;
    });
  }

  // The modules' side of the room's steps (roommodules.cc). Deletes every
  // module object.
  void DeleteModules();
  // Before a leave: the microphone closes, the annotation of a shared
  // screen ends and the remote control hears of it.
  void ModulesLeaving();
  void EndScreenAnnotation();
  // The server's exporters end while the channel is still up.
  void StopExporters();
  // The modules a join needs are made, the own devices loaded and their
  // bits set in |user|'s status, which becomes the own user.
  void PrepareModulesForJoin(vexo::nyx::User& user);
  // The existing modules bound again for a new join.
  void BindExistingModules();
  // The own devices, for the join request; empty lists without modules.
  void LocalDevices(std::vector<vexo::nyx::Camera>* cameras,
                    std::vector<vexo::nyx::Speaker>* speakers,
                    std::vector<vexo::nyx::Microphone>* microphones);
  void SetOwnNodeId(int32_t nodeId);
  // The current stream session to the modules that send over it.
  void HandStreamSessionToModules();
  // After a join reply: the whiteboards go out, and with a main channel the
  // own cameras, microphone and desktops are announced.
  void AnnounceModulesAfterJoin(bool main);
  void ApplyDefaultCamera();
  void ReconcileUsersOnRejoin();
  // The own node id, the own user id and a node's user id, from the user
  // manager when it exists (0, the room's user id and an empty id without
  // it); a participant's record, from the user manager made for it.
  int32_t ownNodeId() const;
  std::string ownUserId() const;
  std::string userIdOfNode(int32_t nodeId) const;
  vexo::nyx::User participant(const std::string& userId);

  // The modules' operation log: the room's own createLogPduMsg, reached
  // without its virtual table.
  static void RecordOperation(RoomModuleHost* host,
                              std::string text,
                              int32_t level,
                              int64_t time);

  // The join's steps, on the worker thread.
  int joinOnWorker(const vexo::nyx::User& user,
                   const std::string& password,
                   vexo::nyx::JoinResultCallback callback);
  int startConnection();
  int Connect2SignalServer();
  int Connect2SignalUdpServer();
  int Connect2SignalLogUdpServer();
  void iSyncCloseSignalUdpSession();
  void iSyncCloseSignalLogUdpSession();
  // After the media connection: the upload channels that are switched on
  // and not up yet are connected.
  void BringUpUploadChannels();
  // A state change of the statistics (or log) channel; |sameSession| when
  // the log travels on the statistics session.
  void OnUploadChannelState(rtcbase::SignalChannel* channel,
                            rtcbase::SignalChannel::SignalState state,
                            int rt,
                            bool statistics,
                            bool sameSession);
  int ConnectUploadChannel(bool log);
  // Sends |batch| as one log upload record; 1000 when the log channel is
  // not connected or the batch is empty.
  int sendlogstrData(const statistic_log_pdu::StatisticLogDataInfo& batch);
  static std::string UploadPrefix(int kind, size_t reserve);
  int GetUploadLogData(
      std::vector<statistic_log_pdu::StatisticLogDataInfo>* list);
  int SetUploadLogData(const statistic_log_pdu::StatisticLogDataInfo& record);
  void HandleRoomData(const std::string& body, int src, bool isPublic);
  void NotifyRoomData(std::string data, std::string fromId, bool isPublic);
  // The listener of the moment, read under the module lock; listeners are
  // called with no lock of ours held.
  vexo::nyx::IRoom::IListener* CurrentListener();
  void CallBack_onAppDataNotify(const std::string& key,
                                const std::string& value);
  void StartVoiceActived();
  // A candidate waits for the stream session, retried every 100 ms.
  void RetryCandidateMsg(const std::string& body, int attempt);
  void onMcu_Response(rtcbase::RtHttpRequest* request);
  int SendInviteRequest();
  void joinComplete(int result);
  void iJoinFailed(int code);
  void CallBack_onJoinResult(int result);
  void CallBack_onConnectionStatus(vexo::nyx::ConnectionStatus status);
  void CallBack_onLeaveIndication(int reason,
                                  const std::string& fromId,
                                  bool notify);
  // A leave that the room did not ask for ends a join still under way:
  // its result, |reason| or else |fallback|, goes out before the leave.
  void EndJoinByLeave(int reason, int fallback);
  void iAsynCloseSignalSession();
  void iAsynReJoin();
  void iSycnReJoin();
  void CheckingStreamSessionState();
  void OnMainStateChange(rtcbase::SignalChannel* channel,
                         rtcbase::SignalChannel::SignalState state,
                         int rt);
  bool isRejoinAllowed();
  std::string joinToken();
  rtcbase::scoped_refptr<SignalSession> createSignalSession(bool tcp);
  rtcbase::scoped_refptr<StreamSessionManager> createManager();
  std::string userResources();

  // Runs |call| on the worker thread and waits for it; its result, or
  // |dropped| when the worker dropped the call.
  template <class F>
  auto OnWorker(const F& call, decltype(call()) dropped) -> decltype(call()) {
    decltype(call()) result = dropped;
    rtcbase::RtThread* worker = workThread();
    if (!worker)
      return result;
    auto run = [&] { result = call(); };
    rtcbase::RtFunctorMessageHandler<void, decltype(run)> handler(run);
    worker->Send(&handler);
    return result;
  }
  bool OffWorker();

  // A room message on the worker thread, routed by its type.
  void DispatchPacket(const char* data, int len);
  // Under the module lock: every pending message of the room's handler on
  // the worker and the event thread, and every closure of its invoker.
  void DiscardQueuedWork();
  // Removes the room from each session, disconnects and drops them.
  void iSyncCloseSignalSession();
  rtcbase::scoped_refptr<SignalSession> mainSession();
  // The ids upload records carry, read together: records are made on any
  // thread while a join names the room and its user.
  struct IdTexts {
    std::string roomId;
    std::string realRoomId;
    std::string userId;
    std::string userName;
  };
  IdTexts idTexts() const;
  // The stream session of the moment, for calls off the worker (which alone
  // replaces it, under m_sessionLock).
  rtcbase::scoped_refptr<StreamSession> CurrentStreamSession();

  vexo::nyx::INYXEngine* m_engine = nullptr;
  vexo::nyx::IRoom::IListener* m_listener = nullptr;  // module lock
  vexo::nyx::JoinResultCallback m_joinResultCallback = nullptr;
  std::string m_roomId;
  std::string m_outgoingAddr;
  std::string m_realRoomId;
  std::string m_userId;
  std::string m_roomToken;
  std::string m_userName;
  std::string m_userData;
  std::string m_userAgent;
  std::string m_password;
  // Written by the worker's join handling only.
  vexo::nyx::RoomInfo m_roomInfo;
  // What the room-info getters hand out: a copy of each join reply's room
  // record, kept unchanged while the room lives, since callers on other
  // threads hold references into it.
  std::list<vexo::nyx::RoomInfo> m_publishedRoomInfo;  // m_roomLock
  // Guards the writes of m_realRoomId, m_userId and m_userName on the
  // worker and their reads elsewhere (IdTexts).
  mutable std::mutex m_idsLock;
  std::string m_roomServerAddr;
  rtcbase::RtHttpRequest* m_pendingLookup = nullptr;

  UserManagerImp* m_userManager = nullptr;
  ChatImp* m_chat = nullptr;
  AudioImp* m_audio = nullptr;
  AudioDeviceImp* m_audioDevices = nullptr;
  VideoImp* m_video = nullptr;
  CameraDeviceImp* m_cameraDevices = nullptr;
  ScreenImp* m_screen = nullptr;
  ScreenDeviceImp* m_screenDevices = nullptr;
  WhiteboardModuleImp* m_whiteboard = nullptr;
  AnnotationInternalImp* m_annotation = nullptr;
  CRemoteCtrlImp* m_remoteCtrl = nullptr;
  DeviceIdCompatibilityManager* m_compatibility = nullptr;
  LocalRecordImp* m_localRecord = nullptr;
  SvrLiveImp* m_svrLive = nullptr;
  StreamExporterImp* m_streamExporter = nullptr;

  // Guards the application data.
  std::mutex* m_roomLock;
  // Guards the three session pointers: modules send from their callers'
  // threads while the worker replaces the sessions.
  std::mutex m_sessionLock;
  rtcbase::scoped_refptr<SignalSession> m_signalSession;
  rtcbase::scoped_refptr<SignalSession> m_signalSessionUdp;
  rtcbase::scoped_refptr<SignalSession> m_signalSessionLogUdp;
  rtcbase::scoped_refptr<StreamSession> m_streamSession;
  rtcbase::scoped_refptr<StreamSessionManager> m_streamSessionManager;
  // The channel a stream session listens on and that session (compared
  // only, never called), null for none; the worker's.
  rtcbase::SignalChannel* m_streamChannel = nullptr;
  const StreamSession* m_streamListener = nullptr;

  // Written on the worker; read from the modules' threads.
  std::atomic<ClientState> m_clientState{cs_init};
  std::atomic<vexo::nyx::ConnectionStatus> m_connectionState{
      vexo::nyx::cs_connection_init};
  // Written on the worker; the uploads read them from any thread.
  std::atomic<vexo::nyx::ConnectionStatus> m_connetcionStateUdp{
      vexo::nyx::cs_connection_init};
  std::atomic<vexo::nyx::ConnectionStatus> m_connetcionStateLogUdp{
      vexo::nyx::cs_connection_init};
  bool m_joinResultDelivered = false;
  bool m_modulesCreated = false;
  // Guards the module slots' reads off the worker and m_modulesMaking, the
  // count of modules the worker is making (more than one when one module's
  // making makes another).
  std::mutex m_modulesLock;
  int m_modulesMaking = 0;
  RoomOptions m_options;
  // setOption and getOption come from any thread: everything else reads the
  // options through options(), a copy taken under this lock.
  mutable std::mutex m_optionsLock;
  int32_t m_rejoinCount = 0;
  std::string m_accessToken;
  std::map<std::string, std::string> m_appData;  // m_roomLock
  uint32_t m_joinStartTime = 0;
  uint32_t m_mcuDoneTime = 0;
  uint32_t m_signalConnectedTime = 0;
  uint32_t m_inviteReceivedTime = 0;
  uint32_t m_dataConnectedTime = 0;
  uint32_t m_disconnectTime = 0;
  bool m_sharedUploadChannel = false;
  bool m_defaultCameraApplied = false;

  // Statistics and log uploads; the batches and caches under the module
  // lock.
  int32_t m_statisticsInterval = 3000;
  std::unique_ptr<statistic_pdu::StatisticDataInfo> m_statisticsBatch;
  std::unique_ptr<statistic_log_pdu::StatisticLogDataInfo> m_logBatch;
  UploadCache m_statisticsCache;
  UploadCache m_logCache;

  SignalSessionFactory m_signalSessionFactory;
  ManagerFactory m_managerFactory;
};

}  // namespace rtcimp
