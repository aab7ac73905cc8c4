// Two peer-to-peer connections, each on its own fake channel and fake peer
// connection, with the room server's relay played by the test: the offer
// and answer, candidates, ICE restarts and the subscription exchange as the
// two ends see them. The connections run on the SDK worker thread as in a
// room; the clock is the runtime's fake one.

#include "src/nyxbase/peerconnection/p2ppeerconnection.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/fake_signal_channel.h"
#include "src/nyxbase/peerconnection/testing/gated_resolver.h"
#include "src/nyxbase/peerconnection/testing/media_session_test_base.h"
#include "src/nyxbase/peerconnection/testing/recording_media_file.h"
#include "src/nyxbase/peerconnection/testing/recording_sinks.h"
#include "src/nyxbase/peerconnection/testing/session_media_factory.h"
#include "src/nyxbase/peerconnection/testing/settable_resources.h"
#include "src/nyxbase/peerconnection/testing/test_p2p_connection.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/pdu/room_pdu_envelope.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/session/media/mediasession.h"
#include "talk/app/webrtc/videotrack.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace testing {
namespace {

using Types = std::vector<int>;
using Lines = std::vector<std::string>;
using PC = webrtc::PeerConnectionInterface;

const char kCandidate[] =
    "candidate:1 1 udp 2122260223 192.168.1.5 50000 typ host generation 0";

class P2PConnectionTest : public FactoryTestBase {
 protected:
  struct End {
    std::string user;
    int32_t node = 0;
    rtcbase::scoped_refptr<FakeSignalChannel> channel;
    rtcbase::scoped_refptr<SettableResources> resources;
    rtcbase::scoped_refptr<TestP2PConnection> conn;
    rtc::scoped_refptr<FakePeerConnection> pc;
    RecordingVideoSink video;
    RecordingAudioSink audio;
    RecordingConnectionSink sink;
    size_t relayed = 0;
  };

  void SetUp() override {
    FactoryTestBase::SetUp();
    scope_.reset(new FakeFactoryScope);
    scope_->set_factory(&media_);
  }
  void TearDown() override {
    OnSdk([this] {
      for (End* e : {&a_, &b_}) {
        if (e->conn && e->conn->m_initialized)
          e->conn->uninitlize();
        e->conn = nullptr;
        e->resources = nullptr;
      }
      return 0;
    });
    rtcbase::testing::SdkThreadBarrier();
    a_.pc = nullptr;
    b_.pc = nullptr;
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

  // Both ends configured and started, A first.
  void Pair(const std::string& userA,
            int32_t nodeA,
            const std::string& userB,
            int32_t nodeB) {
    Make(&a_, userA, nodeA, userB, nodeB);
    Make(&b_, userB, nodeB, userA, nodeA);
    Start(&a_);
    Start(&b_);
  }
  void Make(End* e,
            const std::string& user,
            int32_t node,
            const std::string& peer,
            int32_t peerNode) {
    e->user = user;
    e->node = node;
    e->relayed = 0;
    e->sink.Clear();
    e->video.Clear();
    e->audio.Clear();
    e->channel = new FakeSignalChannel();
    OnSdk([&] {
      e->resources = new rtcbase::RefCountedObject<SettableResources>(nullptr);
      e->conn = TestP2PConnection::Create(e->resources.get());
      e->conn->setParams(user, node, "", false, true, "", "", "", "", "udp",
                         "opus");
      e->conn->SetPeer(peer, peerNode);
      e->conn->setSignalChannel(e->channel.get());
      e->conn->setVideoSink(&e->video);
      e->conn->setAudioSink(&e->audio);
      return 0;
    });
  }
  void Start(End* e) {
    EXPECT_EQ(0, OnSdk([&] { return e->conn->initlize(&e->sink, false); }));
    e->pc = media_.last();
    ASSERT_TRUE(e->pc);
    e->pc->Flush();
  }
  // The server's relay: every frame sent so far goes to the other end,
  // until the ends are quiet.
  void Relay() {
    for (bool moved = true; moved;) {
      moved = false;
      for (End* from : {&a_, &b_}) {
        End* to = from == &a_ ? &b_ : &a_;
        const Lines sent = from->channel->Sent();
        for (; from->relayed < sent.size(); ++from->relayed) {
          const std::string frame = sent[from->relayed];
          OnSdk([&] {
            to->channel->Inject(frame);
            return 0;
          });
          moved = true;
        }
      }
    }
  }
  // The packets |e| sent, read back.
  std::vector<room_pdu::Packet> Sent(End* e) {
    return ReadPackets(e->channel->Sent());
  }
  void Connect(End* e) {
    e->pc->FireIceConnectionChange(PC::kIceConnectionConnected);
    rtcbase::testing::SdkThreadBarrier();
  }
  // A frame of |type| from |src| to |dst|, delivered to |e| on the worker.
  void Deliver(End* e,
               room_pdu::RoomPduType type,
               const google::protobuf::MessageLite& body,
               int32_t src) {
    const std::string frame = room_pdu::SerializeEnvelope(
        type, 0, src, e->node, room_pdu::SerializeBody(body));
    OnSdk([&] {
      e->channel->Inject(frame);
      return 0;
    });
  }
  // |e|'s own published camera "cam" with one track, in its stream.
  MediaId PublishLocalCamera(
      End* e,
      const vexo::nyx::PublishVideoOptions& options =
          vexo::nyx::PublishVideoOptions()) {
    const MediaId cam(e->user, "cam", MediaId::kVideo);
    OnSdk([&] {
      auto r = StreamResource::Create(cam);
      r->setOptions(options);
      r->setLocal();
      r->setPubed();
      r->setTrackAt(0, webrtc::VideoTrack::Create(e->user + "_cam", nullptr));
      r->setResourceInfo(AnnouncedInfo(room_pdu::video, "cam",
                                       {e->user + "_cam"}, e->node));
      e->resources->StoreStreamResource(r);
      r->attachToStream(webrtc::MediaStream::Create(e->user));
      return 0;
    });
    return cam;
  }
  // |e| knows the peer's camera as announced.
  void KnowRemoteCamera(End* e, End* owner) {
    OnSdk([&] {
      e->resources->CreateRemoteStreamResource(
          MediaId(owner->user, "cam", MediaId::kVideo),
          AnnouncedInfo(room_pdu::video, "cam", {owner->user + "_cam"},
                        owner->node));
      return 0;
    });
  }
  int Subscribe(End* e, const MediaId& id) {
    return OnSdk([&] { return e->conn->SubscribeMedia_S(id, 0, 4); });
  }
  static int Stable(End* e) {
    return e->pc->GetSignalingState() == PC::kStable;
  }
  // The create calls of |e| that asked for an ICE restart.
  static int Restarts(End* e) {
    int n = 0;
    for (const auto& call : e->pc->create_calls()) {
      for (const auto& c : call.mandatory)
        n += c.key == "IceRestart" && c.value == "true";
    }
    return n;
  }

  rtc::ScopedFakeClock clock_{100000};
  SessionMediaFactory media_;
  std::unique_ptr<FakeFactoryScope> scope_;
  End a_;
  End b_;
};

// --- Offer and answer -------------------------------------------------------

TEST_F(P2PConnectionTest, TheSmallerUserIdOffersAndThePeerAnswersWithRestart) {
  // "10" sorts before "9".
  Pair("9", 9, "10", 10);
  EXPECT_EQ(Types{}, TypesOf(Sent(&a_)));
  ASSERT_EQ(Types{room_pdu::OFFER_REQ}, TypesOf(Sent(&b_)));
  room_pdu::OfferReq req;
  ASSERT_TRUE(req.ParseFromString(Sent(&b_)[0].body()));
  EXPECT_EQ(10, req.node_id());
  EXPECT_EQ(b_.pc->local_sdp(), req.sdp());
  EXPECT_EQ(9, Sent(&b_)[0].dst());
  EXPECT_EQ(10, Sent(&b_)[0].src());

  Relay();
  ASSERT_EQ(Types{room_pdu::OFFER_REP}, TypesOf(Sent(&a_)));
  room_pdu::OfferRep rep;
  ASSERT_TRUE(rep.ParseFromString(Sent(&a_)[0].body()));
  EXPECT_EQ(0, rep.result());
  EXPECT_EQ(9, rep.node_id());
  EXPECT_EQ(1, Restarts(&a_));
  b_.pc->Flush();
  EXPECT_TRUE(Stable(&a_));
  EXPECT_TRUE(Stable(&b_));
  EXPECT_TRUE(OnSdk([&] { return b_.conn->IsLocalOffer(); }));
  EXPECT_FALSE(OnSdk([&] { return a_.conn->IsLocalOffer(); }));
}

TEST_F(P2PConnectionTest, InitlizeTwiceGives1001) {
  Pair("a", 3, "b", 4);
  EXPECT_EQ(1001, OnSdk([&] { return a_.conn->initlize(&a_.sink, false); }));
  EXPECT_EQ(2u, media_.connections().size());
}

TEST_F(P2PConnectionTest, AnOfferRepWhileStableIsNotApplied) {
  Pair("a", 3, "b", 4);
  Relay();
  const size_t applied = a_.pc->descriptions().size();
  room_pdu::OfferRep rep;
  rep.set_result(0);
  rep.set_node_id(4);
  rep.set_sdp(FakePeerConnection::DefaultSdp("answer", 0));
  Deliver(&a_, room_pdu::OFFER_REP, rep, 4);
  EXPECT_EQ(applied, a_.pc->descriptions().size());
}

TEST_F(P2PConnectionTest, AnOfferThePeerCannotTakeIsRefusedAndRolledBack) {
  Pair("a", 3, "b", 4);
  Relay();
  // A's restart offer does not apply at B: B says so, A returns to the
  // answer both ends agreed on.
  b_.pc->Script(FakePeerConnection::kSetRemote, StepOutcome::Fail("bad"));
  EXPECT_EQ(0, OnSdk([&] { return a_.conn->RestartICEConnection(); }));
  EXPECT_FALSE(Stable(&a_));
  Relay();
  const std::vector<room_pdu::Packet> fromB = Sent(&b_);
  ASSERT_EQ((Types{room_pdu::OFFER_REP, room_pdu::OFFER_REP}), TypesOf(fromB));
  room_pdu::OfferRep rep;
  ASSERT_TRUE(rep.ParseFromString(fromB[1].body()));
  EXPECT_EQ(1001, rep.result());
  a_.pc->Flush();
  EXPECT_TRUE(Stable(&a_));
  EXPECT_EQ(b_.pc->local_sdp(), a_.pc->remote_sdp());
}

// The first offer of a connection has no earlier answer to fall back on:
// when it could not be made, or the peer could not answer it (creating a
// description failed, or took longer than is waited for it), the offerer
// makes it again a second later, and a subscription that waited for the
// connection goes out once it is up. An offer is never sent empty, and one
// that never succeeds is made a bounded number of times.
TEST_F(P2PConnectionTest, AFirstOfferThatFailedIsMadeAgain) {
  const int kAll = 1 + P2PPeerConnection::kFirstOfferRetries;
  const struct {
    const char* name;
    int offerFailures;
    int answerFailures;
    int offersSent;
    bool agreed;
  } cases[] = {
      {"answered at the second offer", 0, 1, 2, true},
      {"answered at the third offer", 0, 2, 3, true},
      {"made at the second try", 1, 0, 1, true},
      {"made at the second try, answered at the next", 1, 1, 2, true},
      {"never answered", 0, 100, kAll, false},
      {"never made", 100, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Make(&a_, "a", 3, "b", 4);
    Make(&b_, "b", 4, "a", 3);
    Start(&b_);
    for (int i = 0; i < c.answerFailures; ++i)
      b_.pc->Script(FakePeerConnection::kCreateAnswer,
                    StepOutcome::Fail("no identity yet"));
    const int offerFailures = c.offerFailures;
    media_.set_on_create([offerFailures](FakePeerConnection* pc) {
      for (int i = 0; i < offerFailures; ++i)
        pc->Script(FakePeerConnection::kCreateOffer,
                   StepOutcome::Fail("no identity yet"));
    });
    Start(&a_);
    media_.set_on_create(nullptr);
    const MediaId cam = PublishLocalCamera(&a_);
    KnowRemoteCamera(&b_, &a_);
    EXPECT_EQ(1015, Subscribe(&b_, cam));
    Relay();
    for (int i = 0; i < 2 * P2PPeerConnection::kFirstOfferRetries; ++i) {
      Tick(P2PPeerConnection::kRestartRetryMs);
      Relay();
      a_.pc->Flush();
      b_.pc->Flush();
    }
    int offers = 0;
    for (const room_pdu::Packet& p : Sent(&a_)) {
      if (p.type() != room_pdu::OFFER_REQ)
        continue;
      ++offers;
      room_pdu::OfferReq req;
      ASSERT_TRUE(req.ParseFromString(p.body()));
      EXPECT_FALSE(req.sdp().empty());
    }
    EXPECT_EQ(c.offersSent, offers);
    const bool agreed =
        Stable(&a_) && Stable(&b_) && !a_.pc->remote_sdp().empty();
    EXPECT_EQ(c.agreed, agreed);
    if (!c.agreed)
      continue;
    EXPECT_EQ(a_.pc->local_sdp(), b_.pc->remote_sdp());
    EXPECT_EQ(b_.pc->local_sdp(), a_.pc->remote_sdp());
    Connect(&b_);
    Tick(100);
    ASSERT_FALSE(Sent(&b_).empty());
    EXPECT_EQ(room_pdu::SUB_ROOM_RESOURCE_REQ, Sent(&b_).back().type());
  }
}

// --- ICE restart --------------------------------------------------------------

// The end with the smaller node id restarts, offerer or not; the other
// answers the restart.
TEST_F(P2PConnectionTest, TheSmallerNodeIdRestartsAFailedConnection) {
  struct Case {
    const char* userA;
    int32_t nodeA;
    const char* userB;
    int32_t nodeB;
    bool aRestarts;
  };
  const Case cases[] = {
      {"a", 3, "b", 4, true},    // A offered first and has the smaller node
      {"a", 4, "b", 3, false},   // B answered first and restarts by offering
      {"10", 10, "9", 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.userA) + "/" + std::to_string(c.nodeA));
    Pair(c.userA, c.nodeA, c.userB, c.nodeB);
    Relay();
    const int restartsA = Restarts(&a_);
    const int restartsB = Restarts(&b_);
    const size_t sentA = Sent(&a_).size();
    const size_t sentB = Sent(&b_).size();
    for (End* e : {&a_, &b_})
      e->pc->FireIceConnectionChange(PC::kIceConnectionFailed);
    rtcbase::testing::SdkThreadBarrier();
    Tick(4999);
    EXPECT_EQ(sentA, Sent(&a_).size());
    EXPECT_EQ(sentB, Sent(&b_).size());
    Tick(1);
    End* restarter = c.aRestarts ? &a_ : &b_;
    End* other = c.aRestarts ? &b_ : &a_;
    const std::vector<room_pdu::Packet> out = Sent(restarter);
    ASSERT_EQ((c.aRestarts ? sentA : sentB) + 1, out.size());
    EXPECT_EQ(room_pdu::OFFER_REQ, out.back().type());
    EXPECT_EQ((c.aRestarts ? sentB : sentA), Sent(other).size());
    // The restart offer asked for new credentials.
    EXPECT_EQ((c.aRestarts ? restartsA : restartsB) + 1, Restarts(restarter));
    Relay();
    restarter->pc->Flush();
    other->pc->Flush();
    EXPECT_TRUE(Stable(restarter));
    EXPECT_TRUE(Stable(other));
    EXPECT_TRUE(OnSdk([&] { return restarter->conn->IsLocalOffer(); }));
    TearDown();
    SetUp();
  }
}

TEST_F(P2PConnectionTest, ARestartWaitsForTheChannelEverySecond) {
  Pair("a", 3, "b", 4);
  Relay();
  a_.channel->InjectState(rtcbase::SignalChannel::SS_DISCONNECTED);
  const size_t offers = a_.pc->create_calls().size();
  EXPECT_EQ(1016, OnSdk([&] { return a_.conn->RestartICEConnection(); }));
  Tick(1000);
  Tick(1000);
  EXPECT_EQ(offers, a_.pc->create_calls().size());
  a_.channel->InjectState(rtcbase::SignalChannel::SS_CONNECTED);
  Tick(999);
  EXPECT_EQ(offers, a_.pc->create_calls().size());
  Tick(1);
  EXPECT_EQ(offers + 1, a_.pc->create_calls().size());
  EXPECT_EQ(room_pdu::OFFER_REQ, Sent(&a_).back().type());
  Tick(5000);
  EXPECT_EQ(offers + 1, a_.pc->create_calls().size());
}

// --- Candidates -------------------------------------------------------------

TEST_F(P2PConnectionTest, CandidatesGoOut100msAfterGatheringUntilConnected) {
  Pair("a", 3, "b", 4);
  Relay();
  const size_t before = Sent(&a_).size();
  ASSERT_TRUE(a_.pc->FireIceCandidate("audio", 0, kCandidate));
  rtcbase::testing::SdkThreadBarrier();
  Tick(99);
  EXPECT_EQ(before, Sent(&a_).size());
  Tick(1);
  const std::vector<room_pdu::Packet> out = Sent(&a_);
  ASSERT_EQ(before + 1, out.size());
  EXPECT_EQ(room_pdu::CANDIDATE_MSG, out.back().type());
  EXPECT_EQ(3, out.back().src());
  EXPECT_EQ(4, out.back().dst());
  room_pdu::CandidateMsg msg;
  ASSERT_TRUE(msg.ParseFromString(out.back().body()));
  EXPECT_EQ("audio", msg.sdp_mid());
  EXPECT_EQ(0, msg.sdp_mline_index());
  EXPECT_EQ(3, msg.node_id());
  EXPECT_NE(std::string::npos, msg.candidate().find("192.168.1.5 50000"));

  // B takes it as a remote candidate.
  Relay();
  ASSERT_EQ(1u, b_.pc->candidates().size());
  EXPECT_EQ("audio", b_.pc->candidates()[0].mid);

  Connect(&a_);
  ASSERT_TRUE(a_.pc->FireIceCandidate("video", 1, kCandidate));
  rtcbase::testing::SdkThreadBarrier();
  Tick(200);
  EXPECT_EQ(before + 1, Sent(&a_).size());
}

// CANDIDATE_MSG1 from the peer is read as a CANDIDATE_MSG; the same from
// another node is not the peer's.
TEST_F(P2PConnectionTest, CandidatesAreTakenFromThePeerOnly) {
  Pair("a", 3, "b", 4);
  Relay();
  struct Case {
    room_pdu::RoomPduType type;
    int32_t src;
    size_t taken;
  };
  const Case cases[] = {{room_pdu::CANDIDATE_MSG1, 4, 1},
                        {room_pdu::CANDIDATE_MSG, 4, 2},
                        {room_pdu::CANDIDATE_MSG, 5, 2},
                        {room_pdu::CANDIDATE_MSG1, 0, 2}};
  for (const Case& c : cases) {
    room_pdu::CandidateMsg msg;
    msg.set_candidate(kCandidate);
    msg.set_sdp_mline_index(0);
    msg.set_sdp_mid("audio");
    msg.set_node_id(c.src);
    Deliver(&a_, c.type, msg, c.src);
    EXPECT_EQ(c.taken, a_.pc->candidates().size()) << c.type << "/" << c.src;
  }
}

// A peer's candidate naming a host that does not answer leaves the
// connection's end free: the lookup is dropped, not waited for.
TEST_F(P2PConnectionTest, EndingDoesNotWaitForAPeersHostNameLookup) {
  Pair("a", 3, "b", 4);
  Relay();
  testing::GatedResolver gate;
  room_pdu::CandidateMsg msg;
  msg.set_candidate(
      "candidate:1 1 udp 2122260223 slow.peer.test 5000 typ host");
  msg.set_sdp_mline_index(0);
  msg.set_sdp_mid("audio");
  msg.set_node_id(4);
  Deliver(&a_, room_pdu::CANDIDATE_MSG, msg, 4);
  ASSERT_TRUE(gate.WaitHeld(1));
  // Bounded, so that the wait a fault causes ends when the gate opens.
  auto ended = std::async(std::launch::async, [this] {
    return OnSdk([this] { return a_.conn->uninitlize(); });
  });
  const bool freed = ended.wait_for(std::chrono::seconds(10)) ==
                     std::future_status::ready;
  gate.Open();
  EXPECT_TRUE(freed);
  EXPECT_EQ(1, ended.get());
  Tick(1000);
  EXPECT_EQ(0u, a_.pc->candidates().size());
}

// --- Subscription exchange --------------------------------------------------

// The two shapes of the exchange: the subscriber offers its own new offer,
// or asks the offering publisher for one and answers it.
TEST_F(P2PConnectionTest, ASubscriptionIsGrantedInEitherRole) {
  struct Case {
    bool subscriberOffers;
    Types subscriberSends;
  };
  const Case cases[] = {
      {true, {room_pdu::SUB_ROOM_RESOURCE_REQ}},
      {false,
       {room_pdu::SUB_ROOM_RESOURCE_REQ, room_pdu::SUB_ROOM_RESOURCE_MSG}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subscriberOffers);
    Pair("a", 3, "b", 4);
    Relay();
    Connect(&a_);
    Connect(&b_);
    End* subscriber = c.subscriberOffers ? &a_ : &b_;
    End* publisher = c.subscriberOffers ? &b_ : &a_;
    const MediaId cam = PublishLocalCamera(publisher);
    KnowRemoteCamera(subscriber, publisher);
    const size_t subscriberBefore = Sent(subscriber).size();
    const size_t publisherBefore = Sent(publisher).size();
    EXPECT_EQ(0, Subscribe(subscriber, cam));
    room_pdu::SubRoomResourceReq req;
    ASSERT_TRUE(req.ParseFromString(Sent(subscriber).back().body()));
    EXPECT_EQ(subscriber->node, req.sub_node_id());
    EXPECT_EQ(publisher->node, req.info().owner_id());
    EXPECT_EQ("cam", req.info().resource_id());
    EXPECT_EQ(publisher->user + "_cam", req.info().stream().stream_name());
    EXPECT_EQ(room_pdu::video, req.info().stream().type());
    EXPECT_EQ(c.subscriberOffers, !req.info().stream().sdp().empty());
    if (c.subscriberOffers) {
      EXPECT_EQ(cam, subscriber->conn->subscribeMediaId());
    }
    Relay();

    std::vector<room_pdu::Packet> out = Sent(subscriber);
    out.erase(out.begin(), out.begin() + subscriberBefore);
    EXPECT_EQ(c.subscriberSends, TypesOf(out));
    std::vector<room_pdu::Packet> rep = Sent(publisher);
    rep.erase(rep.begin(), rep.begin() + publisherBefore);
    ASSERT_EQ(Types{room_pdu::SUB_ROOM_RESOURCE_REP}, TypesOf(rep));
    room_pdu::SubRoomResourceRep grant;
    ASSERT_TRUE(grant.ParseFromString(rep[0].body()));
    EXPECT_EQ(0, grant.result());
    EXPECT_EQ(publisher->user + "_cam", grant.info().stream().stream_name());
    EXPECT_EQ(Lines{publisher->user}, publisher->pc->streams_added());

    subscriber->pc->Flush();
    publisher->pc->Flush();
    EXPECT_TRUE(Stable(subscriber));
    EXPECT_TRUE(Stable(publisher));
    EXPECT_TRUE(subscriber->conn->subscribeMediaId().isEmpty());
    EXPECT_TRUE(OnSdk([&] {
      return subscriber->resources->isSubedStream(cam);
    }));
    EXPECT_EQ(Lines{"onSubscriptionVideoResult 0 " + publisher->user + " cam"},
              subscriber->video.calls());
    TearDown();
    SetUp();
  }
}

// The send stream of a local camera is made for the codec its publication
// asks: the peer receives a pre-encoded H.264 camera as H.264.
TEST_F(P2PConnectionTest, ALocalCameraIsSentWithThePayloadOfItsCodec) {
  for (vexo::nyx::VideoCodec codec :
       {vexo::nyx::codec_h264, vexo::nyx::codec_vp8}) {
    SCOPED_TRACE(codec);
    Pair("a", 3, "b", 4);
    Relay();
    Connect(&a_);
    Connect(&b_);
    vexo::nyx::PublishVideoOptions options;
    ASSERT_EQ(0, options.setStreamOptions(vexo::nyx::stream_main,
                                          vexo::nyx::CameraCapability(
                                              320, 240, 15),
                                          codec));
    const MediaId cam = PublishLocalCamera(&b_, options);
    OnSdk([&] {
      b_.resources->idFactory()->SetMediaId(cam, "b_cam");
      return 0;
    });
    KnowRemoteCamera(&a_, &b_);
    EXPECT_EQ(0, Subscribe(&a_, cam));
    Relay();
    a_.pc->Flush();
    b_.pc->Flush();
    ASSERT_TRUE(Stable(&b_));
    const int payload = OnSdk([this] {
      const webrtc::SessionDescriptionInterface* local =
          b_.pc->local_description();
      const cricket::ContentInfo* video =
          local ? cricket::GetFirstVideoContent(local->description())
                : nullptr;
      if (!video)
        return -1;
      for (const cricket::StreamParams& sp :
           static_cast<const cricket::VideoContentDescription*>(
               video->description)
               ->streams()) {
        if (sp.id == "b_cam")
          return sp.payload;
      }
      return -2;
    });
    EXPECT_EQ(options.getStreamPayload(vexo::nyx::stream_main), payload);
    TearDown();
    SetUp();
  }
}

TEST_F(P2PConnectionTest, AGrantOnlyForWhatThePublisherPublishes) {
  Pair("a", 3, "b", 4);
  Relay();
  Connect(&a_);
  Connect(&b_);
  // B knows a camera of A that A never published.
  KnowRemoteCamera(&b_, &a_);
  const MediaId cam("a", "cam", MediaId::kVideo);
  EXPECT_EQ(0, Subscribe(&b_, cam));
  Relay();
  const room_pdu::Packet last = Sent(&a_).back();
  ASSERT_EQ(room_pdu::SUB_ROOM_RESOURCE_REP, last.type());
  room_pdu::SubRoomResourceRep rep;
  ASSERT_TRUE(rep.ParseFromString(last.body()));
  EXPECT_EQ(1011, rep.result());
  EXPECT_TRUE(rep.info().stream().sdp().empty());
  EXPECT_TRUE(a_.pc->streams_added().empty());
  EXPECT_EQ(Lines{"onSubscriptionVideoResult 1011 a cam"}, b_.video.calls());
  EXPECT_FALSE(OnSdk([&] { return b_.resources->isSubedStream(cam); }));
  a_.pc->Flush();
  EXPECT_TRUE(Stable(&a_));
  EXPECT_TRUE(Stable(&b_));
}

TEST_F(P2PConnectionTest, ARefusedOfferingSubscriberReturnsToStable) {
  Pair("a", 3, "b", 4);
  Relay();
  Connect(&a_);
  Connect(&b_);
  KnowRemoteCamera(&a_, &b_);
  const MediaId cam("b", "cam", MediaId::kVideo);
  EXPECT_EQ(0, Subscribe(&a_, cam));
  EXPECT_FALSE(Stable(&a_));
  Relay();
  a_.pc->Flush();
  EXPECT_TRUE(Stable(&a_));
  EXPECT_TRUE(a_.conn->subscribeMediaId().isEmpty());
  EXPECT_EQ(Lines{"onSubscriptionVideoResult 1011 b cam"}, a_.video.calls());
}

// A subscription that meets the connection busy waits in its queue and
// goes out when ICE is up.
TEST_F(P2PConnectionTest, ABusySubscriptionWaitsForTheConnection) {
  Pair("a", 3, "b", 4);
  Relay();
  const MediaId cam = PublishLocalCamera(&b_);
  KnowRemoteCamera(&a_, &b_);
  const size_t before = Sent(&a_).size();
  EXPECT_EQ(1015, Subscribe(&a_, cam));
  EXPECT_EQ(before, Sent(&a_).size());
  Tick(3000);
  Connect(&a_);
  Tick(100);
  ASSERT_EQ(before + 1, Sent(&a_).size());
  EXPECT_EQ(room_pdu::SUB_ROOM_RESOURCE_REQ, Sent(&a_).back().type());
  EXPECT_TRUE(a_.video.calls().empty());

}

// A subscription that met the connection busy and waits in its queue is
// the session's own still when it was: given up or replaced there, it is
// answered only when a module asked for it.
TEST_F(P2PConnectionTest, AWaitingSubscriptionIsAnsweredOnlyToWhoAsked) {
  const struct {
    const char* name;
    bool own;
    bool replaced;  // else given up
    Lines video;
  } cases[] = {
      {"own, given up", true, false, {}},
      {"own, replaced", true, true, {}},
      {"module's, given up", false, false,
       {"onSubscriptionVideoResult 1014 b cam"}},
      {"module's, replaced", false, true,
       {"onSubscriptionVideoResult 1014 b cam"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Pair("a", 3, "b", 4);
    Relay();
    const MediaId cam = PublishLocalCamera(&b_);
    KnowRemoteCamera(&a_, &b_);
    if (c.own) {
      // As the session's queue hands out its own subscription.
      auto task = CreateSubscribeCameraTask(cam, 0, 4, 7000);
      task->engineMade = true;
      OnSdk([&] {
        a_.conn->DoTask(task);
        return 0;
      });
    } else {
      EXPECT_EQ(1015, Subscribe(&a_, cam));
    }
    ASSERT_TRUE(a_.conn->m_taskManager->isTaskWaiting(cam, "sub"));
    a_.video.Clear();
    if (c.replaced) {
      // A module asks again while the first still waits.
      EXPECT_EQ(1015, Subscribe(&a_, cam));
      rtcbase::testing::SdkThreadBarrier();
    } else {
      MediaTaskList waiting;
      a_.conn->m_taskManager->TakeAllTasks(waiting);
      ASSERT_EQ(1u, waiting.size());
      a_.conn->OnTaskFailed(waiting.front());
    }
    rtcbase::testing::SdkThreadBarrier();
    EXPECT_EQ(c.video, a_.video.calls());
    MediaTaskList rest;
    a_.conn->m_taskManager->TakeAllTasks(rest);
  }
}

// However ICE comes up (a transport may report completed without a
// connected before it, or come back that way after a loss), a subscription
// that waited for it goes out.
TEST_F(P2PConnectionTest, AWaitingSubscriptionGoesOutOnceIceIsUp) {
  const struct {
    const char* name;
    std::vector<PC::IceConnectionState> states;
  } cases[] = {
      {"connected", {PC::kIceConnectionChecking, PC::kIceConnectionConnected}},
      {"completed", {PC::kIceConnectionChecking, PC::kIceConnectionCompleted}},
      {"back completed",
       {PC::kIceConnectionConnected, PC::kIceConnectionDisconnected,
        PC::kIceConnectionCompleted}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Pair("a", 3, "b", 4);
    Relay();
    const MediaId cam = PublishLocalCamera(&b_);
    KnowRemoteCamera(&a_, &b_);
    // All but the last state come before the subscription.
    for (size_t i = 0; i + 1 < c.states.size(); ++i)
      a_.pc->FireIceConnectionChange(c.states[i]);
    rtcbase::testing::SdkThreadBarrier();
    const size_t before = Sent(&a_).size();
    EXPECT_EQ(1015, Subscribe(&a_, cam));
    Tick(1000);
    EXPECT_EQ(before, Sent(&a_).size());
    a_.pc->FireIceConnectionChange(c.states.back());
    rtcbase::testing::SdkThreadBarrier();
    Tick(1000);
    ASSERT_EQ(before + 1, Sent(&a_).size());
    EXPECT_EQ(room_pdu::SUB_ROOM_RESOURCE_REQ, Sent(&a_).back().type());
  }
}

// What waited for the connection goes out as ICE comes up, with no clock
// time passing: the subscriber's request, and the publisher's grant of a
// request that reached it before its connection was up.
TEST_F(P2PConnectionTest, WhatWaitedForTheConnectionGoesOutAsItComesUp) {
  const struct {
    const char* name;
    PC::IceConnectionState state;
    bool publisher;  // else the subscriber waits
    room_pdu::RoomPduType sent;
  } cases[] = {
      {"subscriber, connected", PC::kIceConnectionConnected, false,
       room_pdu::SUB_ROOM_RESOURCE_REQ},
      {"subscriber, completed", PC::kIceConnectionCompleted, false,
       room_pdu::SUB_ROOM_RESOURCE_REQ},
      {"publisher, connected", PC::kIceConnectionConnected, true,
       room_pdu::SUB_ROOM_RESOURCE_REP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Pair("a", 3, "b", 4);
    Relay();
    const MediaId cam = PublishLocalCamera(&b_);
    KnowRemoteCamera(&a_, &b_);
    End* waiting = c.publisher ? &b_ : &a_;
    if (c.publisher) {
      // The subscriber is up; its request meets the publisher still
      // checking.
      Connect(&a_);
      EXPECT_EQ(0, Subscribe(&a_, cam));
    } else {
      EXPECT_EQ(1015, Subscribe(&a_, cam));
    }
    const size_t before = Sent(waiting).size();
    Relay();
    rtcbase::testing::SdkThreadBarrier();
    ASSERT_EQ(before, Sent(waiting).size());
    waiting->pc->FireIceConnectionChange(c.state);
    rtcbase::testing::SdkThreadBarrier();
    rtcbase::testing::SdkThreadBarrier();
    ASSERT_EQ(before + 1, Sent(waiting).size());
    EXPECT_EQ(c.sent, Sent(waiting).back().type());
  }
}

// A request that reaches the publisher while its own offer is pending is
// kept and replayed from its queue, with the description of replay time.
TEST_F(P2PConnectionTest, ARequestMeetingAPendingOfferIsReplayed) {
  Pair("a", 3, "b", 4);
  Relay();
  Connect(&a_);
  Connect(&b_);
  const MediaId camA = PublishLocalCamera(&a_);
  const MediaId camB = PublishLocalCamera(&b_);
  KnowRemoteCamera(&a_, &b_);
  KnowRemoteCamera(&b_, &a_);
  // A's own subscription leaves its offer pending; B does not hear it yet.
  EXPECT_EQ(0, Subscribe(&a_, camB));
  const size_t held = a_.relayed;
  a_.relayed = Sent(&a_).size();
  EXPECT_EQ(0, Subscribe(&b_, camA));
  const std::string request = b_.channel->Sent().back();
  b_.relayed = Sent(&b_).size();
  const size_t before = Sent(&a_).size();
  OnSdk([&] {
    a_.channel->Inject(request);
    return 0;
  });
  Tick(100);
  EXPECT_EQ(before, Sent(&a_).size());
  // A's exchange completes; its queue replays B's request.
  a_.relayed = held;
  Relay();
  a_.pc->Flush();
  ASSERT_TRUE(Stable(&a_));
  Tick(100);
  ASSERT_EQ(before + 1, Sent(&a_).size());
  EXPECT_EQ(room_pdu::SUB_ROOM_RESOURCE_REP, Sent(&a_).back().type());
  room_pdu::SubRoomResourceRep grant;
  ASSERT_TRUE(grant.ParseFromString(Sent(&a_).back().body()));
  EXPECT_EQ(0, grant.result());
  EXPECT_EQ(a_.pc->local_sdp(), grant.info().stream().sdp());
  Relay();
  a_.pc->Flush();
  b_.pc->Flush();
  EXPECT_TRUE(Stable(&a_));
  EXPECT_EQ(Lines{"onSubscriptionVideoResult 0 a cam"}, b_.video.calls());
  EXPECT_EQ(Lines{"onSubscriptionVideoResult 0 b cam"}, a_.video.calls());
}

TEST_F(P2PConnectionTest, AnUnpublicationBreaksAPendingSubscription) {
  Pair("a", 3, "b", 4);
  Relay();
  Connect(&a_);
  Connect(&b_);
  const MediaId cam = PublishLocalCamera(&b_);
  KnowRemoteCamera(&a_, &b_);
  const std::string agreed = a_.pc->remote_sdp();
  EXPECT_EQ(0, Subscribe(&a_, cam));
  ASSERT_FALSE(Stable(&a_));
  room_pdu::UnpubRoomResourceMsg unpub;
  unpub.mutable_info()->set_owner_id(4);
  unpub.mutable_info()->set_resource_id("cam");
  unpub.mutable_info()->mutable_stream()->set_stream_name("b_cam");
  unpub.mutable_info()->mutable_stream()->set_type(room_pdu::video);
  // Only the owner (or the server) withdraws a medium.
  Deliver(&a_, room_pdu::UNPUB_ROOM_RESOURCE_MSG, unpub, 5);
  a_.pc->Flush();
  EXPECT_FALSE(Stable(&a_));
  Deliver(&a_, room_pdu::UNPUB_ROOM_RESOURCE_MSG, unpub, 4);
  a_.pc->Flush();
  EXPECT_TRUE(Stable(&a_));
  EXPECT_TRUE(a_.conn->subscribeMediaId().isEmpty());
  EXPECT_EQ(agreed, a_.pc->remote_sdp());
  // The late grant finds A stable: its description is not applied, but the
  // medium is bound.
  const size_t applied = a_.pc->descriptions().size();
  Relay();
  a_.pc->Flush();
  EXPECT_EQ(applied, a_.pc->descriptions().size());
  EXPECT_EQ(Lines{"onSubscriptionVideoResult 0 b cam"}, a_.video.calls());
}

TEST_F(P2PConnectionTest, UnsubscribingRenegotiatesLocallyOnly) {
  Pair("a", 3, "b", 4);
  Relay();
  Connect(&a_);
  Connect(&b_);
  const MediaId cam = PublishLocalCamera(&b_);
  KnowRemoteCamera(&a_, &b_);
  EXPECT_EQ(0, Subscribe(&a_, cam));
  Relay();
  a_.pc->Flush();
  const size_t sent = Sent(&a_).size();
  EXPECT_EQ(0, OnSdk([&] { return a_.conn->UnsubscribeMedia_S(cam, true); }));
  EXPECT_EQ(sent, Sent(&a_).size());
  EXPECT_FALSE(OnSdk([&] { return a_.resources->isSubedStream(cam); }));
  EXPECT_EQ((Lines{"onSubscriptionVideoResult 0 b cam",
                   "onUnSubscriptionVideoResult 0 b cam"}),
            a_.video.calls());
  EXPECT_EQ(1011, OnSdk([&] {
              return a_.conn->UnsubscribeMedia_S(
                  MediaId("b", "none", MediaId::kVideo), true);
            }));
  EXPECT_EQ(1004, OnSdk([&] { return a_.conn->SwitchLocalVideo_S(cam, cam); }));
}

// Recorders selected before the media flow attach once they do: the
// subscriber's when the grant arrives (and detach when it unsubscribes),
// the publisher's own camera once the grant makes it send the camera.
TEST_F(P2PConnectionTest, ASubscriptionAndItsGrantTellTheRecorders) {
  RecordingMediaFiles files;
  Pair("a", 3, "b", 4);
  Relay();
  Connect(&a_);
  Connect(&b_);
  const MediaId cam = PublishLocalCamera(&b_);
  KnowRemoteCamera(&a_, &b_);
  std::string subscriberRec;
  std::string publisherRec;
  EXPECT_EQ(0, OnSdk([&] {
              return a_.conn->createRecorder("a.mp4", subscriberRec, true) +
                     a_.conn->selectVideo4Recorder(subscriberRec, cam);
            }));
  b_.pc->set_accept_video_sinks(false);  // not sent to anybody yet
  EXPECT_EQ(0, OnSdk([&] {
              return b_.conn->createRecorder("b.mp4", publisherRec, true) +
                     b_.conn->selectVideo4Recorder(publisherRec, cam);
            }));
  EXPECT_FALSE(a_.pc->video_sink("b_cam"));
  b_.pc->set_accept_video_sinks(true);

  // What the grant's description brings to the subscriber: the
  // publisher's stream with the camera's track.
  auto stream = webrtc::MediaStream::Create("b");
  stream->AddTrack(webrtc::VideoTrack::Create("b_cam", nullptr));
  a_.pc->FireAddStream(stream);
  a_.pc->Flush();
  EXPECT_EQ(0, Subscribe(&a_, cam));
  Relay();
  EXPECT_TRUE(a_.pc->video_sink("b_cam"));
  EXPECT_TRUE(b_.pc->video_sink("b_cam"));
  EXPECT_EQ(0, OnSdk([&] { return a_.conn->UnsubscribeMedia_S(cam, true); }));
  EXPECT_FALSE(a_.pc->video_sink("b_cam"));

  // A connection that tells nobody leaves the recorders waiting.
  OnSdk([&] {
    a_.conn->setRecorderNotices(nullptr);
    return 0;
  });
  KnowRemoteCamera(&a_, &b_);
  EXPECT_EQ(0, Subscribe(&a_, cam));
  Relay();
  EXPECT_FALSE(a_.pc->video_sink("b_cam"));
  EXPECT_EQ(0, OnSdk([&] {
              return a_.conn->stopRecorder(subscriberRec) +
                     b_.conn->stopRecorder(publisherRec);
            }));
}

// --- Threads ----------------------------------------------------------------

// ICE states and candidates arrive on the peer connection's thread while
// the worker runs the connection's steps.
TEST_F(P2PConnectionTest, IceChangesFromTheSignallingThreadMeetWorkerSteps) {
  Pair("a", 3, "b", 4);
  Relay();
  const MediaId cam = PublishLocalCamera(&b_);
  KnowRemoteCamera(&a_, &b_);
  std::thread ice([&] {
    const PC::IceConnectionState states[] = {
        PC::kIceConnectionChecking, PC::kIceConnectionConnected,
        PC::kIceConnectionDisconnected, PC::kIceConnectionConnected};
    for (int i = 0; i < 200; ++i) {
      a_.pc->FireIceConnectionChange(states[i % 4]);
      a_.pc->FireIceCandidate("audio", 0, kCandidate);
    }
  });
  for (int i = 0; i < 50; ++i) {
    Subscribe(&a_, cam);
    OnSdk([&] { return a_.conn->UnsubscribeMedia_S(cam, false); });
    OnSdk([&] { return a_.conn->RestartICEConnection(); });
  }
  ice.join();
  rtcbase::testing::SdkThreadBarrier();
  Tick(6000);
  EXPECT_TRUE(OnSdk([&] { return a_.conn->m_iceConnected; }));
}

}  // namespace
}  // namespace testing
}  // namespace rtcimp
