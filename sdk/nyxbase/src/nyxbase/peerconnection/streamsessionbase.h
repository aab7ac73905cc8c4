#pragma once

// What the media-server session, the peer-to-peer session and each
// peer-to-peer connection share, over one peer connection: the helpers
// (stream resources, task queue, renders, taps, recorders, statistics),
// the room messages of the signal channel, negotiation, ICE and the
// dispatch of queued media tasks. The session's home is the SDK worker
// thread: the room and the modules call it there, its internal messages
// and media-task steps run there, and the peer connection's callbacks move
// themselves there before they touch the session.
//
// The operations are defined one file per area: streamsessionbase.cc
// (construction, tasks, messages, configuration), _signalling.cc (the
// signal channel, reconnect and close), _messages.cc (resource messages),
// and the files of negotiation, ICE, local media, subscription, recovery,
// taps and mixing.

#include <stdint.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/audiodatalistenerproxy.h"
#include "src/nyxbase/peerconnection/audiomixer.h"
#include "src/nyxbase/peerconnection/audiosinkplaces.h"
#include "src/nyxbase/peerconnection/connectionsinks.h"
#include "src/nyxbase/peerconnection/lockedmap.h"
#include "src/nyxbase/peerconnection/mediarecordermanager.h"
#include "src/nyxbase/peerconnection/mediatask.h"
#include "src/nyxbase/peerconnection/remoteicemanager.h"
#include "src/nyxbase/peerconnection/streammanager.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/nyxbase/peerconnection/streamsessionstats.h"
#include "src/nyxbase/peerconnection/streamtaskmanager.h"
#include "src/nyxbase/peerconnection/userid2nodeid.h"
#include "src/nyxbase/peerconnection/videojoiner.h"
#include "src/nyxbase/signalchannal/signalchannel.h"
#include "src/nyxbase/videorender/rendermanager.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/iceservers.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/ipaddress.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"

namespace cricket {
struct AudioInfo;
}  // namespace cricket

namespace rtc {
class AsyncResolverInterface;
}  // namespace rtc

namespace webrtc {
class EncodedFrameObserver;
class MixerParticipant;
}  // namespace webrtc

namespace rtcimp {

class StreamSessionBase : public StreamSession,
                          public RemoteICEManager::Listener,
                          public rtcbase::SignalChannel::Listener,
                          public webrtc::PeerConnectionObserver,
                          public rtc::MessageHandler,
                          public sigslot::has_slots<> {
 public:
  // The session's messages to itself on the SDK worker thread (no data).
  enum {
    MSG_RESTART_ICE = 0,
    MSG_REFRESH_NETWORK = 1,
    MSG_RECOVER_STREAMS = 2,
    MSG_MAYBE_RESTART_ICE = 3,
    MSG_CONNECTION_TIMEOUT = 4,
    MSG_RECOVER_RESOURCE = 5,
  };

  // Lifetime of a queued publish, unpublish, subscribe or unsubscribe.
  static constexpr uint32_t kMediaTaskTimeoutMs = 7000;

  // The session state an ICE connection state gives.
  static State ToSessionState(int32_t iceConnectionState);
  // The id of a new publish or subscribe request: one counter for the
  // process, from 1; safe from any thread.
  static uint32_t NextRequestId();

  // --- StreamSession ------------------------------------------------------

  int initlize(ConnectionSink* sink, bool dropReceiveMedia) override;
  int uninitlize() override;
  int reconnect(ConnectionSink* sink, bool dropReceiveMedia) override;
  int refreshNetwork() override;
  int closeConnect() override;
  int setSignalChannel(rtcbase::SignalChannel* channel) override;
  void receiveEarlyRecord(rtcbase::SignalChannel* channel,
                          const std::string& record) override;
  int setParams(const std::string& userId,
                int32_t nodeId,
                const std::string& roomToken,
                bool isMcu,
                bool useDtls,
                const std::string& setup,
                const std::string& iceUfrag,
                const std::string& icePwd,
                const std::string& fingerPrint,
                const std::string& icePriorityProtocol,
                const std::string& audioCodec) override;
  int setAudioCodec(const std::string& codec) override;
  int setAutoAudioSubscrib(bool autoSubscribe) override;
  int setVideoBitrate(const MediaId& id,
                      int32_t minBps,
                      int32_t maxBps,
                      bool flag) override;
  int getVideoBitrate(const std::string& deviceId,
                      int32_t& minBps,
                      int32_t& maxBps) override;
  int addIceServer(const IceServerInfo& server) override;
  int addIceServers(const std::vector<IceServerInfo>& servers) override;
  int setRemoteICEaddr(const std::string& addr, bool udpBlocked) override;
  int setRemoteICECandidate(const std::string& mid,
                            int32_t mlineIndex,
                            const std::string& candidate) override;
  int sendPdu(int32_t type,
              int32_t priority,
              int32_t src,
              int32_t dst,
              const std::string& body) override;
  State getState() override;
  int getCapturedCapability(const MediaId& id,
                            vexo::nyx::CameraCapability& cap) override;
  int setAudioSink(ConnectionAudioSink* sink) override;
  int setVideoSink(ConnectionVideoSink* sink) override;
  int setScreenSink(ConnectionScreenSink* sink) override;
  int setExcludedWindows(
      const vexo::nyx::ScreenWindow& screen,
      const std::vector<vexo::nyx::WindowId>& windows) override;
  int setExcludedWindows(
      const std::vector<vexo::nyx::WindowId>& windows) override;
  int setAnnotationScreenCapture(const vexo::nyx::ScreenWindow& screen,
                                 AnnotationCapture* capture) override;
  int publishMedia(const MediaId& id,
                   const vexo::nyx::PublishVideoOptions& options,
                   vexo::nyx::FakeVideoCapturer* capturer) override;
  int publishMedia(const MediaId& id,
                   const vexo::nyx::PublishVideoOptions& options) override;
  int publishMedia(const MediaId& id) override;
  int unpublishMedia(const MediaId& id) override;
  int subscribeMedia(const MediaId& id,
                     vexo::nyx::StreamType stream,
                     vexo::nyx::VideoQuality level) override;
  int subscribeMedia(const MediaId& id) override;
  int unsubscribeMedia(const MediaId& id) override;
  int switchLocalMedia(const MediaId& from, const MediaId& to) override;
  int previewMedia(const MediaId& id,
                   vexo::nyx::PublishVideoOptions options,
                   vexo::nyx::IVideoRender* render,
                   vexo::nyx::FakeVideoCapturer* capturer) override;
  int unpreviewMedia(const MediaId& id) override;
  int changeVideoQuality(const MediaId& id,
                         vexo::nyx::StreamType stream,
                         vexo::nyx::CameraCapability capability,
                         bool changeCapture) override;
  int attachRender(const MediaId& id,
                   vexo::nyx::IVideoRender* render) override;
  int detachRender(vexo::nyx::IVideoRender* render) override;
  int detachRender(const MediaId& id) override;
  MediaId getMediaIdOfRender(vexo::nyx::IVideoRender* render) override;
  vexo::nyx::IVideoRender* getRender(const MediaId& id) override;
  int muteMedia(const MediaId& id, bool mute) override;
  int muteRemoteAudio(bool mute) override;
  int monitorAudioLevel(bool on) override;
  bool isMediaInPreview(const MediaId& id) override;
  bool isMediaUnpublishing(const MediaId& id) override;
  bool isMediaPublished(const MediaId& id) override;
  bool isMediaSubscribed(const MediaId& id) override;
  bool setRemoteUnpubed(const MediaId& id) override;
  bool getPublishedMedias(std::vector<MediaId>& medias,
                          const std::string& kind) override;
  bool getSubscribedMedias(std::vector<MediaId>& medias,
                           const std::string& kind) override;
  bool reservedQuery(const MediaId& id, const std::string& text) override;
  int startRemoteAudioFrameCallback(
      const MediaId& id,
      const std::string& name,
      IAudioDataListener* listener,
      const vexo::nyx::AudioCodecInst& format) override;
  int stopRemoteAudioFrameCallback(const MediaId& id,
                                   const std::string& name) override;
  int startLocalAudioFrameCallback(
      const MediaId& id,
      const std::string& name,
      IAudioDataListener* listener,
      const vexo::nyx::AudioCodecInst& format) override;
  int stopLocalAudioFrameCallback(const std::string& name) override;
  int startMixerAudioFrameCallback(
      const std::string& name,
      IAudioDataListener* listener,
      const vexo::nyx::AudioCodecInst& format) override;
  int stopMixerAudioFrameCallback(const std::string& name) override;
  int setMixerDataListener(vexo::nyx::IVideoRender* listener) override;
  int setMixerMainVideo(const MediaId& id) override;
  int setMixerVideoSize(int32_t width,
                        int32_t height,
                        int32_t background) override;
  int addOverlayVideo(const MediaId& id,
                      int32_t zOrder,
                      float x,
                      float y,
                      float w,
                      float h) override;
  int addOverlayVideo(const MediaId& id,
                      int32_t zOrder,
                      int32_t x,
                      int32_t y,
                      int32_t w,
                      int32_t h) override;
  int updateOverlayVideo(const MediaId& id,
                         int32_t zOrder,
                         float x,
                         float y,
                         float w,
                         float h) override;
  int updateOverlayVideo(const MediaId& id,
                         int32_t zOrder,
                         int32_t x,
                         int32_t y,
                         int32_t w,
                         int32_t h) override;
  int removeOverlayVideo(const MediaId& id) override;
  int clearOverlayVideo() override;
  int enableStats(bool on) override;
  int getPduStatisticInfo(statistic_pdu::StatisticDataInfo& report) override;
  vexo::nyx::RoomStats getRoomStats() override;
  vexo::nyx::MediaStats getMediaStats(const std::string& deviceId) override;
  vexo::nyx::MediaStats getAudioStats() override;
  vexo::nyx::MediaStats getVideoStats() override;
  int setOption(int32_t option, const void* value) override;
  int getOption(int32_t option, int32_t& value) override;
  int createRecorder(RecorderStreamOut* streamOut,
                     std::string& recorderId,
                     bool continueDecode) override;
  int createRecorder(const std::string& filePath,
                     std::string& recorderId,
                     bool continueDecode) override;
  int selectVideo4Recorder(const std::string& recorderId,
                           const MediaId& id) override;
  int selectAudio4Recorder(const std::string& recorderId,
                           const MediaId& id) override;
  int selectAllAudio4Recorder(const std::string& recorderId) override;
  int selectAllAudioWithoutMe4Recorder(const std::string& recorderId) override;
  int stopRecorder(const std::string& recorderId) override;
  int stopRecorderAll() override;
  int changeSubscribedVideoQuality(const MediaId& id,
                                   vexo::nyx::VideoQuality level) override;
  bool isCameraOngoing(const MediaId& id,
                       const std::string& operation) override;
  bool isCameraWait(const MediaId& id, const std::string& operation) override;
  int enableAudioOptions() override;

  // --- Among the session classes --------------------------------------------

  virtual int setSelfIds(const std::string& userId, int32_t nodeId);
  // The task queue's hand-out and give-up: each runs the step on the SDK
  // worker thread, waiting for it from any other thread.
  virtual void DoTask(rtcbase::scoped_refptr<MediaTask> task);
  virtual void OnTaskFailed(rtcbase::scoped_refptr<MediaTask> task);
  void OnTaskCleared(rtcbase::scoped_refptr<MediaTask> task);
  // The steps of the concrete sessions.
  virtual int PublishMedia_S(const MediaId& id,
                             const vexo::nyx::PublishVideoOptions& options) = 0;
  virtual int SubscribeMedia_S(const MediaId& id,
                               int32_t stream,
                               int32_t level) = 0;
  virtual int UnsubscribeMedia_S(const MediaId& id, bool notify) = 0;
  virtual int UnpublishMedia_S(const MediaId& id, bool notify) = 0;
  virtual int SwitchLocalVideo_S(const MediaId& from, const MediaId& to) = 0;
  virtual int switchLocalPreviewVideo(const MediaId& from, const MediaId& to);
  virtual int RestartICEConnection();
  virtual int RecoverAllPubStreams();
  virtual int RecoverAllStreams();
  virtual int RefreshNetworkInternal();
  // Room messages, each given the packet's body.
  virtual void HandleRoomResourceInJoinRep(const std::string& body);
  virtual void HandleUserInfo(const std::string& body);
  virtual void HandlePubResourceMsgRep(const std::string& body);
  virtual void HandleSubResourceMsgRep(const std::string& body);
  virtual void HandleUnPubResourceMsg(const std::string& body);
  // Retries a publication whose owner was unknown, |delayedMs| after it.
  virtual void HandlePubResourceMsgDelayed(room_pdu::RoomResourceInfo info,
                                           int32_t delayedMs);
  virtual void HandlePubResourceMsgBody(const std::string& body);
  virtual void HandlePubResourceMsg(const room_pdu::RoomResourceInfo& info);
  virtual void HandlePubResourceMsgs(const std::string& body);

  // --- RemoteICEManager::Listener -----------------------------------------

  void onRemoteICEReady(const std::string& mid,
                        int32_t mlineIndex,
                        const std::string& candidate) override;

  // --- rtcbase::SignalChannel::Listener -----------------------------------

  // Left to the room, which hears the channel too.
  void OnStateChange(rtcbase::SignalChannel* channel,
                     rtcbase::SignalChannel::SignalState state,
                     int code) override;
  void OnReceive(rtcbase::SignalChannel* channel,
                 const char* data,
                 int len) override;

  // --- webrtc::PeerConnectionObserver --------------------------------------

  void OnAddStream(webrtc::MediaStreamInterface* stream) override;
  void OnRemoveStream(webrtc::MediaStreamInterface* stream) override;
  void OnRemoteDataChannel(webrtc::DataChannelInterface* channel) override;
  void OnRenegotiationNeeded() override;
  void OnIceConnectionChange(
      webrtc::PeerConnectionInterface::IceConnectionState state) override;
  // The local levels, and the received streams' by SSRC.
  void OnLevelNotice(int a, int b, const std::vector<int>& levels) override;
  void OnAudioLevels(const cricket::AudioInfo& info) override;

  // --- rtc::MessageHandler ------------------------------------------------

  void OnMessage(rtc::Message* msg) override;

  // --- Relays for the local recorders -------------------------------------
  //
  // The remote relays and the encoded-frame relay are virtual: a session
  // whose media travel over other connections than its own hands them to
  // the connection that carries the medium.

  int StartLocalWebrtcAudioFrameCallback(webrtc::MixerParticipant* sink);
  int StopLocalWebrtcAudioFrameCallback(webrtc::MixerParticipant* sink);
  virtual int StartRemoteWebrtcAudioFrameCallback(
      const MediaId& id,
      webrtc::MixerParticipant* sink);
  virtual int StopRemoteWebrtcAudioFrameCallback(
      const MediaId& id,
      webrtc::MixerParticipant* sink);
  // A null observer removes the registration. 1011 when the medium has no
  // track or the peer connection carries no stream of it.
  virtual int RegisterVideoEncodedCallback(
      const MediaId& id,
      webrtc::EncodedFrameObserver* observer,
      bool continueDecode);
  // The recorders told when a medium comes or goes: the session's own
  // first; a peer-to-peer session's connections tell the session's. Null
  // tells nobody.
  void setRecorderNotices(MediaRecorderManager* recorders);

 protected:
  // Each manager may be null: the session then makes its own. |room| is
  // not owned and may be null.
  StreamSessionBase(StreamResourceManager* resources,
                    RenderManager* renders,
                    StreamTaskManager* tasks,
                    vexo::nyx::IRoom* room);
  ~StreamSessionBase() override;

  // --- Negotiation ----------------------------------------------------------

  webrtc::FakeConstraints* CreateMediaConstraints();
  void CreateOfferConstraints(webrtc::FakeConstraints& constraints);
  // Creates an offer ("offer") or an answer and applies it locally.
  int SetLocalSdp(const std::string& type, bool iceRestart);
  int SetRemoteSdp(const std::string& type, const std::string& sdp);
  int ExchangeSdp(const std::string& sdp);
  // The text of the peer connection's local or remote description, empty
  // without one. Written on the signalling thread: the connection adds the
  // candidates it gathers to its descriptions there, so a text written
  // elsewhere could read a list while a candidate goes in.
  std::string DescriptionText(bool local);
  // Ownership of |desc| passes to the peer connection.
  int SetLocalDesc(webrtc::SessionDescriptionInterface* desc);
  // Last changes of a local description before it is applied.
  virtual void PrepareLocalDesc(webrtc::SessionDescriptionInterface*) {}
  int SetRemoteDesc(webrtc::SessionDescriptionInterface* desc);
  void updateCodec4Desc(const std::string& label,
                        webrtc::SessionDescriptionInterface* desc);
  // kbit/s.
  void GetVideoBitrates(int32_t& start, int32_t& max, int32_t& min);
  void UpdateBitrateByResolution(int32_t width, int32_t height);
  // The refusals and the range rule of setVideoBitrate: 0 with |minBps|
  // settled below |maxBps| and |trackId| the medium's first track, else
  // the code to answer (nothing is kept then).
  int PrepareVideoBitrate(const MediaId& id,
                          int32_t& minBps,
                          int32_t maxBps,
                          std::string* trackId);
  bool IsLocalOffer();
  int CheckPublishMedia(const MediaId& id);
  int CheckUnPublishMedia(const MediaId& id);
  int CheckSubscribeMedia(const MediaId& id);
  int CheckUnSubscribeMedia(const MediaId& id);

  // A new peer connection from the process-wide factory with the session's
  // ICE servers and constraints, this session observing it; null when the
  // factory makes none.
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> CreatePeerConnection();

  // --- ICE ------------------------------------------------------------------

  // The answer of the shared resolver pool for |ticket|, on the SDK thread.
  void OnResolveCandidateAddress(uint64_t ticket,
                                 int error,
                                 const std::vector<rtc::IPAddress>& found);
  // Drops the candidates still waiting for their names, without waiting
  // for the lookups.
  void CancelCandidateLookups();
  // Once the room is left, on the SDK thread, with the peer connection
  // closed and the signal channel let go: nothing queued for the session
  // runs any more (the lookups, its own messages on every thread, the
  // invoker's closures, delayed ones too). Whoever holds the session may
  // release it on another thread next, where a queued call would meet its
  // destructor; a left session is closed, as its connection's last report,
  // dropped here, would have made it.
  void DropQueuedWork();
  int SetCandidateInternal(webrtc::IceCandidateInterface* candidate);
  int SetCandidateInternalDelay(const std::string& mid,
                                int32_t mlineIndex,
                                const std::string& candidate);
  int AddRemoteCandidate(webrtc::IceCandidateInterface* candidate,
                         bool preferred);
  void MaybeRestartICE();
  void McuConnectionTimeOut();

  // --- Local media, results, recovery ---------------------------------------

  void ClearLocalStream(
      const rtc::scoped_refptr<webrtc::MediaStreamInterface>& stream);
  void onLocalAudioLevelReport(int a, int b, const std::vector<int>& levels);
  void onRemoteAudioLevelReport(const cricket::AudioInfo& info);
  void PublishCallback(int32_t result, const MediaId& id);
  void UnpublishCallback(int32_t result, const MediaId& id);
  void SubscribeCallback(int32_t result, const MediaId& id);
  void UnsubscribeCallback(int32_t result, const MediaId& id);
  int OnRemoteStreamSubscribed(const MediaId& id,
                               const std::string& label,
                               bool notify);
  int OnMediaUnsubscribed(const MediaId& id, bool notify);
  void MaybeRecoverResource();
  // Announces every published local medium again with its track's ssrc
  // lines in |offer|; null |offer| (no offer applied) announces none. The
  // media not announced wait in m_unannouncedMedia.
  void AnnouncePublications(const webrtc::SessionDescriptionInterface* offer);
  // The four result operations' common steps; |kind| 0 publish, 1
  // unpublish, 2 subscribe, 3 unsubscribe.
  void ReportResult(int kind, int32_t result, const MediaId& id);
  // The log line and room record of a failed result, without the sink.
  void NoteResult(int kind, int32_t result, const MediaId& id);
  // Drops the snapshot entry that a subscription taken up again after a
  // reconnection came from; true when there was one.
  bool ForgetRestoredSubscription(const MediaId& id);
  // Tells the module of a restored camera subscription whose render is
  // gone as of a new publication.
  void AnnounceRestored(const MediaId& id);
  // Tells the recorders that |id| became available (|on|) or went away,
  // so that those which selected it attach or detach it.
  void NotifyRecorders(const MediaId& id, bool on, bool isLocal);

  // --- Publications of the next connection ----------------------------------

  // True when |info| was heard on a new signal channel before the media
  // connection was rebuilt for it: it is kept for the new connection.
  bool HoldForNextConnection(const room_pdu::RoomResourceInfo& info);
  // An unpublication heard meanwhile: the held publication goes; true
  // when one was held.
  bool DropHeldPublication(const room_pdu::RoomResourceInfo& info);
  // A connection was made (or kept) for the coming channel: ends the
  // holding and handles what was held, in arrival order.
  void HandleHeldPublications();
  // Ends the holding and forgets what was held.
  void ForgetHeldPublications();

  // --- Requests in flight ---------------------------------------------------

  void AddPendingRequest(uint32_t requestId, const MediaId& id);
  // The medium of |requestId| (an empty id when unknown), forgotten.
  MediaId TakePendingRequest(uint32_t requestId);
  // Forgets every request of |id|, so that a late reply to a request whose
  // task already failed reports nothing more.
  void DropPendingRequests(const MediaId& id);

  // The step of a handed-out task, and of one given up; on the SDK worker
  // thread.
  void RunTask(MediaTask* task);
  void RunFailedTask(MediaTask* task);
  // A waiting task that a later admission replaced or cancelled.
  void RunClearedTask(MediaTask* task);
  // While one lives on a thread, what the session queues there from its own
  // subscribe and unsubscribe operations is the session's own request (an
  // automatic subscription), which no module waits to hear of.
  class OwnRequest {
   public:
    OwnRequest() { ++depth_; }
    ~OwnRequest() { --depth_; }
    OwnRequest(const OwnRequest&) = delete;
    OwnRequest& operator=(const OwnRequest&) = delete;
    static bool active() { return depth_ > 0; }

   private:
    static thread_local int depth_;
  };
  // |task| marked as the session's own when an OwnRequest is active.
  static rtcbase::scoped_refptr<MediaTask> Mark(
      rtcbase::scoped_refptr<MediaTask> task);
  // Runs |step| on the SDK worker thread, waiting for it from elsewhere.
  void RunOnSdkThread(MediaTask* task,
                      void (StreamSessionBase::*step)(MediaTask*));

  // "rtcimp::StreamSessionBase::<method>:<text>" to the room's log upload
  // at |level|; nothing without a room.
  void Report(const char* method, const std::string& text, int32_t level);

  // --- Fields ---------------------------------------------------------------

  bool m_initialized = false;
  ConnectionSink* m_connectionSink = nullptr;
  ConnectionVideoSink* m_videoSink = nullptr;
  ConnectionAudioSink* m_audioSink = nullptr;
  ConnectionScreenSink* m_screenSink = nullptr;
  webrtc::IceServers m_iceServers;
  std::unique_ptr<webrtc::FakeConstraints> m_constraints;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> m_peerConnection;
  rtcbase::scoped_refptr<rtcbase::SignalChannel> m_signalChannel;
  // Owned.
  std::list<webrtc::IceCandidateInterface*> m_candidateCache;
  // The resolver pool's ticket -> the candidate (owned) waiting for it.
  std::map<uint64_t, webrtc::IceCandidateInterface*> m_resolvingCandidates;
  int32_t m_iceConnectionState = 0;
  std::string m_selfUserId;
  int32_t m_selfNodeId = 0;
  // Not owned.
  std::map<MediaId, vexo::nyx::FakeVideoCapturer*> m_capturers;
  rtcbase::scoped_refptr<StreamTaskManager> m_taskManager;
  rtcbase::scoped_refptr<StreamResourceManager> m_resourceManager;
  rtcbase::scoped_refptr<StreamManager> m_streamManager;
  rtcbase::scoped_refptr<RenderManager> m_renderManager;
  rtcbase::scoped_refptr<AudioDataListenerProxyManager> m_audioDataListeners;
  rtcbase::scoped_refptr<AudioMixer> m_audioMixer;
  // The audio sink places the session's taps and relays hold.
  AudioSinkPlaces m_audioSinkPlaces;
  rtcbase::scoped_refptr<VideoJoiner> m_videoJoiner;
  rtcbase::scoped_refptr<MediaRecorderManager> m_recorderManager;
  rtcbase::scoped_refptr<MediaRecorderManager> m_recorderNotices;
  rtcbase::scoped_refptr<UserId2NodeId> m_userId2NodeId;
  // Remote streams the peer connection reported, on its signalling thread.
  struct StreamList {
    rtc::CriticalSection lock;
    std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>> streams;
  };
  StreamList m_addedStreams;
  StreamList m_removedStreams;
  // Request id -> medium of each publish or subscribe in flight.
  LockedMap<uint32_t, MediaId> m_pendingRequests;
  // Carries callbacks and delayed work to the SDK worker thread; dropped
  // first in the destructor, so that none of its closures outlives a field.
  std::unique_ptr<rtc::AsyncInvoker> m_invoker;
  std::string m_roomToken;
  std::string m_iceUfrag;
  std::string m_remoteIceUfrag;
  std::string m_icePwd;
  std::string m_fingerPrint;
  std::string m_iceProtocol;
  std::string m_icePriorityProtocol = "udp";
  std::string m_audioCodec = "isac";
  std::string m_setup;
  bool m_useDtls = true;
  // The SDES key both descriptions carry when DTLS is off.
  std::string m_sdesKey;
  bool m_dropReceiveMedia = false;
  bool m_iceConnected = false;
  bool m_networkRefreshing = false;
  bool m_recoverOnJoin = false;
  bool m_autoAudioSubscribe = true;
  rtcbase::scoped_refptr<StreamSessionStats> m_stats;
  // kbit/s.
  int32_t m_videoBitrate = 300;
  int32_t m_videoMaxBitrate = 8000;
  int32_t m_videoMinBitrate = 100;
  std::string m_oldServerAddr;
  std::string m_lastCandidateMid;
  int32_t m_lastCandidateIndex = 0;
  std::string m_lastCandidate;
  // Device id -> (minimum, maximum) in bit/s.
  std::map<std::string, std::pair<int32_t, int32_t>> m_videoBitrates;
  bool m_videoChannelSwitch = false;
  bool m_remoteAudioMuted = false;
  bool m_audioLevelMonitor = false;
  // Publications the last recovery could not announce again; reported as
  // failed when the recovery closes.
  std::vector<MediaId> m_unannouncedMedia;
  // A re-join gives the session the new signal channel before the join
  // reply has the media connection rebuilt (reconnect), and the server may
  // announce the room's publications in between, on the channel's thread.
  // Handled at once, they would meet the old connection's subscriptions
  // and then be cleared with them; they wait here instead.
  // A first join makes the connection before it gives the channel, which
  // is then the connection's own (|connectionMade|).
  struct HeldPublications {
    rtc::CriticalSection lock;
    bool holding = false;
    bool connectionMade = false;
    std::vector<room_pdu::RoomResourceInfo> infos;
  };
  HeldPublications m_heldPublications;
  vexo::nyx::IRoom* const m_room;
};

}  // namespace rtcimp
