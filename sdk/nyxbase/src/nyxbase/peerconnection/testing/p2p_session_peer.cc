// One participant of a peer-to-peer room in a process of its own, for the
// integration test that starts two of them against the fake signalling
// server in relay mode (tests/fixtures/signal_server.py): a
// P2PStreamSession over a real TCP signal session, the real media stack,
// and the paced virtual devices (a tone at the microphone, the moving bars
// at the camera). Each process has its own audio system, so the tone that
// reaches this process's virtual speaker can only have come from the peer.
//
//   p2p_session_peer PORT USER PEER TONE_HZ PEER_TONE_HZ [TURN_URI TURN_USER
//                    TURN_PASSWORD]
//
// With the TURN server given, this end gathers relay candidates only: the
// filter goes on its connection to the peer as soon as the user list made
// it ("relay-only"), before the peer's offer makes it gather; the test
// sends the list to the other end after that.
// Commands on stdin, one a line:
//   start SELF_NODE PEER_NODE   parameters and the session
//   publish                     the microphone and the camera
//   quit                        leave and end
// Reports on stdout, one a line: "connected" (signal channel open),
// "started", "relay-only", "published", "ice" (the connection to the peer is up),
// "video W H LUMA_RANGE", "tone RATIO", "fail WHAT", "bye".

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "nyx_os/testing/paced_devices.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/peerconnection/p2pstreamsession.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/mcu_session_pair.h"
#include "src/nyxbase/peerconnection/testing/recording_sinks.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/signalchannal/signalchannel.h"
#include "src/nyxbase/signalsession/signalsession.h"
#include "talk/app/webrtc/peerconnection.h"
#include "talk/app/webrtc/peerconnectionproxy.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace {

using rtcimp::MediaId;

// The session with what this program looks at.
class PeerSession : public rtcimp::P2PStreamSession {
 public:
  static rtcbase::scoped_refptr<PeerSession> Create(vexo::nyx::IRoom* room) {
    return new rtcbase::RefCountedObject<PeerSession>(room);
  }
  using StreamSessionBase::m_resourceManager;
  using StreamSessionBase::m_userId2NodeId;

 protected:
  explicit PeerSession(vexo::nyx::IRoom* room) : P2PStreamSession(room) {}
};

// The connection's peer connection, which the session keeps to itself.
class ConnectionAccess : public rtcimp::P2PPeerConnection {
 public:
  static webrtc::PeerConnectionInterface* Of(rtcimp::P2PPeerConnection* c) {
    return (c->*(&ConnectionAccess::m_peerConnection)).get();
  }

 private:
  ConnectionAccess() : P2PPeerConnection(nullptr, nullptr, nullptr) {}
};

// Notes when the signal channel opens.
class OpenListener : public rtcbase::SignalChannel::Listener {
 public:
  void OnStateChange(rtcbase::SignalChannel*,
                     rtcbase::SignalChannel::SignalState state,
                     int) override {
    if (state == rtcbase::SignalChannel::SS_CONNECTED)
      open = true;
  }
  void OnReceive(rtcbase::SignalChannel*, const char*, int) override {}
  std::atomic<bool> open{false};
};

template <class F>
auto OnSdk(const F& f) -> decltype(f()) {
  return rtcimp::GetSdkThread()->Invoke<decltype(f())>(f);
}

void Say(const std::string& line) {
  printf("%s\n", line.c_str());
  fflush(stdout);
}

// A line of stdin if one is complete within |timeout_ms|.
bool ReadCommand(std::string* pending, std::string* line, int timeout_ms) {
  size_t nl = pending->find('\n');
  if (nl == std::string::npos) {
    pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) == 1) {
      char buf[512];
      const ssize_t n = read(0, buf, sizeof(buf));
      if (n <= 0) {
        *line = "quit";
        return true;
      }
      pending->append(buf, static_cast<size_t>(n));
    }
    nl = pending->find('\n');
    if (nl == std::string::npos)
      return false;
  }
  *line = pending->substr(0, nl);
  pending->erase(0, nl + 1);
  return true;
}

// The peer's tone against our own in the last 200 ms of the speaker's
// interleaved pair; 0 while too little was heard.
double PeerToneRatio(nyx_os::VirtualAudioSystem* sound,
                     double peer_hz,
                     double own_hz) {
  const std::vector<int16_t> heard = sound->Rendered("spk");
  if (heard.size() < 2 * 9600)
    return 0;
  std::vector<int16_t> mono;
  for (size_t i = heard.size() - 2 * 9600; i < heard.size(); i += 2)
    mono.push_back(heard[i]);
  const double peer =
      webrtc::test::GoertzelPower(mono.data(), mono.size(), 48000, peer_hz);
  const double own =
      webrtc::test::GoertzelPower(mono.data(), mono.size(), 48000, own_hz);
  return peer / (own + 1);
}

int Run(int argc, char** argv) {
  if (argc != 6 && argc != 9) {
    fprintf(stderr,
            "usage: %s PORT USER PEER TONE_HZ PEER_TONE_HZ "
            "[TURN_URI TURN_USER TURN_PASSWORD]\n",
            argv[0]);
    return 2;
  }
  const int port = atoi(argv[1]);
  const std::string user = argv[2];
  const std::string peer = argv[3];
  const double tone_hz = atof(argv[4]);
  const double peer_tone_hz = atof(argv[5]);
  const bool relay_only = argc == 9;
  rtcimp::IceServerInfo turn;
  if (relay_only)
    turn = {argv[6], argv[7], argv[8]};

  // The SDK's log on stderr, which the test keeps, when asked for.
  if (getenv("NYX_PEER_LOG"))
    rtc::LogMessage::LogToDebug(rtc::LS_INFO);
  rtcimp::testing::McuDevices devices(tone_hz);
  if (!rtcbase::InitNyxBase() || !rtcimp::GetPeerConnectionFactory()) {
    Say("fail factory");
    return 1;
  }
  std::vector<vexo::nyx::Camera> cameras;
  if (!rtcimp::GetCameras(cameras) || cameras.size() != 1) {
    Say("fail cameras");
    return 1;
  }
  const std::string camera_id = cameras[0].id;

  rtcimp::testing::FakeRoom room;
  rtcimp::testing::RecordingConnectionSink connection;
  rtcimp::testing::RecordingVideoSink video;
  rtcimp::testing::RecordingAudioSink audio;
  rtcimp::testing::RecordingScreenSink screen;
  OpenListener open;
  rtcbase::scoped_refptr<PeerSession> session;
  rtcbase::scoped_refptr<rtcimp::SignalSession> signal;
  OnSdk([&] {
    session = PeerSession::Create(&room);
    signal = rtcimp::SignalSession::Create("room-p2p", "access-token", false,
                                           "linux_v3.0.2.9", false, true);
    signal->AddListener(&open);
    return signal->Connect("127.0.0.1", port);
  });

  webrtc::testing::CountingRenderer renderer;
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track;
  bool said_connected = false, said_ice = false, said_video = false,
       said_tone = false, said_relay_only = false, subscribed = false;
  MediaId remote_cam(peer, "", MediaId::kVideo);
  const std::string notice = "onPublishVideoNotify " + peer + " ";
  std::string pending, line;
  while (true) {
    if (ReadCommand(&pending, &line, 10)) {
      if (line == "quit")
        break;
      int self_node = 0, peer_node = 0;
      if (sscanf(line.c_str(), "start %d %d", &self_node, &peer_node) == 2) {
        const bool ok = OnSdk([&] {
          session->setParams(user, self_node, "room-token", false, true, "",
                             "", "", "", "udp", "opus");
          if (relay_only)
            session->addIceServer(turn);
          session->setVideoSink(&video);
          session->setAudioSink(&audio);
          session->setScreenSink(&screen);
          session->m_userId2NodeId->Add(peer, peer_node);
          if (session->initlize(&connection, false) != 0)
            return false;
          session->setSignalChannel(signal.get());
          return true;
        });
        Say(ok ? "started" : "fail start");
      } else if (line == "publish") {
        vexo::nyx::PublishVideoOptions options;
        options.setStreamOptions(vexo::nyx::stream_main,
                                 vexo::nyx::CameraCapability(320, 240, 30),
                                 vexo::nyx::codec_vp8);
        const int mic = OnSdk([&] {
          return session->publishMedia(MediaId(user, "mic", MediaId::kAudio));
        });
        const int cam = OnSdk([&] {
          return session->publishMedia(
              MediaId(user, camera_id, MediaId::kVideo), options);
        });
        Say(mic == 0 && cam == 0 ? "published"
                                 : "fail publish " + std::to_string(mic) +
                                       " " + std::to_string(cam));
      } else {
        Say("fail command " + line);
      }
    }
    if (relay_only && !said_relay_only) {
      const int made = OnSdk([&] {
        rtcbase::scoped_refptr<rtcimp::P2PPeerConnection> c =
            session->FindP2PConnection(peer);
        if (!c)
          return 0;
        webrtc::PeerConnectionInterface* pc = ConnectionAccess::Of(c.get());
        if (!pc)
          return -1;
        webrtc::PeerConnectionInterface::RTCConfiguration config;
        webrtc::IceServer server;
        server.uri = turn.uri;
        server.username = turn.username;
        server.password = turn.password;
        config.servers.push_back(server);
        config.type = webrtc::PeerConnectionInterface::kRelay;
        // The filter lives on the signalling thread, behind the proxy.
        auto* proxy = static_cast<webrtc::PeerConnectionProxy*>(pc);
        auto* target = static_cast<webrtc::PeerConnection*>(proxy->target());
        return proxy->owner_thread()->Invoke<bool>(
                   [&] { return target->UpdateIce(config); })
                   ? 1
                   : -1;
      });
      if (made != 0) {
        said_relay_only = true;
        Say(made > 0 ? "relay-only" : "fail relay-only");
      }
    }
    if (!said_connected && open.open) {
      said_connected = true;
      Say("connected");
    }
    if (!said_ice && OnSdk([&] {
          rtcbase::scoped_refptr<rtcimp::P2PPeerConnection> c =
              session->FindP2PConnection(peer);
          return c && c->getState() == rtcimp::StreamSession::kStateConnected;
        })) {
      said_ice = true;
      Say("ice");
    }
    if (!subscribed) {
      // The peer's camera, whatever its id.
      for (const std::string& call : video.calls()) {
        if (call.compare(0, notice.size(), notice) == 0)
          remote_cam.deviceId = call.substr(notice.size());
      }
    }
    if (!subscribed && !remote_cam.deviceId.empty()) {
      subscribed = true;
      const int rv = OnSdk([&] {
        return session->subscribeMedia(remote_cam, vexo::nyx::stream_main,
                                       vexo::nyx::quality_high);
      });
      if (rv != 0)
        Say("fail subscribe " + std::to_string(rv));
    }
    if (subscribed && !track) {
      track = OnSdk([&]() -> rtc::scoped_refptr<webrtc::VideoTrackInterface> {
        auto r = session->m_resourceManager->GetStreamResource(remote_cam);
        return r ? r->getVideoTrack() : nullptr;
      });
      if (track)
        track->AddRenderer(&renderer);
    }
    if (track && !said_video && renderer.Frames() >= 30) {
      said_video = true;
      std::lock_guard<std::mutex> lock(renderer.mutex_);
      Say("video " + std::to_string(renderer.width) + " " +
          std::to_string(renderer.height) + " " +
          std::to_string(renderer.luma_range));
    }
    if (!said_tone) {
      const double ratio =
          PeerToneRatio(devices.sound.system(), peer_tone_hz, tone_hz);
      if (ratio > 100) {
        said_tone = true;
        Say("tone " + std::to_string(static_cast<long>(ratio)));
      }
    }
  }

  if (track)
    track->RemoveRenderer(&renderer);
  track = nullptr;
  OnSdk([&] {
    session->closeConnect();
    session->uninitlize();
    signal->RemoveListener(&open);
    // Closed by its release on its own thread.
    signal = nullptr;
    return 0;
  });
  // Released here, not on the SDK thread: the last stream proxy waits for
  // the signalling thread, which may itself be handing a capturer back to
  // the SDK thread.
  session = nullptr;
  // The camera's capture goes before the virtual camera does.
  rtcimp::CaptureFactory::Destroy();
  rtcimp::FreePeerConnectFactory();
  rtcbase::UninitNyxBase();
  Say("bye");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return Run(argc, argv);
}
