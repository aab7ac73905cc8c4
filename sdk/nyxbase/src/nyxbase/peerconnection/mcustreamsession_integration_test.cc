// Two media-server sessions on the real media stack against the test media
// server (tests/fixtures/media_server/) on 127.0.0.1; the test plays the
// room, relaying the sessions' room messages and telling the server what to
// forward. A publishes the virtual camera's pattern and the virtual
// microphone's 1 kHz tone, B subscribes: B's renderer gets the pattern and
// the tone reaches the virtual speaker. tshark reads the server's capture.
// B's quality changes switch the layer the server forwards; a reconnection
// of B restores its subscription and reports what the room did not
// announce again.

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
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/peerconnection/testing/mcu_session_pair.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/voice/testing/wav_tools.h"

namespace rtcimp {
namespace {

using webrtc::testing::WaitFor;
using webrtc::testing::RunTool;
using testing::McuDevices;
using testing::McuRoom;
using testing::Participant;
using media_server::ClientCounters;

constexpr double kToneHz = 1000;
constexpr int kWaitMs = 20000;

class McuSessionServerTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  void TearDown() override {
    Finish();
    room_.reset();
    server_.reset();
    devices_.reset();
    RtThreadLayerTest::TearDown();
  }

  // The devices, the factory, the server (with a capture at |pcap_path|
  // when given) and both participants joined and connected to it.
  void StartRoom(const std::string& pcap_path) {
    // A tone at the microphone, the pattern at the camera, both on wall
    // time; before the factory is made.
    devices_.reset(new McuDevices(kToneHz));
    ASSERT_TRUE(rtcbase::InitNyxBase());
    ASSERT_NE(nullptr, GetPeerConnectionFactory());
    std::vector<vexo::nyx::Camera> list;
    ASSERT_TRUE(GetCameras(list));
    ASSERT_EQ(1u, list.size());
    cam_ = MediaId("ua", list[0].id, MediaId::kVideo);

    media_server::MediaServer::Options options;
    options.credentials = {"serverUfragA", "serverPasswordA0123456789"};
    options.pcap_path = pcap_path;
    server_.reset(new media_server::MediaServer(options));
    ASSERT_TRUE(server_->Start());
    credsA_ = server_->credentials();
    ASSERT_TRUE(server_->AddClient(credsB_.ufrag, credsB_.pwd));
    room_.reset(new McuRoom(server_.get()));

    a_.reset(new Participant("ua", 1));
    b_.reset(new Participant("ub", 2));
    room_->Join(a_.get(), credsA_);
    room_->Join(b_.get(), credsB_);
    ASSERT_TRUE(WaitFor(
        [&] {
          return McuRoom::OnSdk([&] {
            return a_->session->m_iceConnected && b_->session->m_iceConnected;
          });
        },
        kWaitMs))
        << "ICE to the media server";
  }

  // A publishes the microphone and the camera as |publish| says, B
  // subscribes to the camera's main stream; the room relays until both
  // subscriptions are reported.
  void PublishAndSubscribe(const vexo::nyx::PublishVideoOptions& publish) {
    EXPECT_EQ(0, McuRoom::OnSdk([&] { return a_->session->publishMedia(mic_); }));
    EXPECT_EQ(0, McuRoom::OnSdk(
                     [&] { return a_->session->publishMedia(cam_, publish); }));
    bool camNoticed = false;
    ASSERT_TRUE(WaitFor(
        [&] {
          Relay();
          if (!camNoticed &&
              McuRoom::Has(b_->video.calls(),
                           "onPublishVideoNotify ua " + cam_.deviceId)) {
            camNoticed = true;
            McuRoom::OnSdk([&] {
              return b_->session->subscribeMedia(
                  cam_, vexo::nyx::stream_main, vexo::nyx::quality_high);
            });
          }
          return McuRoom::Has(b_->video.calls(),
                              "onSubscriptionVideoResult 0 ua " +
                                  cam_.deviceId) &&
                 McuRoom::Has(b_->audio.calls(), "onSubscriptionAudio 0 ua mic");
        },
        kWaitMs))
        << "relayed: A " << a_->relayed << ", B " << b_->relayed;
    EXPECT_TRUE(McuRoom::Has(a_->audio.calls(), "onPublishAudio 0 ua mic"));
    EXPECT_TRUE(McuRoom::Has(a_->video.calls(),
                             "onPublishVideoResult 0 ua " + cam_.deviceId));
  }

  // The camera at 320x240 and, with |small|, a second layer at 160x120.
  static vexo::nyx::PublishVideoOptions CameraOptions(bool small) {
    vexo::nyx::PublishVideoOptions publish;
    publish.setStreamOptions(vexo::nyx::stream_main,
                             vexo::nyx::CameraCapability(320, 240, 30),
                             vexo::nyx::codec_vp8);
    if (small) {
      publish.setStreamOptions(vexo::nyx::stream_assist1,
                               vexo::nyx::CameraCapability(160, 120, 30),
                               vexo::nyx::codec_vp8);
    }
    return publish;
  }

  void Relay() {
    room_->Relay(a_.get(), credsA_, b_.get());
    room_->Relay(b_.get(), credsB_, a_.get());
  }

  // The track B's subscription to the camera renders, null without one.
  rtc::scoped_refptr<webrtc::VideoTrackInterface> CameraTrackAtB() {
    return McuRoom::OnSdk(
        [&]() -> rtc::scoped_refptr<webrtc::VideoTrackInterface> {
          auto r = b_->session->m_resourceManager->GetStreamResource(cam_);
          return r ? r->getVideoTrack() : nullptr;
        });
  }

  // Waits until |renderer| got |frames| more frames, the last of them
  // |width| wide; the room relays meanwhile.
  bool RendersAt(webrtc::testing::CountingRenderer* renderer,
                 int width,
                 int frames) {
    const int before = renderer->Frames();
    return WaitFor(
        [&] {
          Relay();
          std::lock_guard<std::mutex> lock(renderer->mutex_);
          return renderer->frames >= before + frames &&
                 renderer->width == width;
        },
        kWaitMs);
  }

  // Both sessions closed, the capture gone before the virtual camera, the
  // factory freed and the server stopped (which closes its capture).
  void Finish() {
    if (a_) {
      McuRoom::OnSdk([&] {
        for (Participant* p : {a_.get(), b_.get()}) {
          p->session->closeConnect();
          p->session->uninitlize();
        }
        return 0;
      });
      a_.reset();
      b_.reset();
      CaptureFactory::Destroy();
    }
    FreePeerConnectFactory();
    if (server_)
      server_->Stop();
  }

  std::unique_ptr<McuDevices> devices_;
  std::unique_ptr<media_server::MediaServer> server_;
  std::unique_ptr<testing::McuRoom> room_;
  media_server::Credentials credsA_;
  const media_server::Credentials credsB_ = {"serverUfragB",
                                             "serverPasswordB0123456789"};
  std::unique_ptr<Participant> a_, b_;
  const MediaId mic_{"ua", "mic", MediaId::kAudio};
  MediaId cam_;
};

TEST_F(McuSessionServerTest, APublicationReachesTheSubscriberThroughTheServer) {
  rtc::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  rtc::LogCapture log(rtc::LS_INFO);
  const std::string pcap = folder.Path("server.pcap");
  ASSERT_NO_FATAL_FAILURE(StartRoom(pcap));
  ASSERT_NO_FATAL_FAILURE(PublishAndSubscribe(CameraOptions(false)));
  Participant& a = *a_;
  Participant& b = *b_;
  const MediaId& cam = cam_;
  const MediaId& mic = mic_;
  const media_server::Credentials& credsA = credsA_;
  const media_server::Credentials& credsB = credsB_;
  {
    // B's renderer on the subscribed track.
    webrtc::testing::CountingRenderer renderer;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = CameraTrackAtB();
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
          const std::vector<int16_t> heard =
              devices_->sound.system()->Rendered("spk");
          if (heard.size() < 2 * 9600)
            return false;
          // Mono from the interleaved pair, the last 200 ms.
          std::vector<int16_t> mono;
          for (size_t i = heard.size() - 2 * 9600; i < heard.size(); i += 2)
            mono.push_back(heard[i]);
          const double tone = webrtc::test::GoertzelPower(
              mono.data(), mono.size(), 48000, kToneHz);
          const double off = webrtc::test::GoertzelPower(
              mono.data(), mono.size(), 48000, 1700);
          return tone > 100 * (off + 1);
        },
        kWaitMs))
        << "no 1 kHz tone at B's speaker";
    track->RemoveRenderer(&renderer);

    // B ends the camera's subscription, A its microphone's publication; both
    // connections renegotiate on their own.
    const MediaId& remoteCam = cam;
    const uint32_t camSsrc = McuRoom::OnSdk([&] {
      auto r = b.session->m_resourceManager->GetStreamResource(remoteCam);
      return r ? r->getSubedSsrc() : 0u;
    });
    EXPECT_NE(0u, camSsrc);
    EXPECT_EQ(0, McuRoom::OnSdk(
                     [&] { return b.session->unsubscribeMedia(remoteCam); }));
    EXPECT_EQ(0,
              McuRoom::OnSdk([&] { return a.session->unpublishMedia(mic); }));
    ASSERT_TRUE(WaitFor(
        [&] {
          room_->Relay(&a, credsA, &b);
          room_->Relay(&b, credsB, &a);
          return McuRoom::Has(b.video.calls(),
                     "onUnSubscriptionVideoResult 0 ua " + cam.deviceId) &&
                 McuRoom::Has(a.audio.calls(), "onUnpublishAudio 0 ua mic") &&
                 room_->unsubscriptions() >= 2;
        },
        kWaitMs));
    // The camera at B's request, the microphone once B heard that A
    // stopped publishing it.
    EXPECT_EQ(2, room_->unsubscriptions());
    for (const std::string& fault : room_->faults())
      ADD_FAILURE() << "room: " << fault;
    const std::string bRemote = McuRoom::OnSdk([&] {
      std::string text;
      b.session->m_peerConnection->remote_description()->ToString(&text);
      return text;
    });
    EXPECT_EQ(std::string::npos,
              bRemote.find("a=ssrc:" + std::to_string(camSsrc) + " "));
    for (Participant* p : {&a, &b}) {
      EXPECT_EQ(webrtc::PeerConnectionInterface::kStable, McuRoom::OnSdk([&] {
                  return p->session->m_peerConnection->GetSignalingState();
                }));
    }

    // No ICE password or key in the logs or the room reports.
    for (Participant* p : {&a, &b}) {
      for (const auto& report : p->room.reports()) {
        EXPECT_EQ(std::string::npos, report.text.find(credsA.pwd))
            << report.text;
        EXPECT_EQ(std::string::npos, report.text.find(credsB.pwd))
            << report.text;
      }
    }
    EXPECT_FALSE(log.Contains(credsA.pwd));
    EXPECT_FALSE(log.Contains(credsB.pwd));
  }
  const uint16_t port = server_->port();
  Finish();

  if (!nyx_os::test_tools::ToolForStep(nyx_os::test_tools::OnPath("tshark"),
                                       "tshark"))
    return;
  const std::string tshark = "tshark -n -r " + pcap + " ";
  const std::string usernames =
      RunTool(tshark + "-Y stun.att.username -T fields -e stun.att.username");
  EXPECT_NE(std::string::npos,
            usernames.find(credsA.ufrag + ":" + credsA.ufrag))
      << usernames;
  EXPECT_NE(std::string::npos,
            usernames.find(credsB.ufrag + ":" + credsB.ufrag))
      << usernames;
  std::string handshake = RunTool(
      tshark + "-Y dtls.handshake.type -T fields -e dtls.handshake.type");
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
    EXPECT_EQ(1u, room_->announced().count(ssrc)) << ssrc;
  EXPECT_EQ(2u, room_->media().size());
  for (uint32_t ssrc : room_->media())
    EXPECT_EQ(1u, onWire.count(ssrc)) << ssrc << " not on the wire";
}


// A camera published as two layers: B's quality change goes to the room as
// MODIFY_RESOURCE_REQ, the server feeds B's subscription from the small
// layer, and back from the main one on the next change.
TEST_F(McuSessionServerTest, AQualityChangeSwitchesTheLayerTheServerForwards) {
  ASSERT_NO_FATAL_FAILURE(StartRoom(std::string()));
  ASSERT_NO_FATAL_FAILURE(PublishAndSubscribe(CameraOptions(true)));

  webrtc::testing::CountingRenderer renderer;
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track = CameraTrackAtB();
  ASSERT_TRUE(track);
  track->AddRenderer(&renderer);
  EXPECT_TRUE(RendersAt(&renderer, 320, 10)) << renderer.Frames();

  struct Change {
    vexo::nyx::VideoQuality level;
    int width;
    int height;
  };
  const Change changes[] = {{vexo::nyx::quality_low, 160, 120},
                            {vexo::nyx::quality_high, 320, 240}};
  for (const Change& change : changes) {
    EXPECT_EQ(0, McuRoom::OnSdk([&] {
                return b_->session->changeSubscribedVideoQuality(cam_,
                                                                 change.level);
              }));
    Relay();
    EXPECT_TRUE(RendersAt(&renderer, change.width, 10))
        << "level " << change.level << ": " << renderer.width << "x"
        << renderer.height << " after " << renderer.Frames() << " frames";
    std::lock_guard<std::mutex> lock(renderer.mutex_);
    EXPECT_EQ(change.height, renderer.height) << change.level;
  }
  track->RemoveRenderer(&renderer);
  // The same level again asks the server for nothing.
  EXPECT_EQ(0, McuRoom::OnSdk([&] {
              return b_->session->changeSubscribedVideoQuality(
                  cam_, vexo::nyx::quality_high);
            }));
  Relay();
  EXPECT_EQ((std::vector<int32_t>{vexo::nyx::quality_low,
                                  vexo::nyx::quality_high}),
            room_->levels());
  for (const std::string& fault : room_->faults())
    ADD_FAILURE() << "room: " << fault;
}

// B's transport is dropped and rebuilt (reconnect): the room announces A's
// camera again but has forgotten A's microphone. The camera's subscription
// comes back by itself, reported to nobody, and its pictures flow again;
// the microphone is reported gone 5 s after the new connection is up. The
// session's timers run on the SDK thread's wall clock, as the media stack
// around them does, so the test measures those 5 s on the same clock.
TEST_F(McuSessionServerTest, AReconnectionRestoresTheSubscriptionAndReportsWhatDidNotReturn) {
  ASSERT_NO_FATAL_FAILURE(StartRoom(std::string()));
  ASSERT_NO_FATAL_FAILURE(PublishAndSubscribe(CameraOptions(false)));
  // The module's renderer, through the session: the recovery moves it to
  // the new track.
  testing::RecordingVideoRender render;
  ASSERT_EQ(0, McuRoom::OnSdk(
                   [&] { return b_->session->attachRender(cam_, &render); }));
  ASSERT_TRUE(WaitFor(
      [&] {
        Relay();
        return render.frames() > 0;
      },
      kWaitMs));
  const std::vector<std::string> videoBefore = b_->video.calls();
  const std::vector<std::string> audioBefore = b_->audio.calls();
  auto connectedCount = [&] {
    const std::vector<std::string> calls = b_->connection.calls();
    return std::count(calls.begin(), calls.end(),
                      "onStateChange ub " +
                          std::to_string(StreamSession::kStateConnected));
  };
  const auto connectedBefore = connectedCount();
  ClientCounters before;
  ASSERT_TRUE(server_->GetCounters(credsB_.ufrag, &before));

  ASSERT_EQ(0, McuRoom::OnSdk([&] {
              testing::ServerSession* s = b_->session.get();
              const int rv = s->reconnect(&b_->connection, false);
              s->setRemoteICECandidate(
                  "audio", 0,
                  "candidate:1 1 udp 2130706431 127.0.0.1 " +
                      std::to_string(server_->port()) +
                      " typ host generation 0");
              return rv;
            }));
  room_->Reannounce(b_.get(), credsB_, {mic_.deviceId});

  // The new connection; from here the recovery's close is 5 s away.
  double connectedAt = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        Relay();
        if (connectedCount() == connectedBefore)
          return false;
        connectedAt = webrtc::testing::WallMs();
        return true;
      },
      kWaitMs));
  const size_t framesBefore = render.frames();
  EXPECT_TRUE(WaitFor(
      [&] {
        Relay();
        return render.frames() >= framesBefore + 30;
      },
      kWaitMs))
      << "frames after the reconnection: " << render.frames() - framesBefore;
  EXPECT_EQ(320, render.last_frame().width);
  EXPECT_TRUE(McuRoom::OnSdk([&] {
    auto r = b_->session->m_resourceManager->GetStreamResource(cam_);
    return r && r->isSubed();
  }));
  ClientCounters after;
  ASSERT_TRUE(server_->GetCounters(credsB_.ufrag, &after));
  EXPECT_TRUE(after.dtls_connected);
  EXPECT_GT(after.rtp_sent, before.rtp_sent);

  const std::string gone = "onUnSubscriptionAudio 0 ua mic";
  ASSERT_TRUE(WaitFor(
      [&] {
        Relay();
        return McuRoom::Has(b_->audio.calls(), gone);
      },
      kWaitMs));
  const double reportedAfter = webrtc::testing::WallMs() - connectedAt;
  // Armed just before the state reached us; the slack is the waits'.
  EXPECT_GE(reportedAfter, 5000 - 100);
  EXPECT_LE(reportedAfter, 5000 + rtc::testing::SlowdownScaled(1000));

  // Nothing else reached B's modules: the restored camera is neither new
  // nor a subscription result.
  std::vector<std::string> audioNow = b_->audio.calls();
  audioNow.erase(std::find(audioNow.begin(), audioNow.end(), gone));
  EXPECT_EQ(audioBefore, audioNow);
  EXPECT_EQ(videoBefore, b_->video.calls());
  for (const std::string& fault : room_->faults())
    ADD_FAILURE() << "room: " << fault;
  McuRoom::OnSdk([&] { return b_->session->detachRender(&render); });
}

}  // namespace
}  // namespace rtcimp
