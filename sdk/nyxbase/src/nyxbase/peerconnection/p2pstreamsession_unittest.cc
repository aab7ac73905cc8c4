// The peer-to-peer session of a room on a fake channel, with every peer
// connection a fake one from the factory seam: connections made from the
// user list, an offer and a first subscription, departures, publication
// and its withdrawal on every connection, recovery, leaving, and the
// statistics gathered from the connections.

#include "src/nyxbase/peerconnection/p2pstreamsession.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/fake_signal_channel.h"
#include "src/nyxbase/peerconnection/testing/media_session_test_base.h"
#include "src/nyxbase/peerconnection/testing/recording_sinks.h"
#include "src/nyxbase/peerconnection/testing/session_media_factory.h"
#include "src/nyxbase/peerconnection/testing/settable_resources.h"
#include "src/nyxbase/peerconnection/testing/stats_report_table.h"
#include "src/nyxbase/peerconnection/testing/test_p2p_connection.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/pdu/room_pdu_envelope.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/statsvaluenames.h"
#include "talk/app/webrtc/videotrack.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/video/frame_callbacks.h"

namespace rtcimp {
namespace testing {
namespace {

using Lines = std::vector<std::string>;
using Types = std::vector<int>;

class TestP2PSession : public P2PStreamSession {
 public:
  static rtcbase::scoped_refptr<TestP2PSession> Create(
      vexo::nyx::IRoom* room,
      SettableResources* resources) {
    return new rtcbase::RefCountedObject<TestP2PSession>(room, resources);
  }
  using StreamSessionBase::m_iceConnected;
  using StreamSessionBase::m_initialized;
  using StreamSessionBase::m_resourceManager;
  using StreamSessionBase::m_streamManager;
  using StreamSessionBase::m_taskManager;
  using StreamSessionBase::m_userId2NodeId;

 protected:
  TestP2PSession(vexo::nyx::IRoom* room, SettableResources* resources)
      : P2PStreamSession(room, resources) {}
};

class P2PSessionTest : public FactoryTestBase {
 protected:
  static constexpr int32_t kSelfNode = 1;

  void SetUp() override {
    FactoryTestBase::SetUp();
    scope_.reset(new FakeFactoryScope);
    scope_->set_factory(&media_);
    channel_ = new FakeSignalChannel();
    OnSdk([this] {
      resources_ = new rtcbase::RefCountedObject<SettableResources>(&room_);
      session_ = TestP2PSession::Create(&room_, resources_.get());
      session_->setAudioSink(&audio_);
      session_->setVideoSink(&video_);
      session_->setScreenSink(&screen_);
      session_->setParams("me", kSelfNode, "token", false, true, "", "", "",
                          "", "udp", "opus");
      EXPECT_EQ(0, session_->initlize(&sink_, false));
      session_->setSignalChannel(channel_.get());
      return 0;
    });
  }
  void TearDown() override {
    OnSdk([this] {
      if (session_ && session_->m_initialized) {
        session_->closeConnect();
        session_->uninitlize();
      }
      session_ = nullptr;
      resources_ = nullptr;
      return 0;
    });
    rtcbase::testing::SdkThreadBarrier();
    channel_ = nullptr;
    media_.Clear();
    scope_.reset();
    FactoryTestBase::TearDown();
  }

  template <class F>
  auto OnSdk(const F& f) -> decltype(f()) {
    return GetSdkThread()->Invoke<decltype(f())>(f);
  }
  void Tick(uint32_t ms) {
    clock_.AdvanceMs(ms);
    rtcbase::testing::SdkThreadBarrier();
    rtcbase::testing::SdkThreadBarrier();
  }
  void Deliver(room_pdu::RoomPduType type,
               const google::protobuf::MessageLite& body,
               int32_t src = 0) {
    const std::string frame = room_pdu::SerializeEnvelope(
        type, 0, src, kSelfNode, room_pdu::SerializeBody(body));
    OnSdk([&] {
      channel_->Inject(frame);
      return 0;
    });
  }
  static room_pdu::UserInfoMsg Users(
      const std::vector<std::pair<std::string, int32_t>>& users) {
    room_pdu::UserInfoMsg msg;
    for (const auto& u : users) {
      room_pdu::UserInfo* info = msg.add_user();
      info->set_user_id(u.first);
      info->set_user_name(u.first);
      info->set_role(room_pdu::attendee);
      info->set_privileges(0);
      info->set_status(room_pdu::online);
      info->set_node_id(u.second);
    }
    return msg;
  }
  static room_pdu::OfferReq Offer(int32_t node) {
    room_pdu::OfferReq req;
    req.set_node_id(node);
    req.set_sdp(FakePeerConnection::DefaultSdp("offer", 0));
    return req;
  }
  static room_pdu::UserMsg Leave(int32_t node, room_pdu::UserMsgOpt opt) {
    room_pdu::UserMsg msg;
    msg.set_node_id(node);
    msg.set_opt(opt);
    return msg;
  }
  std::vector<room_pdu::Packet> Sent() {
    return ReadPackets(channel_->Sent());
  }
  // The peer connections the factory made for connections (the first is
  // the session's own).
  std::vector<rtc::scoped_refptr<FakePeerConnection>> Peers() {
    auto all = media_.connections();
    if (!all.empty())
      all.erase(all.begin());
    return all;
  }
  size_t Connections() {
    return OnSdk([this] { return session_->connectionCount(); });
  }
  rtc::ScopedFakeClock clock_{100000};
  FakeRoom room_;
  SessionMediaFactory media_;
  std::unique_ptr<FakeFactoryScope> scope_;
  rtcbase::scoped_refptr<FakeSignalChannel> channel_;
  RecordingConnectionSink sink_;
  RecordingVideoSink video_;
  RecordingAudioSink audio_;
  RecordingScreenSink screen_;
  rtcbase::scoped_refptr<SettableResources> resources_;
  rtcbase::scoped_refptr<TestP2PSession> session_;
};

TEST_F(P2PSessionTest, InitlizeNegotiatesItsOwnConnectionOnceAndRunsItsQueue) {
  ASSERT_EQ(1u, media_.connections().size());
  EXPECT_EQ(1003, OnSdk([this] { return session_->initlize(&sink_, false); }));
  EXPECT_EQ(1u, media_.connections().size());
  // The own connection offers; its candidates go nowhere.
  auto own = media_.connections()[0];
  own->Flush();
  EXPECT_EQ("offer", own->descriptions().at(0).type);
  ASSERT_TRUE(own->FireIceCandidate(
      "audio", 0,
      "candidate:1 1 udp 2122260223 192.168.1.5 50000 typ host generation 0"));
  Tick(200);
  EXPECT_TRUE(channel_->Sent().empty());
}

// The session's own connection leads nowhere: when it could not make its
// offer (the DTLS identity not ready within the wait), start says so, but
// the queue runs all the same, and what the room asks goes out.
TEST_F(P2PSessionTest, TheQueueRunsWhenTheOwnConnectionCouldNotOffer) {
  media_.set_on_create([](FakePeerConnection* pc) {
    pc->Script(FakePeerConnection::kCreateOffer,
               StepOutcome::Fail("no identity yet"));
  });
  OnSdk([this] {
    session_->closeConnect();
    session_->uninitlize();
    session_ = TestP2PSession::Create(&room_, resources_.get());
    session_->setVideoSink(&video_);
    session_->setParams("me", kSelfNode, "token", false, true, "", "", "", "",
                        "udp", "opus");
    return 0;
  });
  EXPECT_EQ(1001, OnSdk([this] { return session_->initlize(&sink_, false); }));
  media_.set_on_create(nullptr);
  OnSdk([this] {
    session_->setSignalChannel(channel_.get());
    return 0;
  });
  Deliver(room_pdu::USER_INFO_MSG, Users({{"me", 1}, {"u2", 2}}));
  const MediaId cam("u2", "cam", MediaId::kVideo);
  OnSdk([&] {
    resources_->CreateRemoteStreamResource(
        cam, AnnouncedInfo(room_pdu::video, "cam", {"u2_cam"}, 2));
    return 0;
  });
  EXPECT_EQ(0, OnSdk([&] { return session_->subscribeMedia(cam); }));
  Tick(100);
  EXPECT_FALSE(OnSdk([&] {
    return session_->m_taskManager->isTaskWaiting(cam, "sub");
  }));
}

TEST_F(P2PSessionTest, TheUserListMakesOneConnectionPerOtherUserInOrder) {
  Deliver(room_pdu::USER_INFO_MSG,
          Users({{"me", 1}, {"u2", 2}, {"u3", 3}, {"u4", 4}}));
  EXPECT_EQ(3u, Connections());
  // "me" sorts before each of them: every connection offers at once, in
  // the order of the list.
  std::vector<int32_t> offeredTo;
  for (const room_pdu::Packet& p : Sent()) {
    EXPECT_EQ(room_pdu::OFFER_REQ, p.type());
    EXPECT_EQ(kSelfNode, p.src());
    offeredTo.push_back(p.dst());
  }
  EXPECT_EQ((std::vector<int32_t>{2, 3, 4}), offeredTo);
  // A known user only has its node recorded; a new one gets its connection.
  Deliver(room_pdu::USER_INFO_MSG, Users({{"u2", 2}, {"u5", 5}}));
  EXPECT_EQ(4u, Connections());
  EXPECT_EQ(4u, Peers().size());
}

// An offer from a known node without a connection makes the connection,
// which hears the same packet and answers it; anything else is left alone.
TEST_F(P2PSessionTest, AnOfferFromAKnownPeerIsAnsweredByItsNewConnection) {
  OnSdk([this] {
    session_->m_userId2NodeId->Add("al", 8);
    return 0;
  });
  // "al" sorts before "me": only the peer offers.
  struct Case {
    int32_t bodyNode;
    int32_t src;
    size_t connections;
  };
  const Case cases[] = {{9, 9, 0}, {8, 9, 0}, {8, 8, 1}};
  for (const Case& c : cases) {
    Deliver(room_pdu::OFFER_REQ, Offer(c.bodyNode), c.src);
    EXPECT_EQ(c.connections, Connections()) << c.bodyNode << "/" << c.src;
  }
  const std::vector<room_pdu::Packet> sent = Sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(room_pdu::OFFER_REP, sent[0].type());
  EXPECT_EQ(8, sent[0].dst());
  room_pdu::OfferRep rep;
  ASSERT_TRUE(rep.ParseFromString(sent[0].body()));
  EXPECT_EQ(0, rep.result());
}

// Records the room read before the session listened: the user list makes
// the connection, the offer behind it reaches that connection, which
// answers once, as if the channel had delivered both.
TEST_F(P2PSessionTest, EarlyRecordsReachTheSessionAndItsNewConnections) {
  auto early = [this](room_pdu::RoomPduType type,
                      const google::protobuf::MessageLite& body, int32_t src) {
    const std::string frame = room_pdu::SerializeEnvelope(
        type, 0, src, kSelfNode, room_pdu::SerializeBody(body));
    OnSdk([&] {
      session_->receiveEarlyRecord(channel_.get(), frame);
      return 0;
    });
  };
  // "al" sorts before "me": only the peer offers.
  early(room_pdu::USER_INFO_MSG, Users({{"me", 1}, {"al", 8}}), 0);
  EXPECT_EQ(1u, Connections());
  early(room_pdu::OFFER_REQ, Offer(8), 8);
  EXPECT_EQ(1u, Connections());
  const std::vector<room_pdu::Packet> sent = Sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(room_pdu::OFFER_REP, sent[0].type());
  EXPECT_EQ(8, sent[0].dst());
}

TEST_F(P2PSessionTest, LeaveAndKickOffDropTheConnectionOthersDoNot) {
  struct Case {
    room_pdu::UserMsgOpt opt;
    int32_t src;
    bool dropped;
  };
  const Case cases[] = {{room_pdu::timeout, 0, false},
                        {room_pdu::server_kickoff, 0, false},
                        {room_pdu::leave, 3, false},  // another node says so
                        {room_pdu::leave, 2, true},
                        {room_pdu::kickoff, 0, true}};
  for (const Case& c : cases) {
    Deliver(room_pdu::USER_INFO_MSG, Users({{"u2", 2}}));
    ASSERT_EQ(1u, Connections());
    auto pc = Peers().back();
    Deliver(room_pdu::USER_MSG, Leave(2, c.opt), c.src);
    EXPECT_EQ(c.dropped ? 0u : 1u, Connections()) << c.opt << "/" << c.src;
    EXPECT_EQ(c.dropped, pc->closes() > 0);
  }
}

TEST_F(P2PSessionTest, AFirstSubscriptionMakesTheConnectionAndWaitsForIce) {
  const MediaId cam("u7", "cam", MediaId::kVideo);
  OnSdk([&] {
    session_->m_userId2NodeId->Add("u7", 7);
    session_->m_resourceManager->CreateRemoteStreamResource(
        cam, AnnouncedInfo(room_pdu::video, "cam", {"u7_cam"}, 7));
    return 0;
  });
  EXPECT_EQ(1015, OnSdk([&] { return session_->SubscribeMedia_S(cam, 0, 4); }));
  EXPECT_EQ(1u, Connections());
  // Nothing is reported yet: the request waits in the connection.
  EXPECT_TRUE(video_.calls().empty());
}

// Publishing announces the medium to the room; one whose announcement
// cannot go out is not published, and the module hears why, once.
TEST_F(P2PSessionTest, APublicationIsAnnouncedOrReportedAsFailed) {
  const MediaId mic("me", "mic", MediaId::kAudio);
  channel_->RefuseSends(true);
  EXPECT_EQ(1016, OnSdk([&] {
              return session_->PublishMedia_S(mic,
                                              vexo::nyx::PublishVideoOptions());
            }));
  EXPECT_EQ(Lines{"onPublishAudio 1016 me mic"}, audio_.calls());
  EXPECT_FALSE(OnSdk([&] { return session_->m_resourceManager->isPubedStream(mic); }));
  channel_->RefuseSends(false);
  audio_.Clear();
  EXPECT_EQ(0, OnSdk([&] {
              return session_->PublishMedia_S(mic,
                                              vexo::nyx::PublishVideoOptions());
            }));
  EXPECT_TRUE(OnSdk([&] { return session_->m_resourceManager->isPubedStream(mic); }));
  const std::vector<room_pdu::Packet> sent = Sent();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(room_pdu::PUB_ROOM_RESOURCE_MSG, sent[0].type());
  EXPECT_EQ(0, sent[0].dst());
  room_pdu::PubRoomResourceMsg msg;
  ASSERT_TRUE(msg.ParseFromString(sent[0].body()));
  EXPECT_EQ(kSelfNode, msg.info().owner_id());
  EXPECT_EQ("mic", msg.info().resource_id());
  EXPECT_EQ(room_pdu::audio, msg.info().stream().type());
  EXPECT_FALSE(msg.info().stream().stream_name().empty());
  EXPECT_TRUE(audio_.calls().empty());
  // The reply completes it.
  room_pdu::PubRoomResourceMsgRep rep;
  rep.set_id(msg.id());
  rep.set_result(0);
  Deliver(room_pdu::PUB_ROOM_RESOURCE_MSG_REP, rep);
  EXPECT_EQ(Lines{"onPublishAudio 0 me mic"}, audio_.calls());
}

TEST_F(P2PSessionTest, AScreenIsAnnouncedAs1280x720At10) {
  const MediaId screen("me", "screen", MediaId::kScreen);
  // Whatever the capture: here a screen resource made beforehand.
  OnSdk([&] {
    auto r = StreamResource::Create(screen);
    r->setLocal();
    r->setTrackAt(0, webrtc::VideoTrack::Create("me_screen", nullptr));
    resources_->StoreStreamResource(r);
    return 0;
  });
  ASSERT_EQ(0, OnSdk([&] {
              return session_->PublishMedia_S(screen,
                                              vexo::nyx::PublishVideoOptions());
            }));
  const std::vector<room_pdu::Packet> sent = Sent();
  ASSERT_EQ(1u, sent.size());
  room_pdu::PubRoomResourceMsg msg;
  ASSERT_TRUE(msg.ParseFromString(sent[0].body()));
  const room_pdu::MediaStream& main = msg.info().stream();
  EXPECT_EQ(room_pdu::desktop, main.type());
  EXPECT_EQ(1280, main.width());
  EXPECT_EQ(720, main.height());
  EXPECT_EQ(10, main.frame_rate());
  EXPECT_EQ(100, main.payload());
}

// A published camera's rates come from its capture size and reach the
// connections towards the peers, not the session's own connection, which
// sends nothing: a peer that has not subscribed gets the range with its
// next description, one that has gets it on the sent track at once.
TEST_F(P2PSessionTest, ACamerasRatesReachEveryConnectionAndItsSentTrack) {
  const MediaId cam("me", "cam", MediaId::kVideo);
  OnSdk([&] {
    auto r = StreamResource::Create(cam);
    r->setLocal();
    r->setTrackAt(0, webrtc::VideoTrack::Create("me_cam", nullptr));
    resources_->StoreStreamResource(r);
    session_->m_userId2NodeId->Add("aa", 8);
    return 0;
  });
  vexo::nyx::PublishVideoOptions options;
  options.setStreamOptions(vexo::nyx::stream_main,
                           vexo::nyx::CameraCapability(1280, 720, 30),
                           vexo::nyx::codec_vp8);
  ASSERT_EQ(0, OnSdk([&] { return session_->PublishMedia_S(cam, options); }));
  // 1280x720: 515 to 2060 kbit/s, starting at the minimum.
  int32_t lo = 0;
  int32_t hi = 0;
  OnSdk([&] { return session_->getVideoBitrate("other", lo, hi); });
  EXPECT_EQ(515000, lo);
  EXPECT_EQ(2060000, hi);
  Deliver(room_pdu::OFFER_REQ, Offer(8), 8);
  ASSERT_EQ(1u, Peers().size());
  const rtc::scoped_refptr<FakePeerConnection> peer = Peers()[0];
  peer->Flush();
  std::string answer = peer->local_sdp();
  EXPECT_NE(std::string::npos, answer.find("x-google-start-bitrate=515"))
      << answer;
  EXPECT_NE(std::string::npos, answer.find("x-google-max-bitrate=2060"));

  // Not sent to the peer yet: kept, and nothing limited anywhere.
  EXPECT_EQ(0, OnSdk([&] {
              return session_->setVideoBitrate(cam, 400000, 900000, true);
            }));
  EXPECT_TRUE(peer->bitrate_calls().empty());
  EXPECT_TRUE(media_.connections()[0]->bitrate_calls().empty());

  // The peer subscribes: the grant's description carries the range, and
  // the next limit goes onto the sent track.
  peer->FireIceConnectionChange(
      webrtc::PeerConnectionInterface::kIceConnectionConnected);
  rtcbase::testing::SdkThreadBarrier();
  room_pdu::SubRoomResourceReq req;
  req.set_sub_node_id(8);
  *req.mutable_info() = AnnouncedInfo(room_pdu::video, "cam", {"me_cam"},
                                      kSelfNode);
  req.mutable_info()->mutable_stream()->set_sdp(
      FakePeerConnection::DefaultSdp("offer", 1));
  Deliver(room_pdu::SUB_ROOM_RESOURCE_REQ, req, 8);
  peer->Flush();
  answer = peer->local_sdp();
  EXPECT_NE(std::string::npos, answer.find("x-google-start-bitrate=400"))
      << answer;
  EXPECT_NE(std::string::npos, answer.find("x-google-max-bitrate=900"));
  EXPECT_EQ(0, OnSdk([&] {
              return session_->setVideoBitrate(cam, 500000, 700000, true);
            }));
  const auto calls = peer->bitrate_calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("me_cam", calls[0].track_id);
  EXPECT_EQ(500, calls[0].min_kbps);
  EXPECT_EQ(700, calls[0].max_kbps);
  EXPECT_TRUE(calls[0].apply);
  EXPECT_TRUE(media_.connections()[0]->bitrate_calls().empty());
}

// The refusals of the base, before anything is kept.
TEST_F(P2PSessionTest, AVideoBitrateIsRefusedForBadRangesAndUnknownMedia) {
  const MediaId cam("me", "cam", MediaId::kVideo);
  const MediaId encoded("me", "enc", MediaId::kVideo);
  const MediaId bare("me", "bare", MediaId::kVideo);
  OnSdk([&] {
    auto r = StreamResource::Create(encoded);
    r->setLocal();
    r->setNeedEncode(false);
    r->setTrackAt(0, webrtc::VideoTrack::Create("me_enc", nullptr));
    resources_->StoreStreamResource(r);
    auto b = StreamResource::Create(bare);
    b->setLocal();
    resources_->StoreStreamResource(b);
    return 0;
  });
  struct Case {
    MediaId id;
    int32_t min;
    int32_t max;
    int result;
  };
  const Case cases[] = {
      {encoded, 100000, 0, 1008},
      {encoded, 100000, -5, 1008},
      {cam, 100000, 500000, 1015},
      {encoded, 100000, 500000, 1015},
      {bare, 100000, 500000, 1011},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.id) + " " + std::to_string(c.max));
    EXPECT_EQ(c.result, OnSdk([&] {
                return session_->setVideoBitrate(c.id, c.min, c.max, true);
              }));
    int32_t lo = 0;
    int32_t hi = 0;
    OnSdk([&] { return session_->getVideoBitrate(c.id.deviceId, lo, hi); });
    EXPECT_EQ(100000, lo);
    EXPECT_EQ(8000000, hi);
  }
}

// A participant withdraws only its own media; the server anybody's.
TEST_F(P2PSessionTest, AnUnpublicationIsTakenFromItsOwnerOnly) {
  const MediaId cam("u2", "cam", MediaId::kVideo);
  OnSdk([&] {
    session_->m_userId2NodeId->Add("u2", 2);
    session_->m_resourceManager->CreateRemoteStreamResource(
        cam, AnnouncedInfo(room_pdu::video, "cam", {"u2_cam"}, 2));
    return 0;
  });
  room_pdu::UnpubRoomResourceMsg unpub;
  unpub.mutable_info()->set_owner_id(2);
  unpub.mutable_info()->set_resource_id("cam");
  unpub.mutable_info()->mutable_stream()->set_stream_name("u2_cam");
  unpub.mutable_info()->mutable_stream()->set_type(room_pdu::video);
  Deliver(room_pdu::UNPUB_ROOM_RESOURCE_MSG, unpub, 3);
  EXPECT_TRUE(OnSdk([&] { return session_->m_resourceManager->isPubedStream(cam); }));
  EXPECT_TRUE(video_.calls().empty());
  Deliver(room_pdu::UNPUB_ROOM_RESOURCE_MSG, unpub, 2);
  EXPECT_FALSE(OnSdk([&] { return session_->m_resourceManager->isPubedStream(cam); }));
  EXPECT_EQ(Lines{"onUnpublishVideoNotify u2 cam"}, video_.calls());
}

// Withdrawing a medium renegotiates every connection, then tells the room.
TEST_F(P2PSessionTest, AnUnpublicationGoesToEveryConnection) {
  const MediaId mic("me", "mic", MediaId::kAudio);
  EXPECT_EQ(0, OnSdk([&] {
              return session_->PublishMedia_S(mic,
                                              vexo::nyx::PublishVideoOptions());
            }));
  OnSdk([this] {
    session_->m_userId2NodeId->Add("aa", 8);
    session_->m_userId2NodeId->Add("ab", 9);
    return 0;
  });
  // Each peer offers, so each connection has a description to go back to.
  Deliver(room_pdu::OFFER_REQ, Offer(8), 8);
  Deliver(room_pdu::OFFER_REQ, Offer(9), 9);
  ASSERT_EQ(2u, Connections());
  std::vector<size_t> before;
  for (const auto& pc : Peers()) {
    pc->Flush();
    before.push_back(pc->descriptions().size());
  }
  channel_->ClearSent();
  EXPECT_EQ(0, OnSdk([&] { return session_->UnpublishMedia_S(mic, true); }));
  for (size_t i = 0; i < Peers().size(); ++i) {
    Peers()[i]->Flush();
    EXPECT_EQ(before[i] + 2, Peers()[i]->descriptions().size()) << i;
  }
  EXPECT_EQ(Types{room_pdu::UNPUB_ROOM_RESOURCE_MSG}, TypesOf(Sent()));
  EXPECT_EQ(Lines{"onUnpublishAudio 0 me mic"}, audio_.calls());
  EXPECT_EQ(11051, OnSdk([&] { return session_->UnpublishMedia_S(mic, true); }));
}

// --- Statistics -------------------------------------------------------------

// The own camera, sent to both peers, and a camera of u2's it receives from
// u2, with their names as the connections' reports give them.
class P2PSessionStatsTest : public P2PSessionTest {
 protected:
  void SetUp() override {
    P2PSessionTest::SetUp();
    OnSdk([this] {
      auto own = StreamResource::Create(kOwnCam);
      own->setLocal();
      own->setResourceInfo(
          AnnouncedInfo(room_pdu::video, "cam", {"me_cam"}, kSelfNode));
      own->setPubed();
      resources_->StoreStreamResource(own);
      resources_->idFactory()->SetMediaId(kOwnCam, "me_cam");
      auto his = resources_->CreateRemoteStreamResource(
          kHisCam, AnnouncedInfo(room_pdu::video, "rcam", {"u2_rcam"}, 2));
      his->setSubed();
      resources_->idFactory()->SetMediaId(kHisCam, "u2_rcam");
      return 0;
    });
  }
  // One collecting cycle of every connection: the next request, and its
  // answer on the connection's thread.
  void Cycle() {
    Tick(StreamSessionStats::kRequestIntervalMs);
    for (const auto& pc : Peers())
      pc->Flush();
    rtcbase::testing::SdkThreadBarrier();
  }
  // What u2's connection answers: the own camera sent, u2's received.
  static webrtc::StatsReports ToU2(int64_t sent, int64_t received, double ts) {
    using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
    StatsReportTable table;
    table.Pair(PairRow{})
        .Ssrc(11, "me_cam",
              {{kBytesSent, sent},
               {kPacketsSent, int64_t{10}},
               {kFrameRateSent, 24},
               {kFrameWidthSent, 640},
               {kFrameHeightSent, 480}})
        .Ssrc(22, "u2_rcam",
              {{kBytesReceived, received},
               {kFrameRateReceived, 15},
               {kFrameWidthReceived, 320},
               {kFrameHeightReceived, 240}});
    return table.Build(ts);
  }
  // u3 receives the own camera only, larger.
  static webrtc::StatsReports ToU3(int64_t sent, double ts) {
    using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
    StatsReportTable table;
    table.Pair(PairRow{}).Ssrc(33, "me_cam",
                               {{kBytesSent, sent},
                                {kPacketsSent, int64_t{30}},
                                {kFrameRateSent, 30},
                                {kFrameWidthSent, 1280},
                                {kFrameHeightSent, 720}});
    return table.Build(ts);
  }

  const MediaId kOwnCam{"me", "cam", MediaId::kVideo};
  const MediaId kHisCam{"u2", "rcam", MediaId::kVideo};
};

// Media go over the connections to the peers, never over the session's own
// one: a medium's figures are those of the connections that carry it.
TEST_F(P2PSessionStatsTest, AMediumsFiguresComeFromTheConnectionsCarryingIt) {
  Deliver(room_pdu::USER_INFO_MSG, Users({{"me", 1}, {"u2", 2}, {"u3", 3}}));
  ASSERT_EQ(2u, Peers().size());
  const auto u2 = Peers()[0];
  const auto u3 = Peers()[1];
  u2->set_stats(ToU2(1000, 4000, 1000));
  u3->set_stats(ToU3(3000, 1000));
  ASSERT_EQ(0, OnSdk([this] { return session_->enableStats(true); }));
  Cycle();
  // Two seconds later: 2000 bytes more to u2, 4000 more to u3, 1000 more
  // from u2.
  u2->set_stats(ToU2(3000, 5000, 3000));
  u3->set_stats(ToU3(7000, 3000));
  Cycle();

  const struct {
    const char* device;
    int64_t sendBytes, sendPackets;
    int32_t sendBitrate;
    int64_t recvBytes;
    int32_t recvBitrate, frameRate, width, height;
  } cases[] = {
      // Sent twice: volumes add up, the picture is the larger one sent.
      {"cam", 10000, 40, 24000, 0, 0, 30, 1280, 720},
      // Received from its owner only.
      {"rcam", 0, 0, 0, 5000, 4000, 15, 320, 240},
      {"unknown", 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const vexo::nyx::MediaStats m =
        OnSdk([&] { return session_->getMediaStats(c.device); });
    EXPECT_EQ(c.sendBytes, m.sendBytes) << c.device;
    EXPECT_EQ(c.sendPackets, m.sendPackets) << c.device;
    EXPECT_EQ(c.sendBitrate, m.sendBitrate) << c.device;
    EXPECT_EQ(c.recvBytes, m.recvBytes) << c.device;
    EXPECT_EQ(c.recvBitrate, m.recvBitrate) << c.device;
    EXPECT_EQ(c.frameRate, m.frameRate) << c.device;
    EXPECT_EQ(c.width, m.frameWidth) << c.device;
    EXPECT_EQ(c.height, m.frameHeight) << c.device;
  }
  const vexo::nyx::MediaStats video =
      OnSdk([this] { return session_->getVideoStats(); });
  EXPECT_EQ("video", video.mediaType);
  EXPECT_EQ(10000, video.sendBytes);
  EXPECT_EQ(5000, video.recvBytes);
  EXPECT_EQ(24000, video.sendBitrate);
  EXPECT_EQ(4000, video.recvBitrate);
  EXPECT_EQ("udp",
            OnSdk([this] { return session_->getRoomStats(); }).transportType);
  // Every connection's entries reach the upload.
  statistic_pdu::StatisticDataInfo upload;
  EXPECT_EQ(0, OnSdk([&] { return session_->getPduStatisticInfo(upload); }));
  int sentEntries = 0;
  for (const auto& entry : upload.data_infos())
    sentEntries += entry.event_type() == statistic_pdu::send_video;
  EXPECT_EQ(2, sentEntries);
}

// The upload numbers the entries of all connections as one collector
// would: per ssrc, each connection's candidate pair under one count, and
// on from there when a peer comes back on a new connection.
TEST_F(P2PSessionStatsTest, TheUploadNumbersAllConnectionsEntriesAsOne) {
  Deliver(room_pdu::USER_INFO_MSG, Users({{"me", 1}, {"u2", 2}, {"u3", 3}}));
  ASSERT_EQ(2u, Peers().size());
  ASSERT_EQ(0, OnSdk([this] { return session_->enableStats(true); }));
  // Each upload's numbers, entry by entry: ssrc (0 for a candidate pair)
  // and number (-1 for none).
  using Numbers = std::vector<std::pair<int64_t, int64_t>>;
  auto upload = [this] {
    statistic_pdu::StatisticDataInfo report;
    EXPECT_EQ(0, OnSdk([&] { return session_->getPduStatisticInfo(report); }));
    Numbers numbers;
    for (const auto& e : report.data_infos()) {
      const int64_t ssrc = e.has_send_video()   ? e.send_video().ssrc()
                           : e.has_recv_video() ? e.recv_video().ssrc()
                                                : 0;
      numbers.push_back({ssrc, e.has_seq_num() ? e.seq_num() : -1});
    }
    return numbers;
  };
  Peers()[0]->set_stats(ToU2(1000, 4000, 1000));
  Peers()[1]->set_stats(ToU3(3000, 1000));
  Cycle();
  EXPECT_EQ((Numbers{{0, -1}, {11, 2}, {22, 2}, {0, 2}, {33, 2}}), upload());
  Peers()[0]->set_stats(ToU2(3000, 5000, 3000));
  Peers()[1]->set_stats(ToU3(7000, 3000));
  Cycle();
  EXPECT_EQ((Numbers{{0, 3}, {11, 3}, {22, 3}, {0, 4}, {33, 3}}), upload());

  // u3 leaves and comes back: its new connection's first entries go on
  // from the numbers the session gave before.
  Deliver(room_pdu::USER_MSG, Leave(3, room_pdu::leave), 3);
  media_.set_on_create(
      [](FakePeerConnection* pc) { pc->set_stats(ToU3(1000, 5000)); });
  Deliver(room_pdu::USER_INFO_MSG, Users({{"u3", 3}}));
  ASSERT_EQ(3u, Peers().size());
  Peers()[0]->set_stats(ToU2(4000, 6000, 5000));
  Cycle();
  EXPECT_EQ((Numbers{{0, 5}, {11, 4}, {22, 4}, {0, 6}, {33, 4}}), upload());
}

// A peer that arrives while statistics are on is measured from its first
// cycle; switching them off empties the figures and ends the requests.
TEST_F(P2PSessionStatsTest, ALaterConnectionCollectsUntilStatisticsGoOff) {
  ASSERT_EQ(0, OnSdk([this] { return session_->enableStats(true); }));
  media_.set_on_create(
      [](FakePeerConnection* pc) { pc->set_stats(ToU2(1000, 4000, 1000)); });
  Deliver(room_pdu::USER_INFO_MSG, Users({{"me", 1}, {"u2", 2}}));
  ASSERT_EQ(1u, Peers().size());
  const auto u2 = Peers()[0];
  EXPECT_EQ(1, u2->stats_requests());
  Cycle();
  EXPECT_EQ(2, u2->stats_requests());
  EXPECT_EQ(24,
            OnSdk([this] { return session_->getMediaStats("cam"); }).frameRate);
  EXPECT_EQ(4000, OnSdk([this] {
                    return session_->getMediaStats("rcam");
                  }).recvBytes);

  ASSERT_EQ(0, OnSdk([this] { return session_->enableStats(false); }));
  EXPECT_EQ(0,
            OnSdk([this] { return session_->getMediaStats("cam"); }).frameRate);
  EXPECT_EQ(0, OnSdk([this] { return session_->getVideoStats(); }).sendBytes);
  Cycle();
  Cycle();
  EXPECT_EQ(2, u2->stats_requests());
  // A peer arriving now is not asked either.
  Deliver(room_pdu::USER_INFO_MSG, Users({{"u3", 3}}));
  ASSERT_EQ(2u, Peers().size());
  Cycle();
  EXPECT_EQ(0, Peers()[1]->stats_requests());
}

class NullEncodedObserver : public webrtc::EncodedFrameObserver {
 public:
  void EncodedFrameCallback(const webrtc::EncodedFrame&) override {}
};

// The session's own connection carries no media: the recorders' video is
// registered where it travels. A peer's camera on the connection to its
// owner, the own camera on one of the connections that send it.
TEST_F(P2PSessionTest, EncodedVideoIsRegisteredOnTheConnectionCarryingIt) {
  const MediaId his("u3", "cam", MediaId::kVideo);
  const MediaId mine("me", "cam", MediaId::kVideo);
  const MediaId stranger("u9", "cam", MediaId::kVideo);
  OnSdk([&] {
    for (const MediaId& id : {his, mine, stranger}) {
      auto r = StreamResource::Create(id);
      r->setTrackAt(0, webrtc::VideoTrack::Create(id.userId + "_cam", nullptr));
      resources_->StoreStreamResource(r);
    }
    return 0;
  });
  Deliver(room_pdu::USER_INFO_MSG, Users({{"me", 1}, {"u2", 2}, {"u3", 3}}));
  ASSERT_EQ(2u, Connections());
  auto own = media_.connections()[0];
  auto u2 = Peers()[0];
  auto u3 = Peers()[1];
  NullEncodedObserver observer;
  auto registerOn = [&](const MediaId& id, webrtc::EncodedFrameObserver* o) {
    return OnSdk(
        [&] { return session_->RegisterVideoEncodedCallback(id, o, true); });
  };

  EXPECT_EQ(0, registerOn(his, &observer));
  EXPECT_EQ(&observer, u3->video_sink("u3_cam"));
  EXPECT_FALSE(u2->video_sink("u3_cam"));
  EXPECT_TRUE(own->video_sink_calls().empty());
  EXPECT_EQ(0, registerOn(his, nullptr));
  EXPECT_FALSE(u3->video_sink("u3_cam"));
  // Nobody to receive it from.
  EXPECT_EQ(1011, registerOn(stranger, &observer));
  u3->set_accept_video_sinks(false);
  EXPECT_EQ(1011, registerOn(his, &observer));

  // The own camera feeds the observer from one encoder only.
  EXPECT_EQ(0, registerOn(mine, &observer));
  EXPECT_EQ(&observer, u2->video_sink("me_cam"));
  EXPECT_FALSE(u3->video_sink("me_cam"));
  u2->set_accept_video_sinks(false);
  u3->set_accept_video_sinks(true);
  EXPECT_EQ(0, registerOn(mine, &observer));
  EXPECT_EQ(&observer, u3->video_sink("me_cam"));
  u3->set_accept_video_sinks(false);
  EXPECT_EQ(1011, registerOn(mine, &observer));
  EXPECT_TRUE(own->video_sink_calls().empty());
}

// A recovery drops every subscribed medium of a peer whose connection is
// down, then that connection; the close of the recovery comes 30000 ms
// later.
TEST_F(P2PSessionTest, ARecoveryDropsDownConnectionsAndClosesAfter30s) {
  Deliver(room_pdu::USER_INFO_MSG, Users({{"u2", 2}}));
  const MediaId cam("u2", "cam", MediaId::kVideo);
  const MediaId mic("u2", "mic", MediaId::kAudio);
  const MediaId gone("u3", "cam", MediaId::kVideo);
  OnSdk([&] {
    for (const MediaId& id : {cam, mic, gone}) {
      auto r = session_->m_resourceManager->CreateRemoteStreamResource(
          id, AnnouncedInfo(PduType(id), id.deviceId, {id.deviceId}, 2));
      r->setSubed();
    }
    return session_->RecoverAllStreams();
  });
  EXPECT_EQ(0u, Connections());
  EXPECT_FALSE(OnSdk([&] { return session_->m_resourceManager->isSubedStream(cam); }));
  EXPECT_FALSE(OnSdk([&] { return session_->m_resourceManager->isSubedStream(mic); }));
  EXPECT_TRUE(OnSdk([&] { return session_->m_resourceManager->isSubedStream(gone); }));
  Tick(29999);
  EXPECT_TRUE(video_.calls().empty());
  Tick(1);
  EXPECT_EQ((Lines{"onUnpublishVideoNotify u2 cam",
                   "onUnpublishVideoNotify u3 cam"}),
            video_.calls());
}

TEST_F(P2PSessionTest, LeavingClosesEveryConnection) {
  Deliver(room_pdu::USER_INFO_MSG, Users({{"u2", 2}, {"u3", 3}}));
  ASSERT_EQ(2u, Connections());
  const auto peers = Peers();
  EXPECT_EQ(0, OnSdk([this] { return session_->closeConnect(); }));
  EXPECT_EQ(1, OnSdk([this] { return session_->uninitlize(); }));
  EXPECT_EQ(0u, Connections());
  for (const auto& pc : peers)
    EXPECT_GT(pc->closes(), 0);
  // No longer a listener: a new user list makes nothing.
  channel_->Inject(room_pdu::SerializeEnvelope(
      room_pdu::USER_INFO_MSG, 0, 0, kSelfNode,
      room_pdu::SerializeBody(Users({{"u4", 4}}))));
  EXPECT_EQ(0u, Connections());
}

// The session's own connection is closed once the room is left, so that
// none of its events comes on the signalling thread into a session that is
// going, and once more at the session's release if it is still open.
TEST_F(P2PSessionTest, LeavingAndReleasingCloseTheSessionsOwnConnection) {
  const rtc::scoped_refptr<FakePeerConnection> own = media_.connections()[0];
  EXPECT_EQ(0, own->closes());
  EXPECT_EQ(1, OnSdk([this] { return session_->uninitlize(); }));
  EXPECT_GT(own->closes(), 0);
  // Released while still in the room.
  const rtc::scoped_refptr<FakePeerConnection> next = OnSdk([this] {
    EXPECT_EQ(0, session_->initlize(&sink_, false));
    return media_.last();
  });
  ASSERT_NE(own, next);
  EXPECT_EQ(0, next->closes());
  OnSdk([this] {
    session_ = nullptr;
    return 0;
  });
  EXPECT_GT(next->closes(), 0);
}

// The room lets go of a session it left on a thread of its own, and a
// module may hold the last reference anywhere: what the session had queued
// on the SDK thread when it left (its connection's reports, its own
// messages, delayed closures) must not run after, or it meets the
// session's destructor there. Each case queues its work in the same turn
// of the SDK thread as the leaving, as a report from the signalling thread
// lands while the room is leaving.
TEST_F(P2PSessionTest, NothingQueuedBeforeLeavingRunsAfterwards) {
  using PC = webrtc::PeerConnectionInterface;
  struct Case {
    const char* what;
    std::function<void(TestP2PSession*, FakePeerConnection*)> queue;
  };
  const Case cases[] = {
      {"a connected report from the signalling thread",
       [](TestP2PSession*, FakePeerConnection* pc) {
         pc->FireIceConnectionChange(PC::kIceConnectionConnected);
       }},
      {"a loss's ICE restart and connection time-out",
       [](TestP2PSession* s, FakePeerConnection*) {
         s->OnIceConnectionChange(PC::kIceConnectionDisconnected);
       }},
      {"a candidate of the other protocol, deferred",
       [](TestP2PSession* s, FakePeerConnection*) {
         s->setRemoteICECandidate(
             "audio", 0,
             "candidate:2 1 tcp 1518280447 10.0.0.9 5001 typ host "
             "tcptype passive");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const rtc::scoped_refptr<FakePeerConnection> own = media_.last();
    size_t offers = 0, candidates = 0;
    OnSdk([&] {
      c.queue(session_.get(), own.get());
      session_->closeConnect();
      session_->uninitlize();
      offers = own->create_calls().size();
      candidates = own->candidates().size();
      return 0;
    });
    // Past the longest delay queued (the connection time-out, 7 s).
    Tick(7000);
    EXPECT_FALSE(session_->m_iceConnected);
    EXPECT_EQ(StreamSession::kStateClosed, session_->getState());
    EXPECT_EQ(offers, own->create_calls().size());
    EXPECT_EQ(candidates, own->candidates().size());
    // In the room again for the next case, on a new connection.
    ASSERT_EQ(0, OnSdk([this] {
                session_->setParams("me", kSelfNode, "token", false, true, "",
                                    "", "", "", "udp", "opus");
                return session_->initlize(&sink_, false);
              }));
    ASSERT_NE(own, media_.last());
  }
}

// The channel's delivery holds its listeners' lock while the session looks
// its connections up, and a connection joins the channel under that same
// lock: the session never holds its table while a connection joins, or a
// delivery on one thread and a new channel or user on another wait on each
// other (the thread checker reports the two orders even on one thread).
TEST_F(P2PSessionTest, NewUsersAndANewChannelTakeTheLocksInOneOrder) {
  Deliver(room_pdu::USER_INFO_MSG, Users({{"u2", 2}}));
  rtcbase::scoped_refptr<FakeSignalChannel> next = new FakeSignalChannel();
  OnSdk([&] { return session_->setSignalChannel(next.get()); });
  std::thread delivery([&] {
    for (int i = 0; i < 20; ++i) {
      const std::string user = "v" + std::to_string(i);
      next->Inject(room_pdu::SerializeEnvelope(
          room_pdu::USER_INFO_MSG, 0, 0, kSelfNode,
          room_pdu::SerializeBody(Users({{user, 10 + i}}))));
    }
  });
  // Joined again meanwhile (a frame may slip past while the session is
  // between leaving and joining: the full list below brings it).
  for (int i = 0; i < 20; ++i)
    OnSdk([&] { return session_->setSignalChannel(next.get()); });
  delivery.join();
  std::vector<std::pair<std::string, int32_t>> all = {{"u2", 2}};
  for (int i = 0; i < 20; ++i)
    all.push_back({"v" + std::to_string(i), 10 + i});
  OnSdk([&] {
    next->Inject(room_pdu::SerializeEnvelope(
        room_pdu::USER_INFO_MSG, 0, 0, kSelfNode,
        room_pdu::SerializeBody(Users(all))));
    return 0;
  });
  // Every user has one connection, whichever thread made it.
  EXPECT_EQ(21u, Connections());
  OnSdk([&] { return session_->setSignalChannel(channel_.get()); });
}

// Departures and arrivals delivered on another thread while the worker
// withdraws a medium on every connection.
TEST_F(P2PSessionTest, FanOutDuringLeave) {
  const MediaId mic("me", "mic", MediaId::kAudio);
  EXPECT_EQ(0, OnSdk([&] {
              return session_->PublishMedia_S(mic,
                                              vexo::nyx::PublishVideoOptions());
            }));
  Deliver(room_pdu::USER_INFO_MSG, Users({{"u2", 2}, {"u3", 3}}));
  std::thread room([this] {
    for (int i = 0; i < 30; ++i) {
      channel_->Inject(room_pdu::SerializeEnvelope(
          room_pdu::USER_MSG, 0, 0, kSelfNode,
          room_pdu::SerializeBody(Leave(2, room_pdu::leave))));
      channel_->Inject(room_pdu::SerializeEnvelope(
          room_pdu::USER_INFO_MSG, 0, 0, kSelfNode,
          room_pdu::SerializeBody(Users({{"u2", 2}}))));
    }
  });
  for (int i = 0; i < 30; ++i) {
    OnSdk([&] {
      if (auto r = session_->m_resourceManager->GetStreamResource(mic))
        r->setPubed();
      return session_->UnpublishMedia_S(mic, false);
    });
  }
  room.join();
  EXPECT_EQ(2u, Connections());
}

}  // namespace
}  // namespace testing
}  // namespace rtcimp
