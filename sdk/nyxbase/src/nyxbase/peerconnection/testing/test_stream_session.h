/*
 * Logs a session's virtual calls so a test can check which ran, in what order and on which thread.
 * Each override builds one text line and hands it to Step, which stores it with the current thread
 * under one mutex. The media steps ending in _S and OnIceCandidate stop there, while the other
 * overrides go on to the base method. The line is stored before the base runs, so an outer call
 * stands ahead of the overrides it triggers on the same thread. The test reads copies through
 * steps and threads, where equal indexes belong to the same call.
 */
#pragma once

// A concrete stream session for tests of the session base: its steps
// (PublishMedia_S and the others) and the virtual operations the base
// calls on itself are recorded as lines of text with the thread they ran
// on, then left to the base where it has an implementation. Its fields are
// open to the test.
//
//   auto session = TestStreamSession::Create(&room);
//   session->DoTask(CreateMediaTask(cam, MediaOptType_UnPub, 7000));
//   EXPECT_EQ(Lines{"UnpublishMedia_S u1 cam 2 notify=1"}, session->steps());

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace testing {

class TestStreamSession : public StreamSessionBase {
 public:
  // The room comes first here but last in the constructor. The three managers default to null and
  // are passed to the base as they are.
  static rtcbase::scoped_refptr<TestStreamSession> Create(
      vexo::nyx::IRoom* room,
      StreamResourceManager* resources = nullptr,
      RenderManager* renders = nullptr,
      StreamTaskManager* tasks = nullptr) {
    return new rtcbase::RefCountedObject<TestStreamSession>(resources, renders,
                                                            tasks, room);
  }

  // "user device type" of a media id.
  static std::string Text(const MediaId& id) {
    // The type is written as its number, so user "u1", device "cam" and type 2 give "u1 cam 2".
    return id.userId + " " + id.deviceId + " " + std::to_string(id.type);
  }

  // Returns a copy made under the lock, so a test can compare it while another thread goes on
  // recording.
  std::vector<std::string> steps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_;
  }
  // This locks separately from steps, so a call recorded between the two reads makes the later
  // copy longer. Pair them by index only when the session is quiet.
  std::vector<rtc::Thread*> threads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }
  // Both lists are emptied under one lock, or the indexes of later lines and threads would no
  // longer match.
  void ClearSteps() {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.clear();
    threads_.clear();
  }

  // Answers 0 without publishing anything. Of the options only the mask reaches the line, so two
  // option sets with equal masks look the same in the log.
  int PublishMedia_S(const MediaId& id,
                     const vexo::nyx::PublishVideoOptions& options) override {
    Step("PublishMedia_S " + Text(id) + " mask=" +
         std::to_string(options.getMask()));
    return 0;
  }
  // Stream 1 and level 2 for "u1 cam 2" are logged as "SubscribeMedia_S u1 cam 2 stream=1
  // level=2".
  int SubscribeMedia_S(const MediaId& id,
                       int32_t stream,
                       int32_t level) override {
    Step("SubscribeMedia_S " + Text(id) + " stream=" + std::to_string(stream) +
         " level=" + std::to_string(level));
    return 0;
  }
  // The bool is promoted to int by std::to_string, so the line ends in notify=1 or notify=0, not
  // in true or false.
  int UnsubscribeMedia_S(const MediaId& id, bool notify) override {
    Step("UnsubscribeMedia_S " + Text(id) + " notify=" +
         std::to_string(notify));
    return 0;
  }
  int UnpublishMedia_S(const MediaId& id, bool notify) override {
    Step("UnpublishMedia_S " + Text(id) + " notify=" + std::to_string(notify));
    return 0;
  }
  int SwitchLocalVideo_S(const MediaId& from, const MediaId& to) override {
    Step("SwitchLocalVideo_S " + Text(from) + " -> " + Text(to));
    return 0;
  }
  // The candidate is never read, so the line is the same for any candidate, and a null one does no
  // harm here.
  void OnIceCandidate(const webrtc::IceCandidateInterface*) override {
    Step("OnIceCandidate");
  }

  // The qualified call skips virtual dispatch; a plain call would come back to this override and
  // recurse without end. The same holds for the other overrides that go on to the base.
  int RecoverAllPubStreams() override {
    Step("RecoverAllPubStreams");
    return StreamSessionBase::RecoverAllPubStreams();
  }
  int RecoverAllStreams() override {
    Step("RecoverAllStreams");
    return StreamSessionBase::RecoverAllStreams();
  }
  int RestartICEConnection() override {
    Step("RestartICEConnection");
    return StreamSessionBase::RestartICEConnection();
  }
  int RefreshNetworkInternal() override {
    Step("RefreshNetworkInternal");
    return StreamSessionBase::RefreshNetworkInternal();
  }
  // Both overloads log under the name subscribeMedia; the stream= and level= fields tell this one
  // from the one that takes only an id.
  int subscribeMedia(const MediaId& id,
                     vexo::nyx::StreamType stream,
                     vexo::nyx::VideoQuality level) override {
    Step("subscribeMedia " + Text(id) + " stream=" + std::to_string(stream) +
         " level=" + std::to_string(level));
    return StreamSessionBase::subscribeMedia(id, stream, level);
  }
  int subscribeMedia(const MediaId& id) override {
    Step("subscribeMedia " + Text(id));
    return StreamSessionBase::subscribeMedia(id);
  }
  int unsubscribeMedia(const MediaId& id) override {
    Step("unsubscribeMedia " + Text(id));
    return StreamSessionBase::unsubscribeMedia(id);
  }

  // The room-message handlers, recorded with the size of what they got.
  void HandleRoomResourceInJoinRep(const std::string& body) override {
    // Only the byte count is logged, so an empty body gives "HandleRoomResourceInJoinRep 0" and
    // two bodies of equal length give equal lines. The body itself goes to the base untouched.
    Step("HandleRoomResourceInJoinRep " + std::to_string(body.size()));
    StreamSessionBase::HandleRoomResourceInJoinRep(body);
  }
  void HandleUserInfo(const std::string& body) override {
    Step("HandleUserInfo " + std::to_string(body.size()));
    StreamSessionBase::HandleUserInfo(body);
  }
  void HandlePubResourceMsgRep(const std::string& body) override {
    Step("HandlePubResourceMsgRep " + std::to_string(body.size()));
    StreamSessionBase::HandlePubResourceMsgRep(body);
  }
  void HandleSubResourceMsgRep(const std::string& body) override {
    Step("HandleSubResourceMsgRep " + std::to_string(body.size()));
    StreamSessionBase::HandleSubResourceMsgRep(body);
  }
  void HandleUnPubResourceMsg(const std::string& body) override {
    Step("HandleUnPubResourceMsg " + std::to_string(body.size()));
    StreamSessionBase::HandleUnPubResourceMsg(body);
  }
  void HandlePubResourceMsgDelayed(room_pdu::RoomResourceInfo info,
                                   int32_t delayedMs) override {
    // Logged at the moment of the call, with the delay as asked: resource "cam" and 500 give
    // "HandlePubResourceMsgDelayed cam 500".
    Step("HandlePubResourceMsgDelayed " + info.resource_id() + " " +
         std::to_string(delayedMs));
    StreamSessionBase::HandlePubResourceMsgDelayed(info, delayedMs);
  }
  void HandlePubResourceMsgBody(const std::string& body) override {
    Step("HandlePubResourceMsgBody " + std::to_string(body.size()));
    StreamSessionBase::HandlePubResourceMsgBody(body);
  }
  void HandlePubResourceMsg(const room_pdu::RoomResourceInfo& info) override {
    // Only the resource id is logged, so resources of different owners that share an id can't be
    // told apart by this line.
    Step("HandlePubResourceMsg " + info.resource_id());
    StreamSessionBase::HandlePubResourceMsg(info);
  }
  void HandlePubResourceMsgs(const std::string& body) override {
    Step("HandlePubResourceMsgs " + std::to_string(body.size()));
    StreamSessionBase::HandlePubResourceMsgs(body);
  }

  using StreamSessionBase::AddPendingRequest;
  using StreamSessionBase::AnnouncePublications;
  using StreamSessionBase::ClearLocalStream;
  using StreamSessionBase::MaybeRecoverResource;
  using StreamSessionBase::OnMediaUnsubscribed;
  using StreamSessionBase::OnRemoteStreamSubscribed;
  using StreamSessionBase::PublishCallback;
  using StreamSessionBase::SetLocalSdp;
  using StreamSessionBase::SetRemoteSdp;
  using StreamSessionBase::SubscribeCallback;
  using StreamSessionBase::UnpublishCallback;
  using StreamSessionBase::UnsubscribeCallback;
  using StreamSessionBase::m_audioLevelMonitor;
  using StreamSessionBase::m_audioMixer;
  using StreamSessionBase::m_capturers;
  using StreamSessionBase::m_iceConnected;
  using StreamSessionBase::m_remoteAudioMuted;
  using StreamSessionBase::m_videoBitrates;
  using StreamSessionBase::m_videoChannelSwitch;
  using StreamSessionBase::onLocalAudioLevelReport;
  using StreamSessionBase::onRemoteAudioLevelReport;
  using StreamSessionBase::CreatePeerConnection;
  using StreamSessionBase::TakePendingRequest;
  using StreamSessionBase::m_addedStreams;
  using StreamSessionBase::m_audioCodec;
  using StreamSessionBase::m_audioDataListeners;
  using StreamSessionBase::m_audioSink;
  using StreamSessionBase::m_autoAudioSubscribe;
  using StreamSessionBase::m_connectionSink;
  using StreamSessionBase::m_dropReceiveMedia;
  using StreamSessionBase::m_fingerPrint;
  using StreamSessionBase::m_iceConnectionState;
  using StreamSessionBase::m_icePriorityProtocol;
  using StreamSessionBase::m_icePwd;
  using StreamSessionBase::m_iceServers;
  using StreamSessionBase::m_iceUfrag;
  using StreamSessionBase::m_peerConnection;
  using StreamSessionBase::m_pendingRequests;
  using StreamSessionBase::m_recorderManager;
  using StreamSessionBase::m_recoverOnJoin;
  using StreamSessionBase::m_remoteIceUfrag;
  using StreamSessionBase::m_renderManager;
  using StreamSessionBase::m_resourceManager;
  using StreamSessionBase::m_roomToken;
  using StreamSessionBase::m_screenSink;
  using StreamSessionBase::m_selfNodeId;
  using StreamSessionBase::m_selfUserId;
  using StreamSessionBase::m_unannouncedMedia;
  using StreamSessionBase::m_setup;
  using StreamSessionBase::m_signalChannel;
  using StreamSessionBase::m_stats;
  using StreamSessionBase::m_streamManager;
  using StreamSessionBase::m_taskManager;
  using StreamSessionBase::m_useDtls;
  using StreamSessionBase::m_userId2NodeId;
  using StreamSessionBase::m_videoBitrate;
  using StreamSessionBase::m_videoMaxBitrate;
  using StreamSessionBase::m_videoMinBitrate;
  using StreamSessionBase::m_videoSink;

 protected:
  // Protected, so outside code goes through Create; RefCountedObject can still reach it because it
  // derives from this class.
  TestStreamSession(StreamResourceManager* resources,
                    RenderManager* renders,
                    StreamTaskManager* tasks,
                    vexo::nyx::IRoom* room)
      : StreamSessionBase(resources, renders, tasks, room) {}

  // The lock is released on return, before the caller enters the base. That matters because the
  // mutex is not recursive and the base may call another override on the same thread, which would
  // otherwise block on it. Thread::Current is taken here, on the calling thread, and can be null
  // where no rtc::Thread is attached.
  void Step(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.push_back(line);
    threads_.push_back(rtc::Thread::Current());
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> steps_;
  // Plain pointers that keep no thread alive: fit for comparing with a known thread, but not for
  // use once that thread may be gone.
  std::vector<rtc::Thread*> threads_;
};

}  // namespace testing
}  // namespace rtcimp
