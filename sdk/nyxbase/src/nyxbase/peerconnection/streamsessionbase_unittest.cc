#include "src/nyxbase/peerconnection/streamsessionbase.h"

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/session_test_base.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace {

using testing::TestStreamSession;
using Lines = std::vector<std::string>;

const MediaId kMic("u1", "mic", MediaId::kAudio);
const MediaId kCam("u1", "cam", MediaId::kVideo);
const MediaId kScreen("u1", "scr", MediaId::kScreen);
const MediaId kTyped("u1", "thing", MediaId::kUnknown);

class StreamSessionBaseTest : public testing::SessionTestBase {};

TEST_F(StreamSessionBaseTest, MakesTheManagersItIsNotGiven) {
  EXPECT_TRUE(session_->m_resourceManager);
  EXPECT_TRUE(session_->m_taskManager);
  EXPECT_TRUE(session_->m_renderManager);
  EXPECT_TRUE(session_->m_streamManager);
  EXPECT_TRUE(session_->m_recorderManager);
  EXPECT_EQ(session_.get(), session_->m_recorderManager->session());
  EXPECT_EQ(3, session_->m_recorderManager->number());
  EXPECT_TRUE(session_->m_audioDataListeners);
  EXPECT_TRUE(session_->m_userId2NodeId);
  EXPECT_TRUE(session_->m_stats);
  EXPECT_FALSE(session_->m_peerConnection);
  EXPECT_EQ(StreamSession::kStateNew, session_->getState());
}

// A peer-to-peer connection shares its session's resources and renders,
// and keeps everything else its own.
TEST_F(StreamSessionBaseTest, SharesTheResourceAndRenderManagersItIsGiven) {
  auto connection = TestStreamSession::Create(
      nullptr, session_->m_resourceManager.get(),
      session_->m_renderManager.get(), nullptr);
  EXPECT_EQ(session_->m_resourceManager, connection->m_resourceManager);
  EXPECT_EQ(session_->m_renderManager, connection->m_renderManager);
  EXPECT_TRUE(connection->m_taskManager);
  EXPECT_NE(session_->m_taskManager, connection->m_taskManager);
  EXPECT_NE(session_->m_streamManager, connection->m_streamManager);
  EXPECT_NE(session_->m_recorderManager, connection->m_recorderManager);
  EXPECT_NE(session_->m_audioDataListeners, connection->m_audioDataListeners);
  EXPECT_NE(session_->m_userId2NodeId, connection->m_userId2NodeId);
  EXPECT_NE(session_->m_stats, connection->m_stats);
}

TEST_F(StreamSessionBaseTest, StartsWithTheDefaults) {
  auto fresh = TestStreamSession::Create(nullptr);
  EXPECT_EQ("isac", fresh->m_audioCodec);
  EXPECT_EQ("udp", fresh->m_icePriorityProtocol);
  EXPECT_EQ(300, fresh->m_videoBitrate);
  EXPECT_EQ(8000, fresh->m_videoMaxBitrate);
  EXPECT_EQ(100, fresh->m_videoMinBitrate);
  EXPECT_TRUE(fresh->m_useDtls);
  EXPECT_TRUE(fresh->m_autoAudioSubscribe);
  EXPECT_FALSE(fresh->m_recoverOnJoin);
  EXPECT_FALSE(fresh->m_dropReceiveMedia);
  EXPECT_EQ(0, fresh->m_selfNodeId);
  EXPECT_EQ(nullptr, fresh->m_connectionSink);
  EXPECT_EQ(nullptr, fresh->m_videoSink);
  EXPECT_TRUE(fresh->m_iceServers.empty());
  EXPECT_EQ(1004, fresh->initlize(nullptr, false));
  EXPECT_EQ(1004, fresh->uninitlize());
  // The interface's own answer; the base re-applies the options (0).
  EXPECT_EQ(1004, fresh->StreamSession::enableAudioOptions());
  EXPECT_EQ(0, fresh->enableAudioOptions());
  EXPECT_EQ(-1, fresh->switchRender(nullptr, nullptr));
  EXPECT_FALSE(fresh->reservedQuery(kCam, "pub"));
}

TEST_F(StreamSessionBaseTest, SetParamsStoresTheJoinValuesAndKeepsSecretsOutOfTheLog) {
  rtc::LogCapture log(rtc::LS_INFO);
  EXPECT_EQ(0, session_->setParams("user-secret-id", 12, "room-token-xyz", true,
                                   false, "active", "srvufrag",
                                   "server-ice-password", "AB:CD", "UDP",
                                   "ISAC"));
  EXPECT_EQ("room-token-xyz", session_->m_roomToken);
  EXPECT_EQ("AB:CD", session_->m_fingerPrint);
  EXPECT_FALSE(session_->m_useDtls);
  EXPECT_EQ("srvufrag", session_->m_iceUfrag);
  EXPECT_EQ("srvufrag", session_->m_remoteIceUfrag);
  EXPECT_EQ("server-ice-password", session_->m_icePwd);
  EXPECT_EQ("user-secret-id", session_->m_selfUserId);
  EXPECT_EQ(12, session_->m_selfNodeId);
  EXPECT_EQ("active", session_->m_setup);
  EXPECT_EQ("udp", session_->m_icePriorityProtocol);
  EXPECT_EQ("isac", session_->m_audioCodec);
  EXPECT_EQ("user-secret-id", session_->m_userId2NodeId->GetUserId(12));
  EXPECT_TRUE(log.Contains(",iceUfrag = srvufrag"));
  EXPECT_FALSE(log.Contains("server-ice-password"));
  EXPECT_FALSE(log.Contains("room-token-xyz"));
  EXPECT_FALSE(log.Contains("user-secret-id"));
}

TEST_F(StreamSessionBaseTest, SmallSettersStoreWhatTheyAreGiven) {
  EXPECT_EQ(0, session_->setAudioCodec("OPUS"));
  EXPECT_EQ("opus", session_->m_audioCodec);
  EXPECT_EQ(0, session_->setAutoAudioSubscrib(false));
  EXPECT_FALSE(session_->m_autoAudioSubscribe);
  // The own ids only: the user table stays as it was.
  EXPECT_EQ(0, session_->setSelfIds("me", 7));
  EXPECT_EQ("me", session_->m_selfUserId);
  EXPECT_EQ(7, session_->m_selfNodeId);
  EXPECT_EQ("", session_->m_userId2NodeId->GetUserId(7));
  EXPECT_EQ(0, session_->setVideoSink(nullptr));
  EXPECT_EQ(nullptr, session_->m_videoSink);
}

TEST_F(StreamSessionBaseTest, IceServersAccumulateAndReachTheNextConnection) {
  EXPECT_EQ(0, session_->addIceServers({}));
  EXPECT_TRUE(session_->m_iceServers.empty());
  const IceServerInfo stun{"stun:127.0.0.1:3478", "", ""};
  EXPECT_EQ(0, session_->addIceServer(stun));
  EXPECT_EQ(0, session_->addIceServer(stun));
  EXPECT_EQ(0, session_->addIceServers(
                   {{"turn:127.0.0.1:3478", "alice", "pw1"},
                    {"turns:127.0.0.1:5349", "bob", "pw2"}}));
  ASSERT_TRUE(session_->CreatePeerConnection());
  const auto calls = media_.calls();
  ASSERT_EQ(1u, calls.size());
  const auto& servers = calls[0].config.servers;
  ASSERT_EQ(4u, servers.size());
  EXPECT_EQ("stun:127.0.0.1:3478", servers[1].uri);
  EXPECT_TRUE(servers[1].urls.empty());
  EXPECT_EQ("turns:127.0.0.1:5349", servers[3].uri);
  EXPECT_EQ("bob", servers[3].username);
  EXPECT_EQ("pw2", servers[3].password);
  EXPECT_EQ(session_.get(), calls[0].observer);
}

struct StateCase {
  int32_t ice;
  StreamSession::State state;
};

TEST_F(StreamSessionBaseTest, TheSessionStateFollowsTheIceState) {
  const StateCase cases[] = {
      {0, StreamSession::kStateNew},          {1, StreamSession::kStateChecking},
      {2, StreamSession::kStateConnected},    {3, StreamSession::kStateConnected},
      {4, StreamSession::kStateFailed},       {5, StreamSession::kStateDisconnected},
      {6, StreamSession::kStateClosed},       {7, StreamSession::kStateNew},
      {-1, StreamSession::kStateNew},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.ice);
    EXPECT_EQ(c.state, StreamSessionBase::ToSessionState(c.ice));
    session_->m_iceConnectionState = c.ice;
    EXPECT_EQ(c.state, session_->getState());
  }
}

TEST_F(StreamSessionBaseTest, RequestIdsAreUniqueAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::vector<uint32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < kEach; ++i)
        ids[t].push_back(StreamSessionBase::NextRequestId());
    });
  }
  for (auto& thread : threads)
    thread.join();
  std::set<uint32_t> all;
  for (const auto& list : ids) {
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    all.insert(list.begin(), list.end());
  }
  ASSERT_EQ(static_cast<size_t>(kThreads * kEach), all.size());
  // One counter, handed out without gaps.
  EXPECT_EQ(*all.rbegin() - *all.begin() + 1, all.size());
  EXPECT_GE(*all.begin(), 1u);
}

TEST_F(StreamSessionBaseTest, PendingRequestsAreTakenOnce) {
  session_->AddPendingRequest(41, kCam);
  session_->AddPendingRequest(42, kMic);
  EXPECT_EQ(kCam, session_->TakePendingRequest(41));
  EXPECT_TRUE(session_->TakePendingRequest(41).isEmpty());
  EXPECT_EQ(kMic, session_->TakePendingRequest(42));
  EXPECT_TRUE(session_->TakePendingRequest(43).isEmpty());
}

struct TaskCase {
  const char* name;
  rtcbase::scoped_refptr<MediaTask> (*make)();
  Lines steps;
};

vexo::nyx::Camera CameraWithMask(unsigned int mask) {
  vexo::nyx::Camera cam;
  cam.publishOptions = vexo::nyx::PublishVideoOptions(mask);
  return cam;
}

TEST_F(StreamSessionBaseTest, DoTaskRunsTheStepOfTheTasksKind) {
  const unsigned int mask = vexo::nyx::PublishVideoOptions().getMask();
  const std::string defaultMask = " mask=" + std::to_string(mask);
  const TaskCase cases[] = {
      {"publish audio", [] { return CreateMediaTask(kMic, MediaOptType_Pub, 7000); },
       {"PublishMedia_S u1 mic 1" + defaultMask}},
      {"publish screen", [] { return CreateMediaTask(kScreen, MediaOptType_Pub, 7000); },
       {"PublishMedia_S u1 scr 3" + defaultMask}},
      {"publish with options",
       [] { return CreatePublishVideoTask(kCam, CameraWithMask(0x123), 7000); },
       {"PublishMedia_S u1 cam 2 mask=" + std::to_string(
                                   vexo::nyx::PublishVideoOptions(0x123).getMask())}},
      {"publish without type",
       [] { return CreateMediaTask(kTyped, MediaOptType_Pub, 7000); }, {}},
      {"unpublish", [] { return CreateMediaTask(kCam, MediaOptType_UnPub, 7000); },
       {"UnpublishMedia_S u1 cam 2 notify=1"}},
      {"subscribe audio", [] { return CreateMediaTask(kMic, MediaOptType_Sub, 7000); },
       {"SubscribeMedia_S u1 mic 1 stream=0 level=4"}},
      {"subscribe screen", [] { return CreateMediaTask(kScreen, MediaOptType_Sub, 7000); },
       {"SubscribeMedia_S u1 scr 3 stream=0 level=4"}},
      {"subscribe camera",
       [] { return CreateSubscribeCameraTask(kCam, 1, 2, 7000); },
       {"SubscribeMedia_S u1 cam 2 stream=1 level=2"}},
      {"plain camera subscription",
       [] { return CreateMediaTask(kCam, MediaOptType_Sub, 7000); },
       {"SubscribeMedia_S u1 cam 2 stream=0 level=4"}},
      {"subscribe without type",
       [] { return CreateMediaTask(kTyped, MediaOptType_Sub, 7000); }, {}},
      {"unsubscribe", [] { return CreateMediaTask(kMic, MediaOptType_UnSub, 7000); },
       {"UnsubscribeMedia_S u1 mic 1 notify=1"}},
      {"recover", [] { return CreateRecoverAllPublishMediasTask(); },
       {"RecoverAllPubStreams"}},
      {"peer request",
       [] {
         return StreamTaskManager::CreateSubscribeReqTask(kCam, "req", 7000);
       },
       {}},
  };
  for (const TaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    session_->ClearSteps();
    session_->DoTask(c.make());
    EXPECT_EQ(c.steps, session_->steps());
  }
}

// The queue may hand a task out from any thread: the step still runs on
// the SDK worker thread, and the hand-out waits for it.
TEST_F(StreamSessionBaseTest, DoTaskFromAnotherThreadRunsTheStepOnTheSdkThread) {
  std::thread other([this] {
    session_->DoTask(CreateMediaTask(kCam, MediaOptType_UnPub, 7000));
    EXPECT_EQ(1u, session_->steps().size());
  });
  other.join();
  ASSERT_EQ(1u, session_->threads().size());
  EXPECT_EQ(GetSdkThread(), session_->threads()[0]);
}

TEST_F(StreamSessionBaseTest, AGivenUpRecoveryRunsAgainAndOtherKindsRunNothing) {
  session_->OnTaskFailed(CreateRecoverAllPublishMediasTask());
  EXPECT_EQ(Lines{"RecoverAllPubStreams"}, session_->steps());
  session_->ClearSteps();
  session_->OnTaskFailed(CreateMediaTask(kCam, MediaOptType_Pub, 7000));
  session_->OnTaskFailed(CreateMediaTask(kMic, MediaOptType_UnSub, 7000));
  session_->OnTaskFailed(
      StreamTaskManager::CreateSubscribeReqTask(kCam, "req", 7000));
  session_->OnTaskFailed(nullptr);
  EXPECT_TRUE(session_->steps().empty());
}

// A task the queue gave up is the module's failure: 1014 ("time out")
// through the result of its kind, to the sink of its medium.
TEST_F(StreamSessionBaseTest, AGivenUpTaskReportsTimeOutToItsSink) {
  const MediaId remote_cam("u2", "cam", MediaId::kVideo);
  const MediaId remote_mic("u2", "mic", MediaId::kAudio);
  struct Case {
    MediaId id;
    MediaOptType op;
    std::string line;
  } cases[] = {
      {kCam, MediaOptType_Pub, "onPublishVideoResult 1014 u1 cam"},
      {kMic, MediaOptType_UnPub, "onUnpublishAudio 1014 u1 mic"},
      {kScreen, MediaOptType_Pub, "onPublishScreenResult 1014 u1 scr"},
      {remote_cam, MediaOptType_Sub, "onSubscriptionVideoResult 1014 u2 cam"},
      {remote_mic, MediaOptType_UnSub, "onUnSubscriptionAudio 1014 u2 mic"},
  };
  for (const Case& c : cases) {
    video_.Clear();
    audio_.Clear();
    screen_.Clear();
    session_->OnTaskFailed(CreateMediaTask(c.id, c.op, 7000));
    rtcbase::testing::SdkThreadBarrier();
    Lines all = video_.calls();
    for (const std::string& l : audio_.calls())
      all.push_back(l);
    for (const std::string& l : screen_.calls())
      all.push_back(l);
    EXPECT_EQ(Lines{c.line}, all) << c.line;
  }
}

// A request whose task failed gets no second answer when the server's
// reply comes late.
TEST_F(StreamSessionBaseTest, AFailedTaskDropsItsPendingRequests) {
  session_->AddPendingRequest(100, kCam);
  session_->AddPendingRequest(101, kMic);
  session_->AddPendingRequest(102, kCam);
  session_->OnTaskFailed(CreateMediaTask(kCam, MediaOptType_Pub, 7000));
  EXPECT_TRUE(session_->TakePendingRequest(100).isEmpty());
  EXPECT_TRUE(session_->TakePendingRequest(102).isEmpty());
  session_->OnTaskFailed(CreateMediaTask(kMic, MediaOptType_Sub, 7000));
  EXPECT_TRUE(session_->TakePendingRequest(101).isEmpty());
}

// Through the session's own queue: a started queue hands a task to the
// session's step; one that waited past its lifetime is given up.
TEST_F(StreamSessionBaseTest, TheSessionsQueueDrivesItsSteps) {
  const MediaId other("u1", "cam2", MediaId::kVideo);
  session_->AddPendingRequest(7, other);
  EXPECT_EQ(0, session_->m_taskManager->AsyncDoTask(
                   CreateMediaTask(kCam, MediaOptType_Pub, 7000), false,
                   false));
  EXPECT_EQ(0, session_->m_taskManager->AsyncDoTask(
                   CreateMediaTask(other, MediaOptType_Pub, 7000), false,
                   false));
  clock_.AdvanceMs(8000);
  session_->m_taskManager->start();
  Tick(100);
  Tick(100);
  const Lines steps = session_->steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(0u, steps[0].find("PublishMedia_S u1 cam 2"));
  EXPECT_EQ(1u, steps.size());
  EXPECT_TRUE(session_->TakePendingRequest(7).isEmpty());
  session_->m_taskManager->stop();
}

TEST_F(StreamSessionBaseTest, OnMessageRunsTheSessionsMessagesAndIgnoresOthers) {
  rtc::Thread* sdk = GetSdkThread();
  for (uint32_t id : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 99u})
    sdk->Post(session_.get(), id);
  rtcbase::testing::SdkThreadBarrier();
  // A refresh restarts ICE, and so does the restart decision of a session
  // that is not connected; the connection time-out gives up the recovery
  // task that RecoverAllStreams queued, which recovers the publications
  // all the same.
  EXPECT_EQ((Lines{"RestartICEConnection", "RefreshNetworkInternal",
                   "RestartICEConnection", "RecoverAllStreams",
                   "RestartICEConnection", "RecoverAllPubStreams"}),
            session_->steps());
}

// Nothing the session queued for itself runs once it is gone: neither its
// delayed messages nor the invoker's retries.
TEST_F(StreamSessionBaseTest, DestructionDropsQueuedWork) {
  room_pdu::PubRoomResourceMsg msg;
  msg.mutable_info()->set_resource_id("cam");
  msg.mutable_info()->set_owner_id(9);
  msg.mutable_info()->mutable_stream()->set_stream_name("s");
  msg.mutable_info()->mutable_stream()->set_type(room_pdu::video);
  Inject(room_pdu::PUB_ROOM_RESOURCE_MSG, msg);
  // Known now: a retry that ran would take the publication and say so.
  session_->m_userId2NodeId->Add("u9", 9);
  GetSdkThread()->PostDelayed(300, session_.get(),
                              StreamSessionBase::MSG_RECOVER_STREAMS);
  room_.Clear();
  rtc::LogCapture log(rtc::LS_INFO);
  session_->setSignalChannel(nullptr);
  session_ = nullptr;
  Tick(600);
  Tick(600);
  EXPECT_TRUE(room_.reports().empty());
  EXPECT_FALSE(log.Contains("owner_id=9"));
  EXPECT_FALSE(log.Contains("RecoverAllStreams"));
}

// The peer connection reports ICE states on its signalling thread while
// the queue hands tasks to the session on the worker and the test thread
// queues more: the states reach the session on the worker.
TEST_F(StreamSessionBaseTest, IceStatesFromTheSignallingThreadMeetQueuedTasks) {
  session_->m_peerConnection = session_->CreatePeerConnection();
  auto pc = media_.last();
  ASSERT_TRUE(pc);
  session_->m_taskManager->start();
  std::thread states([&pc] {
    for (int i = 0; i < 50; ++i) {
      pc->FireIceConnectionChange(
          webrtc::PeerConnectionInterface::kIceConnectionChecking);
      pc->FireIceConnectionChange(
          webrtc::PeerConnectionInterface::kIceConnectionDisconnected);
    }
    pc->FireIceConnectionChange(
        webrtc::PeerConnectionInterface::kIceConnectionCompleted);
  });
  for (int i = 0; i < 50; ++i) {
    const MediaId id("u1", "cam" + std::to_string(i), MediaId::kVideo);
    session_->m_taskManager->AsyncDoTask(
        CreateMediaTask(id, MediaOptType_UnPub, 7000), false, false);
    session_->DoTask(CreateMediaTask(id, MediaOptType_UnSub, 7000));
  }
  states.join();
  pc->Flush();
  rtcbase::testing::SdkThreadBarrier();
  EXPECT_EQ(StreamSession::kStateConnected, session_->getState());
  for (rtc::Thread* thread : session_->threads())
    EXPECT_EQ(GetSdkThread(), thread);
  session_->m_taskManager->stop();
}

TEST(UserId2NodeIdTest, KeepsBothDirectionsAndOverwrites) {
  auto table = UserId2NodeId::Create();
  EXPECT_EQ("", table->GetUserId(5));
  EXPECT_EQ(0, table->GetNodeId("ann"));
  table->Add("ann", 5);
  table->Add("bob", 6);
  EXPECT_EQ("ann", table->GetUserId(5));
  EXPECT_EQ(6, table->GetNodeId("bob"));
  table->Add("ann", 8);
  EXPECT_EQ(8, table->GetNodeId("ann"));
  EXPECT_EQ("ann", table->GetUserId(8));
  table->Add("cid", 6);
  EXPECT_EQ("cid", table->GetUserId(6));
  EXPECT_EQ(6, table->GetNodeId("cid"));
}

}  // namespace
}  // namespace rtcimp
