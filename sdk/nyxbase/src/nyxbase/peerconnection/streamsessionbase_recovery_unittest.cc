#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/testing/media_session_test_base.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using testing::FakePeerConnection;
using testing::StepOutcome;

const MediaId kCam("me", "cam", MediaId::kVideo);
const MediaId kMic("me", "mic", MediaId::kAudio);
const MediaId kRemoteCam("u2", "cam", MediaId::kVideo);
const MediaId kRemoteCam2("u2", "cam2", MediaId::kVideo);
const MediaId kRemoteCam3("u2", "cam3", MediaId::kVideo);
const MediaId kRemoteMic("u2", "mic", MediaId::kAudio);
const MediaId kRemoteScreen("u3", "desk", MediaId::kScreen);

// The media server's description as the connection holds it: it counts in
// |*elsewhere| the times it is written out anywhere but on the signalling
// thread, which adds the remote candidates to it.
class SignalingOnlyDescription : public webrtc::SessionDescriptionInterface {
 public:
  SignalingOnlyDescription(
      std::unique_ptr<webrtc::SessionDescriptionInterface> inner,
      std::atomic<int>* elsewhere)
      : inner_(std::move(inner)), elsewhere_(elsewhere) {}
  cricket::SessionDescription* description() override {
    return inner_->description();
  }
  const cricket::SessionDescription* description() const override {
    return inner_->description();
  }
  std::string session_id() const override { return inner_->session_id(); }
  std::string session_version() const override {
    return inner_->session_version();
  }
  std::string type() const override { return inner_->type(); }
  bool AddCandidate(const webrtc::IceCandidateInterface* c) override {
    return inner_->AddCandidate(c);
  }
  void ClearCandidates() override { inner_->ClearCandidates(); }
  size_t number_of_mediasections() const override {
    return inner_->number_of_mediasections();
  }
  const webrtc::IceCandidateCollection* candidates(
      size_t index) const override {
    return inner_->candidates(index);
  }
  bool ToString(std::string* out) const override {
    if (!GetSignalingThread()->IsCurrent())
      ++*elsewhere_;
    return inner_->ToString(out);
  }

 private:
  std::unique_ptr<webrtc::SessionDescriptionInterface> inner_;
  std::atomic<int>* const elsewhere_;
};

class IgnoredSetResult : public webrtc::SetSessionDescriptionObserver {
 public:
  void OnSuccess() override {}
  void OnFailure(const std::string&) override {}
};

class StreamSessionRecoveryTest : public testing::MediaSessionTestBase {
 protected:
  void SetUp() override {
    MediaSessionTestBase::SetUp();
    session_->m_userId2NodeId->Add("u2", 2);
    session_->m_userId2NodeId->Add("u3", 3);
  }

  // The media server announces |id| again, with these layers.
  void Announce(const MediaId& id, const std::vector<std::string>& layers) {
    const room_pdu::RoomResourceInfo info = testing::AnnouncedInfo(
        testing::PduType(id), id.deviceId, layers, id.userId == "u2" ? 2 : 3);
    Sdk([&] {
      session_->HandlePubResourceMsg(info);
      return 0;
    });
  }
  int Recover() {
    return Sdk([&] { return session_->RecoverAllStreams(); });
  }
  void Close() {
    Sdk([&] {
      session_->MaybeRecoverResource();
      return 0;
    });
  }
};

TEST_F(StreamSessionRecoveryTest, RemembersEverythingAndDropsTheRemoteMedia) {
  PutLocal(kCam, StreamStatus_pubed, {"cam_main"});
  PutRemote(kRemoteCam, {"u2cam"}, true)->setSubedSsrc(4242);
  resources_->SetSsrcMediaId(4242, kRemoteCam);
  PutRemote(kRemoteMic, {"u2mic"});
  EXPECT_EQ(0, Sdk([&] { return session_->publishMedia(kMic); }));

  EXPECT_EQ(0, Recover());
  // The recovery task waits at the tail, with its own lifetime.
  MediaTaskList tasks;
  EXPECT_EQ((Lines{"memic:Pub", ":RecoverAllPublishMedias"}), TakeTasks(&tasks));
  EXPECT_EQ(5000u, tasks.back()->expireTime - rtc::TickMs());

  EXPECT_TRUE(resources_->GetStreamResource(kCam));
  EXPECT_FALSE(resources_->GetStreamResource(kRemoteCam));
  EXPECT_FALSE(resources_->GetStreamResource(kRemoteMic));
  EXPECT_TRUE(resources_->GetMediaIdBySsrc(4242).isEmpty());
  // The backup keeps the removed resources as they were.
  auto before = resources_->GetBackupStreamResource(kRemoteCam);
  ASSERT_TRUE(before);
  EXPECT_TRUE(before->isSubed());
  EXPECT_TRUE(resources_->GetBackupStreamResource(kRemoteMic));
  EXPECT_TRUE(resources_->GetBackupStreamResource(kCam));
  EXPECT_TRUE(SinkCalls().empty());
}

TEST_F(StreamSessionRecoveryTest, ClosesSixtySecondsAfterItsLastStart) {
  PutRemote(kRemoteCam, {"u2cam"}, true);
  EXPECT_EQ(0, Recover());
  Tick(30000);
  // Media that appeared since are in the second snapshot, not subscribed;
  // the first snapshot's camera is gone from it.
  PutRemote(kRemoteMic, {"u2mic"});
  EXPECT_EQ(0, Recover());
  Tick(29999);
  Tick(1);
  EXPECT_TRUE(SinkCalls().empty());
  Tick(29999);
  EXPECT_TRUE(SinkCalls().empty());
  Tick(1);
  EXPECT_EQ((Lines{"onUnSubscriptionAudio 0 u2 mic"}), SinkCalls());
  EXPECT_FALSE(resources_->hasBackupStreamResources());
  // One close per start.
  Tick(60000);
  EXPECT_EQ(1u, SinkCalls().size());
}

TEST_F(StreamSessionRecoveryTest, ConnectingClosesTheRecoveryFiveSecondsLater) {
  PutRemote(kRemoteScreen, {"u3desk"}, true);
  EXPECT_EQ(0, Recover());
  Tick(10000);
  pc_->FireIceConnectionChange(
      webrtc::PeerConnectionInterface::kIceConnectionConnected);
  pc_->Flush();
  rtcbase::testing::SdkThreadBarrier();
  // The queue, started at connected, runs the recovery task at its first
  // turn.
  Tick(100);
  Lines steps = session_->steps();
  EXPECT_NE(steps.end(),
            std::find(steps.begin(), steps.end(), "RecoverAllPubStreams"));
  Tick(4899);
  EXPECT_TRUE(SinkCalls().empty());
  Tick(1);
  EXPECT_EQ((Lines{"onUnpublishScreenNotify u3 desk"}), SinkCalls());
  // Not again at the sixty seconds of the start.
  Tick(60000);
  EXPECT_EQ(1u, SinkCalls().size());
}

TEST_F(StreamSessionRecoveryTest, ClosingReportsWhatDidNotComeBack) {
  struct Case {
    bool autoAudio;
    bool sinks;
    Lines expected;
  } const cases[] = {
      {true, true,
       {"onUnSubscriptionAudio 0 u2 mic", "onUnpublishVideoNotify u2 cam",
        "onUnpublishScreenNotify u3 desk"}},
      {false, true,
       {"onUnpublishAudioNotify u2 mic", "onUnpublishVideoNotify u2 cam",
        "onUnpublishScreenNotify u3 desk"}},
      {true, false, {}},
  };
  for (const Case& c : cases) {
    ClearSinks();
    session_->m_autoAudioSubscribe = c.autoAudio;
    session_->setAudioSink(c.sinks ? &audio_ : nullptr);
    session_->setVideoSink(c.sinks ? &video_ : nullptr);
    session_->setScreenSink(c.sinks ? &screen_ : nullptr);
    PutLocal(kCam, StreamStatus_pubed, {"cam_main"});
    PutRemote(kRemoteCam, {"u2cam"}, true);
    PutRemote(kRemoteMic, {"u2mic"}, true);
    PutRemote(kRemoteScreen, {"u3desk"});
    resources_->BackupStreamResources();
    Close();
    EXPECT_EQ(c.expected, SinkCalls()) << c.autoAudio << c.sinks;
    // Emptied either way; the table itself is left alone.
    EXPECT_FALSE(resources_->hasBackupStreamResources());
    EXPECT_TRUE(resources_->GetStreamResource(kRemoteCam));
    EXPECT_TRUE(TakeTasks().empty());
  }
}

TEST_F(StreamSessionRecoveryTest, AnnouncedMediaAreComparedWithTheSnapshot) {
  session_->m_autoAudioSubscribe = false;
  testing::RecordingVideoRender render;
  PutRemote(kRemoteCam, {"u2cam_main", "u2cam_ass1"}, true,
            vexo::nyx::quality_normal);
  PutRemote(kRemoteCam2, {"u2cam2"});
  PutRemote(kRemoteScreen, {"u3desk"}, true);
  PutRemote(kRemoteMic, {"u2mic"}, true);
  EXPECT_EQ(0, Sdk([&] { return session_->attachRender(kRemoteCam, &render); }));
  EXPECT_EQ(0, Recover());
  TakeTasks();
  session_->ClearSteps();

  Announce(kRemoteCam, {"u2cam_main", "u2cam_ass1"});
  Announce(kRemoteCam2, {"u2cam2"});
  Announce(kRemoteCam3, {"u2cam3"});
  Announce(kRemoteScreen, {"u3desk"});
  Announce(kRemoteMic, {"u2mic"});
  // Subscribed before: subscribed again, the camera at its old level;
  // known but not subscribed: nothing; new: reported.
  Lines subscriptions;
  for (const std::string& step : session_->steps()) {
    if (step.find("subscribeMedia") == 0)
      subscriptions.push_back(step);
  }
  EXPECT_EQ((Lines{"subscribeMedia u2 cam 2 stream=0 level=2",
                   "subscribeMedia u3 desk 3", "subscribeMedia u2 mic 1"}),
            subscriptions);
  EXPECT_EQ((Lines{"onPublishVideoNotify u2 cam3"}), SinkCalls());
  EXPECT_FALSE(resources_->GetBackupStreamResource(kRemoteCam2));
  EXPECT_EQ((Lines{"u2cam:Sub", "u3desk:Sub", "u2mic:Sub"}), TakeTasks());

  // The camera's subscription completes and shows on its new track
  // without a word to the module; the others are still on their way when
  // the recovery closes, and count as gone.
  Sdk([&] {
    session_->SubscribeCallback(0, kRemoteCam);
    return 0;
  });
  EXPECT_EQ(1u, SinkCalls().size());
  Close();
  EXPECT_EQ((Lines{"onUnpublishAudioNotify u2 mic",
                   "onPublishVideoNotify u2 cam3",
                   "onUnpublishScreenNotify u3 desk"}),
            SinkCalls());
  // Their late results are then ordinary ones.
  Sdk([&] {
    session_->SubscribeCallback(0, kRemoteScreen);
    return 0;
  });
  EXPECT_EQ("onSubscriptionScreenResult 0 u3 desk", screen_.calls().back());
  EXPECT_EQ(0, Sdk([&] { return session_->detachRender(&render); }));
}

TEST_F(StreamSessionRecoveryTest, AFirstConnectionHasNoSnapshot) {
  Announce(kRemoteCam, {"u2cam"});
  EXPECT_EQ((Lines{"onPublishVideoNotify u2 cam"}), SinkCalls());
  EXPECT_FALSE(resources_->hasBackupStreamResources());
}

TEST_F(StreamSessionRecoveryTest, PublicationsAreAnnouncedWithTheNewSsrcs) {
  auto cam = PutLocal(kCam, StreamStatus_pubed, {"c0", "c1", "c2"});
  room_pdu::RoomResourceInfo old = cam->resourceInfo();
  old.set_owner_id(5);  // the node id of the connection before
  old.mutable_stream()->set_sdp("a=ssrc:1 cname:old\r\n");
  cam->setResourceInfo(old);
  PutLocal(kMic, StreamStatus_pubed, {"mic"});
  PutLocal(MediaId("me", "cam2", MediaId::kVideo), StreamStatus_preview,
           {"p0"});
  const std::string text = FakePeerConnection::DefaultSdp(
      webrtc::SessionDescriptionInterface::kOffer, 0,
      {{false, "me", "mic"},
       {true, "me", "c0"},
       {true, "me", "c1"},
       {true, "me", "c2"}});
  std::unique_ptr<webrtc::SessionDescriptionInterface> offer(
      webrtc::CreateSessionDescription(
          webrtc::SessionDescriptionInterface::kOffer, text));
  ASSERT_TRUE(offer);

  const uint32_t firstId = StreamSessionBase::NextRequestId() + 1;
  Sdk([&] {
    session_->AnnouncePublications(offer.get());
    return 0;
  });
  std::vector<room_pdu::Packet> sent = SentPackets();
  ASSERT_EQ(2u, sent.size());
  std::vector<room_pdu::PubRoomResourceMsg> msgs(2);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(room_pdu::PUB_ROOM_RESOURCE_MSG, sent[i].type());
    EXPECT_EQ(kSelfNode, sent[i].src());
    EXPECT_EQ(0, sent[i].dst());
    EXPECT_EQ(0, sent[i].priority());
    ASSERT_TRUE(msgs[i].ParseFromString(sent[i].body())) << i;
    EXPECT_EQ(static_cast<int32_t>(firstId + i), msgs[i].id());
    EXPECT_EQ(kSelfNode, msgs[i].info().owner_id());
  }
  // In table order: the camera, then the microphone.
  const room_pdu::RoomResourceInfo& camInfo = msgs[0].info();
  EXPECT_EQ("cam", camInfo.resource_id());
  EXPECT_NE(std::string::npos, camInfo.stream().sdp().find("a=ssrc:2001 "));
  EXPECT_EQ(std::string::npos, camInfo.stream().sdp().find("2002"));
  EXPECT_NE(std::string::npos,
            camInfo.stream_assist1().sdp().find("a=ssrc:2002 "));
  EXPECT_NE(std::string::npos,
            camInfo.stream_assist2().sdp().find("a=ssrc:2003 "));
  EXPECT_EQ("c1", camInfo.stream_assist1().stream_name());
  EXPECT_NE(std::string::npos,
            msgs[1].info().stream().sdp().find("a=ssrc:1001 "));
  // The resource keeps what was announced; no reply is waited for.
  EXPECT_EQ(camInfo.SerializeAsString(),
            cam->resourceInfo().SerializeAsString());
  EXPECT_TRUE(session_->m_pendingRequests.empty());
  EXPECT_TRUE(session_->m_unannouncedMedia.empty());
}

TEST_F(StreamSessionRecoveryTest, APublicationNotAnnouncedIsReportedAtTheClose) {
  PutLocal(kCam, StreamStatus_pubed, {"c0"});
  PutLocal(kMic, StreamStatus_pubed, {"mic"});
  const std::string text = FakePeerConnection::DefaultSdp(
      webrtc::SessionDescriptionInterface::kOffer, 0,
      {{false, "me", "mic"}, {true, "me", "c0"}});
  std::unique_ptr<webrtc::SessionDescriptionInterface> offer(
      webrtc::CreateSessionDescription(
          webrtc::SessionDescriptionInterface::kOffer, text));
  channel_->RefuseSends(true);
  rtc::LogCapture log(rtc::LS_ERROR);
  Sdk([&] {
    session_->AnnouncePublications(offer.get());
    return 0;
  });
  EXPECT_TRUE(log.Contains("re-announcement not sent. "));
  EXPECT_TRUE(SinkCalls().empty());

  // The publication is gone for the room: the module hears a failed
  // publication and may publish anew.
  Close();
  EXPECT_EQ((Lines{"onPublishAudio 1016 me mic",
                   "onPublishVideoResult 1016 me cam"}),
            SinkCalls());
  EXPECT_FALSE(resources_->GetStreamResource(kCam));
  EXPECT_FALSE(resources_->GetStreamResource(kMic));
  EXPECT_TRUE(session_->m_unannouncedMedia.empty());
  Close();
  EXPECT_EQ(2u, SinkCalls().size());
}

TEST_F(StreamSessionRecoveryTest, PublicationsComeBackOnTheNewConnection) {
  auto cam = PutLocal(kCam, StreamStatus_pubed, {"c0"});
  cam->setStream(webrtc::MediaStream::Create("me"));
  cam->getStream()->AddTrack(webrtc::VideoTrack::Create("c0", nullptr));
  auto mic = PutRemote(kRemoteMic, {"u2mic"}, true);
  Sdk([&] {
    session_->monitorAudioLevel(true);
    return session_->muteRemoteAudio(true);
  });
  // The new connection, negotiated against the media server as after a
  // reconnection; the audio subscribed since is not muted yet.
  Sdk([&] {
    return session_->setParams(
        "me", kSelfNode, "token", true, true, "active", "srvUfragA1b2C3d4",
        "srvPasswordE5f6G7h8I9j0K1",
        "0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0:0F:1E:2D:3C", "udp",
        "opus");
  });
  EXPECT_EQ(0, Sdk([&] { return session_->SetLocalSdp("offer", false); }));
  EXPECT_EQ(0, Sdk([&] {
              return session_->SetRemoteSdp(
                  "answer", FakePeerConnection::DefaultSdp("answer", 0));
            }));
  mic->getMainTrack()->SetEnabled(true);
  const size_t applied = pc_->descriptions().size();

  EXPECT_EQ(0, Sdk([&] { return session_->RecoverAllPubStreams(); }));
  EXPECT_EQ((Lines{"me"}), pc_->streams_added());
  // A new offer applied, its stream announced, the server's side again.
  std::vector<FakePeerConnection::Description> descriptions =
      pc_->descriptions();
  ASSERT_EQ(applied + 2, descriptions.size());
  EXPECT_TRUE(descriptions[applied].local);
  EXPECT_EQ("offer", descriptions[applied].type);
  EXPECT_FALSE(descriptions[applied + 1].local);
  EXPECT_EQ("answer", descriptions[applied + 1].type);
  std::vector<room_pdu::Packet> sent = SentPackets();
  ASSERT_EQ(1u, sent.size());
  room_pdu::PubRoomResourceMsg msg;
  ASSERT_TRUE(msg.ParseFromString(sent[0].body()));
  EXPECT_NE(std::string::npos, msg.info().stream().sdp().find("a=ssrc:2001 "));
  EXPECT_NE(std::string::npos, msg.info().stream().sdp().find(" label:c0"));
  // The audio switches hold on the new connection.
  EXPECT_EQ((std::vector<bool>{true, true}), pc_->level_switches());
  EXPECT_FALSE(mic->getMainTrack()->IsEnabled());
  EXPECT_TRUE(session_->m_unannouncedMedia.empty());
}

TEST_F(StreamSessionRecoveryTest, TheServersSideIsWrittenOutOnTheSignalingThread) {
  auto cam = PutLocal(kCam, StreamStatus_pubed, {"c0"});
  cam->setStream(webrtc::MediaStream::Create("me"));
  cam->getStream()->AddTrack(webrtc::VideoTrack::Create("c0", nullptr));
  const std::string answer = FakePeerConnection::DefaultSdp("answer", 0);
  std::atomic<int> writtenElsewhere{0};
  pc_->SetRemoteDescription(
      new rtc::RefCountedObject<IgnoredSetResult>(),
      new SignalingOnlyDescription(
          std::unique_ptr<webrtc::SessionDescriptionInterface>(
              webrtc::CreateSessionDescription("answer", answer)),
          &writtenElsewhere));
  pc_->Flush();
  // What the fake itself read when it was handed the description.
  writtenElsewhere = 0;
  const size_t applied = pc_->descriptions().size();

  EXPECT_EQ(0, Sdk([&] { return session_->RecoverAllPubStreams(); }));
  EXPECT_EQ(0, writtenElsewhere.load());
  // The server's side, read there, completes the new offer.
  std::vector<FakePeerConnection::Description> descriptions =
      pc_->descriptions();
  ASSERT_EQ(applied + 2, descriptions.size());
  EXPECT_FALSE(descriptions[applied + 1].local);
  EXPECT_EQ("answer", descriptions[applied + 1].type);
}

TEST_F(StreamSessionRecoveryTest, WithoutANewOfferNothingIsAnnounced) {
  auto cam = PutLocal(kCam, StreamStatus_pubed, {"c0"});
  cam->setStream(webrtc::MediaStream::Create("me"));
  pc_->Script(FakePeerConnection::kCreateOffer, StepOutcome::Fail("no offer"));
  EXPECT_NE(0, Sdk([&] { return session_->RecoverAllPubStreams(); }));
  EXPECT_EQ((Lines{"me"}), pc_->streams_added());
  EXPECT_TRUE(channel_->Sent().empty());
  EXPECT_EQ(1u, session_->m_unannouncedMedia.size());

  // Nor without a connection at all.
  session_->m_peerConnection = nullptr;
  EXPECT_EQ(1015, Sdk([&] { return session_->RecoverAllPubStreams(); }));
  EXPECT_TRUE(channel_->Sent().empty());
  Close();
  EXPECT_EQ((Lines{"onPublishVideoResult 1016 me cam"}), SinkCalls());
}

}  // namespace
}  // namespace rtcimp
