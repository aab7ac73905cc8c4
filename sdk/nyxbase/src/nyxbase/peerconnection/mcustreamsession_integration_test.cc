// Two media-server sessions on the real media stack against the test media
// server (tests/fixtures/media_server/) on 127.0.0.1; the test plays the
// room, relaying the sessions' room messages and telling the server what to
// forward. A publishes the virtual camera's pattern and the virtual
// microphone's 1 kHz tone, B subscribes: B's renderer gets the pattern and
// the tone reaches the virtual speaker. tshark reads the server's capture.

#include <stdint.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "media_server.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/paced_devices.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/peerconnection/mcustreamsession.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/fake_signal_channel.h"
#include "src/nyxbase/peerconnection/testing/recording_sinks.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/pdu/room_pdu_envelope.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "talk/app/webrtc/testing/peerconnection_harness.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"
#include "webrtc/voice/testing/wav_tools.h"

namespace rtcimp {
namespace {

using webrtc::testing::WaitFor;
using webrtc::testing::RunTool;

const char kCameraPath[] = "/dev/video-mcu-cam";
const char kCameraName[] = "Mcu Cam";
constexpr double kToneHz = 1000;
constexpr int kWaitMs = 20000;

class ServerSession : public McuStreamSession {
 public:
  static rtcbase::scoped_refptr<ServerSession> Create(vexo::nyx::IRoom* room) {
    return new rtcbase::RefCountedObject<ServerSession>(room);
  }
  using StreamSessionBase::m_iceConnected;
  using StreamSessionBase::m_peerConnection;
  using StreamSessionBase::m_resourceManager;
  using StreamSessionBase::m_userId2NodeId;

 protected:
  explicit ServerSession(vexo::nyx::IRoom* room) : McuStreamSession(room) {}
};

// The SSRCs of a stream's a=ssrc lines, each once.
std::set<uint32_t> SsrcsOf(const std::string& lines) {
  std::set<uint32_t> out;
  static const std::regex ssrc("a=ssrc:([0-9]+) ");
  for (auto it = std::sregex_iterator(lines.begin(), lines.end(), ssrc);
       it != std::sregex_iterator(); ++it)
    out.insert(static_cast<uint32_t>(std::stoul((*it)[1])));
  return out;
}

// One participant: a session, its channel, sinks and room.
struct Participant {
  Participant(const std::string& user, int32_t node)
      : userId(user), nodeId(node) {
    channel = new testing::FakeSignalChannel();
    session = ServerSession::Create(&room);
  }
  std::string userId;
  int32_t nodeId;
  testing::FakeRoom room;
  rtcbase::scoped_refptr<testing::FakeSignalChannel> channel;
  testing::RecordingConnectionSink connection;
  testing::RecordingVideoSink video;
  testing::RecordingAudioSink audio;
  testing::RecordingScreenSink screen;
  rtcbase::scoped_refptr<ServerSession> session;
  size_t relayed = 0;  // frames of |channel| the room has read
};

class McuSessionServerTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  void TearDown() override {
    server_.reset();
    FreePeerConnectFactory();
    RtThreadLayerTest::TearDown();
  }

  template <class F>
  static auto OnSdk(const F& f) -> decltype(f()) {
    return GetSdkThread()->Invoke<decltype(f())>(f);
  }

  // Joins |p| with the server's values for |credentials|.
  void Join(Participant* p, const media_server::Credentials& credentials) {
    OnSdk([&] {
      ServerSession* s = p->session.get();
      s->setParams(p->userId, p->nodeId, "token", true, true, server_->setup(),
                   credentials.ufrag, credentials.pwd, server_->fingerprint(),
                   "udp", "opus");
      s->setVideoSink(&p->video);
      s->setAudioSink(&p->audio);
      s->setScreenSink(&p->screen);
      s->m_userId2NodeId->Add("ua", 1);
      s->m_userId2NodeId->Add("ub", 2);
      EXPECT_EQ(0, s->initlize(&p->connection, false));
      s->setSignalChannel(p->channel.get());
      s->setRemoteICEaddr("127.0.0.1", false);
      s->setRemoteICECandidate(
          "audio", 0,
          "candidate:1 1 udp 2130706431 127.0.0.1 " +
              std::to_string(server_->port()) + " typ host generation 0");
      return 0;
    });
  }

  // The room's part: reads what |from| sent since the last look, tells the
  // server, answers |from| and tells the others.
  void Relay(Participant* from,
             const media_server::Credentials& credentials,
             Participant* other) {
    const std::vector<std::string> sent = from->channel->Sent();
    for (; from->relayed < sent.size(); ++from->relayed) {
      const std::string& frame = sent[from->relayed];
      room_pdu::Packet packet;
      ASSERT_TRUE(
          room_pdu::ParseCleanEnvelope(frame.data(), frame.size(), &packet));
      if (packet.type() == room_pdu::PUB_ROOM_RESOURCE_MSG) {
        room_pdu::PubRoomResourceMsg msg;
        ASSERT_TRUE(msg.ParsePartialFromString(packet.body()));
        for (const room_pdu::MediaStream* s :
             {&msg.info().stream(), &msg.info().stream_assist1(),
              &msg.info().stream_assist2()}) {
          const std::set<uint32_t> ssrcs = SsrcsOf(s->sdp());
          for (uint32_t ssrc : ssrcs) {
            EXPECT_TRUE(server_->Publish(credentials.ufrag, ssrc)) << ssrc;
            announced_.insert(ssrc);
          }
          // The first line's SSRC is the one the media go out with.
          static const std::regex first("a=ssrc:([0-9]+) ");
          std::smatch m;
          if (std::regex_search(s->sdp(), m, first))
            media_.insert(static_cast<uint32_t>(std::stoul(m[1])));
        }
        room_pdu::PubRoomResourceMsgRep rep;
        rep.set_id(msg.id());
        rep.set_result(0);
        Inject(from, room_pdu::PUB_ROOM_RESOURCE_MSG_REP, rep);
        Inject(other, room_pdu::PUB_ROOM_RESOURCE_MSG, msg);
      } else if (packet.type() == room_pdu::SUB_ROOM_RESOURCE_MSG) {
        room_pdu::SubRoomResourceMsg msg;
        ASSERT_TRUE(msg.ParsePartialFromString(packet.body()));
        for (const room_pdu::MediaStream* s :
             {&msg.info().stream(), &msg.info().stream_assist1(),
              &msg.info().stream_assist2()}) {
          for (uint32_t ssrc : SsrcsOf(s->sdp()))
            EXPECT_TRUE(server_->Subscribe(credentials.ufrag, ssrc)) << ssrc;
        }
        room_pdu::SubRoomResourceMsgRep rep;
        rep.set_id(msg.id());
        rep.set_result(0);
        Inject(from, room_pdu::SUB_ROOM_RESOURCE_MSG_REP, rep);
      } else if (packet.type() == room_pdu::UNSUB_ROOM_RESOURCE_MSG) {
        room_pdu::UnsubRoomResourceMsg msg;
        ASSERT_TRUE(msg.ParsePartialFromString(packet.body()));
        for (uint32_t ssrc : SsrcsOf(msg.info().stream().sdp()))
          EXPECT_TRUE(server_->Unsubscribe(credentials.ufrag, ssrc)) << ssrc;
        ++unsubscriptions_;
      } else if (packet.type() == room_pdu::UNPUB_ROOM_RESOURCE_MSG) {
        room_pdu::UnpubRoomResourceMsg msg;
        ASSERT_TRUE(msg.ParsePartialFromString(packet.body()));
        for (uint32_t ssrc : SsrcsOf(msg.info().stream().sdp()))
          server_->Unpublish(ssrc);
        Inject(other, room_pdu::UNPUB_ROOM_RESOURCE_MSG, msg);
      }
    }
  }
  static void Inject(Participant* to,
                     room_pdu::RoomPduType type,
                     const google::protobuf::MessageLite& body) {
    to->channel->Inject(room_pdu::SerializeEnvelope(
        type, 0, 0, to->nodeId, body.SerializePartialAsString()));
  }
  static bool Has(const std::vector<std::string>& calls,
                  const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  std::unique_ptr<media_server::MediaServer> server_;
  std::set<uint32_t> announced_;
  std::set<uint32_t> media_;
  int unsubscriptions_ = 0;
};

TEST_F(McuSessionServerTest, APublicationReachesTheSubscriberThroughTheServer) {
  rtc::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  rtc::LogCapture log(rtc::LS_INFO);

  // The devices: a tone at the microphone, the pattern at the camera, both
  // on wall time.
  webrtc::testing::VirtualSoundCard sound;
  sound.system()->Modify("mic", [](nyx_os::VirtualAudioSystem::Endpoint* e) {
    e->source = nyx_os::VirtualAudioSystem::Sine(kToneHz, 8000, 48000);
  });
  nyx_os::test_tools::SoundCardClock soundClock(sound.system());
  webrtc::test::ScopedVirtualCameras cameras;
  nyx_os::VirtualCameraSystem::Device camera;
  camera.device.friendly_name = kCameraName;
  camera.device.device_path = kCameraPath;
  camera.formats = {webrtc::test::CameraFormat(
      nyx_os::CameraSubtype::kI420, nyx_os::test_tools::PatternCamera::kWidth,
      nyx_os::test_tools::PatternCamera::kHeight, 30)};
  cameras->AddDevice(camera);
  nyx_os::test_tools::PatternCamera pattern(&cameras.get(), kCameraPath);

  ASSERT_TRUE(rtcbase::InitNyxBase());
  ASSERT_NE(nullptr, GetPeerConnectionFactory());
  std::vector<vexo::nyx::Camera> list;
  ASSERT_TRUE(GetCameras(list));
  ASSERT_EQ(1u, list.size());

  media_server::MediaServer::Options options;
  options.credentials = {"serverUfragA", "serverPasswordA0123456789"};
  options.pcap_path = folder.Path("server.pcap");
  server_.reset(new media_server::MediaServer(options));
  ASSERT_TRUE(server_->Start());
  const media_server::Credentials credsA = server_->credentials();
  const media_server::Credentials credsB = {"serverUfragB",
                                            "serverPasswordB0123456789"};
  ASSERT_TRUE(server_->AddClient(credsB.ufrag, credsB.pwd));

  {
    Participant a("ua", 1);
    Participant b("ub", 2);
    Join(&a, credsA);
    Join(&b, credsB);
    ASSERT_TRUE(WaitFor(
        [&] {
          return OnSdk([&] {
            return a.session->m_iceConnected && b.session->m_iceConnected;
          });
        },
        kWaitMs))
        << "ICE to the media server";

    const MediaId mic("ua", "mic", MediaId::kAudio);
    const MediaId cam("ua", list[0].id, MediaId::kVideo);
    vexo::nyx::PublishVideoOptions publish;
    publish.setStreamOptions(vexo::nyx::stream_main,
                             vexo::nyx::CameraCapability(320, 240, 30),
                             vexo::nyx::codec_vp8);
    EXPECT_EQ(0, OnSdk([&] { return a.session->publishMedia(mic); }));
    EXPECT_EQ(0, OnSdk([&] { return a.session->publishMedia(cam, publish); }));

    // The room relays until both results came back and B subscribed to both.
    bool camNoticed = false;
    ASSERT_TRUE(WaitFor(
        [&] {
          Relay(&a, credsA, &b);
          Relay(&b, credsB, &a);
          if (!camNoticed &&
              Has(b.video.calls(), "onPublishVideoNotify ua " + cam.deviceId)) {
            camNoticed = true;
            OnSdk([&] {
              return b.session->subscribeMedia(
                  MediaId("ua", cam.deviceId, MediaId::kVideo),
                  vexo::nyx::stream_main, vexo::nyx::quality_high);
            });
          }
          return Has(b.video.calls(),
                     "onSubscriptionVideoResult 0 ua " + cam.deviceId) &&
                 Has(b.audio.calls(), "onSubscriptionAudio 0 ua mic");
        },
        kWaitMs))
        << "relayed: A " << a.relayed << ", B " << b.relayed;
    EXPECT_TRUE(Has(a.audio.calls(), "onPublishAudio 0 ua mic"));
    EXPECT_TRUE(Has(a.video.calls(), "onPublishVideoResult 0 ua " + cam.deviceId));

    // B's renderer on the subscribed track.
    webrtc::testing::CountingRenderer renderer;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
        OnSdk([&]() -> rtc::scoped_refptr<webrtc::VideoTrackInterface> {
          auto r = b.session->m_resourceManager->GetStreamResource(
              MediaId("ua", cam.deviceId, MediaId::kVideo));
          return r ? r->getVideoTrack() : nullptr;
        });
    ASSERT_TRUE(track);
    track->AddRenderer(&renderer);
    ASSERT_TRUE(WaitFor([&] { return renderer.Frames() >= 30; }, kWaitMs))
        << renderer.Frames();
    {
      std::lock_guard<std::mutex> lock(renderer.mutex_);
      EXPECT_EQ(320, renderer.width);
      EXPECT_EQ(240, renderer.height);
      // The bars: black to near white in one frame.
      EXPECT_GT(renderer.luma_range, 100);
    }
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::vector<int16_t> heard = sound.system()->Rendered("spk");
          if (heard.size() < 2 * 9600)
            return false;
          // Mono from the interleaved pair, the last 200 ms.
          std::vector<int16_t> mono;
          for (size_t i = heard.size() - 2 * 9600; i < heard.size(); i += 2)
            mono.push_back(heard[i]);
          const double tone =
              webrtc::test::GoertzelPower(mono.data(), mono.size(), 48000, kToneHz);
          const double off =
              webrtc::test::GoertzelPower(mono.data(), mono.size(), 48000, 1700);
          return tone > 100 * (off + 1);
        },
        kWaitMs))
        << "no 1 kHz tone at B's speaker";
    track->RemoveRenderer(&renderer);

    // B ends the camera's subscription, A its microphone's publication; both
    // connections renegotiate on their own.
    const MediaId remoteCam("ua", cam.deviceId, MediaId::kVideo);
    const uint32_t camSsrc = OnSdk([&] {
      auto r = b.session->m_resourceManager->GetStreamResource(remoteCam);
      return r ? r->subedSsrc : 0u;
    });
    EXPECT_NE(0u, camSsrc);
    EXPECT_EQ(0, OnSdk([&] { return b.session->unsubscribeMedia(remoteCam); }));
    EXPECT_EQ(0, OnSdk([&] { return a.session->unpublishMedia(mic); }));
    ASSERT_TRUE(WaitFor(
        [&] {
          Relay(&a, credsA, &b);
          Relay(&b, credsB, &a);
          return Has(b.video.calls(),
                     "onUnSubscriptionVideoResult 0 ua " + cam.deviceId) &&
                 Has(a.audio.calls(), "onUnpublishAudio 0 ua mic") &&
                 unsubscriptions_ >= 2;
        },
        kWaitMs));
    // The camera at B's request, the microphone once B heard that A
    // stopped publishing it.
    EXPECT_EQ(2, unsubscriptions_);
    const std::string bRemote = OnSdk([&] {
      std::string text;
      b.session->m_peerConnection->remote_description()->ToString(&text);
      return text;
    });
    EXPECT_EQ(std::string::npos,
              bRemote.find("a=ssrc:" + std::to_string(camSsrc) + " "));
    for (Participant* p : {&a, &b}) {
      EXPECT_EQ(webrtc::PeerConnectionInterface::kStable,
                OnSdk([&] { return p->session->m_peerConnection->GetSignalingState(); }));
    }

    // No ICE password or key in the logs or the room reports.
    for (Participant* p : {&a, &b}) {
      for (const auto& report : p->room.reports()) {
        EXPECT_EQ(std::string::npos, report.text.find(credsA.pwd)) << report.text;
        EXPECT_EQ(std::string::npos, report.text.find(credsB.pwd)) << report.text;
      }
    }
    EXPECT_FALSE(log.Contains(credsA.pwd));
    EXPECT_FALSE(log.Contains(credsB.pwd));

    OnSdk([&] {
      for (Participant* p : {&a, &b}) {
        p->session->closeConnect();
        p->session->uninitlize();
      }
      return 0;
    });
  }
  // The camera's capture goes before the virtual camera does.
  CaptureFactory::Destroy();
  FreePeerConnectFactory();
  const uint16_t port = server_->port();
  server_->Stop();  // closes the capture

  if (!nyx_os::test_tools::ToolForStep(nyx_os::test_tools::OnPath("tshark"),
                                       "tshark"))
    return;
  const std::string tshark = "tshark -n -r " + options.pcap_path + " ";
  const std::string usernames =
      RunTool(tshark + "-Y stun.att.username -T fields -e stun.att.username");
  EXPECT_NE(std::string::npos,
            usernames.find(credsA.ufrag + ":" + credsA.ufrag))
      << usernames;
  EXPECT_NE(std::string::npos,
            usernames.find(credsB.ufrag + ":" + credsB.ufrag))
      << usernames;
  std::string handshake =
      RunTool(tshark + "-Y dtls.handshake.type -T fields -e dtls.handshake.type");
  std::replace(handshake.begin(), handshake.end(), ',', ' ');
  std::istringstream typeList(handshake);
  const std::set<std::string> types{
      std::istream_iterator<std::string>(typeList),
      std::istream_iterator<std::string>()};
  for (const char* expected : {"1", "2", "11", "16"})
    EXPECT_EQ(1u, types.count(expected)) << expected << " in " << handshake;
  // Every SSRC on the wire is one of the announced lines, and each of those
  // that carries media was seen.
  const std::string rtp =
      RunTool(tshark + "-d udp.port==" + std::to_string(port) +
                 ",rtp -Y \"rtp && rtp.version == 2 && !rtcp && "
                 "!(rtp.p_type >= 72 && rtp.p_type <= 76)\" "
                 "-T fields -e rtp.ssrc");
  std::set<uint32_t> onWire;
  std::istringstream lines(rtp);
  for (std::string line; std::getline(lines, line);) {
    // The tool's own notes come on the same stream; the SSRCs are hex.
    if (line.compare(0, 2, "0x") == 0)
      onWire.insert(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
  }
  ASSERT_FALSE(onWire.empty()) << rtp;
  for (uint32_t ssrc : onWire)
    EXPECT_EQ(1u, announced_.count(ssrc)) << ssrc;
  EXPECT_EQ(2u, media_.size());
  for (uint32_t ssrc : media_)
    EXPECT_EQ(1u, onWire.count(ssrc)) << ssrc << " not on the wire";
}

}  // namespace
}  // namespace rtcimp
