#pragma once

// A peer-to-peer connection with its state open to the test (and to the
// fuzzer), and the helpers that read the room packets it sent.
//
//   auto conn = TestP2PConnection::Create(resources.get());
//   conn->m_peerConnection = FakePeerConnection::Create(conn.get());

#include <string>
#include <vector>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/p2ppeerconnection.h"
#include "src/pdu/room_pdu_envelope.h"

namespace rtcimp {
namespace testing {

class TestP2PConnection : public P2PPeerConnection {
 public:
  static rtcbase::scoped_refptr<TestP2PConnection> Create(
      StreamResourceManager* resources,
      RenderManager* renders = nullptr) {
    return new rtcbase::RefCountedObject<TestP2PConnection>(resources,
                                                            renders);
  }

  using P2PPeerConnection::IsBusy;
  using StreamSessionBase::IsLocalOffer;
  using StreamSessionBase::m_candidateCache;
  using StreamSessionBase::m_iceConnected;
  using StreamSessionBase::m_iceConnectionState;
  using StreamSessionBase::m_initialized;
  using StreamSessionBase::m_peerConnection;
  using StreamSessionBase::m_renderManager;
  using StreamSessionBase::m_resourceManager;
  using StreamSessionBase::m_taskManager;
  using StreamSessionBase::m_userId2NodeId;

 protected:
  TestP2PConnection(StreamResourceManager* resources, RenderManager* renders)
      : P2PPeerConnection(resources, renders, nullptr) {}
};

// The packets of |frames| (as a channel kept them), read back; a frame that
// does not read gives an empty packet (type 0).
inline std::vector<room_pdu::Packet> ReadPackets(
    const std::vector<std::string>& frames) {
  std::vector<room_pdu::Packet> packets;
  for (const std::string& frame : frames) {
    room_pdu::Packet packet;
    if (!room_pdu::ParseCleanEnvelope(frame.data(), frame.size(), &packet))
      packet.Clear();
    packets.push_back(packet);
  }
  return packets;
}

// The types of |packets| in order.
inline std::vector<int> TypesOf(const std::vector<room_pdu::Packet>& packets) {
  std::vector<int> types;
  for (const room_pdu::Packet& packet : packets)
    types.push_back(packet.type());
  return types;
}

}  // namespace testing
}  // namespace rtcimp
