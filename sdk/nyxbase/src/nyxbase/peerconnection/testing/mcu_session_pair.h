#pragma once

// Two media-server sessions on the real media stack against the test media
// server (tests/fixtures/media_server/) on 127.0.0.1, with the paced devices
// they publish and the room between them: McuRoom relays the sessions' room
// messages, tells the server what to forward and answers as the room does.
// Free of gtest: the integration test and the benchmark share it.
//
//   McuDevices devices;                 // before the factory is made
//   McuRoom room(server.get());
//   Participant a("ua", 1), b("ub", 2);
//   room.Join(&a, credsA);
//   room.Join(&b, credsB);
//   ... room.Relay(&a, credsA, &b); room.Relay(&b, credsB, &a); ...
//   room.faults()                       // empty when all went as the room
//   expects
//
// A quality change (MODIFY_RESOURCE_REQ) makes the server feed the
// subscription from the camera's layer of that quality; after a
// participant reconnects, Reannounce plays the room that takes its
// subscriptions down and tells it the others' media again.

#include <stdint.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "media_server.h"
#include "nyx_os/testing/paced_devices.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/mcustreamsession.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/fake_signal_channel.h"
#include "src/nyxbase/peerconnection/testing/recording_sinks.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtthread.h"
#include "src/pdu/room_pdu_envelope.h"
#include "talk/app/webrtc/testing/peerconnection_harness.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace rtcimp {
namespace testing {

// A media-server session whose connection state the room's tests look at.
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
inline std::set<uint32_t> SsrcsOf(const std::string& lines) {
  std::set<uint32_t> out;
  static const std::regex ssrc("a=ssrc:([0-9]+) ");
  for (auto it = std::sregex_iterator(lines.begin(), lines.end(), ssrc);
       it != std::sregex_iterator(); ++it)
    out.insert(static_cast<uint32_t>(std::stoul((*it)[1])));
  return out;
}

// The SSRC a stream's media go out with: that of its first a=ssrc line, 0
// without one.
inline uint32_t FirstSsrcOf(const std::string& lines) {
  static const std::regex first("a=ssrc:([0-9]+) ");
  std::smatch m;
  if (!std::regex_search(lines, m, first))
    return 0;
  return static_cast<uint32_t>(std::stoul(m[1]));
}

// One participant: a session, its channel, sinks and room.
struct Participant {
  Participant(const std::string& user, int32_t node)
      : userId(user), nodeId(node) {
    channel = new FakeSignalChannel();
    session = ServerSession::Create(&room);
  }
  std::string userId;
  int32_t nodeId;
  FakeRoom room;
  rtcbase::scoped_refptr<FakeSignalChannel> channel;
  RecordingConnectionSink connection;
  RecordingVideoSink video;
  RecordingAudioSink audio;
  RecordingScreenSink screen;
  rtcbase::scoped_refptr<ServerSession> session;
  size_t relayed = 0;  // frames of |channel| the room has read
};

// The devices a participant publishes, on wall time: a tone of |tone_hz| at
// the virtual microphone and the moving bars at the one virtual camera.
struct McuDevices {
  static constexpr const char* kCameraPath = "/dev/video-mcu-cam";
  static constexpr const char* kCameraName = "Mcu Cam";

  explicit McuDevices(double tone_hz)
      : soundClock(WithTone(&sound, tone_hz)),
        pattern(WithCamera(&cameras), kCameraPath) {}

  webrtc::testing::VirtualSoundCard sound;
  nyx_os::test_tools::SoundCardClock soundClock;
  webrtc::test::ScopedVirtualCameras cameras;
  nyx_os::test_tools::PatternCamera pattern;

 private:
  static nyx_os::VirtualAudioSystem* WithTone(
      webrtc::testing::VirtualSoundCard* sound,
      double tone_hz) {
    sound->system()->Modify(
        "mic", [tone_hz](nyx_os::VirtualAudioSystem::Endpoint* e) {
          e->source = nyx_os::VirtualAudioSystem::Sine(tone_hz, 8000, 48000);
        });
    return sound->system();
  }
  static nyx_os::VirtualCameraSystem* WithCamera(
      webrtc::test::ScopedVirtualCameras* cameras) {
    nyx_os::VirtualCameraSystem::Device camera;
    camera.device.friendly_name = kCameraName;
    camera.device.device_path = kCameraPath;
    camera.formats = {webrtc::test::CameraFormat(
        nyx_os::CameraSubtype::kI420, nyx_os::test_tools::PatternCamera::kWidth,
        nyx_os::test_tools::PatternCamera::kHeight, 30)};
    (*cameras)->AddDevice(camera);
    return &cameras->get();
  }
};

// The room of two participants on one media server.
class McuRoom {
 public:
  explicit McuRoom(media_server::MediaServer* server) : server_(server) {}

  template <class F>
  static auto OnSdk(const F& f) -> decltype(f()) {
    return GetSdkThread()->Invoke<decltype(f())>(f);
  }

  // Joins |p| with the server's values for |credentials|.
  void Join(Participant* p, const media_server::Credentials& credentials) {
    const int initialized = OnSdk([&] {
      ServerSession* s = p->session.get();
      s->setParams(p->userId, p->nodeId, "token", true, true, server_->setup(),
                   credentials.ufrag, credentials.pwd, server_->fingerprint(),
                   "udp", "opus");
      s->setVideoSink(&p->video);
      s->setAudioSink(&p->audio);
      s->setScreenSink(&p->screen);
      s->m_userId2NodeId->Add("ua", 1);
      s->m_userId2NodeId->Add("ub", 2);
      const int result = s->initlize(&p->connection, false);
      s->setSignalChannel(p->channel.get());
      s->setRemoteICEaddr("127.0.0.1", false);
      s->setRemoteICECandidate("audio", 0,
                               "candidate:1 1 udp 2130706431 127.0.0.1 " +
                                   std::to_string(server_->port()) +
                                   " typ host generation 0");
      return result;
    });
    if (initialized != 0)
      Fault(p->userId + " initlize " + std::to_string(initialized));
  }

  // The room's part: reads what |from| sent since the last look, tells the
  // server, answers |from| and tells |other|.
  void Relay(Participant* from,
             const media_server::Credentials& credentials,
             Participant* other) {
    const std::vector<std::string> sent = from->channel->Sent();
    for (; from->relayed < sent.size(); ++from->relayed) {
      const std::string& frame = sent[from->relayed];
      room_pdu::Packet packet;
      if (!room_pdu::ParseCleanEnvelope(frame.data(), frame.size(), &packet)) {
        Fault("unreadable frame from " + from->userId);
        continue;
      }
      if (packet.type() == room_pdu::PUB_ROOM_RESOURCE_MSG) {
        room_pdu::PubRoomResourceMsg msg;
        if (!Parse(&msg, packet))
          continue;
        for (const room_pdu::MediaStream* s : StreamsOf(msg.info())) {
          for (uint32_t ssrc : SsrcsOf(s->sdp())) {
            if (!server_->Publish(credentials.ufrag, ssrc))
              Fault("publish " + std::to_string(ssrc));
            announced_.insert(ssrc);
          }
          if (const uint32_t first = FirstSsrcOf(s->sdp()))
            media_.insert(first);
        }
        publications_[msg.info().resource_id()] = msg;
        room_pdu::PubRoomResourceMsgRep rep;
        rep.set_id(msg.id());
        rep.set_result(0);
        Inject(from, room_pdu::PUB_ROOM_RESOURCE_MSG_REP, rep);
        Inject(other, room_pdu::PUB_ROOM_RESOURCE_MSG, msg);
      } else if (packet.type() == room_pdu::SUB_ROOM_RESOURCE_MSG) {
        room_pdu::SubRoomResourceMsg msg;
        if (!Parse(&msg, packet))
          continue;
        for (const room_pdu::MediaStream* s : StreamsOf(msg.info())) {
          for (uint32_t ssrc : SsrcsOf(s->sdp())) {
            if (!server_->Subscribe(credentials.ufrag, ssrc))
              Fault("subscribe " + std::to_string(ssrc));
            subscribed_[credentials.ufrag].insert(ssrc);
          }
        }
        room_pdu::SubRoomResourceMsgRep rep;
        rep.set_id(msg.id());
        rep.set_result(0);
        Inject(from, room_pdu::SUB_ROOM_RESOURCE_MSG_REP, rep);
      } else if (packet.type() == room_pdu::UNSUB_ROOM_RESOURCE_MSG) {
        room_pdu::UnsubRoomResourceMsg msg;
        if (!Parse(&msg, packet))
          continue;
        for (uint32_t ssrc : SsrcsOf(msg.info().stream().sdp())) {
          if (!server_->Unsubscribe(credentials.ufrag, ssrc))
            Fault("unsubscribe " + std::to_string(ssrc));
          subscribed_[credentials.ufrag].erase(ssrc);
        }
        ++unsubscriptions_;
      } else if (packet.type() == room_pdu::UNPUB_ROOM_RESOURCE_MSG) {
        room_pdu::UnpubRoomResourceMsg msg;
        if (!Parse(&msg, packet))
          continue;
        for (uint32_t ssrc : SsrcsOf(msg.info().stream().sdp()))
          server_->Unpublish(ssrc);
        publications_.erase(msg.info().resource_id());
        Inject(other, room_pdu::UNPUB_ROOM_RESOURCE_MSG, msg);
      } else if (packet.type() == room_pdu::MODIFY_RESOURCE_REQ) {
        room_pdu::ModifyResourceReq req;
        if (Parse(&req, packet))
          ChangeLayer(credentials, req);
      }
    }
  }

  // The room after |to| reconnected: its subscriptions end at the server,
  // and it hears of every publication of the others again, but for those
  // in |forgotten| (resource ids), which the room lost meanwhile.
  void Reannounce(Participant* to,
                  const media_server::Credentials& credentials,
                  const std::set<std::string>& forgotten) {
    for (uint32_t ssrc : subscribed_[credentials.ufrag]) {
      if (!server_->Unsubscribe(credentials.ufrag, ssrc))
        Fault("unsubscribe on reconnection " + std::to_string(ssrc));
    }
    subscribed_[credentials.ufrag].clear();
    for (const auto& entry : publications_) {
      if (entry.second.info().owner_id() != to->nodeId &&
          !forgotten.count(entry.first))
        Inject(to, room_pdu::PUB_ROOM_RESOURCE_MSG, entry.second);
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

  // Every SSRC a publication announced, and the first of each stream.
  const std::set<uint32_t>& announced() const { return announced_; }
  const std::set<uint32_t>& media() const { return media_; }
  int unsubscriptions() const { return unsubscriptions_; }
  // The video levels of the quality changes, in order.
  const std::vector<int32_t>& levels() const { return levels_; }
  // What went otherwise than the room expects, one line each.
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  template <class Info>
  static std::vector<const room_pdu::MediaStream*> StreamsOf(const Info& info) {
    return {&info.stream(), &info.stream_assist1(), &info.stream_assist2()};
  }
  template <class Msg>
  bool Parse(Msg* msg, const room_pdu::Packet& packet) {
    if (msg->ParsePartialFromString(packet.body()))
      return true;
    Fault("unreadable body of type " + std::to_string(packet.type()));
    return false;
  }
  void Fault(const std::string& what) { faults_.push_back(what); }

  // The server feeds the subscribed stream from the publication's layer of
  // the asked quality: the main stream for high, the smallest (the last
  // assist stream there is) below.
  void ChangeLayer(const media_server::Credentials& credentials,
                   const room_pdu::ModifyResourceReq& req) {
    levels_.push_back(req.video_level());
    auto publication = publications_.find(req.info().resource_id());
    if (publication == publications_.end()) {
      Fault("quality change of an unknown resource " + req.info().resource_id());
      return;
    }
    uint32_t subscribed = 0;
    for (const room_pdu::MediaStream* s : StreamsOf(req.info())) {
      if (!subscribed)
        subscribed = FirstSsrcOf(s->sdp());
    }
    const room_pdu::RoomResourceInfo& info = publication->second.info();
    uint32_t source = FirstSsrcOf(info.stream().sdp());
    if (req.video_level() < vexo::nyx::quality_high) {
      for (const room_pdu::MediaStream* s : StreamsOf(info)) {
        if (const uint32_t ssrc = FirstSsrcOf(s->sdp()))
          source = ssrc;
      }
    }
    if (!server_->Forward(credentials.ufrag, subscribed, source))
      Fault("forward " + std::to_string(subscribed) + " from " +
            std::to_string(source));
  }

  media_server::MediaServer* const server_;
  std::set<uint32_t> announced_;
  std::set<uint32_t> media_;
  int unsubscriptions_ = 0;
  std::vector<int32_t> levels_;
  // Resource id -> its last announcement; client -> SSRCs it subscribed.
  std::map<std::string, room_pdu::PubRoomResourceMsg> publications_;
  std::map<std::string, std::set<uint32_t>> subscribed_;
  std::vector<std::string> faults_;
};

}  // namespace testing
}  // namespace rtcimp
