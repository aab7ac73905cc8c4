#include "src/nyxbase/peerconnection/mcustreamsession.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/testing/media_session_test_base.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using testing::FakePeerConnection;
using testing::StepOutcome;

const MediaId kCam("me", "cam", MediaId::kVideo);
const MediaId kMic("me", "mic", MediaId::kAudio);
const MediaId kScreen("me", "desk", MediaId::kScreen);
const MediaId kRemoteCam("u2", "cam", MediaId::kVideo);
const MediaId kRemoteMic("u2", "mic", MediaId::kAudio);
const MediaId kRemoteScreen("u2", "desk", MediaId::kScreen);

constexpr char kUfrag[] = "srvUfragA1b2C3d4";
constexpr char kPwd[] = "srvPasswordE5f6G7h8I9j0K1";
constexpr char kDigest[] =
    "0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0:0F:1E:2D:3C";

// The media-server session with its fields open to the test.
class TestMcuSession : public McuStreamSession {
 public:
  static rtcbase::scoped_refptr<TestMcuSession> Create(
      vexo::nyx::IRoom* room,
      StreamResourceManager* resources) {
    return new rtcbase::RefCountedObject<TestMcuSession>(room, resources);
  }
  using StreamSessionBase::m_capturers;
  using StreamSessionBase::m_iceConnected;
  using StreamSessionBase::m_initialized;
  using StreamSessionBase::m_peerConnection;
  using StreamSessionBase::m_pendingRequests;
  using StreamSessionBase::m_streamManager;
  using StreamSessionBase::m_taskManager;
  using StreamSessionBase::m_userId2NodeId;
  using StreamSessionBase::m_videoBitrate;
  using StreamSessionBase::m_videoMaxBitrate;
  using StreamSessionBase::m_videoMinBitrate;

 protected:
  TestMcuSession(vexo::nyx::IRoom* room, StreamResourceManager* resources)
      : McuStreamSession(room, resources) {}
};

// SSRC lines of one announced stream, as a publisher's offer has them.
std::string SsrcLines(uint32_t ssrc,
                      const std::string& label,
                      const std::string& track) {
  const std::string n = std::to_string(ssrc);
  return "a=ssrc:" + n + " cname:pubcname\r\na=ssrc:" + n + " msid:" + label +
         " " + track + "\r\na=ssrc:" + n + " mslabel:" + label +
         "\r\na=ssrc:" + n + " label:" + track;
}

class McuSessionTest : public testing::MediaSessionTestBase {
 protected:
  void SetUp() override {
    MediaSessionTestBase::SetUp();
    session_->setSignalChannel(nullptr);
    mcu_ = TestMcuSession::Create(&room_, resources_.get());
    mcu_->setAudioSink(&audio_);
    mcu_->setVideoSink(&video_);
    mcu_->setScreenSink(&screen_);
    mcu_->setParams("me", kSelfNode, "token", true, true, "active", kUfrag,
                    kPwd, kDigest, "udp", "opus");
    mcu_->m_userId2NodeId->Add("u2", 2);
  }
  void TearDown() override {
    Sdk([this] {
      mcu_->uninitlize();
      return 0;
    });
    rtcbase::testing::SdkThreadBarrier();
    mcu_ = nullptr;
    MediaSessionTestBase::TearDown();
  }

  // Started as the room starts it, then connected to the server.
  void Start() {
    ASSERT_EQ(0, Sdk([this] { return mcu_->initlize(&connection_, false); }));
    mcu_->setSignalChannel(channel_.get());
    mcu_pc_ = media_.last();
    ASSERT_TRUE(mcu_pc_);
    SetConnected(true);
  }
  // As the ICE connection to the server would set it.
  void SetConnected(bool connected) {
    Sdk([this, connected] {
      mcu_->m_iceConnected = connected;
      return 0;
    });
  }
  int Publish(const MediaId& id,
              const vexo::nyx::PublishVideoOptions& options = {}) {
    return Sdk([&] { return mcu_->PublishMedia_S(id, options); });
  }
  // The one packet sent, parsed as |T|; its type checked.
  template <typename T>
  T OnlySent(int32_t type) {
    T msg;
    std::vector<room_pdu::Packet> packets = SentPackets();
    EXPECT_EQ(1u, packets.size());
    if (packets.empty())
      return msg;
    EXPECT_EQ(type, packets.back().type());
    EXPECT_TRUE(msg.ParsePartialFromString(packets.back().body()));
    return msg;
  }
  // The labels and track ids of the local stream of our user.
  Lines LocalTracks() {
    Lines ids;
    webrtc::MediaStreamInterface* stream = mcu_->m_streamManager->GetStream("me");
    if (!stream)
      return ids;
    for (const auto& t : stream->GetAudioTracks())
      ids.push_back(t->GetId());
    for (const auto& t : stream->GetVideoTracks())
      ids.push_back(t->GetId());
    return ids;
  }
  // A remote medium of u2 whose layers carry the given SSRCs.
  void PutAnnounced(const MediaId& id,
                    const std::vector<std::string>& layers,
                    const std::vector<uint32_t>& ssrcs) {
    auto r = PutRemote(id, layers);
    room_pdu::RoomResourceInfo info = r->resourceInfo();
    room_pdu::MediaStream* slots[] = {info.mutable_stream(),
                                      info.mutable_stream_assist1(),
                                      info.mutable_stream_assist2()};
    for (size_t i = 0; i < layers.size() && i < ssrcs.size(); ++i)
      slots[i]->set_sdp(SsrcLines(ssrcs[i], "u2", layers[i]));
    r->setResourceInfo(info);
  }

  testing::RecordingConnectionSink connection_;
  rtcbase::scoped_refptr<TestMcuSession> mcu_;
  rtc::scoped_refptr<FakePeerConnection> mcu_pc_;
};

// --- Start ---------------------------------------------------------------

TEST_F(McuSessionTest, InitlizeNegotiatesAgainstTheServersLoopbackAnswer) {
  Start();
  std::vector<FakePeerConnection::Description> d = mcu_pc_->descriptions();
  ASSERT_EQ(2u, d.size());
  EXPECT_EQ("offer", d[0].type);
  EXPECT_TRUE(d[0].local);
  EXPECT_EQ("answer", d[1].type);
  EXPECT_NE(std::string::npos, d[1].sdp.find(std::string("ice-ufrag:") + kUfrag));
  EXPECT_NE(std::string::npos, d[1].sdp.find("a=fingerprint:sha-1 0F:1E"));
  EXPECT_NE(std::string::npos, d[1].sdp.find("a=setup:active"));
  // The peer connection was asked for with the session's media constraints.
  ASSERT_EQ(1u, media_.calls().size());
  EXPECT_TRUE(media_.calls()[0].had_constraints);

  // Until uninitlize a second start is refused, whatever it is given.
  EXPECT_EQ(1003, Sdk([this] { return mcu_->initlize(nullptr, true); }));
  EXPECT_EQ(1u, media_.connections().size());
  EXPECT_EQ(1, Sdk([this] { return mcu_->uninitlize(); }));
  EXPECT_FALSE(mcu_->m_iceConnected);
  EXPECT_EQ(0, Sdk([this] { return mcu_->initlize(&connection_, false); }));
  EXPECT_EQ(2u, media_.connections().size());
}

// Left, the session is quiet: its connection is closed even without a
// closeConnect first, and a report its connection made while the room was
// leaving does not run after (the room may let go of the session on
// another thread next).
TEST_F(McuSessionTest, LeavingClosesTheConnectionAndDropsItsQueuedReports) {
  Start();
  SetConnected(false);
  Sdk([this] {
    mcu_pc_->FireIceConnectionChange(
        webrtc::PeerConnectionInterface::kIceConnectionConnected);
    return mcu_->uninitlize();
  });
  EXPECT_GT(mcu_pc_->closes(), 0);
  rtcbase::testing::SdkThreadBarrier();
  EXPECT_FALSE(mcu_->m_iceConnected);
  EXPECT_EQ(StreamSession::kStateClosed, mcu_->getState());
}

TEST_F(McuSessionTest, InitlizeReportsEachFailedStep) {
  // No connection: 1001, and the session counts as started.
  media_.set_fail(true);
  EXPECT_EQ(1001, Sdk([this] { return mcu_->initlize(&connection_, false); }));
  EXPECT_EQ(1003, Sdk([this] { return mcu_->initlize(&connection_, false); }));
  EXPECT_TRUE(room_.Contains("rtcimp::McuStreamSession::initlize: "
                            "CreatePeerConnection faild. connection is null",
                            3));
  Sdk([this] { return mcu_->uninitlize(); });
  media_.set_fail(false);

  // The server's answer does not apply: the failure, not 0.
  media_.set_on_create([](FakePeerConnection* pc) {
    pc->Script(FakePeerConnection::kSetRemote, StepOutcome::Fail("refused"));
  });
  EXPECT_EQ(1001, Sdk([this] { return mcu_->initlize(&connection_, false); }));
  Sdk([this] { return mcu_->uninitlize(); });

  // A failed offer: no answer is tried.
  media_.set_on_create([](FakePeerConnection* pc) {
    pc->Script(FakePeerConnection::kCreateOffer, StepOutcome::Fail("no"));
  });
  EXPECT_EQ(1001, Sdk([this] { return mcu_->initlize(&connection_, false); }));
  EXPECT_TRUE(media_.last()->descriptions().empty());
}

// Offers made on the connection so far.
int OffersMade(FakePeerConnection* pc) {
  int offers = 0;
  for (const FakePeerConnection::CreateCall& call : pc->create_calls())
    offers += call.step == FakePeerConnection::kCreateOffer;
  return offers;
}

// The first offer waits for the DTLS identity, which a busy machine may
// not have ready within the description wait; the server's answer may not
// apply either. The negotiation is made again a second later, and what the
// room queued meanwhile goes out once the connection is up. A re-join's new
// connection is negotiated again the same way.
TEST_F(McuSessionTest, AFirstNegotiationThatFailedIsMadeAgain) {
  const struct {
    const char* name;
    bool rejoin;
    int offerFailures;
    int answerFailures;
  } cases[] = {
      {"offer made at the second try", false, 1, 0},
      {"offer made at the third try", false, 2, 0},
      {"answer applied at the second try", false, 0, 1},
      {"offer, then answer failed once", false, 1, 1},
      {"re-join: offer made at the second try", true, 1, 0},
      {"re-join: offer made at the third try", true, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.rejoin) {
      ASSERT_NO_FATAL_FAILURE(Start());
    }
    const int offerFailures = c.offerFailures;
    const int answerFailures = c.answerFailures;
    media_.set_on_create(
        [offerFailures, answerFailures](FakePeerConnection* pc) {
          for (int i = 0; i < offerFailures; ++i)
            pc->Script(FakePeerConnection::kCreateOffer,
                       StepOutcome::Fail("no identity yet"));
          for (int i = 0; i < answerFailures; ++i)
            pc->Script(FakePeerConnection::kSetRemote, StepOutcome::Fail("no"));
        });
    // The start says it could not negotiate, as before.
    EXPECT_EQ(1001, Sdk([this, &c] {
                return c.rejoin ? mcu_->reconnect(&connection_, false)
                                : mcu_->initlize(&connection_, false);
              }));
    media_.set_on_create(nullptr);
    mcu_->setSignalChannel(channel_.get());
    ASSERT_NE(mcu_pc_, media_.last());
    mcu_pc_ = media_.last();
    ASSERT_TRUE(mcu_pc_);
    channel_->ClearSent();
    PutLocal(kMic, StreamStatus_none, {"mic_track"});
    ASSERT_EQ(0, Sdk([this] { return mcu_->publishMedia(kMic); }));

    const int failures = c.offerFailures + c.answerFailures;
    for (int i = 0; i < failures; ++i) {
      EXPECT_EQ(i + 1, OffersMade(mcu_pc_.get()));
      Tick(1000);
    }
    EXPECT_EQ(failures + 1, OffersMade(mcu_pc_.get()));
    // Negotiated against the server's answer: only now can ICE come up.
    std::vector<FakePeerConnection::Description> d = mcu_pc_->descriptions();
    ASSERT_LE(2u, d.size());
    EXPECT_EQ("offer", d[d.size() - 2].type);
    EXPECT_EQ("answer", d.back().type);
    EXPECT_NE(std::string::npos,
              d.back().sdp.find(std::string("ice-ufrag:") + kUfrag));
    EXPECT_TRUE(mcu_->m_taskManager->isTaskWaiting(kMic, "pub"));
    mcu_pc_->FireIceConnectionChange(
        webrtc::PeerConnectionInterface::kIceConnectionChecking);
    mcu_pc_->FireIceConnectionChange(
        webrtc::PeerConnectionInterface::kIceConnectionConnected);
    rtcbase::testing::SdkThreadBarrier();
    // One task a check; a re-join's recovery of the publications is first.
    for (int i = 0; i < 3; ++i)
      Tick(100);
    EXPECT_FALSE(mcu_->m_taskManager->isTaskWaiting(kMic, "pub"));
    OnlySent<room_pdu::PubRoomResourceMsg>(room_pdu::PUB_ROOM_RESOURCE_MSG);
    // No later try negotiates again, nor does a time-out answer the module.
    const size_t made = mcu_pc_->descriptions().size();
    for (int i = 0; i < 10; ++i)
      Tick(1000);
    EXPECT_EQ(made, mcu_pc_->descriptions().size());
    EXPECT_TRUE(SinkCalls().empty());
  }
}

// A first offer that can never be made is tried a bounded number of times,
// and leaves no request waiting for a connection that cannot come: what
// was queued is answered when the connection time-out comes, what comes
// after the last try at once.
TEST_F(McuSessionTest, AFirstOfferNeverMadeLeavesNoRequestWaiting) {
  media_.set_on_create([](FakePeerConnection* pc) {
    pc->SetDefault(FakePeerConnection::kCreateOffer,
                   StepOutcome::Fail("no identity yet"));
  });
  EXPECT_EQ(1001, Sdk([this] { return mcu_->initlize(&connection_, false); }));
  media_.set_on_create(nullptr);
  mcu_->setSignalChannel(channel_.get());
  mcu_pc_ = media_.last();
  ASSERT_TRUE(mcu_pc_);
  PutLocal(kMic, StreamStatus_none, {"mic_track"});
  ASSERT_EQ(0, Sdk([this] { return mcu_->publishMedia(kMic); }));
  Tick(4999);
  EXPECT_TRUE(SinkCalls().empty());
  Tick(1);
  EXPECT_EQ(Lines{"onPublishAudio 1014 me mic"}, SinkCalls());

  for (int i = 0; i < 10; ++i)
    Tick(1000);
  EXPECT_EQ(1 + McuStreamSession::kFirstOfferRetries,
            OffersMade(mcu_pc_.get()));
  EXPECT_TRUE(mcu_pc_->descriptions().empty());
  EXPECT_TRUE(room_.Contains("rtcimp::McuStreamSession::OfferAgain:", 3));
  PutLocal(kScreen, StreamStatus_none, {"desk_track"});
  ASSERT_EQ(0, Sdk([this] { return mcu_->publishMedia(kScreen); }));
  Tick(100);
  EXPECT_EQ((Lines{"onPublishAudio 1014 me mic",
                   "onPublishScreenResult 1027 me desk"}),
            SinkCalls());
  EXPECT_FALSE(mcu_->m_taskManager->isTaskWaiting(kScreen, "pub"));
  EXPECT_TRUE(SentPackets().empty());
}

// --- Publishing ------------------------------------------------------------

TEST_F(McuSessionTest, PublishingAMicrophoneAnnouncesItsSsrcLines) {
  Start();
  PutLocal(kMic, StreamStatus_none, {"mic_track"});
  EXPECT_EQ(0, Publish(kMic));

  auto msg = OnlySent<room_pdu::PubRoomResourceMsg>(
      room_pdu::PUB_ROOM_RESOURCE_MSG);
  EXPECT_GT(msg.id(), 0);
  EXPECT_EQ(kSelfNode, msg.info().owner_id());
  EXPECT_EQ("mic", msg.info().resource_id());
  const room_pdu::MediaStream& s = msg.info().stream();
  EXPECT_EQ("mic_track", s.stream_name());
  EXPECT_EQ(room_pdu::audio, s.type());
  EXPECT_EQ(3u, s.sdp_version());
  EXPECT_NE(std::string::npos, s.sdp().find("a=ssrc:1001 msid:me mic_track"));
  EXPECT_FALSE(s.has_width() || s.has_height() || s.has_frame_rate() ||
               s.has_payload());
  EXPECT_FALSE(msg.info().has_stream_assist1());

  // The session's one local stream, labelled with the user id, carries it.
  EXPECT_EQ(Lines{"mic_track"}, LocalTracks());
  EXPECT_EQ(Lines{"me"}, mcu_pc_->streams_added());
  EXPECT_TRUE(resources_->isPubedStream(kMic));
  EXPECT_EQ(kMic, mcu_->m_pendingRequests.find(msg.id()));
  // The kept info is what was announced, for the unpublication.
  EXPECT_EQ(msg.info().SerializePartialAsString(),
            resources_->GetStreamResource(kMic)
                ->resourceInfo()
                .SerializePartialAsString());
  // The result comes with the server's reply.
  EXPECT_TRUE(SinkCalls().empty());
  // Publishing again is refused, and the module hears it.
  EXPECT_EQ(11053, Publish(kMic));
  EXPECT_EQ(Lines{"onPublishAudio 11053 me mic"}, SinkCalls());
}

TEST_F(McuSessionTest, VideoAnnouncementsCarrySizeTypeAndPayload) {
  struct Case {
    const char* name;
    MediaId id;
    vexo::nyx::CameraCapability main;
    bool assist;
    room_pdu::MediaType type;
    int width, height, fps;
  } cases[] = {
      {"camera without size", kCam, {}, false, room_pdu::video, 640, 480, 30},
      {"camera with a layer", kCam, {1280, 720, 25}, true, room_pdu::video,
       1280, 720, 25},
      {"screen with a layer", kScreen, {1920, 1080, 5}, true,
       room_pdu::desktop, 1920, 1080, 5},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel_->ClearSent();
    PutLocal(c.id, StreamStatus_none, {c.id.deviceId + "_main",
                                       c.id.deviceId + "_a1"});
    vexo::nyx::PublishVideoOptions options;
    options.setStreamOptions(vexo::nyx::stream_main, c.main,
                             vexo::nyx::codec_h264);
    if (c.assist) {
      options.setStreamOptions(vexo::nyx::stream_assist1,
                               vexo::nyx::CameraCapability(320, 180, 15),
                               vexo::nyx::codec_vp8);
    }
    EXPECT_EQ(0, Publish(c.id, options));
    auto msg = OnlySent<room_pdu::PubRoomResourceMsg>(
        room_pdu::PUB_ROOM_RESOURCE_MSG);
    const room_pdu::MediaStream& s = msg.info().stream();
    EXPECT_EQ(c.type, s.type());
    EXPECT_EQ(c.width, s.width());
    EXPECT_EQ(c.height, s.height());
    EXPECT_EQ(c.fps, s.frame_rate());
    EXPECT_EQ(options.getStreamPayload(vexo::nyx::stream_main), s.payload());
    EXPECT_NE(std::string::npos, s.sdp().find(" " + c.id.deviceId + "_main"));
    EXPECT_EQ(c.assist, msg.info().has_stream_assist1());
    if (c.assist) {
      const room_pdu::MediaStream& a = msg.info().stream_assist1();
      // A layer is video also for a screen, and its size is kept as given.
      EXPECT_EQ(room_pdu::video, a.type());
      EXPECT_EQ(c.id.deviceId + "_a1", a.stream_name());
      EXPECT_EQ(320, a.width());
      EXPECT_EQ(180, a.height());
      EXPECT_EQ(15, a.frame_rate());
      EXPECT_EQ(3u, a.sdp_version());
      EXPECT_NE(std::string::npos, a.sdp().find(" " + c.id.deviceId + "_a1"));
    }
    // The rates follow the announced size: min, twice, four times.
    EXPECT_EQ(2 * mcu_->m_videoMinBitrate, mcu_->m_videoBitrate);
    EXPECT_EQ(4 * mcu_->m_videoMinBitrate, mcu_->m_videoMaxBitrate);
  }
}

TEST_F(McuSessionTest, APublicationTakesTheRegisteredCapturerEntry) {
  Start();
  PutLocal(kCam, StreamStatus_preview, {"cam_main"});
  Sdk([this] {
    mcu_->m_capturers[kCam] = nullptr;
    return 0;
  });
  EXPECT_EQ(0, Publish(kCam));
  EXPECT_EQ(0u, Sdk([this] { return static_cast<int>(mcu_->m_capturers.size()); }));
  EXPECT_TRUE(resources_->isPubedStream(kCam));
}

// Each failure of a publication reaches the module once, and what was
// done for it is undone.
TEST_F(McuSessionTest, AFailedPublicationIsUndoneAndReportedOnce) {
  struct Case {
    const char* name;
    int code;
    std::function<void()> arrange;
    bool kept;  // the resource stays (nothing was made for it)
  } cases[] = {
      {"connection down", 1027, [this] { SetConnected(false); },
       true},
      {"offer not created", 1001,
       [this] {
         mcu_pc_->Script(FakePeerConnection::kCreateOffer,
                            StepOutcome::Fail("no"));
       },
       false},
      {"offer not applied", 1001,
       [this] {
         mcu_pc_->Script(FakePeerConnection::kSetLocal,
                            StepOutcome::Fail("no"));
       },
       false},
      {"answer not applied", 1001,
       [this] {
         mcu_pc_->Script(FakePeerConnection::kSetRemote,
                            StepOutcome::Fail("no"));
       },
       false},
      {"not sent", 1016, [this] { channel_->RefuseSends(true); },
       false},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSinks();
    channel_->RefuseSends(false);
    channel_->ClearSent();
    SetConnected(true);
    PutLocal(kMic, StreamStatus_none, {"mic_track"});
    c.arrange();
    EXPECT_EQ(c.code, Publish(kMic));
    EXPECT_EQ(Lines{"onPublishAudio " + std::to_string(c.code) + " me mic"},
              SinkCalls());
    EXPECT_FALSE(resources_->isPubedStream(kMic));
    EXPECT_EQ(c.kept, !!resources_->GetStreamResource(kMic));
    // Nothing of it is left in the local stream that the offers describe.
    EXPECT_TRUE(LocalTracks().empty());
    EXPECT_TRUE(channel_->Sent().empty());
    EXPECT_EQ(0u, mcu_->m_pendingRequests.size());
    resources_->DeleteStreamResource(kMic);
  }
}

TEST_F(McuSessionTest, ACameraWithoutATrackIsRefusedAsOccupied) {
  Start();
  // No such camera exists, so no track can be made for it.
  EXPECT_EQ(1020, Publish(kCam));
  EXPECT_EQ(Lines{"onPublishVideoResult 1020 me cam"}, SinkCalls());
  EXPECT_FALSE(resources_->GetStreamResource(kCam));
  EXPECT_TRUE(channel_->Sent().empty());
}

// --- Unpublishing ------------------------------------------------------------

TEST_F(McuSessionTest, UnpublishingSendsTheKeptInfoAndRenegotiates) {
  Start();
  PutLocal(kMic, StreamStatus_none, {"mic_track"});
  PutLocal(kCam, StreamStatus_none, {"cam_main"});
  ASSERT_EQ(0, Publish(kMic));
  ASSERT_EQ(0, Publish(kCam));
  const room_pdu::RoomResourceInfo kept =
      resources_->GetStreamResource(kMic)->resourceInfo();
  channel_->ClearSent();
  const size_t before = mcu_pc_->descriptions().size();

  EXPECT_EQ(0, Sdk([this] { return mcu_->UnpublishMedia_S(kMic, true); }));
  auto msg = OnlySent<room_pdu::UnpubRoomResourceMsg>(
      room_pdu::UNPUB_ROOM_RESOURCE_MSG);
  EXPECT_EQ(kept.SerializePartialAsString(),
            msg.info().SerializePartialAsString());
  EXPECT_EQ(Lines{"onUnpublishAudio 0 me mic"}, SinkCalls());
  // Only the microphone's track leaves the shared stream; a new offer and
  // the server's answer again.
  EXPECT_EQ(Lines{"cam_main"}, LocalTracks());
  EXPECT_FALSE(resources_->isPubedStream(kMic));
  std::vector<FakePeerConnection::Description> d = mcu_pc_->descriptions();
  ASSERT_EQ(before + 2, d.size());
  EXPECT_EQ(std::string::npos, d[before].sdp.find("mic_track"));
  EXPECT_NE(std::string::npos, d[before].sdp.find("cam_main"));
}

TEST_F(McuSessionTest, AFailedUnpublicationIsReportedOnceAndChangesNothing) {
  Start();
  PutLocal(kMic, StreamStatus_none, {"mic_track"});
  ASSERT_EQ(0, Publish(kMic));
  ClearSinks();

  // Not sent: still published here and at the server.
  channel_->RefuseSends(true);
  EXPECT_EQ(1016, Sdk([this] { return mcu_->UnpublishMedia_S(kMic, true); }));
  EXPECT_EQ(Lines{"onUnpublishAudio 1016 me mic"}, SinkCalls());
  EXPECT_TRUE(resources_->isPubedStream(kMic));
  EXPECT_EQ(Lines{"mic_track"}, LocalTracks());
  // Without notify (the reply handling's undo) nothing is reported.
  ClearSinks();
  EXPECT_EQ(1016, Sdk([this] { return mcu_->UnpublishMedia_S(kMic, false); }));
  EXPECT_TRUE(SinkCalls().empty());
  channel_->RefuseSends(false);

  // Down, or not published: the module hears the code.
  SetConnected(false);
  EXPECT_EQ(1027, Sdk([this] { return mcu_->UnpublishMedia_S(kMic, true); }));
  SetConnected(true);
  EXPECT_EQ(11051, Sdk([this] { return mcu_->UnpublishMedia_S(kCam, true); }));
  EXPECT_EQ((Lines{"onUnpublishAudio 1027 me mic",
                   "onUnpublishVideoResult 11051 me cam"}),
            SinkCalls());
}

TEST_F(McuSessionTest, AFailedSwitchSendsNothingAndKeepsThePublication) {
  Start();
  const MediaId other("me", "cam2", MediaId::kVideo);
  // Nothing published from that camera.
  EXPECT_EQ(1015, Sdk([&] { return mcu_->SwitchLocalVideo_S(kCam, other); }));
  // The target camera does not exist, so no track can be made for it.
  PutLocal(kCam, StreamStatus_none, {"cam_main"});
  ASSERT_EQ(0, Publish(kCam));
  channel_->ClearSent();
  EXPECT_EQ(1001, Sdk([&] { return mcu_->SwitchLocalVideo_S(kCam, other); }));
  EXPECT_TRUE(channel_->Sent().empty());
  EXPECT_TRUE(resources_->isPubedStream(kCam));
  EXPECT_FALSE(resources_->GetStreamResource(other));
  EXPECT_EQ(Lines{"cam_main"}, LocalTracks());
  EXPECT_TRUE(room_.Contains(
      "rtcimp::McuStreamSession::SwitchLocalVideo_S:"
      "CreateSwitchVideoResource failed. to MediaId: ",
      3));
}

// --- Subscription ------------------------------------------------------------

TEST_F(McuSessionTest, SubscribingMergesTheAnnouncedStreamAndAsksTheServer) {
  struct Case {
    const char* name;
    MediaId id;
    int index;  // asked for
    int slot;   // sent and merged
  } cases[] = {
      {"microphone, main whatever the index", kRemoteMic, 2, 0},
      {"screen, main whatever the index", kRemoteScreen, 1, 0},
      {"camera, second layer", kRemoteCam, 1, 1},
      {"camera, third layer", kRemoteCam, 2, 2},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    channel_->ClearSent();
    resources_->DeleteStreamResource(c.id);
    const std::string d = c.id.deviceId;
    PutAnnounced(c.id, {d + "_l0", d + "_l1", d + "_l2"}, {5000, 5001, 5002});
    const uint32_t ssrc = 5000 + c.slot;
    const std::string name = d + "_l" + std::to_string(c.slot);

    EXPECT_EQ(0, Sdk([&] { return mcu_->SubscribeMedia_S(c.id, c.index, 3); }));
    auto msg = OnlySent<room_pdu::SubRoomResourceMsg>(
        room_pdu::SUB_ROOM_RESOURCE_MSG);
    EXPECT_EQ(kSelfNode, msg.sub_node_id());
    // The level goes out for every type of medium.
    EXPECT_EQ(3, msg.video_level());
    EXPECT_EQ(2, msg.info().owner_id());
    EXPECT_EQ("res-" + d, msg.info().resource_id());
    const room_pdu::MediaStream* slots[] = {&msg.info().stream(),
                                            &msg.info().stream_assist1(),
                                            &msg.info().stream_assist2()};
    EXPECT_EQ(name, slots[c.slot]->stream_name());
    EXPECT_EQ(3u, slots[c.slot]->sdp_version());
    EXPECT_EQ(c.slot == 0, msg.info().has_stream());

    const std::string remote = mcu_pc_->remote_sdp();
    EXPECT_NE(std::string::npos,
              remote.find("a=ssrc:" + std::to_string(ssrc) + " msid:u2 " + name));
    auto r = resources_->GetStreamResource(c.id);
    EXPECT_EQ(ssrc, r->getSubedSsrc());
    EXPECT_EQ(name, r->getSubTrackId());
    EXPECT_EQ(3, r->getSubVideoLevel());
    EXPECT_TRUE(r->isSubed());
    EXPECT_EQ(c.id, resources_->GetMediaIdBySsrc(ssrc));
    EXPECT_EQ(c.id, mcu_->m_pendingRequests.find(msg.id()));
  }
  // The result waits for the server's reply.
  EXPECT_TRUE(SinkCalls().empty());
}

TEST_F(McuSessionTest, AFailedSubscriptionIsReportedOnce) {
  struct Case {
    const char* name;
    int code;
    std::function<void()> arrange;
    bool merged;  // the stream stays in the remote description
  } cases[] = {
      {"connection down", 1027, [this] { SetConnected(false); },
       false},
      {"offer fails", 1001,
       [this] {
         mcu_pc_->Script(FakePeerConnection::kCreateOffer,
                            StepOutcome::Fail("no"));
       },
       false},
      {"merged answer refused", 1001,
       [this] {
         mcu_pc_->Script(FakePeerConnection::kSetRemote,
                            StepOutcome::Fail("no"));
       },
       false},
      {"not sent", 1016,
       [this] { channel_->RefuseSends(true); }, true},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSinks();
    channel_->RefuseSends(false);
    channel_->ClearSent();
    SetConnected(true);
    resources_->DeleteStreamResource(kRemoteCam);
    PutAnnounced(kRemoteCam, {"rc_l0"}, {6000});
    c.arrange();
    EXPECT_EQ(c.code,
              Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteCam, 0, 4); }));
    EXPECT_EQ(Lines{"onSubscriptionVideoResult " + std::to_string(c.code) +
                    " u2 cam"},
              SinkCalls());
    auto r = resources_->GetStreamResource(kRemoteCam);
    EXPECT_FALSE(r->isSubed());
    EXPECT_EQ(0u, r->getSubedSsrc());
    EXPECT_FALSE(resources_->GetMediaIdBySsrc(6000).isValid());
    EXPECT_EQ(c.merged,
              mcu_pc_->remote_sdp().find("a=ssrc:6000") != std::string::npos);
    EXPECT_EQ(0u, mcu_->m_pendingRequests.size());
  }
}

// However ICE comes up (a transport may report completed without a
// connected before it, or come back that way after a loss), the session
// takes the server's connection as up: a subscription goes out instead of
// failing as a connection down.
TEST_F(McuSessionTest, ASubscriptionGoesOutOnceIceIsUp) {
  using PC = webrtc::PeerConnectionInterface;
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
    Start();
    SetConnected(false);
    PutAnnounced(kRemoteCam, {"rc_l0"}, {6000});
    // All but the last state come before the first try.
    for (size_t i = 0; i + 1 < c.states.size(); ++i)
      mcu_pc_->FireIceConnectionChange(c.states[i]);
    rtcbase::testing::SdkThreadBarrier();
    EXPECT_EQ(1027,
              Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteCam, 0, 4); }));
    channel_->ClearSent();
    mcu_pc_->FireIceConnectionChange(c.states.back());
    rtcbase::testing::SdkThreadBarrier();
    EXPECT_TRUE(mcu_->m_iceConnected);
    EXPECT_EQ(0,
              Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteCam, 0, 4); }));
    OnlySent<room_pdu::SubRoomResourceMsg>(room_pdu::SUB_ROOM_RESOURCE_MSG);
  }
}

TEST_F(McuSessionTest, SubscriptionPreChecksReachTheModule) {
  Start();
  // Nobody published it; then already subscribed.
  EXPECT_EQ(11051,
            Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteMic, 0, 4); }));
  PutAnnounced(kRemoteMic, {"rm"}, {7000});
  ASSERT_EQ(0, Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteMic, 0, 4); }));
  EXPECT_EQ(11054,
            Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteMic, 0, 4); }));
  EXPECT_EQ((Lines{"onSubscriptionAudio 11051 u2 mic",
                   "onSubscriptionAudio 11054 u2 mic"}),
            SinkCalls());
}

TEST_F(McuSessionTest, UnsubscribingTellsTheServerFirstThenDropsTheStream) {
  Start();
  PutAnnounced(kRemoteCam, {"rc_l0", "rc_l1"}, {8000, 8001});
  ASSERT_EQ(0, Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteCam, 1, 2); }));
  channel_->ClearSent();
  ClearSinks();
  // The connection being down does not stop an unsubscription.
  SetConnected(false);

  EXPECT_EQ(0, Sdk([this] { return mcu_->UnsubscribeMedia_S(kRemoteCam, true); }));
  auto msg = OnlySent<room_pdu::UnsubRoomResourceMsg>(
      room_pdu::UNSUB_ROOM_RESOURCE_MSG);
  EXPECT_EQ(kSelfNode, msg.sub_node_id());
  EXPECT_FALSE(msg.has_id());
  EXPECT_EQ(2, msg.info().owner_id());
  EXPECT_EQ("cam", msg.info().resource_id());
  // The layer that was asked for, named in the main slot.
  EXPECT_EQ("rc_l1", msg.info().stream().stream_name());
  EXPECT_EQ(3u, msg.info().stream().sdp_version());
  const std::string remote = mcu_pc_->remote_sdp();
  EXPECT_EQ(std::string::npos, remote.find("a=ssrc:8001"));
  EXPECT_FALSE(resources_->GetMediaIdBySsrc(8001).isValid());
  EXPECT_EQ(Lines{"onUnSubscriptionVideoResult 0 u2 cam"}, SinkCalls());
  EXPECT_FALSE(resources_->isSubedStream(kRemoteCam));

  // Not subscribed any more: the module hears 11052.
  ClearSinks();
  EXPECT_EQ(11052,
            Sdk([this] { return mcu_->UnsubscribeMedia_S(kRemoteCam, true); }));
  EXPECT_EQ(Lines{"onUnSubscriptionVideoResult 11052 u2 cam"}, SinkCalls());
}

TEST_F(McuSessionTest, AnUnsubscriptionNotSentKeepsTheStream) {
  Start();
  PutAnnounced(kRemoteMic, {"rm"}, {9000});
  ASSERT_EQ(0, Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteMic, 0, 4); }));
  ClearSinks();
  channel_->RefuseSends(true);
  const size_t before = mcu_pc_->descriptions().size();
  EXPECT_EQ(1016,
            Sdk([this] { return mcu_->UnsubscribeMedia_S(kRemoteMic, true); }));
  EXPECT_EQ(Lines{"onUnSubscriptionAudio 1016 u2 mic"}, SinkCalls());
  // Sent first: nothing was renegotiated for it.
  EXPECT_EQ(before, mcu_pc_->descriptions().size());
  EXPECT_TRUE(resources_->isSubedStream(kRemoteMic));
  EXPECT_NE(std::string::npos, mcu_pc_->remote_sdp().find("a=ssrc:9000"));
}

// A server that answers before the send has returned, as a channel
// delivering on its own thread may.
class AnsweringChannelBase : public testing::FakeSignalChannelBase {
 public:
  int Send(const char* data, int len) override {
    const int rv = FakeSignalChannelBase::Send(data, len);
    room_pdu::Packet packet;
    if (rv != 0 ||
        !room_pdu::ParseCleanEnvelope(data, static_cast<size_t>(len), &packet))
      return rv;
    int32_t id = 0;
    room_pdu::RoomPduType type;
    if (packet.type() == room_pdu::PUB_ROOM_RESOURCE_MSG) {
      room_pdu::PubRoomResourceMsg msg;
      msg.ParsePartialFromString(packet.body());
      id = msg.id();
      type = room_pdu::PUB_ROOM_RESOURCE_MSG_REP;
    } else if (packet.type() == room_pdu::SUB_ROOM_RESOURCE_MSG) {
      room_pdu::SubRoomResourceMsg msg;
      msg.ParsePartialFromString(packet.body());
      id = msg.id();
      type = room_pdu::SUB_ROOM_RESOURCE_MSG_REP;
    } else {
      return rv;
    }
    room_pdu::PubRoomResourceMsgRep rep;  // the same fields as SUB's reply
    rep.set_id(id);
    rep.set_result(0);
    Inject(room_pdu::SerializeEnvelope(type, 0, 0, 7,
                                       rep.SerializePartialAsString()));
    return rv;
  }
};
using AnsweringChannel = rtcbase::RefCountedObject<AnsweringChannelBase>;

TEST_F(McuSessionTest, AReplyBeforeTheSendReturnedStillReachesTheModule) {
  Start();
  rtcbase::scoped_refptr<AnsweringChannel> answering = new AnsweringChannel();
  mcu_->setSignalChannel(answering.get());
  PutLocal(kMic, StreamStatus_none, {"mic_track"});
  PutAnnounced(kRemoteCam, {"rc_l0"}, {9200});
  EXPECT_EQ(0, Publish(kMic));
  EXPECT_EQ(0, Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteCam, 0, 4); }));
  EXPECT_EQ((Lines{"onPublishAudio 0 me mic",
                   "onSubscriptionVideoResult 0 u2 cam"}),
            SinkCalls());
  EXPECT_TRUE(resources_->isSubedStream(kRemoteCam));
  EXPECT_EQ(0u, mcu_->m_pendingRequests.size());
  mcu_->setSignalChannel(nullptr);
}

TEST_F(McuSessionTest, SecretsStayOutOfTheRoomReports) {
  rtc::LogCapture log(rtc::LS_VERBOSE);
  Start();
  PutLocal(kMic, StreamStatus_none, {"mic_track"});
  ASSERT_EQ(0, Publish(kMic));
  PutAnnounced(kRemoteMic, {"rm"}, {9100});
  ASSERT_EQ(0, Sdk([this] { return mcu_->SubscribeMedia_S(kRemoteMic, 0, 4); }));
  bool sawLocal = false;
  bool sawStream = false;
  for (const auto& report : room_.reports()) {
    const std::string& text = report.text;
    EXPECT_EQ(std::string::npos, text.find(kPwd)) << text;
    EXPECT_EQ(std::string::npos,
              text.find(FakePeerConnection::DefaultIcePwd(0)))
        << text;
    sawLocal |= text.find("SubscribeMedia_S:localSdp:v=0") != std::string::npos;
    sawStream |= text.find("SubscribeMedia_S:streamSdp:v=0") != std::string::npos;
  }
  EXPECT_TRUE(sawLocal);
  EXPECT_TRUE(sawStream);
  EXPECT_FALSE(log.Contains(kPwd));
}

// The room's order: a first join makes the connection, then gives the
// channel, whose announcements are the connection's own; a re-join gives
// the new channel first, and its announcements wait for the connection
// that reconnect() makes.
TEST_F(McuSessionTest, ARejoinsAnnouncementsWaitForTheNewConnection) {
  const auto announce = [&](testing::FakeSignalChannel* channel,
                            const std::string& device) {
    room_pdu::PubRoomResourceMsg msg;
    msg.set_id(1);
    *msg.mutable_info() =
        testing::AnnouncedInfo(room_pdu::video, device, {"u2" + device}, 2);
    channel->Inject(
        Frame(room_pdu::PUB_ROOM_RESOURCE_MSG, room_pdu::SerializeBody(msg)));
  };
  const MediaId cam2("u2", "cam2", MediaId::kVideo);
  ASSERT_NO_FATAL_FAILURE(Start());
  announce(channel_.get(), "cam");
  EXPECT_EQ(Lines{"onPublishVideoNotify u2 cam"}, video_.calls());

  video_.Clear();
  rtcbase::scoped_refptr<testing::FakeSignalChannel> fresh =
      new testing::FakeSignalChannel();
  mcu_->setSignalChannel(fresh.get());
  announce(fresh.get(), "cam");
  announce(fresh.get(), "cam2");
  EXPECT_FALSE(resources_->GetStreamResource(cam2));
  EXPECT_EQ(0, Sdk([this] { return mcu_->reconnect(&connection_, false); }));
  // The camera the module knew is back silently, the new one announced.
  EXPECT_TRUE(resources_->GetStreamResource(kRemoteCam));
  EXPECT_TRUE(resources_->GetStreamResource(cam2));
  EXPECT_EQ(Lines{"onPublishVideoNotify u2 cam2"}, video_.calls());

  // Given again after the reconnection, the channel is the connection's.
  video_.Clear();
  mcu_->setSignalChannel(fresh.get());
  announce(fresh.get(), "cam3");
  EXPECT_EQ(Lines{"onPublishVideoNotify u2 cam3"}, video_.calls());
  mcu_->setSignalChannel(channel_.get());
}

}  // namespace
}  // namespace rtcimp
