// Frames of the room's signal channel as a peer-to-peer connection receives
// them: any bytes into OnReceive of a connection (we are "a", node 3; the
// peer "b", node 4) over a fake peer connection, with a camera of each side
// known, so that offers, answers, candidates and the subscription exchange
// reach the description steps. Odd sizes find ICE connected, even ones a
// connection still coming up. Nothing may fail a check, crash or hang; the
// connection is made new for each input, on the SDK worker thread as in a
// room.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include <google/protobuf/stubs/logging.h>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/test_p2p_connection.h"
#include "src/nyxbase/rtthread.h"
#include "src/pdu/room_pdu_envelope.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/videotrack.h"
#include "webrtc/base/logging.h"

namespace {

using rtcimp::MediaId;
using rtcimp::testing::TestP2PConnection;

class Resources : public rtcimp::StreamResourceManager {
 public:
  Resources() : rtcimp::StreamResourceManager(nullptr) {}
  using rtcimp::StreamResourceManager::StoreStreamResource;
};

room_pdu::RoomResourceInfo Camera(const std::string& user, int32_t owner) {
  room_pdu::RoomResourceInfo info;
  info.set_resource_id("cam");
  info.set_owner_id(owner);
  room_pdu::MediaStream* stream = info.mutable_stream();
  stream->set_stream_name(user + "_cam");
  stream->set_type(room_pdu::video);
  stream->set_width(640);
  stream->set_height(360);
  stream->set_frame_rate(15);
  stream->set_payload(100);
  return info;
}

// A candidate that names a host would start a name resolution on the
// machine's resolver: those inputs stop at the envelope.
bool NamesAHost(const room_pdu::Packet& packet) {
  if (packet.type() != room_pdu::CANDIDATE_MSG &&
      packet.type() != room_pdu::CANDIDATE_MSG1)
    return false;
  room_pdu::CandidateMsg msg;
  if (!room_pdu::ReadBody(room_pdu::CANDIDATE_MSG, packet.body(), &msg))
    return false;
  std::unique_ptr<webrtc::IceCandidateInterface> candidate(
      webrtc::CreateIceCandidate(msg.sdp_mid(), msg.sdp_mline_index(),
                                 msg.candidate()));
  return candidate && candidate->candidate().address().IsUnresolvedIP();
}

void Run(const std::string& frame, bool connected) {
  rtcbase::scoped_refptr<Resources> resources(
      new rtcbase::RefCountedObject<Resources>());
  auto own = rtcimp::StreamResource::Create(MediaId("a", "cam", 2));
  own->setLocal();
  own->setPubed();
  own->setTrackAt(0, webrtc::VideoTrack::Create("a_cam", nullptr));
  own->setResourceInfo(Camera("a", 3));
  resources->StoreStreamResource(own);
  own->attachToStream(webrtc::MediaStream::Create("a"));
  resources->CreateRemoteStreamResource(MediaId("b", "cam", 2),
                                        Camera("b", 4));

  auto conn = TestP2PConnection::Create(resources.get());
  conn->setParams("a", 3, "", false, true, "", "", "", "", "udp", "opus");
  conn->SetPeer("b", 4);
  conn->m_peerConnection =
      rtcimp::testing::FakePeerConnection::Create(conn.get());
  conn->m_iceConnected = connected;
  conn->OnReceive(nullptr, frame.data(), static_cast<int>(frame.size()));
  // As a room does before it lets a connection go: no event of the peer
  // connection may reach it afterwards.
  conn->uninitlize();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string frame(reinterpret_cast<const char*>(data), size);
  room_pdu::Packet packet;
  if (room_pdu::ParseCleanEnvelope(frame.data(), frame.size(), &packet) &&
      NamesAHost(packet))
    return 0;
  rtcimp::GetSdkThread()->Invoke<void>(
      [&frame, size] { Run(frame, (size & 1) != 0); });
  return 0;
}
