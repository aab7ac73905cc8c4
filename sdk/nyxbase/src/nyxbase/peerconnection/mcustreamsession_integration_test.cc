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
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/peerconnection/testing/mcu_session_pair.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/voice/testing/wav_tools.h"

namespace rtcimp {
namespace {

using webrtc::testing::WaitFor;
using webrtc::testing::RunTool;
using testing::McuDevices;
using testing::McuRoom;
using testing::Participant;

constexpr double kToneHz = 1000;
constexpr int kWaitMs = 20000;

class McuSessionServerTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  void TearDown() override {
    room_.reset();
    server_.reset();
    FreePeerConnectFactory();
    RtThreadLayerTest::TearDown();
  }

  std::unique_ptr<media_server::MediaServer> server_;
  std::unique_ptr<testing::McuRoom> room_;
};

TEST_F(McuSessionServerTest, APublicationReachesTheSubscriberThroughTheServer) {
  rtc::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  rtc::LogCapture log(rtc::LS_INFO);

  // The devices: a tone at the microphone, the pattern at the camera, both
  // on wall time.
  McuDevices devices(kToneHz);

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
  room_.reset(new McuRoom(server_.get()));

  {
    Participant a("ua", 1);
    Participant b("ub", 2);
    room_->Join(&a, credsA);
    room_->Join(&b, credsB);
    ASSERT_TRUE(WaitFor(
        [&] {
          return McuRoom::OnSdk([&] {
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
    EXPECT_EQ(0, McuRoom::OnSdk([&] { return a.session->publishMedia(mic); }));
    EXPECT_EQ(0, McuRoom::OnSdk(
                     [&] { return a.session->publishMedia(cam, publish); }));

    // The room relays until both results came back and B subscribed to both.
    bool camNoticed = false;
    ASSERT_TRUE(WaitFor(
        [&] {
          room_->Relay(&a, credsA, &b);
          room_->Relay(&b, credsB, &a);
          if (!camNoticed &&
              McuRoom::Has(b.video.calls(),
                           "onPublishVideoNotify ua " + cam.deviceId)) {
            camNoticed = true;
            McuRoom::OnSdk([&] {
              return b.session->subscribeMedia(
                  MediaId("ua", cam.deviceId, MediaId::kVideo),
                  vexo::nyx::stream_main, vexo::nyx::quality_high);
            });
          }
          return McuRoom::Has(b.video.calls(),
                     "onSubscriptionVideoResult 0 ua " + cam.deviceId) &&
                 McuRoom::Has(b.audio.calls(), "onSubscriptionAudio 0 ua mic");
        },
        kWaitMs))
        << "relayed: A " << a.relayed << ", B " << b.relayed;
    EXPECT_TRUE(McuRoom::Has(a.audio.calls(), "onPublishAudio 0 ua mic"));
    EXPECT_TRUE(McuRoom::Has(a.video.calls(),
                             "onPublishVideoResult 0 ua " + cam.deviceId));

    // B's renderer on the subscribed track.
    webrtc::testing::CountingRenderer renderer;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = McuRoom::OnSdk(
        [&]() -> rtc::scoped_refptr<webrtc::VideoTrackInterface> {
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
          const std::vector<int16_t> heard =
              devices.sound.system()->Rendered("spk");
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
    const MediaId remoteCam("ua", cam.deviceId, MediaId::kVideo);
    const uint32_t camSsrc = McuRoom::OnSdk([&] {
      auto r = b.session->m_resourceManager->GetStreamResource(remoteCam);
      return r ? r->subedSsrc : 0u;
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

    McuRoom::OnSdk([&] {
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

}  // namespace
}  // namespace rtcimp
